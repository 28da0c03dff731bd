// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What both programs say about an option getopt_long refused, in the GNU tools' words.
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

// text in single quotes, as an error line names an option or a value.
std::string Quoted(std::string_view text);

// The line for what getopt_long refused: result is its '?' or ':', code its optopt, argument the
// word it was looking at and options the table it was given (a long option's code above 0xff).
// A long option is named in full however it was shortened; a beginning that several options
// share is "ambiguous" with them all.
std::string OptionFault(int result, int code, std::string_view argument, const option *options);
