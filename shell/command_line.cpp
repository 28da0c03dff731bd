// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: --help, --version, --drives, and the options that stand for settings.
#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/runtime/drive_detection.h"
#include "platform/runtime/printable.h"

#ifndef KORVENA_VERSION
#error "the build gives KORVENA_VERSION"
#endif

namespace {

struct Option {
    std::string_view Long;
    char Short; // 0 for none
    bool TakesValue;
};

constexpr Option Options[] = {
    {"help", 'h', false},   {"version", 'V', false}, {"drives", 0, false},
    {"headless", 0, false}, {"scale", 0, true},      {"drive", 0, true},
};

const Option *FindLong(std::string_view name) {
    for (const Option &option : Options)
        if (option.Long == name)
            return &option;
    return nullptr;
}

const Option *FindShort(char name) {
    for (const Option &option : Options)
        if (option.Short != 0 && option.Short == name)
            return &option;
    return nullptr;
}

std::string Quoted(std::string_view text) { return std::string(1, '\'').append(text).append("'"); }

// A later option for the same setting replaces the earlier one.
void Set(CommandLine &line, const std::string &name, std::string_view value) {
    for (auto &setting : line.Settings)
        if (setting.first == name) {
            setting.second = value;
            return;
        }
    line.Settings.emplace_back(name, value);
}

bool Fail(CommandLine &line, const std::string &error) {
    line.Action = CommandAction::Error;
    line.Error = "korvena: " + error;
    return false;
}

char UpperLetter(char c) {
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

// Acts on one option; false once the parse is over (help, version or an error).
bool Take(CommandLine &line, const Option &option, std::string_view value) {
    if (option.Long == "help" || option.Long == "version") {
        line.Action = option.Long == "help" ? CommandAction::Help : CommandAction::Version;
        return false;
    }
    if (option.Long == "drives") {
        line.Action = CommandAction::Drives;
    } else if (option.Long == "headless") {
        Set(line, "KORVENA_VIDEO", "headless");
    } else if (option.Long == "scale") {
        int scale = 0;
        if (!ParseScale(value, scale))
            return Fail(line, "invalid scale " + Quoted(value) + ": a whole number from 1 to " +
                                  std::to_string(LargestScale));
        Set(line, "KORVENA_SCALE", std::to_string(scale));
    } else if (option.Long == "drive") {
        const char letter = value.size() >= 2 && value[1] == '=' ? UpperLetter(value[0]) : 0;
        if (letter == 0)
            return Fail(line, "invalid drive " + Quoted(value) +
                                  ": a letter, '=' and a directory, as C=/mnt/disk");
        Set(line, drives::LetterSetting(letter), value.substr(2));
    }
    return true;
}

// "--name" or "--name=value", the value of a value option otherwise taken from the next argument.
bool TakeLong(CommandLine &line, const std::vector<std::string_view> &arguments, std::size_t &i) {
    const std::string_view argument = arguments[i];
    const std::size_t equals = argument.find('=');
    const std::string_view name =
        argument.substr(2, equals == argument.npos ? argument.npos : equals - 2);
    const Option *option = FindLong(name);
    if (!option)
        return Fail(line, "unrecognized option " + Quoted(argument));
    const std::string dashed = Quoted("--" + std::string(name));
    if (!option->TakesValue) {
        if (equals != argument.npos)
            return Fail(line, "option " + dashed + " doesn't allow an argument");
        return Take(line, *option, {});
    }
    if (equals != argument.npos)
        return Take(line, *option, argument.substr(equals + 1));
    if (i + 1 >= arguments.size())
        return Fail(line, "option " + dashed + " requires an argument");
    return Take(line, *option, arguments[++i]);
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view> &arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The program takes no operands; "-" alone is one too.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            Fail(line, "unexpected argument " + Quoted(argument));
            return line;
        }
        if (argument[1] == '-') {
            if (!TakeLong(line, arguments, i))
                return line;
            continue;
        }
        // Short options, grouped as in "-hV"; none takes a value.
        for (char name : argument.substr(1)) {
            const Option *option = FindShort(name);
            if (!option) {
                Fail(line, "invalid option -- " + Quoted(std::string_view(&name, 1)));
                return line;
            }
            if (!Take(line, *option, {}))
                return line;
        }
    }
    return line;
}

void ApplySettings(const CommandLine &line) {
    for (const auto &[name, value] : line.Settings)
        setenv(name.c_str(), value.c_str(), 1);
}

std::string VersionText() { return "korvena " KORVENA_VERSION "\n"; }

std::string HelpText() {
    return R"(Usage: korvena [OPTION]...
Measure how fast the floppy drive, the hard disk and the CD-ROM drive read and
write, in a 640 x 480, 16-colour window worked with the mouse.

  -h, --help          show this help and exit
  -V, --version       show the version and exit
      --drives        print which drive letter is which device and exit
      --headless      run without a window; keys come from standard input, and
                        its end ends the program (KORVENA_VIDEO=headless)
      --scale N       show the picture N times its size, N from 1 to 16; one
                        too large for the desktop is lowered (KORVENA_SCALE)
      --drive X=DIR   drive X: is the host directory DIR (KORVENA_DRIVE_X);
                        once for each letter; an empty DIR leaves X: no drive
An option wins over its setting.

Settings (environment variables):
  KORVENA_DRIVE_A ... KORVENA_DRIVE_Z=DIR
                      the host directory of a drive letter. By default C: is
                        drive_c beside the program (when installed:
                        ~/.local/share/korvena/drive_c), A: the first mounted
                        floppy, D: the first mounted CD or DVD, E: onward the
                        other mounted sticks, cards and disks (see --drives)
  KORVENA_SCALE=N     the window's scale (default: the largest that fits)
  KORVENA_VIDEO=headless
                      run without a window
  KORVENA_SNAPSHOT=FILE
                      at the end, save the last picture into FILE as PNG;
                        the signal SIGUSR1 saves it at once (into FILE, or
                        korvena-snapshot.png in the current directory)
  KORVENA_CLOCK=fine  the time of day in true hundredths instead of DOS timer
                        ticks (18.2 a second)
  KORVENA_STOPWATCH=dos
                      time the disk tests by the time of day instead of the
                        monotonic clock
  KORVENA_FRAME_LOG=FILE
                      write the moment and number of each picture the window
                        shows into FILE, one a line (diagnostic)

The tests write testfile.tmp (and tesst.tmp on A:) in the root of the drive
they measure and leave them there. Each results door also prints its figures
as one line starting with "korvena:" on standard output.

Exit status:
  0    a regular end (EXIT, the window closed, the end of input when headless)
  1    no window could be opened, or KORVENA_VIDEO names no back end
  2    a wrong option or value
  N    run-time error N ended the program, reported on standard output and
         standard error (3 path not found, 5 access denied, 152 drive not
         ready, ...)

Full documentation: man korvena
)";
}

bool AnswerCommandLine(int argc, char **argv, int &exitCode) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    exitCode = 0;
    std::string text;
    switch (line.Action) {
    case CommandAction::Run:
        ApplySettings(line);
        return false;
    case CommandAction::Error:
        std::fprintf(stderr, "%s\nTry 'korvena --help'.\n", Printable(line.Error).c_str());
        exitCode = CommandLineErrorCode;
        return true;
    case CommandAction::Drives:
        ApplySettings(line);
        exitCode = PrintDriveTable(stdout);
        break;
    case CommandAction::Help:
        text = HelpText();
        break;
    case CommandAction::Version:
        text = VersionText();
        break;
    }
    std::fputs(text.c_str(), stdout);
    // A help or table that could not be written is no success (`korvena --help >/dev/full`).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "korvena: cannot write to standard output: %s\n",
                     std::strerror(errno));
        exitCode = 1;
    }
    return true;
}
