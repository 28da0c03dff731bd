// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// RunProgram: the back end that KORVENA_VIDEO chooses, the window by default.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/machine/machine_internal.h"
#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/files/partial_file.h"
#include "platform/runtime/options/settings.h"

namespace {

// Before anything opens a file or a display: a closed standard stream gets /dev/null, so that no
// test file or display connection takes its number and receives the record line or gives keys;
// and a reader that went away (`korvena | true`) makes a write fail instead of ending the
// program with SIGPIPE.
void PrepareStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        Descriptor null(open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY));
        if (null.Handle == stream)
            null.Release(); // it took the stream's own number: it stays
        else if (null.Handle >= 0)
            dup2(null.Handle, stream);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int RunProgram(ProgramBody body) {
    PrepareStandardStreams();
    const SettingReading video = ReadSetting(Setting::Video);
    if (video.Broken)
        return 1; // said by the reading
    CatchEndingSignals();
    if (video.Value == "headless") {
        machine::CatchSnapshotSignal();
        return machine::RunHeadlessReal(body);
    }
    return machine::RunWindowed(body);
}
