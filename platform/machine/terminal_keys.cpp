// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The keys of a terminal's byte stream (terminal_keys.h): the sequences that xterm, the Linux
// console and their kin send for the cursor and function keys, in both their CSI (ESC [) and SS3
// (ESC O) forms; a modifier in a sequence (Ctrl+Up is ESC [ 1 ; 5 A) is ignored.
#include "platform/machine/terminal_keys.h"

#include "platform/machine/backend.h"

namespace {

constexpr uint8_t Escape = 0x1B;
// Longer than any sequence a key sends: a stream that never ends one is not one.
constexpr std::size_t LongestSequence = 16;

using machine::HostKey;

// ESC [ number ~ : the editing and function keys, by number.
struct NumberedKey {
    int Number;
    HostKey Key;
};
constexpr NumberedKey NumberedKeys[] = {
    {1, HostKey::Home},   {2, HostKey::Insert},   {3, HostKey::Delete}, {4, HostKey::End},
    {5, HostKey::PageUp}, {6, HostKey::PageDown}, {7, HostKey::Home},   {8, HostKey::End},
    {11, HostKey::F1},    {12, HostKey::F2},      {13, HostKey::F3},    {14, HostKey::F4},
    {15, HostKey::F5},    {17, HostKey::F6},      {18, HostKey::F7},    {19, HostKey::F8},
    {20, HostKey::F9},    {21, HostKey::F10},     {23, HostKey::F11},   {24, HostKey::F12},
};

// A sequence's final letter: the cursor keys, Home and End, and (SS3) F1 to F4.
struct LetterKey {
    char Letter;
    HostKey Key;
};
constexpr LetterKey LetterKeys[] = {
    {'A', HostKey::Up},   {'B', HostKey::Down}, {'C', HostKey::Right}, {'D', HostKey::Left},
    {'H', HostKey::Home}, {'F', HostKey::End},  {'P', HostKey::F1},    {'Q', HostKey::F2},
    {'R', HostKey::F3},   {'S', HostKey::F4},
};

} // namespace

namespace machine {

void TerminalKeys::Feed(uint8_t byte, uint64_t now, std::vector<std::string> &keys) {
    if (pending_.empty()) {
        if (byte == Escape || byte == 0) {
            pending_.push_back(char(byte));
            since_ = now;
        } else {
            Key(byte, keys);
        }
        return;
    }
    if (pending_[0] == 0) { // a script's extended key: its scan code as it is
        pending_.push_back(char(byte));
        keys.push_back(pending_);
        pending_.clear();
        return;
    }
    since_ = now;
    if (pending_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            pending_.push_back(char(byte));
            return;
        }
        CutShort(keys); // ESC then a character: Esc, and the character as typed
        Feed(byte, now, keys);
        return;
    }
    const bool csi = pending_[1] == '[';
    if (csi && byte >= 0x20 && byte <= 0x3F && pending_.size() < LongestSequence) {
        pending_.push_back(char(byte)); // a parameter
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        Sequence(byte, keys);
        pending_.clear();
        return;
    }
    CutShort(keys);
    Feed(byte, now, keys);
}

bool TerminalKeys::Waiting(uint64_t now, uint64_t &nanoseconds) const {
    if (pending_.empty() || pending_[0] != char(Escape))
        return false;
    const uint64_t waited = now - since_;
    nanoseconds = waited < EscapeWaitNanoseconds ? EscapeWaitNanoseconds - waited : 0;
    return true;
}

void TerminalKeys::Expire(uint64_t now, std::vector<std::string> &keys) {
    uint64_t left = 0;
    if (Waiting(now, left) && left == 0)
        CutShort(keys);
}

void TerminalKeys::End(std::vector<std::string> &keys) {
    if (!pending_.empty() && pending_[0] == 0)
        keys.push_back(pending_); // a lone 0, as it came
    else
        CutShort(keys);
    pending_.clear();
}

void TerminalKeys::Key(uint8_t byte, std::vector<std::string> &keys) {
    // A line from a terminal or a file ends with LF (or CR LF); the program knows Enter as CR.
    const bool lf = byte == '\n';
    if (!(lf && lastWasCr_)) {
        if (lf || byte == '\r')
            keys.emplace_back(KeyBytes(HostKey::Enter));
        else if (byte == 0x7F) // what a terminal's Backspace sends
            keys.emplace_back(KeyBytes(HostKey::Backspace));
        else
            keys.emplace_back(1, char(byte));
    }
    lastWasCr_ = byte == '\r';
}

void TerminalKeys::Sequence(uint8_t final, std::vector<std::string> &keys) {
    lastWasCr_ = false;
    if (final == '~') {
        int number = 0;
        for (std::size_t i = 2; i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9';
             ++i)
            number = number * 10 + (pending_[i] - '0');
        for (const NumberedKey &row : NumberedKeys)
            if (row.Number == number)
                keys.emplace_back(KeyBytes(row.Key));
        return;
    }
    if (pending_[1] == 'O' && final == 'M') { // the keypad's Enter
        keys.emplace_back(KeyBytes(HostKey::Enter));
        return;
    }
    for (const LetterKey &row : LetterKeys)
        if (row.Letter == char(final))
            keys.emplace_back(KeyBytes(row.Key));
    // Any other sequence is a key the program has none for: nothing.
}

void TerminalKeys::CutShort(std::vector<std::string> &keys) {
    if (pending_.empty())
        return;
    // Never completed: Esc, and what came after it as typed.
    const std::string bytes = pending_;
    pending_.clear();
    keys.emplace_back(KeyBytes(HostKey::Escape));
    lastWasCr_ = false;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        Key(uint8_t(bytes[i]), keys);
}

} // namespace machine
