// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: --help, --version, --drives, and the options that stand for settings.
#include "shell/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/runtime/drive_detection.h"
#include "platform/runtime/option_fault.h"
#include "platform/runtime/printable.h"

#ifndef KORVENA_VERSION
#error "the build gives KORVENA_VERSION"
#endif

namespace {

// The options' codes: a short option's own letter, a long-only one from 256 on, so that a fault
// getopt_long reports in optopt tells a short option from a long one.
enum OptionCode : int {
    HelpCode = 'h',
    VersionCode = 'V',
    // -h arrives as 'h' but --help as 256, so Take lists both codes for the one action.
    LongHelp = 256,
    LongVersion,
    DrivesCode,
    HeadlessCode,
    ScaleCode,
    DriveCode,
    NoHistoryCode,
    NoSoundCode,
    NoProgressCode,
};

// The '+' has to stand first and the ':' right after it; the ':' makes getopt_long return ':' for
// a missing value, which it would otherwise report as '?'.
constexpr const char *ShortOptions = "+:hV"; // options end at the first operand; faults are ours

// With a null third field getopt_long returns the fourth, the code that Take switches on. A new
// option therefore needs a code, a row here and a case in Take; the row of zeros ends the table.
const option LongOptions[] = {
    {"help", no_argument, nullptr, LongHelp},
    {"version", no_argument, nullptr, LongVersion},
    {"drives", no_argument, nullptr, DrivesCode},
    {"headless", no_argument, nullptr, HeadlessCode},
    {"scale", required_argument, nullptr, ScaleCode},
    {"drive", required_argument, nullptr, DriveCode},
    {"no-history", no_argument, nullptr, NoHistoryCode},
    {"no-sound", no_argument, nullptr, NoSoundCode},
    {"no-progress", no_argument, nullptr, NoProgressCode},
    {nullptr, 0, nullptr, 0},
};

// A later option for the same setting replaces the earlier one.
void Set(CommandLine &line, const std::string &name, std::string_view value) {
    // Keeps one entry for each name, at the place where the name first came: --scale 2 --scale 3
    // leaves the single pair KORVENA_SCALE and 3.
    for (auto &setting : line.Settings)
        if (setting.first == name) {
            setting.second = value;
            return;
        }
    line.Settings.emplace_back(name, value);
}

// The constant false lets Take report the fault and end the parse in one return. Settings gathered
// before the fault stay in line, but AnswerCommandLine does not apply them.
bool Fail(CommandLine &line, const std::string &error) {
    line.Action = CommandAction::Error;
    line.Error = "korvena: " + error;
    return false;
}

char UpperLetter(char c) {
    // Plain ASCII ranges keep the result free of the locale; 0 stands for "not a letter", which
    // Take relies on to refuse a drive.
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

// Acts on one option; false once the parse is over (help, version or an error).
bool Take(CommandLine &line, int code, std::string_view value) {
    switch (code) {
    case HelpCode:
    case LongHelp:
        line.Action = CommandAction::Help;
        return false;
    case VersionCode:
    case LongVersion:
        line.Action = CommandAction::Version;
        return false;
    case DrivesCode:
        // The parse goes on, so a --drive after --drives still counts, and a later --help or wrong
        // option replaces this action.
        line.Action = CommandAction::Drives;
        break;
    case HeadlessCode:
        Set(line, "KORVENA_VIDEO", "headless");
        break;
    case NoHistoryCode:
        Set(line, "KORVENA_HISTORY", "off");
        break;
    case NoSoundCode:
        Set(line, "KORVENA_SOUND", "off");
        break;
    case NoProgressCode:
        Set(line, "KORVENA_PROGRESS", "off");
        break;
    case ScaleCode: {
        int scale = 0;
        if (!ParseScale(value, scale))
            return Fail(line, "invalid scale " + Quoted(value) + ": a whole number from 1 to " +
                                  std::to_string(LargestScale));
        // The parsed number is written out again, not the text as typed, because ChooseScale reads
        // the setting from the environment with its own check.
        Set(line, "KORVENA_SCALE", std::to_string(scale));
        break;
    }
    case DriveCode: {
        // The size test must come first, as it guards value[1]. "c=/mnt" gives 'C', while
        // "CD=/mnt" gives 0 because its second character is not '='.
        const char letter = value.size() >= 2 && value[1] == '=' ? UpperLetter(value[0]) : 0;
        if (letter == 0)
            return Fail(line, "invalid drive " + Quoted(value) +
                                  ": a letter, '=' and a directory, as C=/mnt/disk");
        // Everything after the '=' is the directory. For "C=" the size is exactly 2, so substr(2)
        // is valid and yields the empty directory that HelpText describes.
        Set(line, drives::LetterSetting(letter), value.substr(2));
        break;
    }
    }
    return true;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view> &arguments) {
    CommandLine line;
    // getopt_long wants writable, null-terminated strings, which a string_view does not promise,
    // so the arguments are copied. It starts scanning at index 1, hence the name in slot 0.
    std::vector<std::string> texts{"korvena"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    // The pointers are taken only once texts is complete: another insertion could move the strings
    // and leave them dangling. They also serve optarg, whose text Set copies into line before
    // texts goes away.
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    // The closing null is not counted in argc, just as in the argv that main receives.
    argv.push_back(nullptr);
    const int argc = int(texts.size());
    optind = 0; // 0, not 1: glibc starts its scan afresh, as each test's parse needs
    // Silences getopt_long's own messages, so that a fault is told once, through line.Error.
    opterr = 0;
    for (;;) {
        const int result = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr);
        if (result == -1)
            break;
        // For a long option optind has already moved past the word at fault, so the word is found
        // at optind - 1.
        if (result == '?' || result == ':') {
            Fail(line, OptionFault(result, optopt, argv[std::size_t(optind - 1)], LongOptions));
            return line;
        }
        // optarg is null for an option without a value, and a string_view must not be built from a
        // null pointer.
        if (!Take(line, result, optarg ? optarg : ""))
            return line;
    }
    // The program takes no operands; "-" alone is one too, and so is all after "--".
    if (optind < argc)
        Fail(line, "unexpected argument " + Quoted(argv[std::size_t(optind)]));
    // An operand after --drives has turned the action into Error by now; with neither options nor
    // operands it is still Run.
    return line;
}

// The settings reach the rest of the program only through the environment, so this has to run
// before RunProgram reads KORVENA_VIDEO, and before other threads use getenv. An empty value is
// set as empty, not removed.
void ApplySettings(const CommandLine &line) {
    for (const auto &[name, value] : line.Settings)
        setenv(name.c_str(), value.c_str(), 1);
}

// The three literals are joined at compile time, so KORVENA_VERSION must be defined with its
// quotes.
std::string VersionText() { return "korvena " KORVENA_VERSION "\n"; }

std::string HelpText() {
    // The limits and codes in this text are typed by hand: the 1 to 16 of --scale matches
    // ChooseScale, and exit status 2 is CommandLineErrorCode. A change to either needs one here.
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
      --no-history    keep no history of the runs (KORVENA_HISTORY=off)
      --no-sound      keep the speaker silent (KORVENA_SOUND=off)
      --no-progress   show no progress bar during a test (KORVENA_PROGRESS=off)
A long option may be shortened to any beginning that names only it (--vers).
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
  KORVENA_HISTORY=off keep no history; by default each test run is appended
                        as one JSON line to $XDG_STATE_HOME/korvena/runs.jsonl
                        (~/.local/state/korvena/runs.jsonl); see
                        korvena-figures --history
  KORVENA_SOUND=off   keep the speaker silent
  KORVENA_PROGRESS=off
                      show no progress bar while a test phase runs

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
    // With an argc of 0 the range is empty; skipping a program name that is not there would start
    // it past its end.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    exitCode = 0;
    std::string text;
    switch (line.Action) {
    case CommandAction::Run:
        ApplySettings(line);
        return false;
    case CommandAction::Error:
        // The message goes to standard error and returns at once, so the check of standard output
        // below is not reached.
        std::fprintf(stderr, "%s\nTry 'korvena --help'.\n", Printable(line.Error).c_str());
        exitCode = CommandLineErrorCode;
        return true;
    case CommandAction::Drives:
        // The settings have to be in place before the table is made, so that --drives --drive
        // C=/mnt/x takes that directory into account.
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
    // After --drives text is empty and this adds nothing; the flush below still covers the table
    // that PrintDriveTable was given stdout for.
    std::fputs(text.c_str(), stdout);
    // A help or table that could not be written is no success (`korvena --help >/dev/full`).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "korvena: cannot write to standard output: %s\n",
                     std::strerror(errno));
        // Replaces whatever code was set above, including the one from PrintDriveTable.
        exitCode = 1;
    }
    return true;
}
