// The headless machine: the fresh machine that tests start from, and a real run without a window
// (KORVENA_VIDEO=headless: the host's clock, stdin as the keyboard, no pointer device).
#include "platform/headless/headless.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/fault_plan.h"
#include "platform/runtime/files.h"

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
