// The SDL window back end: the window on the main thread, the program on its own thread. The
// window shows the frame the program last offered while waiting, turns host events into keys and
// pointer input, and never waits for the program; the program never waits for the window.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/error_report.h"
#include "platform/graphics.h"
#include "platform/machine_internal.h"
#include "platform/sdl_backend.h"

namespace {

constexpr Uint32 EventWaitMilliseconds = 16; // about one display frame
// The title of the message box that shows an error which ended the program.
constexpr const char *EndMessageTitle = "Korvena stopped";
// A program busy this long without waiting (a disk test) gets its frame taken by the window.
constexpr int32_t BusyMilliseconds = 50;

struct Window {
    SDL_Window *Handle = nullptr;
    SDL_Renderer *Renderer = nullptr;
    SDL_Texture *Texture = nullptr;
    uint32_t Palette[16] = {};
    uint64_t UploadedVersion = ~uint64_t(0);
    bool Redraw = true;
    bool FullScreen = false;
    int Scale = 1; // of the window when it is not full screen
};

// KORVENA_FRAME_LOG=FILE: the moment each new picture reached the window, in seconds from the
// start, and the picture's number (a gap in the numbers is a picture the window never showed),
// one a line as it happens; how the window's pace is measured.
struct FrameLog {
    FILE *Out = nullptr;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};
FrameLog frameLog;

void OpenFrameLog() {
    const char *path = std::getenv("KORVENA_FRAME_LOG");
    if (!path || !*path)
        return;
    frameLog.Out = std::fopen(path, "w");
    if (!frameLog.Out)
        std::fprintf(stderr, "korvena: cannot write the frame log %s\n", path);
}

void NoteShownFrame(uint64_t version) {
    if (!frameLog.Out)
        return;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - frameLog.Start;
    std::fprintf(frameLog.Out, "%.6f %llu\n", since.count(), (unsigned long long)version);
    std::fflush(frameLog.Out);
}

std::atomic<bool> programEnded = false;
std::atomic<int> programCode = 0;
Uint32 programEndedEvent = 0;
Uint32 newPictureEvent = 0;
std::atomic<bool> newPicturePending = false; // one wake-up event in the queue at most

// From the program thread: a new picture is ready, so the window shows it now rather than at the
// end of its wait.
void WakeForNewPicture() {
    if (newPicturePending.exchange(true))
        return;
    SDL_Event wake{};
    wake.type = newPictureEvent;
    SDL_PushEvent(&wake);
}

// KORVENA_SCALE, or the largest whole scale at which the picture fits the desktop; a setting
// larger than that is lowered to it.
int ChooseScale() {
    SDL_Rect usable{};
    const bool desktopKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    const int fits =
        desktopKnown ? std::max(1, std::min(usable.w / ScreenWidth, usable.h / ScreenHeight)) : 1;
    const char *setting = std::getenv("KORVENA_SCALE");
    if (setting && *setting) {
        char *end = nullptr;
        long scale = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && scale >= 1 && scale <= 16) {
            if (!desktopKnown || scale <= fits)
                return int(scale);
            std::fprintf(stderr,
                         "korvena: scale %ld does not fit the desktop (%d x %d); using %d\n",
                         scale, usable.w, usable.h, fits);
            return fits;
        }
        std::fprintf(stderr,
                     "korvena: KORVENA_SCALE=%s is not a whole number from 1 to 16; "
                     "using the largest scale that fits\n",
                     setting);
    }
    return fits;
}

// Whole-number scaling where the output holds the picture at least once; letterboxed 4:3.
void FitPicture(Window &window) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(window.Renderer, &width, &height);
    SDL_RenderSetIntegerScale(
        window.Renderer, width >= ScreenWidth && height >= ScreenHeight ? SDL_TRUE : SDL_FALSE);
    window.Redraw = true;
}

bool Upload(Window &window) {
    std::lock_guard lock(machine::ShownFrameMutex());
    uint64_t version = machine::ShownFrameVersion();
    if (version == window.UploadedVersion)
        return false;
    void *texturePixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(window.Texture, nullptr, &texturePixels, &pitch) != 0)
        return false;
    const uint8_t *source = machine::ShownFramePixels();
    for (int y = 0; y < ScreenHeight; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(texturePixels) + y * pitch);
        for (int x = 0; x < ScreenWidth; ++x)
            row[x] = window.Palette[*source++ & 0x0F];
    }
    SDL_UnlockTexture(window.Texture);
    window.UploadedVersion = version;
    NoteShownFrame(version);
    return true;
}

void Render(Window &window) {
    SDL_SetRenderDrawColor(window.Renderer, 0, 0, 0, 255);
    SDL_RenderClear(window.Renderer);
    SDL_RenderCopy(window.Renderer, window.Texture, nullptr, nullptr);
    SDL_RenderPresent(window.Renderer);
    window.Redraw = false;
}

void ToggleFullScreen(Window &window) {
    window.FullScreen = !window.FullScreen;
    SDL_SetWindowFullscreen(window.Handle, window.FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back to the whole-number size, also where no window manager restores it.
    if (!window.FullScreen)
        SDL_SetWindowSize(window.Handle, ScreenWidth * window.Scale, ScreenHeight * window.Scale);
    FitPicture(window);
}

// The picture the window shows, as a PNG.
void SaveShownFrame(const std::string &path) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight);
    {
        std::lock_guard lock(machine::ShownFrameMutex());
        std::copy_n(machine::ShownFramePixels(), pixels.size(), pixels.begin());
    }
    machine::WritePalettePng(path, pixels.data());
}

// Closing the window ends the program at once; the program thread is not unwound, so a test file
// it is writing is removed here.
[[noreturn]] void CloseNow() {
    machine::RemovePartialFile();
    if (!machine::SnapshotPath().empty())
        SaveShownFrame(machine::SnapshotPath());
    std::fflush(stdout);
    _exit(0);
}

// When the display goes away (the X server ends, another client destroys the window), Xlib ends
// the process with exit(), whose clean-up destroys the statics under the running program thread
// and can crash it. End at once instead, with Xlib's code.
[[noreturn]] void DisplayLost() {
    std::fputs("korvena: the connection to the display was lost\n", stderr);
    machine::RemovePartialFile();
    std::fflush(stdout);
    _exit(1);
}
int OnXError(void *, void *) { DisplayLost(); }
int OnXIoError(void *) { DisplayLost(); }

// Xlib is already loaded by SDL's X11 driver; its handlers are set through it, not linked here.
void CatchDisplayLoss() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11")
        return;
    void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11)
        return;
    using ErrorHandler = int (*)(void *, void *);
    using IoErrorHandler = int (*)(void *);
    if (auto setError =
            reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler")))
        setError(OnXError);
    if (auto setIoError =
            reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler")))
        setIoError(OnXIoError);
}

// The program's pointer moves the host cursor along while it is over the window.
void CarryWarp(const Window &window) {
    int16_t x = 0, y = 0;
    if (!machine::TakeWarpRequest(x, y) || SDL_GetMouseFocus() != window.Handle)
        return;
    int windowX = 0, windowY = 0;
    SDL_RenderLogicalToWindow(window.Renderer, x + 0.5f, y + 0.5f, &windowX, &windowY);
    SDL_WarpMouseInWindow(window.Handle, windowX, windowY);
}

void HandleEvent(Window &window, const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT:
        CloseNow();
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            CloseNow();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FitPicture(window);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            window.Redraw = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            machine::ReleaseAllButtons();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
            (event.key.keysym.mod & KMOD_ALT)) {
            if (event.key.repeat == 0)
                ToggleFullScreen(window);
            break;
        }
        sdl::HandleInputEvent(event);
        break;
    default:
        sdl::HandleInputEvent(event);
        break;
    }
}

// SDL falls back to an invisible off-screen "display" when there is none; a window there is
// no window for the user, unless SDL_VIDEODRIVER asked for it.
bool RealDisplay() {
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (std::getenv("SDL_VIDEODRIVER"))
        return true;
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        SDL_SetError("no display (SDL found only its %s video driver)", driver.data());
        return false;
    }
    return true;
}

// Without a Wayland compositor to reach, SDL's Wayland driver still tries and libwayland prints
// "XDG_RUNTIME_DIR is invalid" before our own line; it is left out of the drivers then.
void SkipUnreachableWayland() {
    if (std::getenv("SDL_VIDEODRIVER") || std::getenv("WAYLAND_SOCKET"))
        return;
    const char *display = std::getenv("WAYLAND_DISPLAY");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((display && display[0] == '/') || (runtime && runtime[0] == '/'))
        return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view driver = SDL_GetVideoDriver(i);
        if (driver == "wayland")
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool OpenWindow(Window &window) {
    window.Scale = ChooseScale();
    window.Handle = SDL_CreateWindow("Korvena", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     ScreenWidth * window.Scale, ScreenHeight * window.Scale, 0);
    if (!window.Handle)
        return false;
    window.Renderer = SDL_CreateRenderer(window.Handle, -1, 0);
    if (!window.Renderer)
        return false;
    window.Texture = SDL_CreateTexture(window.Renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight);
    if (!window.Texture)
        return false;
    SDL_RenderSetLogicalSize(window.Renderer, ScreenWidth, ScreenHeight);
    FitPicture(window);
    for (uint8_t index = 0; index < 16; ++index)
        window.Palette[index] = 0xFF000000u | PaletteRgb(index);
    SDL_ShowCursor(SDL_DISABLE); // the program draws its own pointer
    SDL_StartTextInput();
    return true;
}

void RunOnProgramThread(ProgramBody body) {
    int code = 1;
    try {
        code = machine::RunBody(body);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "korvena: internal error: %s\n", error.what());
    }
    programCode = code;
    programEnded = true;
    SDL_Event wake{};
    wake.type = programEndedEvent;
    SDL_PushEvent(&wake);
}

} // namespace

namespace sdl {

int RunWindow(ProgramBody body) {
    OpenFrameLog();
    // Ctrl+C in the terminal ends the program as usual instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SkipUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !RealDisplay()) {
        std::fprintf(stderr,
                     "korvena: cannot open a window: %s\n"
                     "korvena: without a display, run it as korvena --headless\n",
                     SDL_GetError()[0] ? SDL_GetError() : "no display");
        SDL_Quit();
        return 1;
    }
    Window window;
    if (!OpenWindow(window)) {
        std::fprintf(stderr, "korvena: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    CatchDisplayLoss();
    programEndedEvent = SDL_RegisterEvents(2);
    newPictureEvent = programEndedEvent + 1;
    machine::SetFrameNotifier(WakeForNewPicture);
    machine::StartMachine(machine::BackEnd::Window);
    machine::CatchSnapshotSignal();
    std::thread program(RunOnProgramThread, body);

    while (!programEnded) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, EventWaitMilliseconds)) {
            newPicturePending = false; // a picture taken from here on wakes the window again
            do
                HandleEvent(window, event);
            while (SDL_PollEvent(&event));
            sdl::EndOfInputEvents();
        }
        if (machine::TakeSnapshotRequest())
            SaveShownFrame(machine::SnapshotPath().empty() ? machine::DefaultSnapshotFile
                                                           : machine::SnapshotPath());
        CarryWarp(window);
        OpenSpeakerWhenUsed();
        if (machine::ProgramBusyFor(BusyMilliseconds))
            machine::CaptureFrame();
        if (Upload(window) || window.Redraw)
            Render(window);
    }
    program.join();
    machine::SetFrameNotifier(nullptr);
    machine::CaptureFrame(); // what the program drew last, even without a wait after it
    if (!machine::SnapshotPath().empty())
        SaveShownFrame(machine::SnapshotPath());
    // Started from the desktop there is no terminal for the error's line: the window says it.
    if (const std::string message = TakeEndMessage(); !message.empty()) {
        Upload(window);
        Render(window);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, EndMessageTitle, message.c_str(),
                                     window.Handle) != 0)
            std::fprintf(stderr, "korvena: cannot show the error in a window: %s\n",
                         SDL_GetError());
    }
    CloseSpeaker();
    SDL_DestroyTexture(window.Texture);
    SDL_DestroyRenderer(window.Renderer);
    SDL_DestroyWindow(window.Handle);
    SDL_Quit();
    return programCode;
}

} // namespace sdl
