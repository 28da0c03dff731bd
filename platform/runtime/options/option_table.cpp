// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line read by a table of options, its help, its version and the words for a refused
// option, shared by korvena and korvena-figures.
#include "platform/runtime/options/option_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime/options/program_name.h"

namespace {

// The code of the row without a letter, and of every row's long name: above any letter.
constexpr int FirstLongCode = 256;

} // namespace

OptionsRead ReadOptionSpecs(std::span<const OptionSpec> specs,
                            const std::vector<std::string_view> &arguments, Operands operands,
                            const std::function<std::string(std::size_t, std::string_view)> &take) {
    // A leading ':' makes a missing value ':' apart from '?'; the faults are said in our words.
    std::string shorts = operands == Operands::EndOptions ? "+:" : ":";
    std::vector<option> longs;
    for (std::size_t row = 0; row < specs.size(); ++row) {
        const OptionSpec &spec = specs[row];
        if (spec.Short)
            shorts.append(1, spec.Short).append(spec.TakesValue ? ":" : "");
        longs.push_back({spec.Long, spec.TakesValue ? required_argument : no_argument, nullptr,
                         FirstLongCode + int(row)});
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> texts{ProgramName()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const int argc = int(texts.size());
    optind = 0; // 0, not 1: glibc starts its scan afresh, as each reading needs
    opterr = 0;
    OptionsRead read;
    for (;;) {
        const int result = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
        if (result == -1)
            break;
        if (result == '?' || result == ':') {
            read.Fault = OptionFault(result, optopt, argv[std::size_t(optind - 1)], longs.data());
            return read;
        }
        const auto lettered = [result](const OptionSpec &spec) { return spec.Short == result; };
        const std::size_t row =
            result >= FirstLongCode
                ? std::size_t(result - FirstLongCode)
                : std::size_t(std::find_if(specs.begin(), specs.end(), lettered) - specs.begin());
        read.Fault = take(row, optarg ? optarg : "");
        if (!read.Fault.empty() || specs[row].Ends)
            return read;
    }
    // getopt_long has moved the operands behind the options, or stopped at the first of them.
    read.Operands.assign(argv.begin() + optind, argv.begin() + argc);
    return read;
}

std::string HelpEntry(std::string_view label, std::string_view help, std::size_t column) {
    std::string entry(label);
    if (entry.size() < column)
        entry.append(column - entry.size(), ' ');
    else
        entry.append("\n").append(column, ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = help.find('\n', start);
        entry.append(help.substr(start, end - start)).append("\n");
        if (end == std::string_view::npos)
            return entry;
        entry.append(column + 2, ' ');
        start = end + 1;
    }
}

std::string OptionLabel(const char *name, char letter, std::string_view argument) {
    std::string label = letter ? std::string("  -").append(1, letter).append(", --") : "      --";
    label.append(name);
    if (!argument.empty())
        label.append(argument[0] == '=' ? "" : " ").append(argument);
    return label;
}

std::string VersionText(std::string_view program, std::string_view version) {
    return std::string(program).append(" ").append(version).append(
        "\nCopyright (C) 2026 The Korvena developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n");
}

bool StandardOutputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName(),
                 std::strerror(errno));
    return false;
}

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
