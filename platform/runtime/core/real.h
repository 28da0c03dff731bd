// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's 6-byte real: 40 significant bits, exponent biased by 129. Arithmetic runs in
// extended precision; a value is rounded to the 6-byte form when it is stored.
#pragma once

#include <cstdint>
#include <source_location>

class Real {
public:
    Real() = default;
    Real(long double value, std::source_location where = std::source_location::current());
    operator long double() const { return value_; }
    Real &operator=(long double value);
    long double Value() const { return value_; }
    // The six bytes as stored: exponent byte first in memory order of the old machine
    // (byte 0 exponent, bytes 1-5 mantissa low to high with the sign in the top bit).
    void Bytes(uint8_t out[6]) const;

private:
    long double value_ = 0;
};

// Rounds to the 6-byte real's 40 significant bits, ties to even; 205 on overflow, tiny values
// become 0.
long double RoundToReal(long double value,
                        std::source_location where = std::source_location::current());

// Nearest integer, ties to even; run-time error 207 beyond the 32-bit range.
int32_t Round(long double value, std::source_location where = std::source_location::current());
// Toward zero; run-time error 207 beyond the 32-bit range.
int32_t Trunc(long double value, std::source_location where = std::source_location::current());
// The same for the benchmark figures, which pass 32 bits on today's disks: error 207 beyond the
// 64-bit range.
int64_t Round64(long double value, std::source_location where = std::source_location::current());
int64_t Trunc64(long double value, std::source_location where = std::source_location::current());
