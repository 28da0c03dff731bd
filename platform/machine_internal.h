// What the machine's own files share: the back end in use, the feeds from the window into the
// key buffer and the pointer device, the shown frame, the speaker's tone and the PNG writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace machine {

// Scripted: the test machine (stepped clock, key script with an idle limit).
// Headless: a real run without a window (host clock, keys from stdin, no pointer device).
// Window: the SDL back end.
enum class BackEnd { Scripted, Headless, Window };
void SetBackEnd(BackEnd backEnd);
BackEnd CurrentBackEnd();

// A fresh machine for the back end: the headless reset, then the back end's clock, pointer
// device, keyboard source and presenting.
void StartMachine(BackEnd backEnd);
void ResetMachineState(); // back end, poll hook and count, coprocessor

// The exit code of a run whose test script ran out of keys (no program exits with it).
constexpr int ScriptExhaustedCode = -1;
// Runs the program's body and turns the way it ended into the exit code; a run-time error's
// report goes to stdout first.
int RunBody(ProgramBody body);
// The headless back end with the host's clock and stdin as the keyboard (KORVENA_VIDEO=headless).
int RunHeadlessReal(ProgramBody body);

// Removes the file a test is writing, if any, saying so on stderr: the program ends now (a signal
// or the window closed). Safe in a signal handler; after it the file is watched no more.
void RemovePartialFile();

// SIGUSR1 asks for a picture of the screen: KORVENA_SNAPSHOT, or this file in the current
// directory.
constexpr const char *DefaultSnapshotFile = "korvena-snapshot.png";
void CatchSnapshotSignal();
bool TakeSnapshotRequest();

// One poll of the program (clock reading, key test or read, mouse call): counts it and runs the
// test's poll hook.
void Poll();

// --- Keyboard ---

// Keys that are not plain characters; printable characters arrive as text.
enum class HostKey : uint8_t {
    Escape,
    Enter,
    Backspace,
    Tab,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};
// The bytes a key puts into the buffer: one character, or 0 and the PC scan code.
std::string_view KeyBytes(HostKey key);
// The cursor key printed under a keypad legend ('0'-'9', '.'), which the key is with Num Lock off;
// none for 5. With Num Lock on the digit arrives as text instead.
std::optional<HostKey> KeypadKey(char legend);

// As many key bytes as a real keyboard buffer holds from the host; more are dropped whole.
constexpr std::size_t HostKeyBufferLimit = 32;
// Keys from the window or stdin: all of bytes, or nothing when the buffer is too full.
bool FeedKeys(std::string_view bytes);
void ResetKeyboard();
// Headless run: stdin bytes become keys (LF and CR LF become Enter). Once stdin has ended and
// its keys are read, the next look for a key ends the program with 0, as closing a window does.
void ReadKeysFromStdin(bool enabled);

// --- Pointer device ---

void ResetPointer(bool present);
// The host pointer, in screen pixels (clamped here); motion counts as mickeys.
void MovePointer(int32_t x, int32_t y);
// A button (1 left, 2 right, 4 middle) went down or up; a press is kept until it was read.
void PressButton(uint16_t button, bool down);
void ReleaseAllButtons();
// A position set by the program that the window should carry over to the host cursor.
bool TakeWarpRequest(int16_t &x, int16_t &y);

// --- Clock ---

void ResetClock(bool stepped);
bool RealClock();
uint32_t ClockNow(); // true hundredths since midnight, without a reading's step

// --- Speaker ---

void ResetSpeaker();
// Adds to the headless machine's speaker log (the window back end keeps none).
void RecordSpeakerEvent(uint16_t hertz, uint16_t delay);
// Whether a tone was ever asked for (the window then opens the audio device).
bool SpeakerUsed();
// Square-wave samples of the current tone; a tone that was stopped before it was heard still
// plays for as long as it lasted.
void FillSpeakerSamples(int16_t *samples, std::size_t count, int32_t rate);

// --- The frame the window shows ---

// The window back end asks for frames; without it nothing is captured.
void EnablePresenting(bool enabled);
// The program waits here (clock reading, key test, IdleWait, Delay): a good moment to take the
// frame, since everything the program shows while it waits is complete.
void WaitPoint();
// Called from the program thread whenever it puts a new picture into the shown frame (the window
// back end wakes itself with it).
void SetFrameNotifier(void (*notify)());
// Copies the framebuffer into the shown frame if it changed (window side, when the program has
// not waited for a while). Returns whether the shown frame changed.
bool CaptureFrame();
// True when the program has not reached a wait point for the given milliseconds.
bool ProgramBusyFor(int32_t milliseconds);
// The shown frame: hold the mutex while reading the pixels.
std::mutex &ShownFrameMutex();
const uint8_t *ShownFramePixels();
uint64_t ShownFrameVersion(); // grows with every change of the shown frame
void ResetPresenting();

// --- Pictures ---

// Writes 640 x 480 palette indices as a PNG; false with a message on stderr when it cannot.
bool WritePalettePng(const std::string &path, const uint8_t *pixels);
// KORVENA_SNAPSHOT, or empty when unset.
std::string SnapshotPath();

} // namespace machine
