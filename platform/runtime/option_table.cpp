// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The words for a refused option, shared by korvena and korvena-figures.
#include "platform/runtime/option_fault.h"

std::string Quoted(std::string_view text) { return std::string(1, '\'').append(text).append("'"); }

std::string OptionFault(int result, int code, std::string_view argument, const option *options) {
    const auto nameOf = [&](int wanted) {
        for (const option *o = options; o->name; ++o)
            if (o->val == wanted)
                return std::string("--") + o->name;
        return std::string();
    };
    if (code > 0xff) // a long option, named in full however it was abbreviated
        return "option " + Quoted(nameOf(code)) +
               (result == ':' ? " requires an argument" : " doesn't allow an argument");
    if (code != 0)
        return std::string(result == ':' ? "option requires an argument -- "
                                         : "invalid option -- ") +
               Quoted(std::string(1, char(code)));
    // A long option that is no option's name or the beginning of several.
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    std::string candidates;
    int count = 0;
    for (const option *o = options; o->name; ++o)
        if (std::string_view(o->name).starts_with(name)) {
            // Appended piece by piece: GCC 12 takes " " + std::string for an overlapping copy
            // in an optimised build.
            candidates.append(" ").append(Quoted(std::string("--").append(o->name)));
            ++count;
        }
    if (count > 1 && !name.empty())
        return "option " + Quoted(std::string("--").append(name)) +
               " is ambiguous; possibilities:" + candidates;
    return "unrecognized option " + Quoted(argument);
}
