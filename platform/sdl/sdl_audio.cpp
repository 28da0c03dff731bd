// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The speaker's tone through an SDL audio device, opened the first time a tone is asked for.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t SampleRate = 44100;

SDL_AudioDeviceID device = 0;

void FillAudio(void *, Uint8 *stream, int length) {
    machine::FillSpeakerSamples(reinterpret_cast<int16_t *>(stream),
                                std::size_t(length) / sizeof(int16_t), SampleRate);
}

bool HasPlaybackCard() {
    std::error_code error;
    for (fs::directory_iterator entry("/dev/snd", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with('p')) // pcmC0D0p: card 0's first player
            return true;
    }
    return false;
}

// Whether SDL can find anything to play on: a card, a sound server's socket, the old sound
// device, or an ALSA configuration of the machine's own. Without any, SDL falls back on ALSA,
// whose library prints a screen of lines about the missing card, so the speaker stays off with
// one line instead. A driver named in SDL_AUDIODRIVER is tried whatever is here.
bool SoundCanBeHere() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER") ||
        std::getenv("PIPEWIRE_REMOTE") || HasPlaybackCard())
        return true;
    std::vector<fs::path> places{"/dev/dsp", "/run/pulse/native", "/etc/asound.conf"};
    if (const char *home = std::getenv("HOME"); home && *home)
        places.push_back(fs::path(home) / ".asoundrc");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path runtimeDirectory =
        runtime && *runtime ? fs::path(runtime) : fs::path("/run/user") / std::to_string(getuid());
    places.push_back(runtimeDirectory / "pulse" / "native");
    places.push_back(runtimeDirectory / "pipewire-0");
    std::error_code error;
    for (const fs::path &place : places)
        if (fs::exists(place, error))
            return true;
    return false;
}

} // namespace

namespace backend {

// Without an audio device the speaker stays silent, said in one line.
void OpenAudio() {
    if (!SoundCanBeHere()) {
        std::fprintf(stderr, "korvena: no sound card or sound server found; the speaker is off\n");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "korvena: no sound (%s); the speaker is off\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512; // about 12 ms: a short beep starts soon after it is asked for
    wanted.callback = FillAudio;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "korvena: no sound (%s); the speaker is off\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

} // namespace backend

namespace sdl {

void CloseAudio() {
    if (device != 0)
        SDL_CloseAudioDevice(device);
    device = 0;
}

} // namespace sdl
