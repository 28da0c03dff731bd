// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Control characters, and backslashes where asked, written as octal escapes.
#include "platform/runtime/errors/printable.h"

#include <cstdio>

std::string Printable(std::string_view text, Backslash backslash) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (c == '\\' && backslash == Backslash::Escaped)) {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}
