// The headless machine: the fresh machine that tests start from, and a real run without a window
// (KORVENA_VIDEO=headless: the host's clock, stdin as the keyboard, no pointer device).
#include "platform/dos.h"
#include "platform/fault_plan.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/machine_internal.h"

namespace machine {

void StartMachine(BackEnd backEnd) {
    headless::Reset();
    SetBackEnd(backEnd);
    ResetClock(backEnd == BackEnd::Scripted);
    ResetPointer(backEnd != BackEnd::Headless);
    ReadKeysFromStdin(backEnd == BackEnd::Headless);
    EnablePresenting(backEnd == BackEnd::Window);
}

int RunHeadlessReal(ProgramBody body) {
    StartMachine(BackEnd::Headless);
    int code = RunBody(body);
    if (!SnapshotPath().empty())
        SaveFramebufferPng(SnapshotPath());
    return code;
}

} // namespace machine

namespace headless {

void Reset() {
    ResetHeap();
    ResetRandom();
    ResetDrives();
    ClearFileFaults();
    ResetGraphics();
    machine::ResetMachineState();
    machine::ResetKeyboard();
    machine::ResetPointer(true);
    machine::ResetClock(true);
    machine::ResetSpeaker();
    machine::ResetPresenting();
}

} // namespace headless
