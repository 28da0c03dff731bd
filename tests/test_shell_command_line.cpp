// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: each option with its value, what it sets or the error it gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/options/settings.h"
#include "shell/command_line.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// One run of ParseCommandLine: the words given to it and what must come back. Each row of the
// table fills all four members in this order, so a new row needs a value in each place, even where
// the test doesn't compare it.
struct Case {
    // The program's own name isn't among them: the first element is already an option or an
    // operand. The views point into string literals, which live as long as the program.
    std::vector<std::string_view> Arguments;
    CommandAction Action;
    // Compared for every action but Error, so Help and Version rows check it too: --headless
    // before -Vh must still give KORVENA_VIDEO. Order counts, as whole vectors are compared. A
    // setting given twice keeps its first place and takes its last value: C=/a, d=/b, c=/c gives C
    // with /c, then D with /b.
    Settings Sets;     // for Run and Drives
    // The whole message, compared exactly, with the program's name in front and no line break at
    // the end.
    std::string Error; // for Error
};

// Rows with several words fix the order of work. Words are read from left to right, and the first
// help, version or fault ends the reading: --help --bogus is Help, while --bogus --help is an
// error, and -hx differs from -xh in the same way. --drives doesn't end it, so --drives --version
// is Version and --drives --scale 0 is still an error.
const Case Cases[] = {
    {{}, CommandAction::Run, {}, ""},
    {{"--"}, CommandAction::Run, {}, ""},
    {{"--headless"}, CommandAction::Run, {{"KORVENA_VIDEO", "headless"}}, ""},
    {{"--scale", "3"}, CommandAction::Run, {{"KORVENA_SCALE", "3"}}, ""},
    {{"--scale=16"}, CommandAction::Run, {{"KORVENA_SCALE", "16"}}, ""},
    {{"--scale", "08"}, CommandAction::Run, {{"KORVENA_SCALE", "8"}}, ""},
    {{"--scale", "1", "--scale", "2"}, CommandAction::Run, {{"KORVENA_SCALE", "2"}}, ""},
    {{"--drive", "c=/mnt/x"}, CommandAction::Run, {{"KORVENA_DRIVE_C", "/mnt/x"}}, ""},
    {{"--drive=D="}, CommandAction::Run, {{"KORVENA_DRIVE_D", ""}}, ""},
    {{"--drive", "E=a=b c"}, CommandAction::Run, {{"KORVENA_DRIVE_E", "a=b c"}}, ""},
    {{"--drive", "C=/a", "--drive", "d=/b", "--drive", "c=/c"},
     CommandAction::Run,
     {{"KORVENA_DRIVE_C", "/c"}, {"KORVENA_DRIVE_D", "/b"}},
     ""},
    {{"--headless", "--scale", "2", "--drive", "a=/f"},
     CommandAction::Run,
     {{"KORVENA_VIDEO", "headless"}, {"KORVENA_SCALE", "2"}, {"KORVENA_DRIVE_A", "/f"}},
     ""},
    {{"--no-history"}, CommandAction::Run, {{"KORVENA_HISTORY", "off"}}, ""},
    {{"--no-sound"}, CommandAction::Run, {{"KORVENA_SOUND", "off"}}, ""},
    {{"--no-progress"}, CommandAction::Run, {{"KORVENA_PROGRESS", "off"}}, ""},
    // A long option shortened to a beginning that names only it; the exact name wins over a
    // longer one it begins (--drive, --drives).
    {{"--head", "--sc", "4", "--drive=c=/x", "--no-h", "--no-s", "--no-p"},
     CommandAction::Run,
     {{"KORVENA_VIDEO", "headless"},
      {"KORVENA_SCALE", "4"},
      {"KORVENA_DRIVE_C", "/x"},
      {"KORVENA_HISTORY", "off"},
      {"KORVENA_SOUND", "off"},
      {"KORVENA_PROGRESS", "off"}},
     ""},
    {{"--drive", "c=/x", "--drives"}, CommandAction::Drives, {{"KORVENA_DRIVE_C", "/x"}}, ""},
    {{"--drives", "--drive", "c=/x"}, CommandAction::Drives, {{"KORVENA_DRIVE_C", "/x"}}, ""},
    // A value option takes the next argument whatever it looks like.
    {{"--drive", "--help"},
     CommandAction::Error,
     {},
     "korvena: invalid drive '--help': a letter, '=' and a directory, as C=/mnt/disk"},

    {{"--help"}, CommandAction::Help, {}, ""},
    {{"-h"}, CommandAction::Help, {}, ""},
    {{"--version"}, CommandAction::Version, {}, ""},
    {{"-V"}, CommandAction::Version, {}, ""},
    {{"-Vh"}, CommandAction::Version, {}, ""},
    {{"--help", "--bogus"}, CommandAction::Help, {}, ""},
    {{"--vers"}, CommandAction::Version, {}, ""},
    {{"--hel"}, CommandAction::Help, {}, ""},
    {{"--he"},
     CommandAction::Error,
     {},
     "korvena: option '--he' is ambiguous; possibilities: '--help' '--headless'"},
    {{"-hV"}, CommandAction::Help, {}, ""},
    {{"--headless", "-Vh"}, CommandAction::Version, {{"KORVENA_VIDEO", "headless"}}, ""},
    {{"--drives"}, CommandAction::Drives, {}, ""},
    {{"--drives", "--drive", "E=/tmp"}, CommandAction::Drives, {{"KORVENA_DRIVE_E", "/tmp"}}, ""},
    {{"--drives", "--version"}, CommandAction::Version, {}, ""},

    {{"--bogus", "--help"}, CommandAction::Error, {}, "korvena: unrecognized option '--bogus'"},
    {{"--bogus=1"}, CommandAction::Error, {}, "korvena: unrecognized option '--bogus=1'"},
    {{"-x"}, CommandAction::Error, {}, "korvena: invalid option -- 'x'"},
    {{"-xh"}, CommandAction::Error, {}, "korvena: invalid option -- 'x'"},
    {{"--help=yes"},
     CommandAction::Error,
     {},
     "korvena: option '--help' doesn't allow an argument"},
    {{"--scale"}, CommandAction::Error, {}, "korvena: option '--scale' requires an argument"},
    {{"--headless", "--drive"},
     CommandAction::Error,
     {},
     "korvena: option '--drive' requires an argument"},
    {{"--scale", "0"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '0': a whole number from 1 to 16"},
    {{"--scale", "17"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '17': a whole number from 1 to 16"},
    {{"--scale=-1"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '-1': a whole number from 1 to 16"},
    {{"--scale", " 2"},
     CommandAction::Error,
     {},
     "korvena: invalid scale ' 2': a whole number from 1 to 16"},
    {{"--scale", "2x"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '2x': a whole number from 1 to 16"},
    {{"--scale="},
     CommandAction::Error,
     {},
     "korvena: invalid scale '': a whole number from 1 to 16"},
    {{"--scale", "99999999999999999999"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '99999999999999999999': a whole number from 1 to 16"},
    {{"--drive", "C"},
     CommandAction::Error,
     {},
     "korvena: invalid drive 'C': a letter, '=' and a directory, as C=/mnt/disk"},
    {{"--drive", "CC=/x"},
     CommandAction::Error,
     {},
     "korvena: invalid drive 'CC=/x': a letter, '=' and a directory, as C=/mnt/disk"},
    {{"--drive", "1=/x"},
     CommandAction::Error,
     {},
     "korvena: invalid drive '1=/x': a letter, '=' and a directory, as C=/mnt/disk"},
    {{"--drive", "=/x"},
     CommandAction::Error,
     {},
     "korvena: invalid drive '=/x': a letter, '=' and a directory, as C=/mnt/disk"},
    {{"--drives", "--scale", "0"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '0': a whole number from 1 to 16"},
    // A beginning of several options is refused with them named, as GNU programs do.
    {{"--dr", "/x"},
     CommandAction::Error,
     {},
     "korvena: option '--dr' is ambiguous; possibilities: '--drives' '--drive'"},
    {{"--h"},
     CommandAction::Error,
     {},
     "korvena: option '--h' is ambiguous; possibilities: '--help' '--headless'"},
    {{"--no=1"},
     CommandAction::Error,
     {},
     "korvena: option '--no' is ambiguous; possibilities: '--no-history' '--no-sound' "
     "'--no-progress'"},
    {{"--=x"}, CommandAction::Error, {}, "korvena: unrecognized option '--=x'"},
    {{"--no-historyx"}, CommandAction::Error, {}, "korvena: unrecognized option '--no-historyx'"},
    {{"--no-so=off"},
     CommandAction::Error,
     {},
     "korvena: option '--no-sound' doesn't allow an argument"},
    {{"--sc"}, CommandAction::Error, {}, "korvena: option '--scale' requires an argument"},
    {{"--sc=0"},
     CommandAction::Error,
     {},
     "korvena: invalid scale '0': a whole number from 1 to 16"},
    {{"-hx"}, CommandAction::Help, {}, ""},
    {{"file"}, CommandAction::Error, {}, "korvena: unexpected argument 'file'"},
    // Options end at the first operand: what follows it is never read as an option.
    {{"file", "--help"}, CommandAction::Error, {}, "korvena: unexpected argument 'file'"},
    {{"--headless", "file", "--bogus"},
     CommandAction::Error,
     {},
     "korvena: unexpected argument 'file'"},
    {{"-"}, CommandAction::Error, {}, "korvena: unexpected argument '-'"},
    {{"--", "--help"}, CommandAction::Error, {}, "korvena: unexpected argument '--help'"},
};

// Builds the label that names a failing row: --scale and 3 give [--scale 3], and no arguments give
// [].
std::string Joined(const std::vector<std::string_view> &arguments) {
    std::string text;
    // The blank goes in front of an argument, and only once there is text, so none is left at the
    // end. Blanks inside an argument are kept as they are, so --scale followed by " 2" shows two
    // in a row.
    for (std::string_view argument : arguments)
        text.append(text.empty() ? "" : " ").append(argument);
    return "[" + text + "]";
}

// Compares the action first, then what belongs to the expected one: the message for an error,
// otherwise the settings and an empty message. The checks don't stop the test, so one failing row
// doesn't hide those after it.
TEST(CommandLine, EachOptionSetsItsSettingOrNamesTheFault) {
    for (const Case &c : Cases) {
        // The label lasts until the end of this turn of the loop, so it goes only with failures of
        // this row.
        SCOPED_TRACE(Joined(c.Arguments));
        const CommandLine line = ParseCommandLine(c.Arguments);
        // Compared as int, so a mismatch is reported as two plain numbers.
        EXPECT_EQ(int(line.Action), int(c.Action));
        if (c.Action == CommandAction::Error) {
            // The settings aren't looked at here. In --headless file --bogus a good option comes
            // before the fault, and the test leaves open whether its setting is still in the
            // result.
            EXPECT_EQ(line.Error, c.Error);
        } else {
            EXPECT_EQ(line.Settings, c.Sets);
            EXPECT_EQ(line.Error, "");
        }
    }
}

// KORVENA_SCALE is read by the rule of --scale, which writes it: what the option refuses, the
// setting refuses too (it once took a sign and leading blanks, as strtol does).
struct ScaleCase {
    std::string_view Text;
    // Zero can mark a refusal because it lies outside the range 1 to 16, so no accepted text has
    // that value.
    int Scale; // 0: refused
};

// The rows mark the edges of the rule. Leading zeros are accepted in 0016, four digits worth 16,
// but 00002 is refused for its five digits though it is worth 2. The twenty nines are too large
// for a 64-bit integer, so that row checks that an overflow is refused and doesn't wrap round into
// the range.
const ScaleCase ScaleCases[] = {
    {"1", 1},  {"16", 16}, {"08", 8},    {"0016", 16}, {"", 0},
    {"0", 0},  {"17", 0},  {"00017", 0}, {"00002", 0}, {"+2", 0},
    {"-2", 0}, {" 2", 0},  {"\t2", 0},   {"2 ", 0},    {"2\n", 0},
    {"2x", 0}, {"0x2", 0}, {"1e1", 0},   {"2.0", 0},   {"99999999999999999999", 0},
};

// Sends each text two ways, straight to ParseScale and through --scale, and expects the same
// verdict from both.
TEST(CommandLine, TheScaleSettingRefusesWhatTheOptionRefuses) {
    for (const ScaleCase &c : ScaleCases) {
        // The quotes make the empty text, and a blank, tab or line break at either end, visible in
        // the label.
        SCOPED_TRACE(::testing::Message() << "'" << c.Text << "'");
        // -1 is neither a scale nor the table's mark for a refusal, so a stray write shows: after
        // "17" it must still be -1, after "08" it must be 8.
        int scale = -1;
        EXPECT_EQ(ParseScale(c.Text, scale), c.Scale != 0);
        EXPECT_EQ(scale, c.Scale != 0 ? c.Scale : -1) << "a refused text leaves the scale alone";
        // As an argument of its own the text is taken as the value whatever it looks like. "-2"
        // therefore reaches the scale check instead of being read as an option, and the empty text
        // is an invalid value, not a missing one.
        const CommandLine line = ParseCommandLine({"--scale", c.Text});
        if (c.Scale != 0) {
            EXPECT_EQ(int(line.Action), int(CommandAction::Run));
            // The option stores the number, not the text as typed: "08" is expected back as "8".
            // The outer parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(line.Settings, (Settings{{"KORVENA_SCALE", std::to_string(c.Scale)}}));
        } else {
            EXPECT_EQ(int(line.Action), int(CommandAction::Error));
            // Built with append because c.Text is a string_view, which operator+ for std::string
            // doesn't take before C++26.
            EXPECT_EQ(line.Error, std::string("korvena: invalid scale '")
                                      .append(c.Text)
                                      .append("': a whole number from 1 to 16"));
        }
    }
}

// The option wins over the user's own setting; an empty drive is a setting that is set but empty,
// which is what leaves a letter without a drive.
TEST(CommandLine, SettingsReplaceTheEnvironment) {
    // The environment belongs to the whole test process, so the test first puts it in a known
    // state: two settings with values to be replaced, and one that is absent and has to be added.
    setenv("KORVENA_SCALE", "5", 1);
    setenv("KORVENA_DRIVE_D", "/media/cdrom", 1);
    unsetenv("KORVENA_VIDEO");
    ApplySettings(ParseCommandLine({"--scale", "2", "--drive", "D=", "--headless"}));
    EXPECT_STREQ(std::getenv("KORVENA_SCALE"), "2");
    // getenv gives null for a variable that isn't set, so this tells a removed setting from one
    // set to the empty string, which the next line asks for.
    ASSERT_NE(std::getenv("KORVENA_DRIVE_D"), nullptr);
    EXPECT_STREQ(std::getenv("KORVENA_DRIVE_D"), "");
    EXPECT_STREQ(std::getenv("KORVENA_VIDEO"), "headless");
    // Takes the settings out again, so that tests run later in the same process don't see them.
    unsetenv("KORVENA_SCALE");
    unsetenv("KORVENA_DRIVE_D");
    unsetenv("KORVENA_VIDEO");
}

// The help names every option and every setting the program reads, and the exit codes.
TEST(CommandLine, HelpNamesEveryOptionAndSetting) {
    const std::string help = HelpText();
    // Each entry is searched for on its own, anywhere in the text, so the help may be reordered as
    // long as no entry is broken across lines. A new option or setting is checked only once it is
    // added here.
    for (const char *word : {"--help",
                             "--version",
                             "--drives",
                             "--headless",
                             "--scale N",
                             "--drive X=DIR",
                             "--no-history",
                             "KORVENA_HISTORY=off",
                             "--no-sound",
                             "KORVENA_SOUND=off",
                             "--no-progress",
                             "KORVENA_PROGRESS=off",
                             "runs.jsonl",
                             "KORVENA_DRIVE_A",
                             "KORVENA_DRIVE_Z",
                             "KORVENA_SCALE",
                             "KORVENA_VIDEO=headless",
                             "KORVENA_SNAPSHOT",
                             "SIGUSR1",
                             "KORVENA_CLOCK=fine",
                             "KORVENA_STOPWATCH=dos",
                             "KORVENA_FRAME_LOG",
                             "testfile.tmp",
                             "Exit status",
                             "man korvena"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // With position 0, rfind can match only at the very start of the text, so the usage line must
    // come first; find would accept it anywhere.
    EXPECT_EQ(help.rfind("Usage: korvena [OPTION]...\n", 0), 0u);
    EXPECT_EQ(VersionText().rfind("korvena ", 0), 0u);
}

} // namespace
