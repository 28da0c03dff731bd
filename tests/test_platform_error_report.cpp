// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A run-time error that ends the program, in plain words: the file's DOS name, its host path and
// the setting that chose its drive, as one line for stderr and as the window's message box text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

#include "drive_test_support.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/error_report.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"

namespace {

namespace fs = std::filesystem;

// One failure is checked against both forms of its report. The texts are compared whole, so a
// change of wording in the report has to be made in Line and in Message.
struct ReportCase {
    // Becomes the last part of the generated test name, so it must be unique among the cases and
    // made of letters, digits or underscores.
    const char *Name;
    // Sets the drives up under root and runs the failing operation.
    std::function<void(const std::string &root)> Fail;
    // The line, and the message box's text after the report and a blank line; {root} stands for
    // the fixture's directory.
    const char *Line;
    const char *Message;
};

// 21 names of 200 letters: longer than any path the host takes (PATH_MAX, 4096).
const std::string LongName = [] {
    std::string name = std::string(200, 'a');
    // A single name stays under the usual 255-byte limit; it is the sum that is too long: 21 * 200
    // letters and 20 slashes make 4220 bytes.
    for (int i = 1; i < 21; ++i)
        name += "/" + std::string(200, 'a');
    return name;
}();

// The case table exists before the test's directory does, so its texts carry markers that are
// filled in here. Each search starts again from the front, so the loops end only because neither
// root nor LongName contains the marker it replaces. Both markers are 6 characters long.
std::string Filled(std::string text, const std::string &root) {
    for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, root);
    for (std::size_t at; (at = text.find("{long}")) != std::string::npos;)
        text.replace(at, 6, LongName);
    return text;
}

// A failing Reset throws out of here and the File is destroyed on the way. The report is formatted
// later, so it cannot take the file's name from this object.
void Open(const char *dosPath) {
    File file;
    Assign(file, dosPath);
    Reset(file, 2);
}

const ReportCase Cases[] = {
    {"MissingModelOnTheSettingsDrive",
     [](const std::string &root) {
         // The variable has to be in place before ResetDrives, so that C: comes from it. The
         // expected text then ends in the variable's name; the cases that call SetDrive end in
         // "the program's own setting" instead.
         setenv("KORVENA_DRIVE_C", root.c_str(), 1);
         ResetDrives();
         Open("c:\\tp\\3dobjs\\quenlax.3d");
     },
     "korvena: Runtime error 003 (Path not found): cannot open c:\\tp\\3dobjs\\quenlax.3d, which "
     "is {root}/tp/3dobjs/quenlax.3d; C: is {root}, from KORVENA_DRIVE_C",
     "Path not found: cannot open c:\\tp\\3dobjs\\quenlax.3d\n"
     "The file on this computer: {root}/tp/3dobjs/quenlax.3d\nC: is {root}, from KORVENA_DRIVE_C"},
    // The host path keeps the host's own names, found case-insensitively.
    {"ReadFailsOnAFileThatIsThere",
     [](const std::string &root) {
         SetDrive('c', root);
         // The name on the host differs in case from the MODEL.3D that is opened, and the report
         // must show both spellings. The program's name has no drive letter; the expected text
         // puts it on C:.
         std::ofstream(root + "/Model.3D") << "xy";
         // The two bytes are exactly one record of size 2, so the read would succeed without this
         // fault. The count 1 picks the first read, and EIO there becomes error 154.
         PlanFileFault(FileOperation::Read, 1, EIO);
         File file;
         Assign(file, "MODEL.3D");
         Reset(file, 2);
         int16_t n = 0;
         Read(file, n);
     },
     "korvena: Runtime error 154 (Data error on the disk): cannot read MODEL.3D, which is "
     "{root}/Model.3D; C: is {root}, from the program's own setting",
     "Data error on the disk: cannot read MODEL.3D\nThe file on this computer: {root}/Model.3D\n"
     "C: is {root}, from the program's own setting"},
    {"DriveWithNothingBehindIt",
     [](const std::string &) {
         setenv("KORVENA_DRIVE_C", "", 1);
         ResetDrives();
         // With no directory behind the letter there is no host path to name, so both expected
         // texts leave that part out and give the reason for the drive.
         Open("c:\\tp\\3dobjs\\quenlax.3d");
     },
     "korvena: Runtime error 152 (Drive C: is not ready): cannot open c:\\tp\\3dobjs\\quenlax.3d; "
     "C: has no directory: KORVENA_DRIVE_C is empty",
     "Drive C: is not ready: cannot open c:\\tp\\3dobjs\\quenlax.3d\n"
     "C: has no directory: KORVENA_DRIVE_C is empty"},
    // A host directory may hold any byte; the line stays one line.
    {"NewlineInTheDirectoryStaysOnOneLine",
     [](const std::string &root) {
         // The newline is byte 10, octal 012, and is expected as a backslash and three octal
         // digits. That holds for the message box too, where real line breaks separate the parts
         // of the text.
         fs::create_directory(root + "/two\nlines");
         SetDrive('e', root + "/two\nlines");
         Open("e:\\gone.dat");
     },
     "korvena: Runtime error 002 (File not found): cannot open e:\\gone.dat, which is "
     "{root}/two\\012lines/gone.dat; E: is {root}/two\\012lines, from the program's own setting",
     "File not found: cannot open e:\\gone.dat\nThe file on this computer: "
     "{root}/two\\012lines/gone.dat\nE: is {root}/two\\012lines, from the program's own setting"},
    // A drive's directory that is no directory: each host failure says its own reason.
    {"DriveDirectoryThatDoesNotExist",
     [](const std::string &root) {
         // The directory is never created. That makes it error 152 for the drive, while a
         // directory missing further down, as in the first case, is error 003.
         SetDrive('c', root + "/gone");
         Open("c:\\tp\\3dobjs\\quenlax.3d");
     },
     "korvena: Runtime error 152 (Drive C: is not ready): cannot open c:\\tp\\3dobjs\\quenlax.3d, "
     "which is {root}/gone/tp/3dobjs/quenlax.3d; C: is {root}/gone, from the program's own "
     "setting; it does not exist",
     "Drive C: is not ready: cannot open c:\\tp\\3dobjs\\quenlax.3d\nThe file on this computer: "
     "{root}/gone/tp/3dobjs/quenlax.3d\nC: is {root}/gone, from the program's own setting; it "
     "does not exist"},
    {"DriveDirectoryThatIsAFile",
     [](const std::string &root) {
         std::ofstream(root + "/plain") << "x";
         SetDrive('d', root + "/plain");
         Open("d:\\data.dat");
     },
     "korvena: Runtime error 152 (Drive D: is not ready): cannot open d:\\data.dat, which is "
     "{root}/plain/data.dat; D: is {root}/plain, from the program's own setting; it is a file, "
     "not a directory",
     "Drive D: is not ready: cannot open d:\\data.dat\nThe file on this computer: "
     "{root}/plain/data.dat\nD: is {root}/plain, from the program's own setting; it is a file, "
     "not a directory"},
    {"DriveDirectoryWithANameTooLong",
     [](const std::string &root) {
         // The host refuses this path for its length before it can say whether it exists, so the
         // reason differs from that of a missing directory. The report still prints the path in
         // full.
         SetDrive('c', root + "/" + LongName);
         Open("c:\\data.dat");
     },
     "korvena: Runtime error 152 (Drive C: is not ready): cannot open c:\\data.dat, which is "
     "{root}/{long}/data.dat; C: is {root}/{long}, from the program's own setting; it has a name "
     "too long for this computer",
     "Drive C: is not ready: cannot open c:\\data.dat\nThe file on this computer: "
     "{root}/{long}/data.dat\nC: is {root}/{long}, from the program's own setting; it has a "
     "name too long for this computer"},
    {"NoFileInvolved", [](const std::string &) { RaiseRunError(DosErrorCode::HeapOverflow); },
     "korvena: Runtime error 203 (Not enough memory)", "Not enough memory"},
};

class ErrorReport : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override {
        const char *drive = std::getenv("KORVENA_DRIVE_C");
        // Copied into a string because a later setenv may invalidate the pointer from getenv. An
        // unset variable is kept apart from one that is set to nothing.
        saved = drive ? std::optional<std::string>(drive) : std::nullopt;
        headless::Reset();
        root = drives.Make("report").string();
    }
    // The environment belongs to the whole process, so the variable is put back, or removed if it
    // was not there, before the last reset and before another test runs.
    void TearDown() override {
        if (saved)
            setenv("KORVENA_DRIVE_C", saved->c_str(), 1);
        else
            unsetenv("KORVENA_DRIVE_C");
        headless::Reset();
    }
    std::optional<std::string> saved;
    TemporaryDrives drives;
    std::string root;
};

TEST_P(ErrorReport, NamesTheFileItsHostPathAndTheDrivesSetting) {
    const ReportCase &c = GetParam();
    // Holds a copy of the error beyond the catch block, and stays empty if Fail returns normally.
    std::optional<RunTimeError> raised;
    try {
        c.Fail(root);
    } catch (const RunTimeError &error) {
        raised = error;
    }
    // Has to stop the test here, since the checks below dereference raised.
    ASSERT_TRUE(raised) << "the operation did not fail";
    EXPECT_EQ(ErrorLine(*raised), Filled(c.Line, root));
    EXPECT_EQ(ErrorMessage(*raised), raised->Report() + "\n\n" + Filled(c.Message, root));
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorReport, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The program's end through RunHeadless: the DOS report stays alone on stdout, the plain line goes
// to stderr, and the message waits for a window once.
TEST(EndingError, ReportOnStdoutPlainLineOnStderrMessageKept) {
    headless::Reset();
    SetDrive('c', "/nonexistent-korvena-drive");
    // Takes away a message that an earlier run may have left, so that the one taken below comes
    // from this run.
    TakeEndMessage();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The error does not leave RunHeadless as an exception: it comes back as the exit code, here
    // the error number 152.
    const int code = RunHeadless([] { Open("c:\\tp\\3dobjs\\quenlax.3d"); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 152);
    EXPECT_EQ(out.find("Runtime error 152 at "), 0u) << out;
    EXPECT_EQ(out.find("korvena"), std::string::npos) << out;
    EXPECT_EQ(err, "korvena: Runtime error 152 (Drive C: is not ready): cannot open "
                   "c:\\tp\\3dobjs\\quenlax.3d, which is "
                   "/nonexistent-korvena-drive/tp/3dobjs/quenlax.3d; C: is "
                   "/nonexistent-korvena-drive, from the program's own setting; it does not "
                   "exist\n");
    const std::string message = TakeEndMessage();
    // The DOS report on stdout ends in a carriage return and a line feed. The last two characters
    // are cut off for the comparison and added again, so the message must begin with the same
    // report text.
    EXPECT_EQ(message.substr(0, out.size() - 2) + "\r\n", out) << "the box starts with the report";
    EXPECT_NE(message.find("/nonexistent-korvena-drive/tp/3dobjs/quenlax.3d"), std::string::npos);
    // The first call took the message, so a second window would have nothing to show.
    EXPECT_EQ(TakeEndMessage(), "");
    headless::Reset();
}

} // namespace
