// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file a test is writing, removed when the program is ended before the test closes it: by
// SIGINT, SIGTERM or SIGHUP, or by the window's closing. The removal runs in the signal handler,
// so everything it touches is fixed in advance: the directory open, the name and the file's
// identity (device and inode) and its path for the message in static storage, handed over through
// one lock-free state. It removes the name only while the name still holds that very file.
// From just before the file is made until it is watched, an ending waits: the handler leaves the
// signal in the state, and the program thread carries it out once the file is watched.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/partial_file.h"
#include "platform/runtime/options/program_name.h"

namespace {

enum WatchState : int {
    Idle,      // no file being written
    Expecting, // a file to watch is being made: an ending waits until it is watched
    Watching,  // watchedPath names the file being written
    Taken,     // an ending took the path: the program thread no longer touches it
    Deferred,  // Deferred + a signal: it came while Expecting
};
std::atomic<int> state = Idle;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

char watchedPath[4096]; // for the message, escaped
char watchedName[256];  // in watchedDirectory
int watchedDirectory = -1;
uint64_t watchedDevice = 0, watchedInode = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// StopOnEndingSignals' flag, and the signal it kept.
std::atomic<std::atomic<bool> *> stopFlag = nullptr;
std::atomic<int> keptSignal = 0;
struct sigaction ending {};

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

void Close(int &handle) { Descriptor(std::exchange(handle, -1)).Reset(); }

void OnEndingSignal(int signal) {
    const int saved = errno;
    int none = 0;
    if (std::atomic<bool> *stop = stopFlag.load();
        stop && keptSignal.compare_exchange_strong(none, signal)) {
        stop->store(true, std::memory_order_relaxed);
        sigaction(signal, &ending, nullptr); // SA_RESETHAND took it: the second one ends it all
        errno = saved;
        return;
    }
    int expected = Expecting;
    if (state.compare_exchange_strong(expected, Deferred + signal)) {
        errno = saved;
        return; // SA_RESETHAND: a second one ends the program at once
    }
    RemovePartialFile();
    // SA_RESETHAND put the default action back: raised again, the signal ends the program as
    // it would have without this handler, once the handler returns.
    raise(signal);
    errno = saved;
}

// Leaves Expecting for next: an ending that came meanwhile is carried out now, on the program
// thread, as the handler would have done it.
void Settle(int next) {
    int expected = Expecting;
    if (state.compare_exchange_strong(expected, next) || expected < Deferred)
        return;
    state.store(next);
    RemovePartialFile();
    raise(expected - Deferred);
}

// Copies what the handler needs of file into the watch's storage; false when it cannot watch it.
bool TakeNames(const File &file) {
    const std::size_t slash = file.HostPath.rfind('/');
    const std::string name = file.HostPath.substr(slash == std::string::npos ? 0 : slash + 1);
    // Escaped now: the handler can only copy it, and a newline in a name must not split its line.
    const std::string shownPath = Printable(file.HostPath);
    if (file.Directory < 0 || shownPath.size() >= sizeof watchedPath ||
        name.size() >= sizeof watchedName)
        return false; // no file made by Rewrite; or no room for its names
    // The test's own descriptor closes with the file, maybe before the watch is forgotten.
    watchedDirectory = fcntl(file.Directory, F_DUPFD_CLOEXEC, 0);
    if (watchedDirectory < 0)
        return false;
    std::memcpy(watchedPath, shownPath.c_str(), shownPath.size() + 1);
    std::memcpy(watchedName, name.c_str(), name.size() + 1);
    watchedDevice = file.Device;
    watchedInode = file.Inode;
    return true;
}

} // namespace

void ExpectPartialFile() {
    ForgetPartialFile();
    int expected = Idle;
    state.compare_exchange_strong(expected, Expecting); // else Taken: the program is ending
}

void WatchPartialFile(const File &file) {
    if (state.load() == Watching)
        ForgetPartialFile();
    const int now = state.load();
    if (now == Taken)
        return; // the program is ending
    const bool named = TakeNames(file);
    if (now != Idle) {
        Settle(named ? Watching : Idle);
        return;
    }
    int expected = Idle;
    if (named && !state.compare_exchange_strong(expected, Watching))
        Close(watchedDirectory);
}

void ForgetPartialFile() {
    int expected = Watching;
    if (state.compare_exchange_strong(expected, Idle)) {
        Close(watchedDirectory);
    } else if (expected == Expecting || expected >= Deferred) {
        Settle(Idle); // the file was never made: an ending that came meanwhile ends the program
        Close(watchedDirectory);
    }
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
    Say(ProgramName());
    Say(": ended while a test was writing; ");
    Say(before);
    Say(watchedPath);
    Say(after);
}

void StopOnEndingSignals(std::atomic<bool> *stop) { stopFlag.store(stop); }

void EndAsSignalAsks() {
    const int signal = keptSignal.load();
    if (signal == 0)
        return;
    stopFlag.store(nullptr);
    RemovePartialFile();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void CatchEndingSignals() {
    struct sigaction &action = ending;
    action.sa_handler = OnEndingSignal;
    // SA_RESTART: a signal left for later returns to calls that had to wait for it.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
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
