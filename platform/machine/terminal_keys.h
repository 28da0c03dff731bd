// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Keys as a terminal sends them on standard input, turned into the key buffer's bytes: the
// escape sequences of the cursor and function keys, CR or LF as Enter, DEL as Backspace, and a
// lone ESC as Esc once nothing has followed it for a moment (or the input ended).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

class TerminalKeys {
public:
    // How long an ESC waits for the rest of a sequence before it is a key of its own.
    static constexpr uint64_t EscapeWaitNanoseconds = 50'000'000;

    // A byte read at now (monotonic nanoseconds): the keys it completes, each as the buffer's
    // bytes (one character, or 0 and the PC scan code), are added to keys.
    void Feed(uint8_t byte, uint64_t now, std::vector<std::string> &keys);
    // Nanoseconds from now until an ESC that waits is decided; none when nothing waits.
    bool Waiting(uint64_t now, uint64_t &nanoseconds) const;
    // The time is up: what waits is decided (a lone ESC is Esc).
    void Expire(uint64_t now, std::vector<std::string> &keys);
    // The input ended: what waits is decided at once.
    void End(std::vector<std::string> &keys);

private:
    // What was read of a sequence not yet complete: ESC and what followed it, or a 0 waiting for
    // its scan code.
    std::string pending_;
    uint64_t since_ = 0; // when its last byte came
    bool lastWasCr_ = false;

    void Key(uint8_t byte, std::vector<std::string> &keys);
    void Sequence(uint8_t final, std::vector<std::string> &keys);
    void CutShort(std::vector<std::string> &keys);
};

} // namespace machine
