// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file a test is writing, removed when the program is ended before the test closes it.
#pragma once

#include <atomic>

struct File;

// The file a test is writing, open in file after Rewrite: until ForgetPartialFile, a program
// ended by a signal or by closing its window removes it first (CatchEndingSignals), as
// RemoveCreatedFile does. One file at a time. ExpectPartialFile, called before the Rewrite, closes
// the gap between making the file and watching it: an ending signal meanwhile waits until
// WatchPartialFile (which then removes the file and ends the program) or ForgetPartialFile.
void ExpectPartialFile();
void WatchPartialFile(const File &file);
void ForgetPartialFile();

// SIGINT, SIGTERM and SIGHUP end the program as they would anyway, but first remove the file a
// test is writing (WatchPartialFile) and say so on stderr. RunProgram does this; a tool that runs
// the tests on RunHeadless calls it itself. A signal ignored from the start stays ignored.
void CatchEndingSignals();

// Removes the file a test is writing, if any, saying so on stderr: the program ends now (a signal
// or the window closed). Safe in a signal handler; after it the file is watched no more.
void RemovePartialFile();

// From now on the first SIGINT, SIGTERM or SIGHUP sets stop (the run's own stop flag) and is kept
// instead of ending the program: the run stops, its figures so far are said and kept, and
// EndAsSignalAsks ends the program with that signal. A second one ends it at once, as above.
// After CatchEndingSignals; stop lives as long as the program.
void StopOnEndingSignals(std::atomic<bool> *stop);
// Ends the program as the signal kept by StopOnEndingSignals asks (its file removed first, its
// default action); returns when none came.
void EndAsSignalAsks();
