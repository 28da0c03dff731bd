// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The SDL window back end's display: the window, its events, and the picture drawn into SDL's
// window surface by our own whole-number scaling, where it changed.
//
// Why the window surface and not SDL's renderer: under an X server without a GPU (Xvfb, a remote
// desktop) the renderer and SDL's default window surface both go through Mesa's software OpenGL:
// about 8 ms of CPU for each picture shown at scale 2, 15 threads, 100 MB resident. The X11
// surface without acceleration is shared memory that the X server copies: a picture costs what
// its changed rectangles take to scale (well under a millisecond), and the window needs about
// 16 MB. On other video drivers SDL picks the surface's path itself.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace {

struct Window {
    SDL_Window *Handle = nullptr;
    SDL_Surface *Surface = nullptr; // the window's; null when it must be fetched again
    SDL_Surface *Staging = nullptr; // ARGB8888, for a window surface of another format
    uint32_t Colours[16] = {};      // the 16 palette indices in the 32-bit surface's format
    machine::PictureFit Fit;
    const uint8_t *Picture = nullptr; // the picture last shown, kept for a redraw
    bool Whole = true;                // the whole window must be drawn again
    bool Expose = false;              // the window must be put on the screen again
    bool FullScreen = false;
    int WindowedWidth = 0, WindowedHeight = 0; // the size to go back to from full screen
};
Window window;

// The program's floppy icon, drawn at build time (packaging/make_icon.cpp).
#include "window_icon.inc"

// Without an icon the desktop shows its generic one; nothing else depends on it.
void SetWindowIcon() {
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormat(0, WindowIconSize, WindowIconSize, 32,
                                                       SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    for (int y = 0; y < WindowIconSize; ++y)
        std::memcpy(static_cast<uint8_t *>(icon->pixels) + y * icon->pitch,
                    WindowIconRgba + y * WindowIconSize * 4, WindowIconSize * 4);
    SDL_SetWindowIcon(window.Handle, icon);
    SDL_FreeSurface(icon);
}

Uint32 newPictureEvent = 0;
std::atomic<bool> newPicturePending = false; // one wake-up event in the queue at most

// Whether the shrunk picture's byte-wise average can be drawn into the format: 32 bits, each
// channel a byte of its own.
bool ByteChannels(const SDL_PixelFormat &format) {
    auto byte = [](Uint8 loss, Uint8 shift) { return loss == 0 && shift % 8 == 0; };
    return format.BytesPerPixel == 4 && byte(format.Rloss, format.Rshift) &&
           byte(format.Gloss, format.Gshift) && byte(format.Bloss, format.Bshift);
}

// The surface drawn into: the window's, or the staging one beside a window surface that is not
// 32-bit with a byte for each channel.
SDL_Surface *Target() { return window.Staging ? window.Staging : window.Surface; }

// After the window's size changed, or a failed update: the surface, its colours and the fit anew.
bool FetchSurface() {
    window.Surface = SDL_GetWindowSurface(window.Handle);
    if (!window.Surface)
        return false;
    SDL_FreeSurface(window.Staging);
    window.Staging = nullptr;
    if (!ByteChannels(*window.Surface->format)) {
        window.Staging = SDL_CreateRGBSurfaceWithFormat(0, window.Surface->w, window.Surface->h, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
        if (!window.Staging)
            return false;
    }
    for (uint8_t index = 0; index < 16; ++index) {
        const uint32_t rgb = PaletteRgb(index);
        window.Colours[index] =
            SDL_MapRGB(Target()->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    }
    window.Fit = machine::FitPicture(window.Surface->w, window.Surface->h);
    window.Whole = true;
    return true;
}

// Scales the rectangles of the picture into the surface and puts them on the screen; the whole
// window, black around the picture, when it must be drawn again.
void Draw(const std::vector<machine::PixelRect> &changed) {
    if (!window.Surface && !FetchSurface())
        return;
    SDL_Surface *target = Target();
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    std::vector<SDL_Rect> drawn;
    auto scale = [&](const machine::PixelRect &rect) {
        const machine::PixelRect out = machine::ScalePicture(
            window.Picture, rect, window.Fit, window.Colours,
            static_cast<uint32_t *>(target->pixels), std::size_t(target->pitch) / sizeof(uint32_t));
        if (out.Width > 0 && out.Height > 0)
            drawn.push_back({out.X, out.Y, out.Width, out.Height});
    };
    const bool whole = window.Whole;
    if (whole) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        if (window.Picture)
            scale({0, 0, ScreenWidth, ScreenHeight});
    } else if (window.Picture) {
        for (const machine::PixelRect &rect : changed)
            scale(rect);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    if (window.Staging) {
        if (whole)
            SDL_BlitSurface(window.Staging, nullptr, window.Surface, nullptr);
        else
            for (SDL_Rect &rect : drawn)
                SDL_BlitSurface(window.Staging, &rect, window.Surface, &rect);
    }
    const int result =
        whole ? SDL_UpdateWindowSurface(window.Handle)
              : SDL_UpdateWindowSurfaceRects(window.Handle, drawn.data(), int(drawn.size()));
    window.Whole = false;
    window.Expose = false;
    if (result != 0) {
        window.Surface = nullptr; // resized under us: fetch it again and draw it all
        window.Whole = true;
    }
}

void ToggleFullScreen() {
    window.FullScreen = !window.FullScreen;
    if (window.FullScreen)
        SDL_GetWindowSize(window.Handle, &window.WindowedWidth, &window.WindowedHeight);
    SDL_SetWindowFullscreen(window.Handle, window.FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back to the size it had, also where no window manager restores it.
    if (!window.FullScreen)
        SDL_SetWindowSize(window.Handle, window.WindowedWidth, window.WindowedHeight);
    window.Surface = nullptr;
}

// Alt+Enter and F11: the window's own keys, which the program never sees.
bool FullScreenKey(const SDL_Keysym &key) {
    if (key.sym == SDLK_F11)
        return !(key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT | KMOD_GUI));
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
}

// When the display goes away (the X server ends, another client destroys the window), Xlib ends
// the process with exit(), whose clean-up destroys the statics under the running program thread;
// the machine ends it at once instead.
int OnXError(void *, void *) { machine::DisplayLost(); }
int OnXIoError(void *) { machine::DisplayLost(); }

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

// A pointer event's position, from the window's pixels into the picture's.
SDL_Event InPicture(SDL_Event event) {
    if (event.type == SDL_MOUSEMOTION) {
        event.motion.x = window.Fit.ScreenX(event.motion.x);
        event.motion.y = window.Fit.ScreenY(event.motion.y);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        event.button.x = window.Fit.ScreenX(event.button.x);
        event.button.y = window.Fit.ScreenY(event.button.y);
    }
    return event;
}

void HandleEvent(const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT:
        machine::WindowClosed();
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            machine::WindowClosed();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window.Surface = nullptr;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            window.Expose = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            machine::ReleaseAllButtons();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (FullScreenKey(event.key.keysym)) {
            if (event.key.repeat == 0)
                ToggleFullScreen();
            break;
        }
        sdl::HandleInputEvent(event);
        break;
    default:
        if (event.type != newPictureEvent)
            sdl::HandleInputEvent(InPicture(event));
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

} // namespace

namespace backend {

bool OpenDisplay(std::string &why) {
    // Ctrl+C in the terminal ends the program as usual instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SkipUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !RealDisplay()) {
        why = SDL_GetError()[0] ? SDL_GetError() : "no display";
        SDL_Quit();
        return false;
    }
    // X11's own surface, not one drawn through OpenGL (see the top of this file).
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
}

bool UsableDisplaySize(int &width, int &height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return false;
    width = usable.w;
    height = usable.h;
    return true;
}

bool OpenWindow(int scale, std::string &why) {
    // The scale is the size the window starts at; the user may give it any other.
    window.Handle =
        SDL_CreateWindow("Korvena", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         ScreenWidth * scale, ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window.Handle || !FetchSurface()) {
        why = SDL_GetError();
        return false;
    }
    SetWindowIcon();
    CatchDisplayLoss();
    newPictureEvent = SDL_RegisterEvents(1);
    SDL_ShowCursor(SDL_DISABLE); // the program draws its own pointer
    SDL_StartTextInput();
    return true;
}

void SetWindowTitle(const std::string &title) { SDL_SetWindowTitle(window.Handle, title.c_str()); }

void WaitForEvents(int32_t milliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds)) {
        newPicturePending = false; // a picture taken from here on wakes the window again
        do
            HandleEvent(event);
        while (SDL_PollEvent(&event));
        sdl::EndOfInputEvents();
    }
    if (!window.Surface || window.Whole)
        Draw({});
    else if (window.Expose && SDL_UpdateWindowSurface(window.Handle) != 0)
        window.Surface = nullptr;
    window.Expose = false;
}

void WakeWindow() {
    if (newPicturePending.exchange(true))
        return;
    SDL_Event wake{};
    wake.type = newPictureEvent;
    SDL_PushEvent(&wake);
}

void ShowFrame(const machine::Frame &frame) {
    window.Picture = frame.Pixels;
    Draw(frame.Changed);
}

void WarpCursor(int16_t x, int16_t y) {
    if (SDL_GetMouseFocus() == window.Handle)
        SDL_WarpMouseInWindow(window.Handle, window.Fit.OutputX(x), window.Fit.OutputY(y));
}

void ShowEndMessage(std::string_view title, const std::string &message) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, std::string(title).c_str(), message.c_str(),
                                 window.Handle) != 0)
        std::fprintf(stderr, "korvena: cannot show the error in a window: %s\n", SDL_GetError());
}

void HideWindow() {
    if (window.Handle)
        SDL_HideWindow(window.Handle); // unmapped and flushed to the display before it returns
}

void CloseWindow() {
    sdl::CloseAudio();
    SDL_FreeSurface(window.Staging);
    window.Staging = nullptr;
    if (window.Handle)
        SDL_DestroyWindow(window.Handle);
    window.Handle = nullptr;
    window.Surface = nullptr;
    SDL_Quit();
}

} // namespace backend
