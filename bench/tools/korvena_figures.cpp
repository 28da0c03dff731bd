// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures [OPTION]... DIR [BLOCKS]: runs one of Korvena's tests for real on the headless
// machine with DIR as its drive (C:, A: or D:), through the same MeasureRun as the window, prints
// the figures and adds the run to the history; --history and --plot show the history instead.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/history.h"
#include "bench/history_plot.h"
#include "bench/run_record.h"
#include "bench/tools/figures_progress.h"
#include "bench/tools/figures_report.h"
#include "bench/transfer.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/host_directory.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/files/error_report.h"
#include "platform/runtime/files/partial_file.h"
#include "platform/runtime/options/option_table.h"
#include "platform/runtime/options/program_name.h"
#include "platform/runtime/options/settings.h"

namespace {

// The exit status of a run whose tests all ended but one of whose phases was timed across a stop
// of the process: none of the run-time errors uses it.
constexpr int DisturbedStatus = 99;
// The status main gives for a command line or setting it refuses, and for a CD test that ended
// without error but found no file to read.
constexpr int WrongStatus = 2;
// The status for a history that cannot be read, a plot that cannot be drawn or standard output
// that cannot be written.
constexpr int NotWrittenStatus = 1;

// TakeKind compares --kind with these exactly; its error text spells the same three out by hand,
// so the two have to change together.
constexpr std::string_view Kinds[] = {"seq", "ran", "full"};

// What the command line asks for.
struct Request {
    // Never null: it starts at the table's first row, and TakeTest replaces it only with a row it
    // found. This default does not touch Filter.Test, so --history without --test shows the runs
    // of every test.
    const BenchTest *Test = &BenchTests().front(); // the tests' table, --test's values
    std::string Kind = "full";
    // TakeOutputFormat sets Json and Csv from one value, so at most one of them is true; both
    // false means text.
    bool Json = false;
    bool Csv = false;
    bool Bytes = false;
    bool History = false;
    // Empty means no plot was asked for, which is why TakePlot refuses an empty file name.
    std::string Plot;
    HistoryFilter Filter;
    std::string Directory;
    uint16_t Blocks = 100;
    std::string Answer; // --help's or --version's text
};

// Figures and History are handed to RunHeadless without arguments, so what they need and what they
// find pass through these file-level variables: main fills request before the call and reads the
// three flags after it.
Request request;
bool anyDisturbed = false;
bool outputFailed = false;
bool nothingFound = false; // the CD test found no file to read

// A failed write is remembered instead of ending the program, so the steps after it still run;
// main turns the flag into status 1 only when nothing else has set a status.
void Say(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!StandardOutputWritten())
        outputFailed = true;
}

// Sets up the machine and the drive, measures, then keeps and prints the figures, and only after
// that lets a run-time error end the program. The order matters: an error raised earlier would
// lose the figures measured before it.
void Figures() {
    headless::UseRealClock();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    InitAppState();
    const std::string_view device = request.Test->Name;
    const char letter = request.Test->FirstLetter;
    SetDrive(letter, request.Directory);
    App.DoorMode = device;
    App.HddLetter = 'c';
    App.CdLetter = 'd';
    // Set for every test, but TakeOperands accepts BLOCKS only for a test with SetupFileSize; the
    // others leave it at 100.
    App.HddBlocks = request.Blocks;

    // Holds the error that MeasureRun reports until the figures are out. The callback captures it
    // by reference, so it has to be declared outside the block that makes the call.
    std::optional<RunTimeError> failure;
    uint16_t error = 0;
    {
        // Progress only for a person watching: a log or a pipe gets the figures alone.
        std::optional<ProgressReporter> reporter;
        if (isatty(STDERR_FILENO))
            reporter.emplace(stderr);
        error = MeasureRun(request.Kind, device,
                           [&failure](const RunTimeError &fault) { failure = fault; });
    } // the line is cleared before anything else is said
    // A test whose table row has an Entry function builds its own history entry; the others get
    // one from EntryOfRun, with an empty error text when error is 0.
    const HistoryEntry entry =
        request.Test->Entry
            ? request.Test->Entry(letter, "korvena-figures")
            : EntryOfRun(request.Kind, device, error, error ? DosErrorText(error, letter) : "",
                         "korvena-figures");
    // Appended before anything is printed, so a closed pipe or a full disk behind standard output
    // does not cost the history its run.
    AppendToHistory(entry);
    // JSON is tested first, then CSV; --bytes reaches only the CSV, since the two text forms take
    // no such argument. For text, the same Entry pointer that chose how the entry was built
    // chooses the device table.
    Say(request.Json                     ? HistoryLine(entry) + "\n"
        : request.Csv                    ? HistoryCsv({entry}, request.Bytes)
        : request.Test->Entry != nullptr ? DeviceFigureLines(entry)
                                         : FigureLines(entry));

    // One disturbed figure is enough. The flag changes the exit status only when the run otherwise
    // ended with 0.
    for (const HistoryFigure &figure : entry.Figures)
        anyDisturbed = anyDisturbed || figure.Mark == FigureMark::Disturbed;
    if (anyDisturbed)
        std::fprintf(stderr, "korvena-figures: the process was stopped during a phase; its "
                             "figure counts the stop and is not the device's\n");
    // Only a test with a FileBytes function can find nothing, and it is asked only after a run
    // without error: a failed run has its own status, which this must not replace. A result of 0
    // means no file was found.
    nothingFound = error == 0 && request.Test->FileBytes && !request.Test->FileBytes();
    if (!failure)
        return;
    // Text: the report on standard output after the figures, as the window's program ends; JSON
    // keeps standard output one object, the error being in it.
    if (!request.Json)
        throw *failure;
    // Only JSON gets here, as the throw above ends text and CSV runs alike. The status is the
    // error's own code.
    ReportEndingError(*failure);
    Halt(failure->Code);
}

// The filters given, as the plot's title names them: "test HDD, device /dev/sda1".
std::string ChoiceText(const HistoryFilter &filter) {
    std::string text;
    // The pairs refer to the filter's fields without copying them, and their order is the order in
    // the title.
    const std::pair<const char *, const std::optional<std::string> &> parts[] = {
        {"test", filter.Test},
        {"kind", filter.Kind},
        {"device", filter.Device},
        {"drive", filter.Drive}};
    for (const auto &[name, value] : parts) {
        if (!value)
            continue;
        // The separator goes before each part but the first one present, so a filter that is not
        // set leaves no stray comma; with no filter at all the text is empty.
        if (!text.empty())
            text += ", ";
        text.append(name).append(" ").append(Printable(*value));
    }
    return text;
}

// Reads the history once and serves both --history and --plot from the same choice of runs, so the
// table and the picture agree when both are given.
void History() {
    const std::string path = HistoryFile();
    if (path.empty()) {
        std::fputs("korvena-figures: no history: KORVENA_HISTORY is off, or neither "
                   "XDG_STATE_HOME nor HOME is an absolute path\n",
                   stderr);
        Halt(NotWrittenStatus);
    }
    const HistoryReading reading = ReadHistory(path);
    // Warnings go to standard error and the reading is still used; only a reading with an Error
    // ends the program.
    for (const std::string &warning : reading.Warnings)
        std::fprintf(stderr, "korvena-figures: %s\n", Printable(warning).c_str());
    if (!reading.Error.empty()) {
        std::fprintf(stderr, "korvena-figures: %s\n", Printable(reading.Error).c_str());
        Halt(NotWrittenStatus);
    }
    // Places are kept beside the copied runs because the JSON report prints the entries' lines as
    // they stand in the file, which it finds through the reading; the plot needs just the entries.
    const std::vector<std::size_t> chosen = ChosenOrder(reading.Entries, request.Filter);
    std::vector<HistoryEntry> runs;
    for (const std::size_t i : chosen)
        runs.push_back(reading.Entries[i]);
    if (request.History) {
        const HistoryFormat format = request.Json  ? HistoryFormat::Json
                                     : request.Csv ? HistoryFormat::Csv
                                                   : HistoryFormat::Text;
        Say(HistoryReport(reading, chosen, format, request.Bytes));
        // An empty choice is no error, and the status stays 0. The note tells two cases apart: "no
        // run in PATH" for a history without entries, and "no run in PATH is one of those asked
        // for" when the filters left none.
        if (runs.empty())
            std::fprintf(stderr, "korvena-figures: no run in %s%s\n", Printable(path).c_str(),
                         reading.Entries.empty() ? "" : " is one of those asked for");
    }
    if (!request.Plot.empty()) {
        // PlotHistory answers with a problem's text, empty when there is none. With --history too,
        // the table has already been printed by the time a plot fails.
        if (const std::string problem = PlotHistory(runs, request.Plot, ChoiceText(request.Filter));
            !problem.empty()) {
            std::fprintf(stderr, "korvena-figures: %s\n", Printable(problem).c_str());
            Halt(NotWrittenStatus);
        }
    }
}

// Declared ahead because of a circle: HelpText lists Options, Options names TakeHelp, and TakeHelp
// calls HelpText.
std::string HelpText();

// Like every Take function here, returns an empty string when the value is accepted and otherwise
// the message that main prints before ending with status 2. It sets both the test to run and the
// history filter, since --test serves both uses; the filter gets the row's Name, which is what the
// history stores, not the word typed.
std::string TakeTest(Request &request, std::string_view value) {
    if (const BenchTest *test = TestOfOption(value)) {
        request.Test = test;
        request.Filter.Test = std::string(test->Name);
        return {};
    }
    std::string names; // "hdd, floppy or cd"
    // A row with an empty Option is left out of the list of values offered.
    for (const BenchTest &test : BenchTests())
        if (!test.Option.empty()) {
            if (!names.empty())
                names += ", ";
            names += test.Option;
        }
    // Turns the last separator into a word: in "hdd, floppy, cd" it is found at 11, and replacing
    // its two characters gives "hdd, floppy or cd". A single name has no separator, and replace at
    // npos would throw, hence the check.
    if (const std::size_t last = names.rfind(", "); last != std::string::npos)
        names.replace(last, 2, " or ");
    return "invalid test " + Quoted(value) + ": " + names;
}

// Filter.Kind is set only here, so the default "full" decides what a run measures without
// narrowing what --history shows.
std::string TakeKind(Request &request, std::string_view value) {
    for (std::string_view kind : Kinds)
        if (kind == value) {
            request.Kind = value;
            request.Filter.Kind = std::string(value);
            return {};
        }
    return "invalid kind " + Quoted(value) + ": seq, ran or full";
}

std::string TakeOutputFormat(Request &request, std::string_view value) {
    if (value != "text" && value != "csv" && value != "json")
        return "invalid output format " + Quoted(value) + ": text, csv or json";
    // Both flags are assigned on each call, so a later format fully replaces an earlier one.
    request.Json = value == "json";
    request.Csv = value == "csv";
    return {};
}

std::string TakeBytes(Request &request, std::string_view) {
    request.Bytes = true;
    return {};
}

std::string TakeNoHistory(Request &, std::string_view) {
    SetSetting(std::string(RowOf(Setting::History).Name), "off");
    return {};
}

// --size, --passes, --duration: the device tests' settings, checked as the settings are.
std::string TakeSize(Request &, std::string_view value) {
    // The parsed number only proves the value valid and is then dropped; the text itself is stored
    // as the setting. TakePasses and TakeDuration work the same way.
    uint64_t bytes = 0;
    if (!ParseDeviceSize(value, bytes))
        return "invalid size " + Quoted(value) + ": 16M to 64G (K, M, G: powers of 1024)";
    SetSetting(std::string(RowOf(Setting::DeviceSize).Name), std::string(value));
    return {};
}

std::string TakePasses(Request &, std::string_view value) {
    int passes = 0;
    if (!ParseDevicePasses(value, passes))
        return "invalid passes " + Quoted(value) + ": a whole number from 1 to " +
               std::to_string(MostDevicePasses);
    SetSetting(std::string(RowOf(Setting::DevicePasses).Name), std::string(value));
    return {};
}

std::string TakeDuration(Request &, std::string_view value) {
    double seconds = 0;
    if (!ParseDeviceDuration(value, seconds))
        return "invalid duration " + Quoted(value) + ": seconds above 0 and at most 3600";
    SetSetting(std::string(RowOf(Setting::DeviceDuration).Name), std::string(value));
    return {};
}

std::string TakeHistory(Request &request, std::string_view) {
    request.History = true;
    return {};
}

// Taken as typed, without a check that the device exists: the history may hold runs on a device
// that is no longer attached.
std::string TakeDevice(Request &request, std::string_view value) {
    request.Filter.Device = std::string(value);
    return {};
}

std::string TakeDrive(Request &request, std::string_view value) {
    request.Filter.Drive = std::string(value);
    return {};
}

std::string TakePlot(Request &request, std::string_view value) {
    if (value.empty())
        return "invalid plot file '': a file name";
    request.Plot = value;
    return {};
}

std::string TakeHelp(Request &request, std::string_view) {
    // Only stored here; main prints it once the options are read without a fault.
    request.Answer = HelpText();
    return {};
}

std::string TakeVersion(Request &request, std::string_view) {
    request.Answer = VersionText("korvena-figures", KORVENA_VERSION);
    return {};
}

// The options, in the order --help lists them.
constexpr OptionRow<Request> Options[] = {
    {.Long = "test",
     .Argument = "TEST",
     .Take = TakeTest,
     .Help = "hdd (the default), floppy, cd or device (the device\n"
             "tests: 1 MiB and 4 KiB blocks at queue depth)"},
    {.Long = "size",
     .Argument = "SIZE",
     .Take = TakeSize,
     .Help = "the device tests' file, 16M to 64G, K, M, G powers of\n"
             "1024 (default 1G; KORVENA_DEVICE_SIZE)"},
    {.Long = "passes",
     .Argument = "N",
     .Take = TakePasses,
     .Help = "the device tests' passes of each job, 1 to 64, the best\n"
             "kept (default 5; KORVENA_DEVICE_PASSES)"},
    {.Long = "duration",
     .Argument = "SECONDS",
     .Take = TakeDuration,
     .Help = "each pass's time in seconds (default 5;\n"
             "KORVENA_DEVICE_DURATION)"},
    {.Long = "kind",
     .Argument = "KIND",
     .Take = TakeKind,
     .Help = "seq (sequential), ran (random) or full (the default:\n"
             "sequential, then random), as a drive door's items"},
    {.Long = "output-format",
     .Argument = "=FORMAT",
     .Take = TakeOutputFormat,
     .Help = "text (the default): a line per figure; csv: a heading\n"
             "and the run's figures in MB/s as CSV; json: the run's\n"
             "history object on one line"},
    {.Long = "no-history",
     .Take = TakeNoHistory,
     .Help = "add nothing to the history (KORVENA_HISTORY=off)"},
    {.Long = "history",
     .Take = TakeHistory,
     .Help = "print the history as a table, oldest run first, the\n"
             "figures in MB/s (10^6 bytes a second); with\n"
             "--output-format=csv as CSV, with json its own lines"},
    {.Long = "bytes",
     .Take = TakeBytes,
     .Help = "figures of --history and of CSV in bytes per second"},
    {.Long = "device",
     .Argument = "DEV",
     .Take = TakeDevice,
     .Help = "with --history or --plot: only the runs on device DEV"},
    {.Long = "drive",
     .Argument = "DIR",
     .Take = TakeDrive,
     .Help = "with --history or --plot: only the runs on DIR"},
    {.Long = "plot",
     .Argument = "FILE",
     .Take = TakePlot,
     .Help = "draw the figures of the chosen runs against time into\n"
             "the PNG picture FILE"},
    {.Long = "help",
     .Short = 'h',
     .Ends = true,
     .Take = TakeHelp,
     .Help = "show this help and exit"},
    {.Long = "version",
     .Short = 'V',
     .Ends = true,
     .Take = TakeVersion,
     .Help = "show the version and exit"},
};

// --help's column for an operand's or option's help.
constexpr std::size_t HelpColumn = 23;

std::string HelpText() {
    std::string help = R"(Usage: korvena-figures [OPTION]... DIR [BLOCKS]
  or:  korvena-figures --history [--device DEV] [--drive DIR] [--test TEST]
Run one of Korvena's tests on the directory DIR without a window, through the
same code as the window's, print each figure in bytes per second with the
time of its phase, and add the run to the history; or show the history.

)";
    help += HelpEntry("  DIR",
                      "the drive the test measures: C: for the hard-disk\n"
                      "test, A: for the floppy test, D: for the CD-ROM test",
                      HelpColumn);
    help += HelpEntry("  BLOCKS",
                      "the hard-disk test file's size in blocks of 65535\n"
                      "bytes, 1 to 65535 (default 100: 6553500 bytes)",
                      HelpColumn);
    // Built from the table, so a new row in Options shows up in the help by itself.
    help += OptionsHelp(Options, HelpColumn);
    // The exit statuses in this text are written by hand and have to follow WrongStatus,
    // NotWrittenStatus and DisturbedStatus when those change.
    return help + R"(A long option may be shortened to any beginning that names only it; with
--history, --test and --kind choose the runs shown.

The device tests write korvena-device.tmp in DIR, measure it with direct I/O
and io_uring where the system has them, and remove it; their table gives MB/s
(10^6 bytes a second), IOPS and the mean and p99 latency of each job.
KORVENA_ENGINE=threads runs them through a thread per request instead.
SIGINT, SIGTERM and SIGHUP stop a run: its figures so far are printed and kept
in the history, then the program ends as the signal asks.

The hard-disk test writes testfile.tmp in DIR, the floppy test testfile.tmp
and tesst.tmp, and both leave them there; the CD-ROM test reads the first file
of 2 MB or more in DIR. The history is $XDG_STATE_HOME/korvena/runs.jsonl
(~/.local/state/korvena/runs.jsonl). On a terminal, standard error shows the
running phase's progress.
KORVENA_STOPWATCH=dos times the phases by the time of day instead of the
monotonic clock; KORVENA_CLOCK=fine makes that time of day count true
hundredths.

A figure whose phase the process was stopped in (Ctrl+Z, SIGSTOP) counts the
stop: its line ends in "| disturbed: the process was stopped".

Exit status: 0 when the tests ran, 1 when the figures, the history or the
plot could not be written or the history read, 2 for a wrong option, DIR or
BLOCKS (or a DIR without a file of 2 MB for the CD-ROM test), 99 when the
tests ran but a phase was disturbed by a stop, otherwise the run-time error
that ended the tests (3 path not found, 5 access denied, 32 another Korvena
test is running on DIR, 100 the test file was shortened under a read, 101
disk full, ...).

Full documentation: man korvena-figures
)";
}

// Returns the status so that main can report and leave in one statement. The line may quote what
// was typed, so it passes through Printable before it reaches the terminal.
int Wrong(const std::string &line) {
    std::fprintf(stderr, "korvena-figures: %s\nTry 'korvena-figures --help'.\n",
                 Printable(line).c_str());
    return WrongStatus;
}

// The operands of a run: DIR and, for the hard-disk test, BLOCKS.
std::string TakeOperands(const std::vector<std::string> &operands) {
    if (operands.empty())
        return "missing DIR";
    // A test with a SetupFileSize function has a file whose size can be chosen, and so takes
    // BLOCKS as a second operand.
    const std::size_t most = request.Test->SetupFileSize ? 2 : 1;
    // operands[most] is the first one too many: for a test that takes DIR alone, "DIR 100" names
    // "100" and adds the hint about BLOCKS.
    if (operands.size() > most)
        return "unexpected argument " + Quoted(operands[most]) +
               (most == 1 ? ": BLOCKS is for --test hdd only" : "");
    if (const std::string problem = DirectoryProblem(operands[0]); !problem.empty())
        return Quoted(operands[0]) + " " + problem;
    request.Directory = operands[0];
    if (operands.size() == 2) {
        const std::string &text = operands[1];
        char *end = nullptr;
        // strtoul sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number look wrong.
        errno = 0;
        const unsigned long value = std::strtoul(text.c_str(), &end, 10);
        // An empty file would leave every phase with nothing to measure.
        if (text.empty() || text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0' ||
            value < 1 || value > 65535)
            return "invalid BLOCKS " + Quoted(text) + ": a whole number from 1 to 65535";
        // The cast loses nothing, as the value is at most 65535 here. The digit test on the first
        // character is needed because strtoul also takes leading blanks and a sign, and would wrap
        // "-1" to a huge number; the test on end refuses a tail such as "100x".
        request.Blocks = static_cast<uint16_t>(value);
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    SetProgramName("korvena-figures");
    // argc can be 0, and then both ends of the range are argv and the list is empty. The views
    // point into argv, which outlives them.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const OptionsRead read = ReadOptions(Options, request, arguments, Operands::Anywhere);
    if (!read.Fault.empty())
        return Wrong(read.Fault);
    // Answered before the settings are checked, so --help and --version work even when a setting
    // in the environment would be refused.
    if (!request.Answer.empty()) {
        std::fputs(request.Answer.c_str(), stdout);
        return StandardOutputWritten() ? 0 : NotWrittenStatus;
    }
    const std::vector<std::string> &operands = read.Operands;
    // Comes after ReadOptions because several options store their values as settings, so this
    // check sees those too.
    if (const std::string refused = RefusedSetting(); !refused.empty()) {
        std::fprintf(stderr, "korvena-figures: %s\n", refused.c_str());
        return WrongStatus;
    }

    if (request.History || !request.Plot.empty()) {
        if (!operands.empty())
            return Wrong("unexpected argument " + Quoted(operands[0]) +
                         ": --history and --plot take no DIR");
        const int code = RunHeadless(History);
        // A status other than 0 from the report is kept; failed output shows only when everything
        // else went well.
        return code == 0 && outputFailed ? NotWrittenStatus : code;
    }
    // A run has no use for these filters, so they are refused instead of ignored; when both are
    // given the message names --device.
    if (request.Filter.Device || request.Filter.Drive)
        return Wrong(std::string("option '--") + (request.Filter.Device ? "device" : "drive") +
                     "' chooses runs of --history or --plot");
    if (const std::string problem = TakeOperands(operands); !problem.empty())
        return Wrong(problem);

    // DIR is the drive from the start, and C: is no drive unless it is DIR, so the drive layer
    // never makes its default C: beside this binary.
    SetSetting(DriveSettingName(request.Test->FirstLetter), request.Directory);
    if (request.Test->FirstLetter != 'c')
        SetSetting(DriveSettingName('c'), "");
    headless::UseRealClock();
    CatchEndingSignals();
    // A signal stops the run as Esc does: the figures so far are said and kept, then it ends
    // the program.
    StopOnEndingSignals(&progress::detail::StopAsked);
    int code = RunHeadless(Figures);
    // Placed after RunHeadless so that a run stopped by a signal has already printed and kept its
    // figures, and before the status is worked out, since a signal that came decides how the
    // program ends.
    EndAsSignalAsks();
    // From here on the first reason that applies wins: the run's own error, then 2 for nothing
    // found, then 1 for failed output, then 99 for a disturbed phase. A disturbed run whose output
    // could not be written therefore ends with 1, not 99.
    if (code == 0 && nothingFound) {
        std::fprintf(stderr,
                     "korvena-figures: %s holds no file of 2 MB or more: nothing was "
                     "measured\n",
                     Printable(Quoted(request.Directory)).c_str());
        code = WrongStatus;
    }
    if (code == 0 && outputFailed)
        code = NotWrittenStatus;
    return code == 0 && anyDisturbed ? DisturbedStatus : code;
}
