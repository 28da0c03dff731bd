// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings' reader: each setting's default, the values its rule takes, and the one line that
// a wrong value gets however often it is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/runtime/options/settings.h"

namespace {

// Sets a variable (or unsets it, for none) for one case, and puts back the user's own after.
class Variable {
public:
    Variable(const std::string &name, const std::optional<std::string> &value) : name_(name) {
        if (const char *old = std::getenv(name.c_str()))
            old_ = old;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~Variable() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    Variable(const Variable &) = delete;
    Variable &operator=(const Variable &) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct Case {
    Setting Which;
    std::optional<std::string> Set; // none: unset
    std::string Value;              // what the reader gives
    std::string Said;               // the line on standard error, for a wrong value
};

// Each wrong value here is a different one: a value already said is not said again.
const Case Cases[] = {
    {Setting::Clock, std::nullopt, "dos", ""},
    {Setting::Clock, "", "dos", ""},
    {Setting::Clock, "fine", "fine", ""},
    {Setting::Clock, "dos", "dos", ""},
    {Setting::Clock, "Fine", "dos", "korvena: KORVENA_CLOCK=Fine is not dos or fine; using dos\n"},
    {Setting::Clock, "fine\n", "dos",
     "korvena: KORVENA_CLOCK=fine\\012 is not dos or fine; using dos\n"},
    {Setting::Stopwatch, std::nullopt, "monotonic", ""},
    {Setting::Stopwatch, "dos", "dos", ""},
    {Setting::Stopwatch, "bogus", "monotonic",
     "korvena: KORVENA_STOPWATCH=bogus is not monotonic or dos; using monotonic\n"},
    {Setting::Video, std::nullopt, "sdl", ""},
    {Setting::Video, "headless", "headless", ""},
    {Setting::Video, "x11", "sdl",
     "korvena: KORVENA_VIDEO=x11 is not a back end; use sdl or headless\n"},
    {Setting::Scale, std::nullopt, "", ""},
    {Setting::Scale, "08", "08", ""},
    {Setting::Scale, "17", "",
     "korvena: KORVENA_SCALE=17 is not a whole number from 1 to 16; using the largest scale that "
     "fits\n"},
    {Setting::Scale, " 2", "",
     "korvena: KORVENA_SCALE= 2 is not a whole number from 1 to 16; using the largest scale that "
     "fits\n"},
    {Setting::History, std::nullopt, "on", ""},
    {Setting::History, "off", "off", ""},
    {Setting::History, "no", "on", "korvena: KORVENA_HISTORY=no is not on or off; using on\n"},
    {Setting::Sound, "on", "on", ""},
    {Setting::Sound, "OFF", "on", "korvena: KORVENA_SOUND=OFF is not on or off; using on\n"},
    {Setting::Progress, "off", "off", ""},
    {Setting::Snapshot, std::nullopt, "", ""},
    {Setting::Snapshot, "my picture.png", "my picture.png", ""},
    {Setting::FrameLog, "/tmp/frames", "/tmp/frames", ""},
};

TEST(Settings, EachTakesItsRuleAndSaysAWrongValueOnce) {
    for (const Case &c : Cases) {
        const std::string name(RowOf(c.Which).Name);
        SCOPED_TRACE(name + (c.Set ? "=" + *c.Set : " unset"));
        const Variable variable(name, c.Set);
        testing::internal::CaptureStderr();
        const SettingReading first = ReadSetting(c.Which);
        const SettingReading again = ReadSetting(c.Which);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said);
        EXPECT_EQ(first.Value, c.Value);
        EXPECT_EQ(first.Broken, !c.Said.empty());
        EXPECT_EQ(again.Value, c.Value);
        EXPECT_EQ(again.Broken, first.Broken) << "said once, still wrong";
    }
}

// A drive letter's setting: unset is the default drive, set but empty is no drive.
TEST(Settings, ADriveSettingTellsUnsetFromEmpty) {
    EXPECT_EQ(DriveSettingName('c'), "KORVENA_DRIVE_C");
    EXPECT_EQ(DriveSettingName('Z'), "KORVENA_DRIVE_Z");
    {
        const Variable variable("KORVENA_DRIVE_Q", std::nullopt);
        EXPECT_EQ(DriveSetting('q'), std::nullopt);
    }
    {
        const Variable variable("KORVENA_DRIVE_Q", "");
        EXPECT_EQ(DriveSetting('q'), std::optional<std::string>(""));
    }
    {
        const Variable variable("KORVENA_DRIVE_Q", "/mnt/q");
        EXPECT_EQ(DriveSetting('Q'), std::optional<std::string>("/mnt/q"));
    }
}

} // namespace
