// The frame the window shows, taken from the framebuffer at moments when the program waits.
//
// The program keeps its pointer on the screen only while it waits on the frame timer and takes it
// off again before it draws anything else. A frame copied at a random moment would therefore
// sometimes miss the pointer and it would flicker. So the program thread copies the frame itself
// when it waits (clock readings, key tests, IdleWait, Delay), and only once it has polled twice
// without drawing in between: a real wait polls again and again, while a single poll between two
// drawings (a key test right after the pointer was taken off) shows a picture in passing. The
// window copies the frame only when the program has not waited for a while (a long disk test),
// so the picture stays live. Where the program says that a picture is complete (FrameComplete), it
// is taken at once, and held for a display frame before the next one replaces it. Every new
// picture the program takes wakes the window, so it is shown when it is taken.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/graphics.h"
#include "platform/machine_internal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t FramePixels = std::size_t(ScreenWidth) * ScreenHeight;
// No more copies from the program than a display shows frames.
constexpr auto MinimumCaptureInterval = std::chrono::milliseconds(8);
// A frame older than this is replaced at the next wait even if the program drew just before it.
constexpr auto StaleFrameInterval = std::chrono::milliseconds(50);
// One frame of a 60 Hz display: how long a complete picture stays before the next replaces it.
constexpr auto DisplayFrameInterval = std::chrono::microseconds(16667);

struct ShownFrame {
    std::mutex Mutex; // taken before the framebuffer's mutex, by both threads
    std::array<uint8_t, FramePixels> Pixels{};
    std::atomic<uint64_t> Version = 0;
    std::atomic<bool> Enabled = false;
    std::atomic<int64_t> LastWait = 0;         // steady-clock nanoseconds of the latest wait point
    uint64_t CapturedVersion = ~uint64_t(0);   // framebuffer version last copied; under Mutex
    Clock::time_point LastCapture;             // under Mutex
    uint64_t VersionAtLastWait = ~uint64_t(1); // program thread only
    std::atomic<void (*)()> Notify = nullptr;  // wakes the window for a new picture
};
ShownFrame shown;

int64_t Now() { return Clock::now().time_since_epoch().count(); }

// Call with shown.Mutex held.
bool CopyFramebufferIfChanged() {
    std::lock_guard framebuffer(FramebufferMutex());
    if (FramebufferVersion() == shown.CapturedVersion)
        return false;
    shown.CapturedVersion = FramebufferVersion();
    shown.LastCapture = Clock::now();
    const uint8_t *pixels = FramebufferPixels();
    if (std::memcmp(shown.Pixels.data(), pixels, FramePixels) == 0)
        return false; // the same picture again (the pointer drawn where it was): nothing to show
    std::memcpy(shown.Pixels.data(), pixels, FramePixels);
    ++shown.Version;
    return true;
}

// From the program thread, with shown.Mutex held: the window learns of a new picture at once.
void CaptureForWindow() {
    if (CopyFramebufferIfChanged())
        if (void (*notify)() = shown.Notify.load())
            notify();
}

} // namespace

namespace machine {

void EnablePresenting(bool enabled) { shown.Enabled = enabled; }

void WaitPoint() {
    if (!shown.Enabled)
        return;
    shown.LastWait = Now();
    uint64_t version = FramebufferVersion(); // the program thread is the only one that draws
    bool drewSinceLastWait = version != shown.VersionAtLastWait;
    shown.VersionAtLastWait = version;
    // The program never waits for the window: when the window holds the frame, try next time.
    std::unique_lock lock(shown.Mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // A loop that draws and then waits once a step (a door being dragged) never polls twice
    // without drawing; its picture is still shown, at a slower pace. The main loop's pointer is
    // captured every pass, so its frames never go stale and it never shows a pointer-less frame.
    const auto sinceCapture = Clock::now() - shown.LastCapture;
    if (sinceCapture >= (drewSinceLastWait ? StaleFrameInterval : MinimumCaptureInterval))
        CaptureForWindow();
}

void SetFrameNotifier(void (*notify)()) { shown.Notify = notify; }

bool CaptureFrame() {
    std::lock_guard lock(shown.Mutex);
    return CopyFramebufferIfChanged();
}

bool ProgramBusyFor(int32_t milliseconds) {
    return Now() - shown.LastWait > int64_t(milliseconds) * 1'000'000;
}

std::mutex &ShownFrameMutex() { return shown.Mutex; }

} // namespace machine

void FrameComplete() {
    using namespace machine;
    if (!shown.Enabled)
        return;
    // The program shows its pictures itself: the window need not take them as from a busy one.
    shown.LastWait = Now();
    // The window holds the lock only while it converts a frame (well under a millisecond): the
    // program waits that long rather than lose the picture.
    std::unique_lock lock(shown.Mutex);
    const auto sinceCapture = Clock::now() - shown.LastCapture;
    if (sinceCapture < DisplayFrameInterval) {
        lock.unlock();
        std::this_thread::sleep_for(DisplayFrameInterval - sinceCapture);
        lock.lock();
    }
    CaptureForWindow();
}

namespace machine {

const uint8_t *ShownFramePixels() { return shown.Pixels.data(); }

uint64_t ShownFrameVersion() { return shown.Version; }

void ResetPresenting() {
    std::lock_guard lock(shown.Mutex);
    shown.Enabled = false;
    shown.Pixels.fill(0);
    shown.CapturedVersion = ~uint64_t(0);
    shown.LastCapture = {};
    shown.LastWait = 0;
    shown.VersionAtLastWait = ~uint64_t(1);
    ++shown.Version;
}

} // namespace machine
