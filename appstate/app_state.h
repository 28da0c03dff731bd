// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The application state that the shell and the disk tests share: one instance for the whole run.
#pragma once

#include <cstdint>

#include "platform/runtime/core/short_string.h"

struct DoorRectangle {
    uint16_t X, Y, Width, Height;
};

// A main screen icon: its columns and its status line. The test whose door it opens is the one
// whose row in the bench's table names the icon.
struct IconRow {
    uint16_t Left, Right, Status;
};

struct AppState {
    ShortString<255> DoorMode;
    ShortString<255> LastDoorMode;
    ShortString<255> ModeBeforeExit;
    DoorRectangle DoorRect;
    IconRow IconTable[4];            // rows 1 to 3
    uint16_t StatusIndex;            // 1 to 10
    ShortString<70> StatusTexts[11]; // entries 1 to 10
    uint8_t MenuItem;
    uint8_t ShownMenuItem;
    uint8_t MenuStatus[4];        // items 1 to 3
    ShortString<10> TestNames[4]; // items 1 to 3
    int64_t SeqResults[4];        // slots 1 to 3, bytes per second; 0 = not tested
    int64_t RandResult;
    // The slot's figure was timed across a stop of the process (SIGSTOP, Ctrl+Z): kept, but not
    // the device's.
    bool SeqDisturbed[4]; // slots 1 to 3
    bool RandDisturbed;
    // The seconds the stopwatch timed the slot's phase in, for the history; 0: no figure.
    double SeqSeconds[4]; // slots 1 to 3
    double RandSeconds;
    // The user stopped the slot's phase: the history marks its row "stopped".
    bool SeqStopped[4]; // slots 1 to 3
    bool RandStopped;
    int64_t CdFileBytes;           // the size of the file the CD tests found; 0: none found
    ShortString<25> ResultsDevice; // the device whose tests wrote the slots; empty: none yet
    uint16_t HddBlocks;
    char HddLetter;
    char CdLetter;
    uint8_t *IoBuffer;
    // The main screen's and the pointer's own, which InitAppState leaves as they are.
    uint16_t ShownStatusIndex;  // the StatusTexts entry the status line shows; 0: none yet
    uint8_t PointerBackup[111]; // the 10 x 11 pixels under the pointer, column by column; 1 to 110
};

extern AppState App;

// The StatusTexts entries that the top bar's banner, exit door and setup icon show.
constexpr uint16_t AboutStatus = 5, ExitStatus = 6, SetupStatus = 10;

// Every field to its default, IoBuffer allocated last (65535 bytes from the heap).
// ModeBeforeExit is left as it is (empty at start), and so are the main screen's and the
// pointer's fields: the main loop clears ShownStatusIndex, each pointer step fills the backup.
void InitAppState();

// Back to the state before start-up (ModeBeforeExit empty, no IoBuffer), for tests.
void ClearAppState();

constexpr uint16_t IoBlockSize = 65535;

// One of the results door's four rows as its slots hold it: rows 0 to 2 the sequential slots 1 to
// 3, row 3 the random one. The door, the record and the history all read the rows this way.
struct ResultRow {
    int64_t Figure = 0;
    bool Disturbed = false;
    bool Stopped = false;
    double Seconds = 0;
};
ResultRow ResultOfRow(int row);
