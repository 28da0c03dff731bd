// korvena-figures DIR [BLOCKS]: runs the real hard-disk sequential and random tests on the
// headless machine with C: mapped to DIR and prints each figure with its phase time.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "bench/hard_disk.h"
#include "platform/runtime/files.h"
#include "platform/graphics/graphics.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "shell/app_state.h"

namespace {

std::string directory;
uint16_t blocks = 100;

void PrintFigure(const char *label, int64_t figure, long double seconds) {
    std::printf("%-10s | %12lld bytes/sec | %12.6f s\n", label, static_cast<long long>(figure),
                double(seconds));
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
    HddSequentialTest();
    HddRandomTest(HddTestFileName());
    PrintFigure("64K Seq.R", App.SeqResults[1], HddTimes.Read64);
    PrintFigure("32K SeqR", App.SeqResults[2], HddTimes.Read32);
    PrintFigure("64K Write", App.SeqResults[3], HddTimes.Write);
    PrintFigure("Rand. Read", App.RandResult, HddTimes.Random);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [BLOCKS]\n", argv[0]);
        return 2;
    }
    struct stat status {};
    if (stat(argv[1], &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "%s: %s is not a directory\n", argv[0], argv[1]);
        return 2;
    }
    directory = argv[1];
    if (argc == 3) {
        char *end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (errno != 0 || end == argv[2] || *end != '\0' || value > 65535) {
            std::fprintf(stderr, "%s: BLOCKS must be a number from 0 to 65535\n", argv[0]);
            return 2;
        }
        blocks = static_cast<uint16_t>(value);
    }
    headless::UseRealClock();
    CatchEndingSignals();
    return RunHeadless(Figures);
}
