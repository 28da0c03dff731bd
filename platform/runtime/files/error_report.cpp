// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The plain words for a run-time error that ends the program.
#include "platform/runtime/files/error_report.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/host_directory.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/program_name.h"

namespace {

std::mutex endMessageMutex; // kept on the program thread, taken on the window's
std::string endMessage;

std::string Meaning(const RunTimeError &error) {
    char number[8];
    std::snprintf(number, sizeof number, "%03u", unsigned(error.Code));
    return std::string("Runtime error ") + number + " (" + DosErrorText(error.Code, error.Drive) +
           ")";
}

std::string Doing(const RunTimeError &error) {
    return std::string("cannot ") + error.Operation + " " + Printable(error.DosPath);
}

// The drive's directory and the setting that chose it, for a file on a lettered drive, and what
// is wrong with that directory when it is no usable one (a drive not ready says no more).
std::string Drive(const RunTimeError &error) {
    if (!error.Drive)
        return {};
    std::string drive = Printable(DriveDescription(error.Drive));
    if (const std::string directory = DriveDirectory(error.Drive); !directory.empty())
        if (const std::string problem = DirectoryProblem(directory); !problem.empty())
            drive += "; it " + problem;
    return drive;
}

} // namespace

std::string ErrorLine(const RunTimeError &error) {
    std::string line = std::string(ProgramName()) + ": " + Meaning(error);
    if (!error.Operation)
        return line;
    line += ": " + Doing(error);
    if (!error.HostPath.empty())
        line += ", which is " + Printable(error.HostPath);
    if (const std::string drive = Drive(error); !drive.empty())
        line += "; " + drive;
    return line;
}

std::string ErrorMessage(const RunTimeError &error) {
    std::string message = error.Report() + "\n\n" + DosErrorText(error.Code, error.Drive);
    if (!error.Operation)
        return message;
    message += ": " + Doing(error);
    if (!error.HostPath.empty())
        message += "\nThe file on this computer: " + Printable(error.HostPath);
    if (const std::string drive = Drive(error); !drive.empty())
        message += "\n" + drive;
    return message;
}

void ReportEndingError(const RunTimeError &error) {
    std::fputs((ErrorLine(error) + "\n").c_str(), stderr);
    std::lock_guard lock(endMessageMutex);
    endMessage = ErrorMessage(error);
}

std::string TakeEndMessage() {
    std::lock_guard lock(endMessageMutex);
    return std::exchange(endMessage, std::string());
}
