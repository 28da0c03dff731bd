// The file a test is writing, removed when the program is ended before the test closes it: by
// SIGINT, SIGTERM or SIGHUP, or by the window's closing. The removal runs in the signal handler,
// so everything it touches is fixed in advance: the directory open, the name and the file's
// identity (device and inode) and its path for the message in static storage, handed over through
// one lock-free state. It removes the name only while the name still holds that very file.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/runtime/descriptor.h"
#include "platform/runtime/partial_file.h"

#include "platform/runtime/files.h"
#include "platform/runtime/files_host.h"
#include "platform/runtime/printable.h"

namespace {

enum WatchState : int {
    Idle,     // no file being written
    Watching, // watchedPath names the file being written
    Taken,    // an ending took the path: the program thread no longer touches it
};
std::atomic<int> state = Idle;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

char watchedPath[4096]; // for the message, escaped
char watchedName[256];  // in watchedDirectory
int watchedDirectory = -1;
uint64_t watchedDevice = 0, watchedInode = 0;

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
    RemovePartialFile();
    // SA_RESETHAND put the default action back: raised again, the signal ends the program as
    // it would have without this handler, once the handler returns.
    raise(signal);
    errno = saved;
}

} // namespace

void WatchPartialFile(const File &file) {
    ForgetPartialFile();
    const std::size_t slash = file.HostPath.rfind('/');
    const std::string name = file.HostPath.substr(slash == std::string::npos ? 0 : slash + 1);
    // Escaped now: the handler can only copy it, and a newline in a name must not split its line.
    const std::string shownPath = Printable(file.HostPath);
    if (state.load() == Taken || file.Directory < 0 || shownPath.size() >= sizeof watchedPath ||
        name.size() >= sizeof watchedName)
        return; // the program is ending; or no file made by Rewrite; or no room for its names
    // The test's own descriptor closes with the file, maybe before the watch is forgotten.
    Descriptor directory(fcntl(file.Directory, F_DUPFD_CLOEXEC, 0));
    if (directory.Handle < 0)
        return;
    watchedDirectory = directory.Handle;
    std::memcpy(watchedPath, shownPath.c_str(), shownPath.size() + 1);
    std::memcpy(watchedName, name.c_str(), name.size() + 1);
    watchedDevice = file.Device;
    watchedInode = file.Inode;
    int expected = Idle;
    if (state.compare_exchange_strong(expected, Watching))
        directory.Release(); // the watch owns it now, until it is forgotten
    else
        watchedDirectory = -1;
}

void ForgetPartialFile() {
    int expected = Watching;
    if (state.compare_exchange_strong(expected, Idle))
        Descriptor(std::exchange(watchedDirectory, -1)).Reset();
}

void RemovePartialFile() {
    int expected = Watching;
    if (!state.compare_exchange_strong(expected, Taken))
        return;
    const char *before = "could not remove its partial file ", *after = "\n";
    switch (files::RemoveIfSame(watchedDirectory, watchedName, watchedDevice, watchedInode)) {
    case Removal::Removed:
        before = "removed its partial file ";
        break;
    case Removal::Replaced:
        before = "removed nothing: ";
        after = " is no longer its partial file\n";
        break;
    case Removal::Failed:
        break;
    case Removal::Gone:
        return;
    }
    Say("korvena: ended while a test was writing; ");
    Say(before);
    Say(watchedPath);
    Say(after);
}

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
