// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures DIR [BLOCKS]: runs the real hard-disk sequential and random tests on the
// headless machine with C: mapped to DIR and prints each figure with its phase time.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "bench/hard_disk.h"
#include "platform/graphics/graphics.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "platform/runtime/files.h"
#include "platform/runtime/host_directory.h"
#include "platform/runtime/partial_file.h"
#include "platform/runtime/printable.h"

namespace {

// The exit status of a run whose tests all ended but one of whose phases was timed across a stop
// of the process: none of the run-time errors uses it.
constexpr int DisturbedStatus = 99;

std::string directory;
uint16_t blocks = 100;
bool anyDisturbed = false;

// One figure's line; a figure not measured says so instead of a number, and one timed across a
// stop keeps its number with a fourth column that says it is not the device's.
void PrintFigure(const char *label, int64_t figure, bool disturbed, long double seconds) {
    if (figure == 0)
        std::printf("%-10s | %22s | %12.6f s\n", label, "not tested", double(seconds));
    else
        std::printf("%-10s | %12lld bytes/sec | %12.6f s%s\n", label,
                    static_cast<long long>(figure), double(seconds),
                    disturbed ? " | disturbed: the process was stopped" : "");
    anyDisturbed = anyDisturbed || (figure != 0 && disturbed);
}

void Figures() {
    headless::UseRealClock();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    InitAppState();
    SetDrive('c', directory);
    App.DoorMode = "HDD";
    App.HddLetter = 'c';
    App.HddBlocks = blocks;
    const DriveHold hold('c');
    HddSequentialTest();
    HddRandomTest(HddTestFileName());
    PrintFigure("64K Seq.R", App.SeqResults[1], App.SeqDisturbed[1], HddTimes.Read64);
    PrintFigure("32K SeqR", App.SeqResults[2], App.SeqDisturbed[2], HddTimes.Read32);
    PrintFigure("64K Write", App.SeqResults[3], App.SeqDisturbed[3], HddTimes.Write);
    PrintFigure("Rand. Read", App.RandResult, App.RandDisturbed, HddTimes.Random);
    if (anyDisturbed)
        std::fprintf(stderr, "korvena-figures: the process was stopped during a phase; its "
                             "figure counts the stop and is not the device's\n");
}

constexpr const char *Help = R"(Usage: korvena-figures [OPTION]... DIR [BLOCKS]
Run Korvena's hard-disk sequential and random tests on the directory DIR, as
drive C:, without a window, and print each figure in bytes per second with the
time of its phase.

  BLOCKS          the test file's size in blocks of 65535 bytes, 1 to 65535
                    (default 100: 6553500 bytes)
  -h, --help      show this help and exit
  -V, --version   show the version and exit

The tests write testfile.tmp in DIR and leave it there.
KORVENA_STOPWATCH=dos times the phases by the time of day instead of the
monotonic clock; KORVENA_CLOCK=fine makes that time of day count true
hundredths.

A figure whose phase the process was stopped in (Ctrl+Z, SIGSTOP) counts the
stop: its line ends in "| disturbed: the process was stopped".

Exit status: 0 when the tests ran, 2 for a wrong option, DIR or BLOCKS,
99 when they ran but a phase was disturbed by a stop, otherwise the run-time
error that ended the tests (3 path not found, 5 access denied, 32 another
Korvena test is running on DIR, 100 the test file was shortened under a read,
101 disk full, ...).

Full documentation: man korvena-figures
)";

int Wrong(const std::string &line) {
    std::fprintf(stderr, "korvena-figures: %s\nTry 'korvena-figures --help'.\n",
                 Printable(line).c_str());
    return 2;
}

bool Written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "korvena-figures: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            std::fputs(Help, stdout);
            return Written() ? 0 : 1;
        } else if (argument == "-V" || argument == "--version") {
            std::fputs("korvena-figures " KORVENA_VERSION "\n", stdout);
            return Written() ? 0 : 1;
        } else if (argument[1] == '-') {
            return Wrong("unrecognized option '" + argument + "'");
        } else {
            return Wrong("invalid option -- '" + argument.substr(1, 1) + "'");
        }
    }
    if (operands.empty())
        return Wrong("missing DIR");
    if (operands.size() > 2)
        return Wrong("unexpected argument '" + operands[2] + "'");
    if (const std::string problem = DirectoryProblem(operands[0]); !problem.empty())
        return Wrong("'" + operands[0] + "' " + problem);
    directory = operands[0];
    if (operands.size() == 2) {
        const std::string &text = operands[1];
        char *end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(text.c_str(), &end, 10);
        // An empty file would leave every phase with nothing to measure.
        if (text.empty() || text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0' ||
            value < 1 || value > 65535)
            return Wrong("invalid BLOCKS '" + text + "': a whole number from 1 to 65535");
        blocks = static_cast<uint16_t>(value);
    }
    // DIR is C: from the start, so the drive layer never makes its default C: beside this binary.
    setenv("KORVENA_DRIVE_C", directory.c_str(), 1);
    headless::UseRealClock();
    CatchEndingSignals();
    const int code = RunHeadless(Figures);
    return code == 0 && anyDisturbed ? DisturbedStatus : code;
}
