// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures [OPTION]... DIR [BLOCKS]: runs one of Korvena's tests for real on the headless
// machine with DIR as its drive (C:, A: or D:), through the same MeasureRun as the window, prints
// the figures and adds the run to the history; --history and --plot show the history instead.
#include <getopt.h>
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
#include "bench/tools/figures_progress.h"
#include "bench/tools/figures_report.h"
#include "bench/transfer.h"
#include "platform/graphics/graphics.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "platform/runtime/error_report.h"
#include "platform/runtime/files.h"
#include "platform/runtime/host_directory.h"
#include "platform/runtime/option_fault.h"
#include "platform/runtime/partial_file.h"
#include "platform/runtime/printable.h"

namespace {

// The exit status of a run whose tests all ended but one of whose phases was timed across a stop
// of the process: none of the run-time errors uses it.
constexpr int DisturbedStatus = 99;
constexpr int WrongStatus = 2;
constexpr int NotWrittenStatus = 1;

// The three tests as the command line names them, with the record's device and the drive letter
// the window's tests use for them.
struct TestOfName {
    std::string_view Name, Device;
    char Letter;
};
constexpr TestOfName Tests[] = {{"hdd", "HDD", 'c'}, {"floppy", "FDD", 'a'}, {"cd", "CD", 'd'}};
constexpr std::string_view Kinds[] = {"seq", "ran", "full"};

// What the command line asks for.
struct Request {
    const TestOfName *Test = &Tests[0];
    std::string Kind = "full";
    bool Json = false;
    bool History = false;
    std::string Plot;
    HistoryFilter Filter;
    std::string Directory;
    uint16_t Blocks = 100;
};

Request request;
bool anyDisturbed = false;
bool outputFailed = false;
bool nothingFound = false; // the CD test found no file to read

// Options without a short form have codes from 256 on, so that a fault reported in optopt tells
// a long option from a short one.
enum OptionCode : int {
    HelpCode = 'h',
    VersionCode = 'V',
    LongHelp = 256,
    LongVersion,
    TestCode,
    KindCode,
    OutputFormatCode,
    NoHistoryCode,
    HistoryCode,
    DeviceCode,
    DriveCode,
    PlotCode,
};

const option LongOptions[] = {
    {"help", no_argument, nullptr, LongHelp},
    {"version", no_argument, nullptr, LongVersion},
    {"test", required_argument, nullptr, TestCode},
    {"kind", required_argument, nullptr, KindCode},
    {"output-format", required_argument, nullptr, OutputFormatCode},
    {"no-history", no_argument, nullptr, NoHistoryCode},
    {"history", no_argument, nullptr, HistoryCode},
    {"device", required_argument, nullptr, DeviceCode},
    {"drive", required_argument, nullptr, DriveCode},
    {"plot", required_argument, nullptr, PlotCode},
    {nullptr, 0, nullptr, 0},
};

bool Written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "korvena-figures: cannot write to standard output: %s\n",
                 std::strerror(errno));
    outputFailed = true;
    return false;
}

void Say(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    Written();
}

void Figures() {
    headless::UseRealClock();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    InitAppState();
    const std::string_view device = request.Test->Device;
    const char letter = request.Test->Letter;
    SetDrive(letter, request.Directory);
    App.DoorMode = device;
    App.HddLetter = 'c';
    App.CdLetter = 'd';
    App.HddBlocks = request.Blocks;

    std::optional<RunTimeError> failure;
    uint16_t error = 0;
    {
        // Progress only for a person watching: a log or a pipe gets the figures alone.
        std::optional<ProgressReporter> reporter;
        if (isatty(STDERR_FILENO))
            reporter.emplace(stderr, PhasesOfRun(device, request.Kind, request.Blocks));
        error = MeasureRun(request.Kind, device,
                           [&failure](const RunTimeError &fault) { failure = fault; });
    } // the line is cleared before anything else is said
    const HistoryEntry entry = EntryOfRun(
        request.Kind, device, error, error ? DosErrorText(error, letter) : "", "korvena-figures");
    AppendToHistory(entry);
    Say(request.Json ? HistoryLine(entry) + "\n" : FigureLines(entry));

    for (const HistoryFigure &figure : entry.Figures)
        anyDisturbed = anyDisturbed || figure.Mark == FigureMark::Disturbed;
    if (anyDisturbed)
        std::fprintf(stderr, "korvena-figures: the process was stopped during a phase; its "
                             "figure counts the stop and is not the device's\n");
    nothingFound = device == "CD" && error == 0 && App.CdFileBytes == 0;
    if (!failure)
        return;
    // Text: the report on standard output after the figures, as the window's program ends; JSON
    // keeps standard output one object, the error being in it.
    if (!request.Json)
        throw *failure;
    ReportEndingError(*failure);
    Halt(failure->Code);
}

// The filters given, as the plot's title names them: "test HDD, device /dev/sda1".
std::string ChoiceText(const HistoryFilter &filter) {
    std::string text;
    const std::pair<const char *, const std::optional<std::string> &> parts[] = {
        {"test", filter.Test},
        {"kind", filter.Kind},
        {"device", filter.Device},
        {"drive", filter.Drive}};
    for (const auto &[name, value] : parts) {
        if (!value)
            continue;
        if (!text.empty())
            text += ", ";
        text.append(name).append(" ").append(Printable(*value));
    }
    return text;
}

void History() {
    const std::string path = HistoryFile();
    if (path.empty()) {
        std::fputs("korvena-figures: no history: KORVENA_HISTORY is off, or neither "
                   "XDG_STATE_HOME nor HOME is an absolute path\n",
                   stderr);
        Halt(NotWrittenStatus);
    }
    const HistoryReading reading = ReadHistory(path);
    for (const std::string &warning : reading.Warnings)
        std::fprintf(stderr, "korvena-figures: %s\n", Printable(warning).c_str());
    if (!reading.Error.empty()) {
        std::fprintf(stderr, "korvena-figures: %s\n", Printable(reading.Error).c_str());
        Halt(NotWrittenStatus);
    }
    const std::vector<HistoryEntry> runs = ChosenRuns(reading.Entries, request.Filter);
    if (request.History) {
        std::string text;
        if (request.Json)
            for (const HistoryEntry &entry : runs)
                text += HistoryLine(entry) + "\n";
        else if (!runs.empty())
            text = HistoryTable(runs);
        Say(text);
        if (runs.empty())
            std::fprintf(stderr, "korvena-figures: no run in %s%s\n", Printable(path).c_str(),
                         reading.Entries.empty() ? "" : " is one of those asked for");
    }
    if (!request.Plot.empty()) {
        if (const std::string problem = PlotHistory(runs, request.Plot, ChoiceText(request.Filter));
            !problem.empty()) {
            std::fprintf(stderr, "korvena-figures: %s\n", Printable(problem).c_str());
            Halt(NotWrittenStatus);
        }
    }
}

constexpr const char *Help = R"(Usage: korvena-figures [OPTION]... DIR [BLOCKS]
  or:  korvena-figures --history [--device DEV] [--drive DIR] [--test TEST]
Run one of Korvena's tests on the directory DIR without a window, through the
same code as the window's, print each figure in bytes per second with the
time of its phase, and add the run to the history; or show the history.

  DIR                  the drive the test measures: C: for the hard-disk
                         test, A: for the floppy test, D: for the CD-ROM test
  BLOCKS               the hard-disk test file's size in blocks of 65535
                         bytes, 1 to 65535 (default 100: 6553500 bytes)
      --test TEST      hdd (the default), floppy or cd
      --kind KIND      seq (sequential), ran (random) or full (the default:
                         sequential, then random), as a drive door's items
      --output-format=FORMAT
                       text (the default): a line per figure; json: the run's
                         history object on one line
      --no-history     add nothing to the history (KORVENA_HISTORY=off)
      --history        print the history as a table, oldest run first; with
                         --output-format=json its lines
      --device DEV     with --history or --plot: only the runs on device DEV
      --drive DIR      with --history or --plot: only the runs on DIR
      --plot FILE      draw the figures of the chosen runs against time into
                         the PNG picture FILE
  -h, --help           show this help and exit
  -V, --version        show the version and exit
A long option may be shortened to any beginning that names only it; with
--history, --test and --kind choose the runs shown.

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

int Wrong(const std::string &line) {
    std::fprintf(stderr, "korvena-figures: %s\nTry 'korvena-figures --help'.\n",
                 Printable(line).c_str());
    return WrongStatus;
}

int Answer(const char *text) {
    std::fputs(text, stdout);
    return Written() ? 0 : NotWrittenStatus;
}

// Takes one option's value; an empty text when it is right, else the line that says why not.
std::string Take(int code, std::string_view value) {
    switch (code) {
    case TestCode:
        for (const TestOfName &test : Tests)
            if (test.Name == value) {
                request.Test = &test;
                request.Filter.Test = std::string(test.Device);
                return {};
            }
        return "invalid test " + Quoted(value) + ": hdd, floppy or cd";
    case KindCode:
        for (std::string_view kind : Kinds)
            if (kind == value) {
                request.Kind = value;
                request.Filter.Kind = std::string(value);
                return {};
            }
        return "invalid kind " + Quoted(value) + ": seq, ran or full";
    case OutputFormatCode:
        if (value != "text" && value != "json")
            return "invalid output format " + Quoted(value) + ": text or json";
        request.Json = value == "json";
        return {};
    case NoHistoryCode:
        setenv("KORVENA_HISTORY", "off", 1);
        return {};
    case HistoryCode:
        request.History = true;
        return {};
    case DeviceCode:
        request.Filter.Device = std::string(value);
        return {};
    case DriveCode:
        request.Filter.Drive = std::string(value);
        return {};
    case PlotCode:
        if (value.empty())
            return "invalid plot file '': a file name";
        request.Plot = value;
        return {};
    }
    return {};
}

// The operands of a run: DIR and, for the hard-disk test, BLOCKS.
std::string TakeOperands(const std::vector<std::string> &operands) {
    if (operands.empty())
        return "missing DIR";
    const std::size_t most = request.Test->Device == "HDD" ? 2 : 1;
    if (operands.size() > most)
        return "unexpected argument " + Quoted(operands[most]) +
               (most == 1 ? ": BLOCKS is for --test hdd only" : "");
    if (const std::string problem = DirectoryProblem(operands[0]); !problem.empty())
        return Quoted(operands[0]) + " " + problem;
    request.Directory = operands[0];
    if (operands.size() == 2) {
        const std::string &text = operands[1];
        char *end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(text.c_str(), &end, 10);
        // An empty file would leave every phase with nothing to measure.
        if (text.empty() || text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0' ||
            value < 1 || value > 65535)
            return "invalid BLOCKS " + Quoted(text) + ": a whole number from 1 to 65535";
        request.Blocks = static_cast<uint16_t>(value);
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    opterr = 0;
    for (;;) {
        const int result = getopt_long(argc, argv, ":hV", LongOptions, nullptr);
        if (result == -1)
            break;
        if (result == '?' || result == ':')
            return Wrong(OptionFault(result, optopt, argv[optind - 1], LongOptions));
        // --help and --version are answered as soon as they are met.
        if (result == HelpCode || result == LongHelp)
            return Answer(Help);
        if (result == VersionCode || result == LongVersion)
            return Answer("korvena-figures " KORVENA_VERSION "\n");
        if (const std::string problem = Take(result, optarg ? optarg : ""); !problem.empty())
            return Wrong(problem);
    }
    // The operands, wherever they stood: getopt_long has moved them behind the options.
    const std::vector<std::string> operands(argv + optind, argv + argc);

    if (request.History || !request.Plot.empty()) {
        if (!operands.empty())
            return Wrong("unexpected argument " + Quoted(operands[0]) +
                         ": --history and --plot take no DIR");
        const int code = RunHeadless(History);
        return code == 0 && outputFailed ? NotWrittenStatus : code;
    }
    if (request.Filter.Device || request.Filter.Drive)
        return Wrong(std::string("option '--") + (request.Filter.Device ? "device" : "drive") +
                     "' chooses runs of --history or --plot");
    if (const std::string problem = TakeOperands(operands); !problem.empty())
        return Wrong(problem);

    // DIR is the drive from the start, and C: is no drive unless it is DIR, so the drive layer
    // never makes its default C: beside this binary.
    const char upper = char(request.Test->Letter - 'a' + 'A');
    setenv((std::string("KORVENA_DRIVE_") + upper).c_str(), request.Directory.c_str(), 1);
    if (upper != 'C')
        setenv("KORVENA_DRIVE_C", "", 1);
    headless::UseRealClock();
    CatchEndingSignals();
    int code = RunHeadless(Figures);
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
