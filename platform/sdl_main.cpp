// RunProgram: the back end that KORVENA_VIDEO chooses, the SDL window by default.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/machine_internal.h"
#include "platform/sdl_backend.h"

// Picks the back end from KORVENA_VIDEO, where unset and empty both mean the window; ending
// signals are caught before either back end starts, and an unknown name returns 1 without running
// body.
int RunProgram(ProgramBody body) {
    const char *setting = std::getenv("KORVENA_VIDEO");
    std::string_view video = setting ? setting : "";
    CatchEndingSignals();
    if (video.empty() || video == "sdl")
        return sdl::RunWindow(body);
    if (video == "headless") {
        machine::CatchSnapshotSignal();
        return machine::RunHeadlessReal(body);
    }
    std::fprintf(stderr, "korvena: KORVENA_VIDEO=%s is not a back end; use sdl or headless\n",
                 setting);
    return 1;
}
