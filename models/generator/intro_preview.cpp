// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Plays the intro with the committed models on the headless machine and saves a picture at the
// end of each phase (and a few frames of the final spin) into the given directory.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine3d/engine.h"
#include "engine3d/intro_phases.h"
#include "engine3d/model_store.h"
#include "mouse/mouse.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

std::string OutputDirectory;
float SpinStart = 0;
int LastSaved = 0;

void Save(const std::string &name) {
    const std::string path = OutputDirectory + "/" + name + ".png";
    if (SaveFramebufferPng(path))
        std::printf("%s\n", path.c_str());
}

// The first phases keep their frames on the screen; frames of the spin are caught at the frame
// waits, counted by how far the word has turned.
void Preview() {
    MouseInit();
    EngineInit();
    IntroPrepare();
    headless::SetPollHook([] {
        static bool firstSaved = false;
        if (!firstSaved) {
            firstSaved = true;
            Save("phase1_first");
        }
    });
    IntroApproach();
    headless::SetPollHook({});
    Save("phase1_end");
    // Some frames inside the tumble and the spin, counted by the turns of a watched vertex from
    // the first poll after the phase's conversion.
    static int16_t phasePlane = 0;
    static float watchedStart = 0;
    static int lastFrame = 0;
    headless::SetPollHook([] {
        const bool tumbling = Engine.ObjectCount == 2 && Engine.Plane == 2;
        const bool spinning = Engine.ObjectCount == 2 && Engine.Plane == 1;
        if (!tumbling && !spinning)
            return;
        const int32_t watched = tumbling ? Engine.ObjectFirst[1] : 1;
        if (phasePlane != Engine.Plane) {
            phasePlane = Engine.Plane;
            watchedStart = Engine.VertexAngle[watched];
            lastFrame = 0;
        }
        const float step = tumbling ? 0.1f : 0.16f;
        const int turns = int(std::lround((Engine.VertexAngle[watched] - watchedStart) / step));
        if ((turns == 10 || turns == 20) && lastFrame < turns) {
            lastFrame = turns;
            Save(std::string(tumbling ? "phase2" : "phase3") + "_frame" + std::to_string(turns));
        }
    });
    IntroTumble();
    Save("phase2_end");
    IntroSpinScene();
    Save("phase3_end");
    headless::SetPollHook({});
    IntroBringWord();
    Save("phase4_end");
    IntroSendWordBack();
    Save("phase5_end");
    IntroReloadWord();
    Save("phase6_still");
    headless::SetPollHook([] {
        const int turns = int(std::lround((Engine.VertexAngle[1] - SpinStart) / 0.19625f));
        for (int frame : {4, 9, 20})
            if (turns == frame && LastSaved < frame) {
                LastSaved = frame;
                Save("phase6_spin" + std::to_string(frame));
            }
        if (turns >= 20 && headless::PendingKeys() == 0)
            headless::PushKey(' ');
    });
    SpinStart = Engine.VertexAngle[1];
    IntroSpinWord();
    headless::SetPollHook({});
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory for the pictures>\n", argv[0]);
        return 2;
    }
    OutputDirectory = argv[1];
    std::filesystem::create_directories(OutputDirectory);
    headless::Reset();
    headless::SetClockStep(100);
    // C: is the build tree's drive, where the build installs the models.
    SetDrive('c', std::string(KORVENA_BINARY_DIR) + "/drive_c");
    return RunHeadless(Preview);
}
