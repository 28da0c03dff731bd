// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The keyboard: a DOS-style key buffer fed by the window, stdin or a test script, the table of
// keys that are not plain characters, and KeyPressed, ReadKey and ReadLn. Standard input is read
// as it arrives by a thread of its own, so an Esc typed during a test stops it at once.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/machine/backend.h"
#include "platform/machine/host_clock.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/machine/terminal_keys.h"
#include "platform/runtime/errors/run_error.h"

using namespace std::literals;

namespace {

// Extended keys are character 0 followed by the PC keyboard's scan code.
struct KeyRow {
    machine::HostKey Key;
    std::string_view Bytes;
};
constexpr KeyRow KeyTable[] = {
    {machine::HostKey::Escape, "\x1B"sv},       {machine::HostKey::Enter, "\x0D"sv},
    {machine::HostKey::Backspace, "\x08"sv},    {machine::HostKey::Tab, "\x09"sv},
    {machine::HostKey::Space, " "sv},           {machine::HostKey::Up, "\x00\x48"sv},
    {machine::HostKey::Down, "\x00\x50"sv},     {machine::HostKey::Left, "\x00\x4B"sv},
    {machine::HostKey::Right, "\x00\x4D"sv},    {machine::HostKey::Home, "\x00\x47"sv},
    {machine::HostKey::End, "\x00\x4F"sv},      {machine::HostKey::PageUp, "\x00\x49"sv},
    {machine::HostKey::PageDown, "\x00\x51"sv}, {machine::HostKey::Insert, "\x00\x52"sv},
    {machine::HostKey::Delete, "\x00\x53"sv},   {machine::HostKey::F1, "\x00\x3B"sv},
    {machine::HostKey::F2, "\x00\x3C"sv},       {machine::HostKey::F3, "\x00\x3D"sv},
    {machine::HostKey::F4, "\x00\x3E"sv},       {machine::HostKey::F5, "\x00\x3F"sv},
    {machine::HostKey::F6, "\x00\x40"sv},       {machine::HostKey::F7, "\x00\x41"sv},
    {machine::HostKey::F8, "\x00\x42"sv},       {machine::HostKey::F9, "\x00\x43"sv},
    {machine::HostKey::F10, "\x00\x44"sv},      {machine::HostKey::F11, "\x00\x85"sv},
    {machine::HostKey::F12, "\x00\x86"sv},
};

// The keypad's cursor keys, from '0' to '9' and then '.'; 5 has none.
constexpr std::optional<machine::HostKey> KeypadKeys[] = {
    machine::HostKey::Insert,   machine::HostKey::End,    machine::HostKey::Down,
    machine::HostKey::PageDown, machine::HostKey::Left,   std::nullopt,
    machine::HostKey::Right,    machine::HostKey::Home,   machine::HostKey::Up,
    machine::HostKey::PageUp,   machine::HostKey::Delete,
};

constexpr uint64_t DefaultIdlePollLimit = 2'000'000;

struct Keyboard {
    std::mutex Mutex; // the window's or stdin's thread feeds the buffer while the program reads it
    std::deque<uint8_t> Buffer;
    machine::KeySource Source = machine::KeySource::Script;
    bool StdinEnded = false; // and every key it gave is in the buffer
    uint64_t IdlePollLimit = DefaultIdlePollLimit;
    std::deque<uint8_t> Later;     // a test's keys, typed one by one as the program waits for one
    std::condition_variable Taken; // keys left the buffer: stdin's reader may add more
};
Keyboard keyboard;

// The thread that reads standard input as it arrives; Wake's write end ends it.
struct StdinReader {
    std::thread Thread;
    int Wake[2] = {-1, -1};
    bool Stopping = false; // under keyboard.Mutex
};
StdinReader stdinReader;

constexpr uint8_t EscapeKey = 0x1B;

// Whether the key typed is the Esc that stops the running test: it then asks for the stop and
// never waits in the buffer, where the results door would drop it anyway. At any other time Esc
// is a key like the others.
bool StopsTest(uint8_t byte) {
    if (byte != EscapeKey || !progress::StopAllowed())
        return false;
    progress::AskStop();
    return true;
}

// Keys as typed into the buffer; both bytes of an extended key go in together (its scan code is
// never taken for an Esc). Call with the mutex held.
void Append(std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(keys[i]);
        if (byte == 0 && i + 1 < keys.size()) {
            keyboard.Buffer.push_back(0);
            keyboard.Buffer.push_back(static_cast<uint8_t>(keys[++i]));
        } else if (!StopsTest(byte)) {
            keyboard.Buffer.push_back(byte);
        }
    }
}

// Keys leave the buffer: stdin's reader, waiting for room, may go on. Call with the mutex held.
void Taken() { keyboard.Taken.notify_all(); }

// A key from stdin into the buffer. An Esc that stops the running test never enters it. Where
// the buffer is full the reader waits for the program to read, so no key of a script is lost;
// but while a test runs nothing reads, and a key without room is dropped as a keyboard drops it
// (the results door would drop it anyway), so that an Esc after it is still read in time.
void DeliverStdinKey(const std::string &key) {
    std::unique_lock lock(keyboard.Mutex);
    if (key.size() == 1 && StopsTest(uint8_t(key[0])))
        return;
    while (!stdinReader.Stopping) {
        if (keyboard.Buffer.size() + key.size() <= machine::HostKeyBufferLimit) {
            keyboard.Buffer.insert(keyboard.Buffer.end(), key.begin(), key.end());
            return;
        }
        if (progress::StopAllowed())
            return;
        // A test that starts meanwhile says so only in its flag: look again now and then.
        keyboard.Taken.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Reads standard input until it ends or the machine stops, decoding the terminal's keys.
void ReadStdin() {
    machine::TerminalKeys decoder;
    std::vector<std::string> keys;
    auto deliver = [&] {
        for (const std::string &key : keys)
            DeliverStdinKey(key);
        keys.clear();
    };
    for (;;) {
        uint64_t wait = 0;
        const bool waiting = decoder.Waiting(MonotonicNanoseconds(), wait);
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {stdinReader.Wake[0], POLLIN, 0}};
        const int timeout = waiting ? int((wait + 999'999) / 1'000'000) : -1;
        const int count = poll(ready, 2, timeout);
        if (count < 0 && errno == EINTR)
            continue;
        if (ready[1].revents != 0)
            return;
        bool ended = count < 0 || (ready[0].revents & POLLNVAL) != 0;
        if (!ended && ready[0].revents != 0) {
            uint8_t bytes[256];
            const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
            if (got > 0) {
                const uint64_t now = MonotonicNanoseconds();
                for (ssize_t i = 0; i < got; ++i)
                    decoder.Feed(bytes[i], now, keys);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                ended = true;
            }
        }
        if (ended)
            decoder.End(keys);
        else
            decoder.Expire(MonotonicNanoseconds(), keys);
        deliver();
        if (ended) {
            std::lock_guard lock(keyboard.Mutex);
            keyboard.StdinEnded = true;
            return;
        }
    }
}

// Standard input that has ended, with every key it gave already read: nobody is left to type,
// so the program ends as it does when its window is closed.
// keysLeftCount: whether keys still waiting keep the run going (a screen that reads keys reads
// them first) or not (the main screen reads none).
void EndAtEndOfInput(bool keysLeftCount = true) {
    bool ended = false;
    {
        std::lock_guard lock(keyboard.Mutex);
        ended = keyboard.Source == machine::KeySource::Stdin && keyboard.StdinEnded &&
                (!keysLeftCount || keyboard.Buffer.empty());
    }
    if (ended)
        Halt(0);
}

// A test's person types the next key of the script when the program waits to read a key and
// none waits; both bytes of an extended key come together. Call with the mutex held.
void TypeLaterKey() {
    if (!keyboard.Buffer.empty() || keyboard.Later.empty())
        return;
    const bool extended = keyboard.Later.front() == 0 && keyboard.Later.size() > 1;
    for (int i = extended ? 2 : 1; i > 0; --i) {
        keyboard.Buffer.push_back(keyboard.Later.front());
        keyboard.Later.pop_front();
    }
}

bool TakeKey(char &key) {
    std::lock_guard lock(keyboard.Mutex);
    TypeLaterKey();
    if (keyboard.Buffer.empty())
        return false;
    key = static_cast<char>(keyboard.Buffer.front());
    keyboard.Buffer.pop_front();
    Taken();
    return true;
}

} // namespace

namespace machine {

std::string_view KeyBytes(HostKey key) {
    for (const KeyRow &row : KeyTable)
        if (row.Key == key)
            return row.Bytes;
    return {};
}

std::optional<HostKey> KeypadKey(char legend) {
    if (legend == '.')
        return KeypadKeys[10];
    if (legend >= '0' && legend <= '9')
        return KeypadKeys[legend - '0'];
    return std::nullopt;
}

bool FeedKeys(std::string_view bytes) {
    std::lock_guard lock(keyboard.Mutex);
    if (keyboard.Buffer.size() + bytes.size() > HostKeyBufferLimit)
        return false;
    Append(bytes);
    return true;
}

void StartStdinReader() {
    if (stdinReader.Thread.joinable() || pipe2(stdinReader.Wake, O_CLOEXEC) != 0)
        return;
    {
        std::lock_guard lock(keyboard.Mutex);
        stdinReader.Stopping = false;
    }
    stdinReader.Thread = std::thread(ReadStdin);
}

void StopStdinReader() {
    if (!stdinReader.Thread.joinable())
        return;
    {
        std::lock_guard lock(keyboard.Mutex);
        stdinReader.Stopping = true;
        keyboard.Taken.notify_all();
    }
    const char stop = 0;
    while (write(stdinReader.Wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    stdinReader.Thread.join();
    close(stdinReader.Wake[0]);
    close(stdinReader.Wake[1]);
    stdinReader.Wake[0] = stdinReader.Wake[1] = -1;
}

void ResetKeyboard(KeySource source) {
    std::lock_guard lock(keyboard.Mutex);
    keyboard.Buffer.clear();
    keyboard.Source = source;
    keyboard.StdinEnded = false;
    keyboard.IdlePollLimit = DefaultIdlePollLimit;
    keyboard.Later.clear();
}

} // namespace machine

bool KeyPressed() {
    machine::Poll();
    EndAtEndOfInput();
    std::lock_guard lock(keyboard.Mutex);
    return !keyboard.Buffer.empty();
}

char ReadKey() {
    uint64_t idlePolls = 0;
    for (;;) {
        machine::Poll();
        char key = 0;
        if (TakeKey(key))
            return key;
        EndAtEndOfInput();
        // Only a test's script can run out; a real keyboard may always be typed on later.
        if (keyboard.Source == machine::KeySource::Script && ++idlePolls >= keyboard.IdlePollLimit)
            throw headless::ScriptExhausted{};
        IdleWait();
    }
}

void WaitForNewKey() {
    std::deque<uint8_t> earlier; // what stdin's reader already took in was typed before
    {
        std::lock_guard lock(keyboard.Mutex);
        earlier.swap(keyboard.Buffer);
        Taken();
    }
    // Put back in front of whatever came after, however the wait ends (a test's script may run
    // out).
    struct PutBack {
        std::deque<uint8_t> &Keys;
        ~PutBack() {
            std::lock_guard lock(keyboard.Mutex);
            keyboard.Buffer.insert(keyboard.Buffer.begin(), Keys.begin(), Keys.end());
        }
    } putBack{earlier};
    if (ReadKey() == 0)
        ReadKey();
}

void TakeWaitingKey() {
    machine::Poll();
    std::lock_guard lock(keyboard.Mutex);
    if (keyboard.Buffer.empty())
        return;
    const bool extended = keyboard.Buffer.front() == 0;
    keyboard.Buffer.pop_front();
    if (extended && !keyboard.Buffer.empty())
        keyboard.Buffer.pop_front();
    Taken();
}

void DropWaitingKeys() {
    machine::Poll(); // what the window or stdin's reader has already taken in was typed before
    std::lock_guard lock(keyboard.Mutex);
    keyboard.Buffer.clear();
    Taken();
}

void EndIfNoMoreInput() { EndAtEndOfInput(false); }

std::string ReadLn() {
    std::string line;
    for (;;) {
        char key = ReadKey();
        if (key == '\r')
            return line;
        if (key == '\b') {
            if (!line.empty())
                line.pop_back();
        } else if (key == 0) {
            ReadKey(); // an extended key edits nothing here: drop its scan code
        } else {
            line.push_back(key);
        }
    }
}

namespace headless {

void PushKeys(std::string_view keys) {
    std::lock_guard lock(keyboard.Mutex);
    Append(keys);
}

void PushKey(char key) { PushKeys(std::string_view(&key, 1)); }

void TypeWhenAsked(std::string_view keys) {
    std::lock_guard lock(keyboard.Mutex);
    keyboard.Later.insert(keyboard.Later.end(), keys.begin(), keys.end());
}

std::size_t PendingKeys() {
    std::lock_guard lock(keyboard.Mutex);
    return keyboard.Buffer.size();
}

std::size_t KeysNotYetTyped() {
    std::lock_guard lock(keyboard.Mutex);
    return keyboard.Later.size();
}

void SetIdlePollLimit(uint64_t polls) {
    std::lock_guard lock(keyboard.Mutex);
    keyboard.IdlePollLimit = polls;
}

} // namespace headless
