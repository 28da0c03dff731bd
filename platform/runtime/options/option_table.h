// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A program's options as one table, a row each, from which getopt_long's table, the reading of
// the command line and the options' part of --help are made; and the words of GNU's tools for a
// refused option and for --version. korvena and korvena-figures each have a table.
#pragma once

#include <getopt.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One option of a program whose command line asks for a Request.
template <typename Request> struct OptionRow {
    const char *Long = nullptr; // the name after "--"
    char Short = 0;             // the letter after "-", or none
    // The value's name in --help ("N"), none for an option that takes no value; one that begins
    // with '=' is written joined to the option's name ("--output-format=FORMAT").
    std::string_view Argument = {};
    bool Ends = false; // answered when met: the options after it are not read (--help)
    // What the option does to the request: an empty text, or the line that says why the value is
    // wrong.
    std::string (*Take)(Request &request, std::string_view value) = nullptr;
    std::string_view Help = {}; // its lines in --help, '\n' between them
};

// What reading the command line gave besides the request.
struct OptionsRead {
    std::string Fault;                 // the line naming a wrong option or value, or none
    std::vector<std::string> Operands; // the arguments that are no options, in their order
};

// Whether the first operand ends the options (korvena, which takes none) or operands may stand
// anywhere among them (korvena-figures' DIR and BLOCKS).
enum class Operands { EndOptions, Anywhere };

// A row as getopt_long sees it. Reading gives a row's letter its own code and every long name a
// code from 256 on, so that the optopt of a fault tells a long option from a short one.
struct OptionSpec {
    const char *Long;
    char Short;
    bool TakesValue;
    bool Ends;
};

// Reads arguments (those after the program's name) by getopt_long: a long option may be shortened
// to a beginning that names only it, short options may be grouped ("-hV"), "--" ends the
// options. take(row, value) acts on each option met, until an option that ends the reading or
// the first fault.
OptionsRead ReadOptionSpecs(std::span<const OptionSpec> specs,
                            const std::vector<std::string_view> &arguments, Operands operands,
                            const std::function<std::string(std::size_t, std::string_view)> &take);

template <typename Request, std::size_t Rows>
OptionsRead ReadOptions(const OptionRow<Request> (&rows)[Rows], Request &request,
                        const std::vector<std::string_view> &arguments, Operands operands) {
    std::vector<OptionSpec> specs;
    for (const OptionRow<Request> &row : rows)
        specs.push_back({row.Long, row.Short, !row.Argument.empty(), row.Ends});
    return ReadOptionSpecs(
        specs, arguments, operands,
        [&](std::size_t row, std::string_view value) { return rows[row].Take(request, value); });
}

// One entry of --help: the label ("  -h, --help"), then the help's first line at column, the
// lines after it two further in; a label that reaches the column has the help on the next line.
std::string HelpEntry(std::string_view label, std::string_view help, std::size_t column);
// "  -h, --help", "      --scale N", "      --output-format=FORMAT".
std::string OptionLabel(const char *name, char letter, std::string_view argument);

// The options' part of --help, a row's entry each in the table's order.
template <typename Request, std::size_t Rows>
std::string OptionsHelp(const OptionRow<Request> (&rows)[Rows], std::size_t column) {
    std::string help;
    for (const OptionRow<Request> &row : rows)
        help += HelpEntry(OptionLabel(row.Long, row.Short, row.Argument), row.Help, column);
    return help;
}

// --version in GNU's words: the name and version, the copyright, the licence and the warranty.
std::string VersionText(std::string_view program, std::string_view version);

// Whether all that was written to standard output reached it; if not, one line on standard error
// says so ("korvena: cannot write to standard output: No space left on device").
bool StandardOutputWritten();

// text in single quotes, as an error line names an option or a value.
std::string Quoted(std::string_view text);

// The line for what getopt_long refused: result is its '?' or ':', code its optopt, argument the
// word it was looking at and options the table it was given (a long option's code above 0xff).
// A long option is named in full however it was shortened; a beginning that several options
// share is "ambiguous" with them all.
std::string OptionFault(int result, int code, std::string_view argument, const option *options);
