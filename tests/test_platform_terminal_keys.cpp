// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Keys as a terminal sends them on standard input: the escape sequences of the cursor and
// function keys, Enter from CR or LF, and a lone ESC decided by the time that passed after it or
// by the end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/terminal_keys.h"

namespace {

using machine::HostKey;
using machine::KeyBytes;
using machine::TerminalKeys;

constexpr uint64_t Millisecond = 1'000'000;

std::string Key(HostKey key) { return std::string(KeyBytes(key)); }

// Bytes read together at a moment, in milliseconds from the start.
struct Read {
    uint64_t AtMilliseconds;
    std::string Bytes;
};

struct KeysCase {
    const char *Name;
    std::vector<Read> Reads;
    // After the reads: the time at which the reader looks again, or 0 for the end of the input.
    uint64_t LookAtMilliseconds;
    std::vector<std::string> Keys;
};

class Terminal : public ::testing::TestWithParam<KeysCase> {};

TEST_P(Terminal, BytesBecomeTheKeysATerminalMeant) {
    const KeysCase &c = GetParam();
    TerminalKeys decoder;
    std::vector<std::string> keys;
    for (const Read &read : c.Reads) {
        decoder.Expire(read.AtMilliseconds * Millisecond, keys); // as the reader does at a wake
        for (char byte : read.Bytes)
            decoder.Feed(uint8_t(byte), read.AtMilliseconds * Millisecond, keys);
    }
    if (c.LookAtMilliseconds == 0)
        decoder.End(keys);
    else
        decoder.Expire(c.LookAtMilliseconds * Millisecond, keys);
    EXPECT_EQ(keys, c.Keys);
}

const std::string Esc = "\x1B";

INSTANTIATE_TEST_SUITE_P(
    Streams, Terminal,
    ::testing::Values(
        KeysCase{"Arrows",
                 {{0, "\x1B[A\x1B[B\x1B[C\x1B[D"}},
                 0,
                 {Key(HostKey::Up), Key(HostKey::Down), Key(HostKey::Right), Key(HostKey::Left)}},
        KeysCase{"ArrowsInApplicationMode",
                 {{0, "\x1BOA\x1BOB"}},
                 0,
                 {Key(HostKey::Up), Key(HostKey::Down)}},
        KeysCase{"ModifierIgnored", {{0, "\x1B[1;5A"}}, 0, {Key(HostKey::Up)}},
        KeysCase{"EditingAndFunctionKeys",
                 {{0, "\x1B[3~\x1B[5~\x1B[15~\x1B[24~\x1BOP\x1B[H\x1B[4~"}},
                 0,
                 {Key(HostKey::Delete), Key(HostKey::PageUp), Key(HostKey::F5), Key(HostKey::F12),
                  Key(HostKey::F1), Key(HostKey::Home), Key(HostKey::End)}},
        KeysCase{"UnknownSequencesGiveNothing", {{0, "\x1B[Z\x1B[99~h"}}, 0, {"h"}},
        KeysCase{"EnterFromCrLfOrBoth",
                 {{0, "a\rb\nc\r\nd\n\n"}},
                 0,
                 {"a", "\r", "b", "\r", "c", "\r", "d", "\r", "\r"}},
        KeysCase{"DelIsBackspace", {{0, "x\x7F"}}, 0, {"x", Key(HostKey::Backspace)}},
        KeysCase{"LoneEscAtTheEndOfInput", {{0, "h\x1B"}}, 0, {"h", Esc}},
        KeysCase{"LoneEscAfterTheWait", {{0, "\x1B"}}, 50, {Esc}},
        KeysCase{"EscStillWaitingBeforeIt", {{0, "\x1B"}}, 49, {}},
        KeysCase{"SequenceSplitAcrossReads", {{0, "\x1B"}, {10, "[B"}}, 0, {Key(HostKey::Down)}},
        KeysCase{"LateRestIsTyped", {{0, "\x1B"}, {60, "[B"}}, 0, {Esc, "[", "B"}},
        KeysCase{"EscThenACharacter", {{0, "\x1Bn"}}, 0, {Esc, "n"}},
        KeysCase{"TwoEscs", {{0, "\x1B\x1B[A"}}, 0, {Esc, Key(HostKey::Up)}},
        KeysCase{"SequenceCutShortAtTheEnd", {{0, "\x1B[1"}}, 0, {Esc, "[", "1"}},
        KeysCase{"ScriptsExtendedKey", {{0, std::string("\0H", 2)}}, 0, {Key(HostKey::Up)}}),
    [](const ::testing::TestParamInfo<KeysCase> &info) { return info.param.Name; });

// The reader sleeps until an ESC's wait is over, and not when nothing waits.
TEST(TerminalKeys, TheWaitOfALoneEsc) {
    TerminalKeys decoder;
    std::vector<std::string> keys;
    uint64_t wait = 0;
    EXPECT_FALSE(decoder.Waiting(0, wait));
    decoder.Feed(0x1B, 100 * Millisecond, keys);
    ASSERT_TRUE(decoder.Waiting(120 * Millisecond, wait));
    EXPECT_EQ(wait, 30 * Millisecond);
    ASSERT_TRUE(decoder.Waiting(170 * Millisecond, wait));
    EXPECT_EQ(wait, 0u);
    decoder.Feed('[', 120 * Millisecond, keys);
    decoder.Feed('A', 120 * Millisecond, keys);
    EXPECT_FALSE(decoder.Waiting(120 * Millisecond, wait));
    EXPECT_EQ(keys, std::vector<std::string>{Key(HostKey::Up)});
}

} // namespace
