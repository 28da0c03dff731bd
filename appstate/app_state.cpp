// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The application state's single instance and its defaults.
#include "appstate/app_state.h"

#include "platform/runtime/core/heap.h"

// Keeps the one AppState that the screens and tests share. InitAppState fills it field by field
// and takes the transfer block from the heap, ClearAppState swaps in a freshly built value, and
// ResultOfRow turns the per-slot arrays into rows for the readers of results.
AppState App{};

void ClearAppState() { App = AppState{}; }

void InitAppState() {
    App.DoorMode = "main";
    App.LastDoorMode = "maina";
    App.DoorRect = {40, 140, 545, 330};
    // The third column indexes StatusTexts: icon 2 carries 3, so its status line is "Hard Disk
    // Drives tests". Reordering the texts means changing these numbers too.
    App.IconTable[1] = {70, 100, 2};
    App.IconTable[2] = {150, 185, 3};
    App.IconTable[3] = {220, 285, 4};
    App.StatusIndex = 1;
    App.StatusTexts[1] = "Click on icon for perform test...";
    App.StatusTexts[2] = "Floppy Disk Drives test - is your FDD fast ?";
    App.StatusTexts[3] = "Hard Disk Drives tests";
    App.StatusTexts[4] = "Compact Disk tests";
    App.StatusTexts[AboutStatus] = "About the author...";
    App.StatusTexts[ExitStatus] = "Please , don't go :-( ";
    App.StatusTexts[7] = "Maximal speed will be reach in this section";
    App.StatusTexts[8] = "Here is test for disk's access time";
    App.StatusTexts[9] = "Perform full test with read and write to disk";
    App.StatusTexts[SetupStatus] = "Settings for testfile sizes";
    App.MenuItem = 0;
    App.ShownMenuItem = 0;
    // Also StatusTexts indexes: menu item 1 shows entry 7, the maximal speed line, and its test
    // name is "seq".
    App.MenuStatus[1] = 7;
    App.MenuStatus[2] = 8;
    App.MenuStatus[3] = 9;
    App.TestNames[1] = "seq";
    App.TestNames[2] = "ran";
    App.TestNames[3] = "full";
    for (int64_t &slot : App.SeqResults)
        slot = 0;
    App.RandResult = 0;
    for (bool &disturbed : App.SeqDisturbed)
        disturbed = false;
    App.RandDisturbed = false;
    for (double &seconds : App.SeqSeconds)
        seconds = 0;
    App.RandSeconds = 0;
    for (bool &stopped : App.SeqStopped)
        stopped = false;
    App.RandStopped = false;
    App.CdFileBytes = 0;
    App.ResultsDevice = "";
    App.HddBlocks = 100;
    App.HddLetter = 'c';
    App.CdLetter = 'd';
    // The start-up block is kept for the whole run; each test takes a block of its own.
    App.IoBuffer = static_cast<uint8_t *>(GetMem(IoBlockSize));
}

ResultRow ResultOfRow(int row) {
    if (row == 3)
        return {App.RandResult, App.RandDisturbed, App.RandStopped, App.RandSeconds};
    // Slots count from 1, so row 0 reads slot 1 and row 2 slot 3. The row isn't checked: the
    // caller must pass 0 to 3.
    const int slot = row + 1;
    return {App.SeqResults[slot], App.SeqDisturbed[slot], App.SeqStopped[slot],
            App.SeqSeconds[slot]};
}
