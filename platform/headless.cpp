// The headless machine: the fresh machine that tests start from, and a real run without a window
// (KORVENA_VIDEO=headless: the host's clock, stdin as the keyboard, no pointer device).
#include "platform/headless.h"
#include "platform/dos.h"
#include "platform/fault_plan.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/machine_internal.h"
#include "platform/present.h"

namespace machine {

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
    machine::ResetKeyboard(machine::KeySource::Script);
    machine::ResetPointer(true);
    machine::ResetClock(true);
    machine::ResetSpeaker(true);
    machine::ResetPresenting();
}

} // namespace headless
