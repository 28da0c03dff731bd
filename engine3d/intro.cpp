// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The intro script: six phases over four model files. A waiting key ends it at the next check
// and is left in the buffer for the main program's first keyboard read.
#include "engine3d/intro.h"

#include "engine3d/frame_timer.h"
#include "engine3d/intro_phases.h"
#include "engine3d/model_store.h"
#include "engine3d/projection.h"
#include "engine3d/rotation.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"

namespace {

// Object numbers as the script adds them.
constexpr uint8_t Disk = 1;
constexpr uint8_t Word = 3;

constexpr float SceneTurn = 0.16f;
// 32 turns of it make 6.28, just under a full turn per block of 32 frames.
constexpr float WordTurn = 0.19625f;

} // namespace

void IntroPrepare() {
    Engine.ModelName = "quenlax.3d";
    LoadModel();
    Engine.DrawColour = Yellow;
    SetColor(uint16_t(Engine.DrawColour));
}

bool IntroApproach() {
    for (int frame = 1; frame <= 50; ++frame) {
        Engine.PendingMove[3] = -24;
        RedrawAll();
        FrameTimer(1);
        if (KeyPressed())
            return false;
    }
    return true;
}

bool IntroTumble() {
    AddObject("diska.3d");
    AddObject("tochka.3d");
    Engine.ObjectCentreX[Disk] = 215;
    Engine.ObjectCentreY[Disk] = 200;
    Engine.ObjectCentreZ[Disk] = 150;
    ToPolarObject(Disk, 1);
    const float step = float(Engine.AngleStep.Value());
    for (int frame = 1; frame <= 45; ++frame) {
        FrameTimer(1);
        if (KeyPressed())
            return false;
        RotateObject(Disk);
        TurnObject(Disk, step);
        DrawThrough(Disk);
    }
    return true;
}

bool IntroSpinScene() {
    Engine.RotationCentre[1] = 320;
    Engine.RotationCentre[2] = 240;
    Engine.RotationCentre[3] = 230;
    Engine.RotationAxis = 2;
    ToPolarAll();
    for (int frame = 1; frame <= 80; ++frame) {
        if (KeyPressed())
            return false;
        FrameTimer(1);
        RotateAll();
        TurnAll(SceneTurn);
    }
    return true;
}

bool IntroBringWord() {
    AddObject("korvena.3d");
    AddObject("tochka.3d");
    for (int frame = 1; frame <= 70; ++frame) {
        if (KeyPressed())
            return false;
        MoveObject(Word, 0, 0, -12);
        DrawThrough(Word);
    }
    return true;
}

void IntroSendWordBack() {
    ClearViewPort();
    for (int frame = 1; frame <= 70; ++frame) {
        MoveObject(Word, 0, 0, 11);
        DrawThrough(Word);
    }
}

void IntroReloadWord() {
    Engine.ModelName = "korvena.3d";
    Engine.AppendMode = false;
    LoadModel();
    // From here the store holds exactly the word's 420 vertices.
    Engine.NextVertex = 421;
    ClearViewPort();
    RedrawAll();
    FrameTimer(100);
}

void IntroSpinWord() {
    Engine.RotationCentre[1] = 320;
    Engine.RotationCentre[2] = 240;
    Engine.RotationAxis = 3;
    ToPolarAll();
    // A key is noticed between blocks of 32 frames.
    while (!KeyPressed())
        for (int frame = 1; frame <= 32; ++frame) {
            RotateAll();
            TurnAll(WordTurn);
            FrameTimer(1);
        }
}

void PlayIntro() {
    IntroPrepare();
    if (IntroApproach() && IntroTumble() && IntroSpinScene() && IntroBringWord()) {
        IntroSendWordBack();
        IntroReloadWord();
        IntroSpinWord();
    }
    // Only a key ends the intro, and it was typed for the intro: no later screen takes it as
    // its answer.
    TakeWaitingKey();
}
