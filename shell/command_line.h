// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: GNU-style options, each the same as one of the KORVENA_... settings.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the command line asks for.
enum class CommandAction { Run, Help, Version, Drives, Error };

// Exit code of a wrong option or value, as GNU programs use it.
constexpr int CommandLineErrorCode = 2;

struct CommandLine {
    CommandAction Action = CommandAction::Run;
    // The settings the options stand for, in the order given (a later one for the same setting
    // replaces the earlier): ("KORVENA_SCALE", "3"), ("KORVENA_DRIVE_C", "/mnt/x"), ...
    std::vector<std::pair<std::string, std::string>> Settings;
    std::string Error; // for CommandAction::Error: the line naming the option or value
};

// The arguments after the program's name, parsed by getopt_long: a long option may be shortened
// to a beginning that names only it, short options may be grouped ("-hV"), "--" ends the options
// and the first operand ends them too (the program takes none). --help and --version are answered
// as soon as they are met, and so is the first wrong option; --drives waits for the options after
// it.
CommandLine ParseCommandLine(const std::vector<std::string_view> &arguments);

// Puts the options' settings into the environment, over the user's own.
void ApplySettings(const CommandLine &line);

std::string HelpText();
std::string VersionText();

// For main: parses argv; answers --help, --version, --drives and a wrong option itself and
// returns true with the exit code to end with. Otherwise applies the settings and returns false:
// the program runs.
bool AnswerCommandLine(int argc, char **argv, int &exitCode);
