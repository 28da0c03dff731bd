// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine as a whole: the fresh machine and what each back end sets up, the program's polls
// and its end, the BIOS data byte, the coprocessor, and the picture that a user asks for with
// SIGUSR1.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/error_report.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/options/settings.h"

namespace {

struct Machine {
    std::function<void()> PollHook;
    bool InPollHook = false; // a hook that reads the clock itself does not call itself again
    uint64_t Polls = 0;
    bool Coprocessor = true;
    bool SnapshotsAtPolls = false;
};
Machine theMachine;

std::atomic<bool> snapshotRequested = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSnapshotSignal(int) { snapshotRequested = true; }

} // namespace

namespace machine {

void StartMachine(BackEnd backEnd) {
    headless::Reset();
    ResetClock(backEnd == BackEnd::Scripted);
    ResetPointer(backEnd != BackEnd::Headless);
    ResetKeyboard(backEnd == BackEnd::Scripted   ? KeySource::Script
                  : backEnd == BackEnd::Headless ? KeySource::Stdin
                                                 : KeySource::Window);
    ResetSpeaker(backEnd != BackEnd::Window);
    EnablePresenting(backEnd == BackEnd::Window);
    SnapshotsAtPolls(backEnd == BackEnd::Headless);
}

void ResetMachineState() {
    theMachine.PollHook = nullptr;
    theMachine.InPollHook = false;
    theMachine.Polls = 0;
    theMachine.Coprocessor = true;
    theMachine.SnapshotsAtPolls = false;
}

void SnapshotsAtPolls(bool atPolls) { theMachine.SnapshotsAtPolls = atPolls; }

void Poll() {
    ++theMachine.Polls;
    if (theMachine.SnapshotsAtPolls && TakeSnapshotRequest())
        SaveFramebufferPng(SnapshotPath().empty() ? DefaultSnapshotFile : SnapshotPath());
    if (!theMachine.PollHook || theMachine.InPollHook)
        return;
    struct HookGuard {
        HookGuard() { theMachine.InPollHook = true; }
        ~HookGuard() { theMachine.InPollHook = false; }
    } guard;
    theMachine.PollHook();
}

int RunBody(ProgramBody body) {
    int code = 0;
    try {
        body();
    } catch (const HaltRequest &halt) {
        code = halt.Code;
    } catch (const RunTimeError &error) {
        std::string report = error.Report() + "\r\n";
        std::fwrite(report.data(), 1, report.size(), stdout);
        std::fflush(stdout);
        ReportEndingError(error); // the report alone tells a user too little
        code = error.Code;
    } catch (const headless::ScriptExhausted &) {
        std::fputs("korvena: the test's key script ran out while the program waited for a key\n",
                   stderr);
        code = ScriptExhaustedCode;
    }
    std::fflush(stdout);
    return code;
}

int RunHeadlessReal(ProgramBody body) {
    StartMachine(BackEnd::Headless);
    StartStdinReader();
    struct ReaderStop {
        ~ReaderStop() { StopStdinReader(); } // however the body ends
    } readerStop;
    int code = RunBody(body);
    if (!SnapshotPath().empty())
        SaveFramebufferPng(SnapshotPath());
    return code;
}

void CatchSnapshotSignal() { std::signal(SIGUSR1, OnSnapshotSignal); }

bool TakeSnapshotRequest() { return snapshotRequested.exchange(false); }

std::string SnapshotPath() { return SettingValue(Setting::Snapshot); }

} // namespace machine

int RunHeadless(ProgramBody body) { return machine::RunBody(body); }

uint8_t Mem(uint16_t segment, uint16_t offset) {
    // 0040:0049 is the BIOS's current video mode: 3 (80 x 25 text) until the graphics mode, 12h
    // (640 x 480, 16 colours) after.
    if (segment == 0x40 && offset == 0x49)
        return GraphicsModeSet() ? 0x12 : 0x03;
    return 0;
}

bool CoprocessorPresent() { return theMachine.Coprocessor; }

namespace headless {

void Reset() {
    ResetHeap();
    ResetRandom();
    ResetDrives();
    ClearFileFaults();
    ResetGraphics();
    machine::ResetMachineState();
    machine::ResetKeyboard(machine::KeySource::Script);
    machine::ResetPointer(true);
    machine::ResetClock(true);
    machine::ResetSpeaker(true);
    machine::ResetPresenting();
}

void SetPollHook(std::function<void()> hook) { theMachine.PollHook = std::move(hook); }

uint64_t PollCount() { return theMachine.Polls; }

void SetCoprocessorPresent(bool present) { theMachine.Coprocessor = present; }

} // namespace headless
