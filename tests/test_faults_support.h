// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared fixture of the fault suites: a fresh headless machine with A:, C: and D: on temporary
// directories holding bystander files, sentinel result slots, and one RunTest watched from the
// inside (the error panel as it waited for its key, the report on stdout, the results door).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "bench/dispatch.h"
#include "bench/error_panel.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/partial_file.h"

namespace faults_test {

namespace fs = std::filesystem;

constexpr int32_t Sentinel[4] = {0, 1111, 2222, 3333};
constexpr int32_t RandomSentinel = 4444;
constexpr uintmax_t CdFileSize = 3u << 20; // sparse, found by the CD search

// Slots a run may have written: bits 1 to 3 for SeqResults, bit 4 for RandResult.
constexpr uint8_t Slot(int slot) { return uint8_t(1u << slot); }
constexpr uint8_t NoSlot = 0;
constexpr uint8_t SeqSlots = Slot(1) | Slot(2) | Slot(3);
constexpr uint8_t AllSlots = SeqSlots | Slot(4);

// Every regular file under a directory, with its size and modification time; directories by
// name only, since creating a file changes its directory's size and time.
using Listing = std::map<std::string, std::pair<uintmax_t, int64_t>>;

// In a forked child that a test ends by a signal: its standard error into errors, its standard
// output (the run record) nowhere, the signal's action the default one, as in a terminal's
// foreground program, and then the program's own ending handlers.
inline void StartEndingChild(const fs::path &errors, int signal) {
    dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    std::signal(signal, SIG_DFL);
    CatchEndingSignals();
}

inline Listing Snapshot(const fs::path &root) {
    Listing listing;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_regular_file())
            listing[name] = {it->file_size(),
                             int64_t(it->last_write_time().time_since_epoch().count())};
        else
            listing[name] = {0, 0};
    }
    return listing;
}

// The text, drawn alone in its colour and font: its box and the ink in it. The margin is wider
// than the gap between two letters, so a text is not found inside a longer one.
struct TextInk {
    int BoxWidth = 0, BoxHeight = 0;
    std::vector<uint8_t> Ink;    // BoxWidth x BoxHeight, 1 where the text sets the colour
    std::vector<int> InkOffsets; // (dy, dx) of each inked pixel as dy * ScreenWidth + dx
};

constexpr int MarginX = 8, MarginY = 2;

inline TextInk RenderText(std::string_view text, uint8_t colour, uint16_t font) {
    ClearDevice();
    if (colour == Black) { // black ink needs a ground of another colour
        SetFillStyle(SolidFill, White);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
    SetTextStyle(font, HorizDir, 1);
    TextInk ink{TextWidth(text) + 2 * MarginX, TextHeight(text) + 2 * MarginY, {}, {}};
    constexpr int16_t origin = 20;
    SetColor(colour);
    OutTextXY(origin, origin, text);
    const uint8_t *pixels = FramebufferPixels();
    for (int dy = 0; dy < ink.BoxHeight; ++dy)
        for (int dx = 0; dx < ink.BoxWidth; ++dx) {
            const bool inked =
                pixels[(origin - MarginY + dy) * ScreenWidth + origin - MarginX + dx] == colour;
            ink.Ink.push_back(inked);
            if (inked)
                ink.InkOffsets.push_back(dy * ScreenWidth + dx);
        }
    return ink;
}

// Whether the picture shows the text (its ink and the gaps between) anywhere inside the
// rectangle. The stroked font's rounding moves a pixel or two with the text's place, so one
// pixel in a hundred of the ink may differ; another text differs in far more. Leaves the screen
// cleared.
inline bool ShowsText(const std::vector<uint8_t> &picture, int left, int top, int right, int bottom,
                      std::string_view text, uint8_t colour, uint16_t font) {
    const TextInk ink = RenderText(text, colour, font);
    if (ink.InkOffsets.empty())
        return false;
    const std::size_t tolerance = 1 + ink.InkOffsets.size() / 100;
    for (int y = top; y + ink.BoxHeight <= bottom; ++y)
        for (int x = left; x + ink.BoxWidth <= right; ++x) {
            const uint8_t *corner = picture.data() + y * ScreenWidth + x;
            // The ink first, which rules out almost every place within its first pixels.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < ink.InkOffsets.size() && differing <= tolerance; ++i)
                differing += corner[ink.InkOffsets[i]] != colour;
            if (differing > tolerance)
                continue;
            differing = 0;
            for (int dy = 0; dy < ink.BoxHeight && differing <= tolerance; ++dy)
                for (int dx = 0; dx < ink.BoxWidth; ++dx)
                    differing += (corner[dy * ScreenWidth + dx] == colour) !=
                                 bool(ink.Ink[dy * ink.BoxWidth + dx]);
            if (differing <= tolerance)
                return true;
        }
    return false;
}

// What happens to the entries of a directory from now on, by inotify. An entry that was opened
// shows IN_OPEN; a look at it with O_PATH does not.
class DirectoryEvents {
public:
    explicit DirectoryEvents(const fs::path &directory)
        : handle_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (handle_ >= 0 && inotify_add_watch(handle_, directory.c_str(), IN_ALL_EVENTS) < 0) {
            close(handle_);
            handle_ = -1;
        }
    }
    ~DirectoryEvents() {
        if (handle_ >= 0)
            close(handle_);
    }
    DirectoryEvents(const DirectoryEvents &) = delete;
    DirectoryEvents &operator=(const DirectoryEvents &) = delete;
    bool Watching() const { return handle_ >= 0; }
    // The events since the last call: the entry's name ("." for the directory itself), its mask.
    std::vector<std::pair<std::string, uint32_t>> Take() const {
        std::vector<std::pair<std::string, uint32_t>> events;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(handle_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                events.emplace_back(event->len ? event->name : ".", event->mask);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return events;
    }

private:
    int handle_;
};

struct RunRecord {
    bool PanelSeen = false;
    std::string Stdout;         // what the program wrote besides its run records
    std::string RunRecord;      // the run record's line, when the results door opened
    std::vector<uint8_t> Panel; // the screen while the panel waited for its key
    bool ResultsDoor = false;   // its blue title band after RunTest returned
    bool Returned = false;      // RunTest came back: the program goes on
};

// The run record ("korvena: ..." on a line of its own) apart from the error report.
inline void SplitRunRecord(const std::string &out, RunRecord &record) {
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(at, end - at);
        if (line.rfind("korvena: ", 0) == 0)
            record.RunRecord += line;
        else
            record.Stdout += line;
        at = end;
    }
}

class FaultFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        App.HddBlocks = 3;
        SetSentinels();
        headless::SetIdlePollLimit(100000);
        root = drives.Make("faults");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
        Bystanders();
    }

    void TearDown() override {
        headless::SetPollHook(nullptr);
        ClearFileFaults();
    }

    // Figures no run of this test wrote: no device measured them.
    static void SetSentinels() {
        std::copy(std::begin(Sentinel), std::end(Sentinel), App.SeqResults);
        App.RandResult = RandomSentinel;
        App.ResultsDevice = "";
    }

    // Files the tests must leave alone, beside and below their own.
    void Bystanders() {
        fs::create_directories(root / "a" / "sub");
        std::ofstream(root / "a" / "keep.txt") << "floppy notes";
        std::ofstream(root / "a" / "sub" / "deep.bin") << std::string(3000, 'x');
        fs::create_directories(root / "c" / "tp" / "3dobjs");
        std::ofstream(root / "c" / "tp" / "3dobjs" / "model.3d") << std::string(26, '\1');
        std::ofstream(root / "c" / "KEEP.DAT") << "hard disk data";
        std::ofstream(root / "d" / "notes.txt") << "small";
        MakeSparseFile(root / "d" / "zdisc.img", CdFileSize);
    }

    // RunTest as a click in the door runs it; the panel's key and the results door's Space are
    // typed once the panel is up. atPolls, when given, runs first at every poll.
    RunRecord Run(const char *test, const char *device,
                  const std::function<void()> &atPolls = nullptr) {
        RunRecord record;
        App.DoorMode = device;
        ClearDevice(); // no door of an earlier run is mistaken for this run's
        headless::SetPollHook([&] {
            if (atPolls)
                atPolls();
            // The results door waits for its Space (after a panel, the panel typed it).
            if (GetPixel(300, 110) == Blue && GetPixel(300, 380) == LightGray &&
                headless::PendingKeys() == 0 && headless::KeysNotYetTyped() == 0)
                headless::TypeWhenAsked(" ");
            if (record.PanelSeen || GetPixel(ErrorPanelRight - 10, ErrorPanelTop + 12) != Blue ||
                GetPixel(ErrorPanelRight - 10, ErrorPanelBottom - 10) != LightGray)
                return;
            record.PanelSeen = true;
            record.Panel.assign(FramebufferPixels(),
                                FramebufferPixels() + ScreenWidth * ScreenHeight);
            if (const char *directory = std::getenv("KORVENA_PICTURES")) {
                std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                std::replace(name.begin(), name.end(), '/', '_');
                SaveFramebufferPng(std::string(directory) + "/faults_" + name + ".png");
            }
            headless::PushKey('k');
            headless::TypeWhenAsked(" ");
        });
        ::testing::internal::CaptureStdout();
        try {
            RunTest(test, device);
            record.Returned = true;
        } catch (...) {
            record.Stdout = ::testing::internal::GetCapturedStdout();
            headless::SetPollHook(nullptr);
            throw;
        }
        std::fflush(stdout);
        SplitRunRecord(::testing::internal::GetCapturedStdout(), record);
        headless::SetPollHook(nullptr);
        record.ResultsDoor = GetPixel(300, 110) == Blue && GetPixel(300, 380) == LightGray;
        return record;
    }

    // The panel showed the report with its number, the plain line and the note if one is given;
    // stdout got the report.
    static void ExpectPanel(const RunRecord &record, uint16_t code, const std::string &plain,
                            const std::string &note = "") {
        ASSERT_TRUE(record.PanelSeen) << "no error panel; stdout: " << record.Stdout;
        char number[8];
        std::snprintf(number, sizeof number, "%03u", unsigned(code));
        const std::regex report(std::string("Runtime error ") + number +
                                " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
        EXPECT_TRUE(std::regex_match(record.Stdout, report)) << record.Stdout;
        EXPECT_EQ(record.RunRecord.rfind("korvena: ", 0), 0u) << "the run is recorded all the same";
        const std::string line = record.Stdout.substr(0, record.Stdout.find('\r'));
        const int left = ErrorPanelLeft + 2, top = ErrorPanelStripBottom + 1;
        const int right = ErrorPanelRight - 1, bottom = ErrorPanelBottom - 1;
        EXPECT_TRUE(ShowsText(record.Panel, left, top, right, bottom, line, Black, SansSerifFont))
            << "the panel does not show '" << line << "'";
        EXPECT_TRUE(ShowsText(record.Panel, left, top, right, bottom, plain, Red, SansSerifFont))
            << "the panel does not show '" << plain << "'";
        if (!note.empty()) {
            EXPECT_TRUE(ShowsText(record.Panel, left, top, right, bottom, note, Black, DefaultFont))
                << "the panel does not show '" << note << "'";
        }
        EXPECT_EQ(record.Panel[ErrorPanelTop * ScreenWidth + ErrorPanelLeft + 100], Blue);
        EXPECT_EQ(record.Panel[(ErrorPanelBottom - 3) * ScreenWidth + ErrorPanelLeft + 3],
                  LightGray);
    }

    // The slots the run wrote hold what it wrote (a figure, or the 0 of a row the device does not
    // measure); every other slot, a sentinel from before the run included, is 0: "Not tested".
    static void ExpectSlots(uint8_t written) {
        auto expect = [](auto figure, auto sentinel, bool written, const std::string &name) {
            if (written) {
                EXPECT_NE(figure, sentinel) << name;
            } else {
                EXPECT_EQ(figure, 0) << name;
            }
        };
        for (int slot = 1; slot <= 3; ++slot)
            expect(App.SeqResults[slot], Sentinel[slot], written & Slot(slot),
                   "SeqResults slot " + std::to_string(slot));
        expect(App.RandResult, RandomSentinel, written & Slot(4), "RandResult");
    }

    // Only the tests' own files may have appeared or changed, on the drives as mapped now.
    void ExpectOnlyTestFilesChanged(const Listing &before, const Listing &after) const {
        auto own = [&](char letter, const char *name) {
            return fs::relative(fs::path(DriveDirectory(letter)) / name, root).string();
        };
        const std::vector<std::string> owned = {own('a', "testfile.tmp"), own('a', "tesst.tmp"),
                                                own(App.HddLetter, "testfile.tmp")};
        auto isOwn = [&](const std::string &name) {
            return std::find(owned.begin(), owned.end(), name) != owned.end();
        };
        for (const auto &[name, state] : before)
            if (!isOwn(name)) {
                const auto found = after.find(name);
                EXPECT_TRUE(found != after.end() && found->second == state) << name;
            }
        for (const auto &[name, state] : after)
            EXPECT_TRUE(isOwn(name) || before.count(name)) << "new file " << name;
    }

    TemporaryDrives drives;
    fs::path root;
};

} // namespace faults_test
