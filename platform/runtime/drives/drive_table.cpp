// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `korvena --drives`: which letter is what, as a table for a terminal.
#include "platform/runtime/drives/drive_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/host_directory.h"
#include "platform/runtime/errors/printable.h"

namespace {

// Columns on a terminal: each UTF-8 character counts once.
std::size_t Width(const std::string &text) {
    std::size_t width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

using Row = std::vector<std::string>;

Row RowOf(char letter) {
    const std::string directory = DriveDirectory(letter);
    const std::string variable = drives::LetterSetting(letter);
    drives::BlockDevice medium;
    std::string chosenBy;
    switch (drives::ChoiceOf(letter)) {
    case drives::LetterChoice::Found:
        for (const drives::FoundDrive &drive : drives::FoundDrives())
            if (drive.Letter == letter)
                medium = drive.Medium;
        chosenBy = "found";
        break;
    case drives::LetterChoice::Setting:
        chosenBy = "set by " + variable + (directory.empty() ? " (empty: not ready)" : "");
        break;
    case drives::LetterChoice::ProgramDrive:
        chosenBy = "the program's own drive";
        break;
    case drives::LetterChoice::Program:
        chosenBy = "set by the program";
        break;
    case drives::LetterChoice::None:
        return {};
    }
    // A letter whose directory is missing or no directory is not ready, whatever the device
    // that holds its name's parent (access denied is the program's answer for an unreachable one).
    int hostErrno = 0;
    const std::string problem = directory.empty() ? "" : DirectoryProblem(directory, &hostErrno);
    if (!problem.empty()) {
        medium = {};
        chosenBy += std::string(hostErrno == EACCES ? " (access denied: it " : " (not ready: it ") +
                    problem + ")";
    } else if (medium.Device.empty()) {
        medium = drives::DeviceOfDirectory(directory, drives::CurrentDriveSources());
    }
    const bool onDevice = !medium.Device.empty();
    return {std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":",
            directory.empty() ? "none" : Printable(directory, Backslash::Escaped),
            onDevice ? medium.Device : "-",
            medium.Model.empty() ? "-" : Printable(medium.Model, Backslash::Escaped),
            onDevice ? drives::KindName(medium.Kind) : "-",
            chosenBy};
}

} // namespace

int PrintDriveTable(std::FILE *out) {
    std::vector<Row> rows = {{"Drive", "Directory", "Device", "Model", "Kind", "Chosen by"}};
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (Row row = RowOf(letter); !row.empty())
            rows.push_back(std::move(row));
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const Row &row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], Width(row[column]));

    std::string text;
    for (const Row &row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - Width(row[column]) + 2, ' ');
        }
        text += line + "\n";
    }
    if (!drives::ScanProblem().empty())
        text += "Nothing is found: " + Printable(drives::ScanProblem(), Backslash::Escaped) + ".\n";
    else if (drives::FoundDrives().empty())
        text += "No floppy, CD, DVD, stick or card is mounted.\n";
    text += "A letter not listed is \"drive not ready\"; KORVENA_DRIVE_A ... KORVENA_DRIVE_Z set "
            "a letter's directory.\n";
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return 1;
    return 0;
}
