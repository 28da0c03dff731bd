// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The PC speaker: Sound and NoSound as a square-wave tone for the window's audio device, and the
// headless machine's log of what the speaker was asked to do.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int16_t Amplitude = 3000;

struct Speaker {
    std::mutex Mutex; // the audio thread reads the tone while the program sets it
    std::vector<machine::SpeakerEvent> Log;
    bool KeepLog = true;
    uint16_t Hertz = 0;
    Clock::time_point Started;
    // How long the tone lasted once NoSound came, or -1 while it sounds. A beep shorter than an
    // audio buffer is still played whole.
    int64_t LastedMicroseconds = -1;
    int64_t SamplesPlayed = 0;
    uint32_t Phase = 0;
    std::atomic<bool> Used = false;
};
Speaker speaker;

} // namespace

namespace machine {

void ResetSpeaker(bool keepLog) {
    std::lock_guard lock(speaker.Mutex);
    speaker.Log.clear();
    speaker.KeepLog = keepLog;
    speaker.Hertz = 0;
    speaker.LastedMicroseconds = -1;
    speaker.SamplesPlayed = 0;
}

void RecordSpeakerEvent(uint16_t hertz, uint16_t delay) {
    std::lock_guard lock(speaker.Mutex);
    if (speaker.KeepLog)
        speaker.Log.push_back(SpeakerEvent{ClockNow(), hertz, delay});
}

bool SpeakerUsed() { return speaker.Used; }

void FillSpeakerSamples(int16_t *samples, std::size_t count, int32_t rate) {
    std::lock_guard lock(speaker.Mutex);
    int64_t limit =
        speaker.LastedMicroseconds < 0 ? INT64_MAX : speaker.LastedMicroseconds * rate / 1'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        if (speaker.Hertz == 0 || speaker.SamplesPlayed >= limit) {
            speaker.Hertz = 0;
            samples[i] = 0;
            continue;
        }
        speaker.Phase = (speaker.Phase + speaker.Hertz) % uint32_t(rate);
        samples[i] = speaker.Phase < uint32_t(rate) / 2 ? Amplitude : -Amplitude;
        ++speaker.SamplesPlayed;
    }
}

} // namespace machine

void Sound(uint16_t hertz) {
    if (hertz == 0) {
        NoSound();
        return;
    }
    machine::RecordSpeakerEvent(hertz, 0);
    std::lock_guard lock(speaker.Mutex);
    speaker.Hertz = hertz;
    speaker.Started = Clock::now();
    speaker.LastedMicroseconds = -1;
    speaker.SamplesPlayed = 0;
    speaker.Used = true;
}

void NoSound() {
    machine::RecordSpeakerEvent(0, 0);
    std::lock_guard lock(speaker.Mutex);
    if (speaker.Hertz != 0 && speaker.LastedMicroseconds < 0)
        speaker.LastedMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - speaker.Started)
                .count();
}

namespace headless {

std::vector<machine::SpeakerEvent> SpeakerLog() {
    std::lock_guard lock(speaker.Mutex);
    return speaker.Log;
}

} // namespace headless
