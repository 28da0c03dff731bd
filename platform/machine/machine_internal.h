// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the machine's own files share: how a back end starts the machine, the program's polls and
// its end, the devices' resets and settings, the snapshot and the PNG writer. What a window back
// end sees of the machine is in backend.h; when a picture is shown, in present.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace machine {

// Scripted: the test machine (stepped clock, key script with an idle limit).
// Headless: a real run without a window (host clock, keys from stdin, no pointer device).
// Window: a window back end.
enum class BackEnd { Scripted, Headless, Window };
// A fresh machine for the back end: the headless reset, then each device set up as the back end
// serves it. The one place that knows what a back end changes.
void StartMachine(BackEnd backEnd);
void ResetMachineState(); // poll hook and count, coprocessor, snapshots at polls

// The exit code of a run whose test script ran out of keys (no program exits with it).
constexpr int ScriptExhaustedCode = -1;
// Runs the program's body and turns the way it ended into the exit code; a run-time error's
// report goes to stdout first.
int RunBody(ProgramBody body);
// The headless back end with the host's clock and stdin as the keyboard (KORVENA_VIDEO=headless).
int RunHeadlessReal(ProgramBody body);
// The window back end (platform/machine/backend.h): the program on a thread of its own, the window
// on this one.
int RunWindowed(ProgramBody body);

// SIGUSR1 asks for a picture of the screen: KORVENA_SNAPSHOT, or this file in the current
// directory.
constexpr const char *DefaultSnapshotFile = "korvena-snapshot.png";
void CatchSnapshotSignal();
bool TakeSnapshotRequest();
// Without a window to answer it, the program's polls take the picture asked for.
void SnapshotsAtPolls(bool atPolls);

// One poll of the program (clock reading, key test or read, mouse call): counts it and runs the
// test's poll hook.
void Poll();

// --- Keyboard ---

// Where keys come from. A test's script can run out (a read then gives up after the idle limit);
// stdin's keys end with it; a window's never do.
enum class KeySource { Script, Stdin, Window };
void ResetKeyboard(KeySource source);
// Standard input read as it arrives, on a thread of its own, into the key buffer (keys as a
// terminal sends them, terminal_keys.h), until it ends or StopStdinReader.
void StartStdinReader();
void StopStdinReader();

// --- Pointer device ---

void ResetPointer(bool present);
// A position set by the program that the window should carry over to the host cursor.
bool TakeWarpRequest(int16_t &x, int16_t &y);

// --- Clock ---

void ResetClock(bool stepped);
bool RealClock();
uint32_t ClockNow(); // true hundredths since midnight, without a reading's step

// --- Speaker ---

// keepLog: what the speaker is asked to do is logged for tests (not in a window, where nobody
// reads it).
void ResetSpeaker(bool keepLog);
// Adds to the speaker log, when it is kept.
void RecordSpeakerEvent(uint16_t hertz, uint16_t delay);
// Whether a tone was ever asked for (the window then opens the audio device).
bool SpeakerUsed();

// --- Pictures ---

// KORVENA_SNAPSHOT, or empty when unset.
std::string SnapshotPath();

} // namespace machine
