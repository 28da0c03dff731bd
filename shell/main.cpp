// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The binary's entry: the command line, then the program body on the machine the environment
// chooses.
#include "platform/machine/machine.h"
#include "shell/command_line.h"
#include "shell/startup.h"

int main(int argc, char **argv) {
    if (int code = 0; AnswerCommandLine(argc, argv, code))
        return code;
    return RunProgram(KorvenaMain);
}
