// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The intro's six phases one by one, for PlayIntro and for a preview that saves a picture after
// each. Each returns false when a waiting key ended the intro.
#pragma once

void IntroPrepare();
bool IntroApproach();     // phase 1: the first model comes near, 50 frames
bool IntroTumble();       // phase 2: object 1 tumbles with a trail, 45 frames
bool IntroSpinScene();    // phase 3: the whole scene spins, 80 frames
bool IntroBringWord();    // phase 4: object 3 comes closer with a trail, 70 frames
void IntroSendWordBack(); // phase 5: object 3 moves back with a trail, 70 frames, no key check
void IntroReloadWord();   // phase 6, first part: the word alone, drawn and held for a second
void IntroSpinWord();     // phase 6: the word turns in the screen plane until a key
