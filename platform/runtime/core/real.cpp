// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 6-byte real: values rounded to 40 significant bits with the old format's exponent range,
// and the two conversions to 32-bit integers.
#include "platform/runtime/core/real.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/errors/run_error.h"

namespace {

// The exponent byte holds e + 128 for a value m * 2^e with 0.5 <= m < 1; 0 means zero.
constexpr int MaxExponent = 127;
constexpr int MinExponent = -127;
constexpr int MantissaBits = 40;

// Nearest integer of a non-negative value, ties to even, whatever the rounding mode.
long double NearestEven(long double value) {
    long double whole = std::floor(value);
    const long double fraction = value - whole; // exact for the magnitudes used here
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0))
        whole += 1;
    return whole;
}

} // namespace

long double RoundToReal(long double value, std::source_location where) {
    if (std::isnan(value))
        RaiseRunError(DosErrorCode::InvalidFloatingPointOperation, where);
    if (std::isinf(value))
        RaiseRunError(DosErrorCode::FloatingPointOverflow, where);
    if (value == 0)
        return 0;
    int exponent = 0;
    const long double mantissa = std::frexp(std::fabs(value), &exponent);
    long double bits = NearestEven(std::ldexp(mantissa, MantissaBits));
    if (bits == std::ldexp(1.0L, MantissaBits)) {
        bits = std::ldexp(1.0L, MantissaBits - 1);
        ++exponent;
    }
    if (exponent > MaxExponent)
        RaiseRunError(DosErrorCode::FloatingPointOverflow, where);
    if (exponent < MinExponent)
        return 0;
    return std::copysign(std::ldexp(bits, exponent - MantissaBits), value);
}

Real::Real(long double value, std::source_location where) : value_(RoundToReal(value, where)) {}

Real &Real::operator=(long double value) {
    value_ = RoundToReal(value);
    return *this;
}

void Real::Bytes(uint8_t out[6]) const {
    for (int i = 0; i < 6; ++i)
        out[i] = 0;
    if (value_ == 0)
        return;
    int exponent = 0;
    const long double mantissa = std::frexp(std::fabs(value_), &exponent);
    // The leading 1 is not stored; the sign takes its place at the top of the last byte.
    const uint64_t bits = static_cast<uint64_t>(std::ldexp(mantissa, MantissaBits)) -
                          (uint64_t(1) << (MantissaBits - 1));
    out[0] = static_cast<uint8_t>(exponent + 128);
    for (int i = 0; i < 5; ++i)
        out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
    if (value_ < 0)
        out[5] |= 0x80;
}

namespace {

// An Integer's range as reals: [-Limit, Limit), both ends exact (powers of two).
template <typename Integer>
constexpr long double Limit = -static_cast<long double>(std::numeric_limits<Integer>::min());

// A whole number as an Integer; run-time error 207 outside its range.
template <typename Integer> Integer ToInteger(long double whole, std::source_location where) {
    if (!(whole >= -Limit<Integer> && whole < Limit<Integer>))
        RaiseRunError(DosErrorCode::InvalidFloatingPointOperation, where);
    return static_cast<Integer>(whole);
}

template <typename Integer> Integer RoundTo(long double value, std::source_location where) {
    // Far outside the range (or NaN) fails before rounding, where the fraction is still exact.
    if (!(std::fabs(value) < 2 * Limit<Integer>))
        RaiseRunError(DosErrorCode::InvalidFloatingPointOperation, where);
    const long double whole = NearestEven(std::fabs(value));
    return ToInteger<Integer>(value < 0 ? -whole : whole, where);
}

template <typename Integer> Integer TruncTo(long double value, std::source_location where) {
    if (std::isnan(value))
        RaiseRunError(DosErrorCode::InvalidFloatingPointOperation, where);
    return ToInteger<Integer>(std::trunc(value), where);
}

} // namespace

int32_t Round(long double value, std::source_location where) {
    return RoundTo<int32_t>(value, where);
}

int32_t Trunc(long double value, std::source_location where) {
    return TruncTo<int32_t>(value, where);
}

int64_t Round64(long double value, std::source_location where) {
    return RoundTo<int64_t>(value, where);
}

int64_t Trunc64(long double value, std::source_location where) {
    return TruncTo<int64_t>(value, where);
}
