// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text made fit for one line of a terminal or a log: no character in it can break the line.
#pragma once

#include <string>
#include <string_view>

// Whether a backslash in the text is written as it is or escaped too.
enum class Backslash { Kept, Escaped };

// Control characters and DEL as \ooo (three octal digits). Backslash::Escaped writes '\' as \134
// as well, so that text between separators cannot fake an escape or a field.
std::string Printable(std::string_view text, Backslash backslash = Backslash::Kept);
