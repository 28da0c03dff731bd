// The speaker's tone through an SDL audio device, opened the first time a tone is asked for.
#include "platform/machine/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int32_t SampleRate = 44100;

SDL_AudioDeviceID device = 0;

void FillAudio(void *, Uint8 *stream, int length) {
    machine::FillSpeakerSamples(reinterpret_cast<int16_t *>(stream),
                                std::size_t(length) / sizeof(int16_t), SampleRate);
}

} // namespace

namespace backend {

// Without an audio device the speaker stays silent.
void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512; // about 12 ms: a short beep starts soon after it is asked for
    wanted.callback = FillAudio;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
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
