// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 6-byte real and the conversions to integers: ties, limits and the errors they raise.
#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>

#include "platform/runtime/core/real.h"
#include "platform/runtime/errors/run_error.h"
#include "run_error_test_support.h"

namespace {

// Checks number conversions against tables of fixed values, with a trace per row so that a failure
// names its value. The first test sends each value through Round and Trunc, the second through
// RoundToReal, and the third compares the bytes a Real writes out. ErrorOf runs a call and gives
// the number of the error it raised, 0 for none, so one table can hold results and errors.
struct IntegerCase {
    long double Value;
    int32_t Rounded; // ignored where RoundError is set
    uint16_t RoundError;
    int32_t Truncated;
    uint16_t TruncError;
};

TEST(RealConversions, RoundTiesToEvenTruncTowardZeroAndRangeErrors) {
    constexpr uint16_t Invalid = DosErrorCode::InvalidFloatingPointOperation;
    const long double two31 = 2147483648.0L;
    // The two conversions leave the range at different points: 2147483647.5 ties to the even
    // 2147483648, one too high, while Trunc still gives 2147483647. At the other end -2147483648.5
    // ties to -2147483648 and fits, but -2147483648.6 rounds to -2147483649.
    const IntegerCase cases[] = {
        {2.5L, 2, 0, 2, 0},
        {3.5L, 4, 0, 3, 0},
        {-2.5L, -2, 0, -2, 0},
        {-3.5L, -4, 0, -3, 0},
        {0.5L, 0, 0, 0, 0},
        {-0.5L, 0, 0, 0, 0},
        {2.4999L, 2, 0, 2, 0},
        {-7.9L, -8, 0, -7, 0},
        {131072.0L / 0.99L, 132396, 0, 132395, 0},
        {2147483647.4L, 2147483647, 0, 2147483647, 0},
        {2147483647.5L, 0, Invalid, 2147483647, 0},
        {two31, 0, Invalid, 0, Invalid},
        {-two31, INT32_MIN, 0, INT32_MIN, 0},
        {-two31 - 0.5L, INT32_MIN, 0, INT32_MIN, 0},
        {-two31 - 0.6L, 0, Invalid, INT32_MIN, 0},
        {-two31 - 1, 0, Invalid, 0, Invalid},
        {1e30L, 0, Invalid, 0, Invalid},
        {INFINITY, 0, Invalid, 0, Invalid},
        {NAN, 0, Invalid, 0, Invalid},
    };
    for (const IntegerCase &c : cases) {
        // Twenty digits keep -2147483648.5 and -2147483648.6 apart in a message; the default six
        // would print both alike.
        SCOPED_TRACE(testing::Message() << std::setprecision(20) << c.Value);
        int32_t rounded = 0, truncated = 0;
        EXPECT_EQ(ErrorOf([&] { rounded = Round(c.Value); }), c.RoundError);
        if (!c.RoundError) {
            EXPECT_EQ(rounded, c.Rounded);
        }
        EXPECT_EQ(ErrorOf([&] { truncated = Trunc(c.Value); }), c.TruncError);
        if (!c.TruncError) {
            EXPECT_EQ(truncated, c.Truncated);
        }
    }
}

TEST(RealConversions, StoredRealKeepsFortyBitsTiesToEven) {
    // Being long double, this selects std::ldexp's long double overload; in double, 1 + 2^-40 +
    // 2^-60 would lose its last term and become a tie.
    const long double one = 1.0L;
    struct Case {
        long double Value;
        long double Stored;
    } cases[] = {
        {one + std::ldexp(one, -40), one},                                // tie, down to even
        {one + std::ldexp(one, -39), one + std::ldexp(one, -39)},         // last bit kept
        {one + 3 * std::ldexp(one, -40), one + 2 * std::ldexp(one, -39)}, // tie, up to even
        {one + std::ldexp(one, -40) + std::ldexp(one, -60), one + std::ldexp(one, -39)},
        {-(one + std::ldexp(one, -40)), -one},
        {std::ldexp(one, -128), std::ldexp(one, -128)}, // smallest stored value
        {std::ldexp(one, -129), 0},                     // below it: zero
        {std::ldexp(2 - std::ldexp(one, -39), 126), std::ldexp(2 - std::ldexp(one, -39), 126)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::setprecision(25) << c.Value);
        EXPECT_EQ(RoundToReal(c.Value), c.Stored);
    }
    EXPECT_EQ(ErrorOf([] { RoundToReal(std::ldexp(1.0L, 127)); }),
              DosErrorCode::FloatingPointOverflow);
    // 2 - 2^-41 lies three quarters of the way from the largest significand, 2 - 2^-39, to 2, so
    // it rounds to 2 and the value becomes 2^127.
    EXPECT_EQ(ErrorOf([] { RoundToReal(std::ldexp(2 - std::ldexp(1.0L, -41), 126)); }),
              DosErrorCode::FloatingPointOverflow); // rounds up past the largest
    EXPECT_EQ(ErrorOf([] { RoundToReal(-1.8e38L); }), DosErrorCode::FloatingPointOverflow);
}

TEST(RealConversions, SixBytesAsTheOldMachineStoresThem) {
    struct Case {
        long double Value;
        // Byte 0 is the exponent, 0x81 for 1; the top bit of byte 5 is the sign. The leading 1 is
        // not stored, so 1.5 leaves just 0x40. 0.1 is 1.6 * 2^-4, hence 0x7D.
        uint8_t Bytes[6];
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1, {0x81, 0, 0, 0, 0, 0}},
        {-1, {0x81, 0, 0, 0, 0, 0x80}},
        {2, {0x82, 0, 0, 0, 0, 0}},
        {0.5L, {0x80, 0, 0, 0, 0, 0}},
        {1.5L, {0x81, 0, 0, 0, 0, 0x40}},
        {-3, {0x82, 0, 0, 0, 0, 0xC0}},
        {1 + std::ldexp(1.0L, -39), {0x81, 1, 0, 0, 0, 0}},
        {0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}}, // ...CCCD: the last bit rounded up
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<double>(c.Value));
        // The filler is no expected byte, so a zero that Bytes failed to write would show.
        uint8_t bytes[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        Real(c.Value).Bytes(bytes);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bytes[i], c.Bytes[i]) << "byte " << i;
    }
    Real stored;
    // Assignment rounds as well: 2^-41 is a quarter of the last bit's step and is dropped.
    stored = 1 + std::ldexp(1.0L, -41);
    EXPECT_EQ(stored.Value(), 1.0L);
}

} // namespace
