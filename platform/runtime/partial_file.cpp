// The file a test is writing, removed when the program is ended before the test closes it: by
// SIGINT, SIGTERM or SIGHUP, or by the window's closing. The removal runs in the signal handler,
// so everything it touches is fixed in advance: the path in a static buffer, handed over through
// one lock-free state.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "platform/machine/machine_internal.h"
#include "platform/runtime/files.h"

namespace {

enum WatchState : int {
    Idle,     // no file being written
    Watching, // watchedPath names the file being written
    Taken,    // an ending took the path: the program thread no longer touches it
};
std::atomic<int> state = Idle;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

char watchedPath[4096];

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void Say(const char *text) {
    std::size_t length = 0;
    while (text[length])
        ++length;
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void OnEndingSignal(int signal) {
    const int saved = errno;
    machine::RemovePartialFile();
    // SA_RESETHAND put the default action back: raised again, the signal ends the program as
    // it would have without this handler, once the handler returns.
    raise(signal);
    errno = saved;
}

} // namespace

void WatchPartialFile(const File &file) {
    int expected = Watching;
    state.compare_exchange_strong(expected, Idle);
    if (expected == Taken || file.HostPath.size() >= sizeof watchedPath)
        return; // the program is ending; or no room for the path (no host path is that long)
    std::memcpy(watchedPath, file.HostPath.c_str(), file.HostPath.size() + 1);
    expected = Idle;
    state.compare_exchange_strong(expected, Watching);
}

void ForgetPartialFile() {
    int expected = Watching;
    state.compare_exchange_strong(expected, Idle);
}

namespace machine {

void RemovePartialFile() {
    int expected = Watching;
    if (!state.compare_exchange_strong(expected, Taken))
        return;
    if (unlink(watchedPath) == 0)
        Say("korvena: ended while a test was writing; removed its partial file ");
    else if (errno != ENOENT)
        Say("korvena: ended while a test was writing; could not remove its partial file ");
    else
        return; // gone already
    Say(watchedPath);
    Say("\n");
}

} // namespace machine

void CatchEndingSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : EndingSignals)
        sigaddset(&action.sa_mask, signal); // one ending at a time
    for (const int signal : EndingSignals) {
        struct sigaction previous {};
        // A signal ignored from the start stays ignored: a background job is not ended by the
        // terminal's Ctrl+C.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}
