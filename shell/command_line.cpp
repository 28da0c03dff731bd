// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: --help, --version, --drives, and the options that stand for settings.
#include "shell/command_line.h"

#include <cstdio>

#include "platform/runtime/drives/drive_table.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/option_table.h"
#include "platform/runtime/options/settings.h"

#ifndef KORVENA_VERSION
#error "the build gives KORVENA_VERSION"
#endif

namespace {

// A later option for the same setting replaces the earlier one.
std::string Set(CommandLine &line, const std::string &name, std::string_view value) {
    // The lookup is by name, so a replaced setting keeps its first place in the list: scale 2
    // followed by scale 3 leaves one entry, holding 3. The empty string returned means no fault,
    // the same sign the option handlers below give.
    for (auto &setting : line.Settings)
        if (setting.first == name) {
            setting.second = value;
            return {};
        }
    line.Settings.emplace_back(name, value);
    return {};
}

// Goes through the setting's table name, so settings known by enum and drive settings known by
// letter share one list and one replacement rule.
std::string Set(CommandLine &line, Setting which, std::string_view value) {
    return Set(line, std::string(RowOf(which).Name), value);
}

// --help, --version and --drives: what the program does instead of its run.
template <CommandAction Action> std::string Answer(CommandLine &line, std::string_view) {
    // Only records the choice; AnswerCommandLine acts on it once parsing is over. The option takes
    // no value, hence the unnamed parameter.
    line.Action = Action;
    return {};
}

// --no-history, --no-sound, --no-progress.
template <Setting Which> std::string TurnOff(CommandLine &line, std::string_view) {
    return Set(line, Which, "off");
}

std::string TakeHeadless(CommandLine &line, std::string_view) {
    return Set(line, Setting::Video, "headless");
}

// Gives 0 for anything but an ASCII letter, which TakeDrive reads as a fault. The ranges are
// compared directly, so the locale has no say.
char UpperLetter(char c) {
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string TakeScale(CommandLine &line, std::string_view value) {
    int scale = 0;
    if (!ParseScale(value, scale))
        return "invalid scale " + Quoted(value) + ": a whole number from 1 to " +
               std::to_string(LargestScale);
    // Stores the parsed number written out again, not the text as typed.
    return Set(line, Setting::Scale, std::to_string(scale));
}

std::string TakeDrive(CommandLine &line, std::string_view value) {
    // The length is tested first, so value[0] and value[1] exist when they are read. "c=/mnt/disk"
    // gives 'C'; "CD=/mnt" has no '=' in second place and gives 0.
    const char letter = value.size() >= 2 && value[1] == '=' ? UpperLetter(value[0]) : 0;
    if (letter == 0)
        return "invalid drive " + Quoted(value) + ": a letter, '=' and a directory, as C=/mnt/disk";
    // "C=" passes with an empty directory, since substr(2) of a two-character value is the empty
    // string. The letter is already upper case, so a later "c=" replaces an earlier "C=".
    return Set(line, DriveSettingName(letter), value.substr(2));
}

// The options, in the order --help lists them. An option that stands for a setting sets it.
constexpr OptionRow<CommandLine> Options[] = {
    {.Long = "help",
     .Short = 'h',
     .Ends = true,
     .Take = Answer<CommandAction::Help>,
     .Help = "show this help and exit"},
    {.Long = "version",
     .Short = 'V',
     .Ends = true,
     .Take = Answer<CommandAction::Version>,
     .Help = "show the version and exit"},
    {.Long = "drives",
     .Take = Answer<CommandAction::Drives>,
     .Help = "print which drive letter is which device and exit"},
    {.Long = "headless",
     .Take = TakeHeadless,
     .Help = "run without a window; keys come from standard input, and\n"
             "its end ends the program (KORVENA_VIDEO=headless)"},
    {.Long = "scale",
     .Argument = "N",
     .Take = TakeScale,
     .Help = "show the picture N times its size, N from 1 to 16; one\n"
             "too large for the desktop is lowered (KORVENA_SCALE)"},
    {.Long = "drive",
     .Argument = "X=DIR",
     .Take = TakeDrive,
     .Help = "drive X: is the host directory DIR (KORVENA_DRIVE_X);\n"
             "once for each letter; an empty DIR leaves X: no drive"},
    {.Long = "no-history",
     .Take = TurnOff<Setting::History>,
     .Help = "keep no history of the runs (KORVENA_HISTORY=off)"},
    {.Long = "no-sound",
     .Take = TurnOff<Setting::Sound>,
     .Help = "keep the speaker silent (KORVENA_SOUND=off)"},
    {.Long = "no-progress",
     .Take = TurnOff<Setting::Progress>,
     .Help = "show no progress bar during a test (KORVENA_PROGRESS=off)"},
};

// --help's column for an option's or setting's help.
constexpr std::size_t HelpColumn = 22;

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view> &arguments) {
    CommandLine line;
    const OptionsRead read = ReadOptions(Options, line, arguments, Operands::EndOptions);
    // A fault found while reading the options comes first; a stray operand is reported only when
    // there is none, and then only the first one.
    std::string fault = read.Fault;
    // The program takes no operands; "-" alone is one too, and so is all after "--".
    if (fault.empty() && !read.Operands.empty())
        fault = "unexpected argument " + Quoted(read.Operands[0]);
    if (!fault.empty()) {
        // Replaces an action already recorded, so a faulty line with --drives prints the error and
        // no table.
        line.Action = CommandAction::Error;
        line.Error = "korvena: " + fault;
    }
    return line;
}

// The option handlers only fill the line's list; the values reach the program's settings here.
void ApplySettings(const CommandLine &line) {
    for (const auto &[name, value] : line.Settings)
        SetSetting(name, value);
}

// Calls the overload with two parameters, not itself.
std::string VersionText() { return VersionText("korvena", KORVENA_VERSION); }

std::string HelpText() {
    std::string help = R"(Usage: korvena [OPTION]...
Measure how fast the floppy drive, the hard disk and the CD-ROM drive read and
write, in a 640 x 480, 16-colour window worked with the mouse.

)";
    // Built from the same table the parser reads, so a new option row shows up in the help without
    // a change here.
    help += OptionsHelp(Options, HelpColumn);
    help += R"(A long option may be shortened to any beginning that names only it (--vers).
An option wins over its setting.

Settings (environment variables):
)";
    for (const SettingRow &row : SettingRows())
        help += HelpEntry("  " + SettingLabel(row), row.Help, HelpColumn);
    return help + R"(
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

// True means the command line is dealt with and exitCode holds the result; false, with exitCode 0,
// leaves the run to the caller.
bool AnswerCommandLine(int argc, char **argv, int &exitCode) {
    // Skips the program's name. With argc 0 there is none to skip, and the range stays empty
    // instead of starting past its end. The views point into argv, which must outlive them.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    exitCode = 0;
    std::string text;
    switch (line.Action) {
    case CommandAction::Run:
        // Comes before RefusedSetting, which is handed no line and so can only judge settings
        // already in place.
        ApplySettings(line);
        // A device test could not run as asked: refused before the window opens.
        if (const std::string refused = RefusedSetting(); !refused.empty()) {
            std::fprintf(stderr, "korvena: %s\n", refused.c_str());
            exitCode = CommandLineErrorCode;
            return true;
        }
        return false;
    case CommandAction::Error:
        std::fprintf(stderr, "%s\nTry 'korvena --help'.\n", Printable(line.Error).c_str());
        exitCode = CommandLineErrorCode;
        return true;
    case CommandAction::Drives:
        // Drive options on the same line must count in the table, so they are applied before it is
        // printed.
        ApplySettings(line);
        // The table goes to stdout directly and text stays empty; the code returned here stands
        // unless the output check below turns it into 1.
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
    if (!StandardOutputWritten())
        exitCode = 1;
    return true;
}
