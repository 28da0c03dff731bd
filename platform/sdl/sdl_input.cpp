// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's keys, text and pointer into the key buffer and the pointer device.
#include <optional>

#include "platform/machine/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using machine::HostKey;

struct SdlKeyRow {
    SDL_Keycode Sdl;
    HostKey Key;
};
constexpr SdlKeyRow SdlKeys[] = {
    {SDLK_ESCAPE, HostKey::Escape},  {SDLK_RETURN, HostKey::Enter},
    {SDLK_KP_ENTER, HostKey::Enter}, {SDLK_BACKSPACE, HostKey::Backspace},
    {SDLK_TAB, HostKey::Tab},        {SDLK_SPACE, HostKey::Space},
    {SDLK_UP, HostKey::Up},          {SDLK_DOWN, HostKey::Down},
    {SDLK_LEFT, HostKey::Left},      {SDLK_RIGHT, HostKey::Right},
    {SDLK_HOME, HostKey::Home},      {SDLK_END, HostKey::End},
    {SDLK_PAGEUP, HostKey::PageUp},  {SDLK_PAGEDOWN, HostKey::PageDown},
    {SDLK_INSERT, HostKey::Insert},  {SDLK_DELETE, HostKey::Delete},
    {SDLK_F1, HostKey::F1},          {SDLK_F2, HostKey::F2},
    {SDLK_F3, HostKey::F3},          {SDLK_F4, HostKey::F4},
    {SDLK_F5, HostKey::F5},          {SDLK_F6, HostKey::F6},
    {SDLK_F7, HostKey::F7},          {SDLK_F8, HostKey::F8},
    {SDLK_F9, HostKey::F9},          {SDLK_F10, HostKey::F10},
    {SDLK_F11, HostKey::F11},        {SDLK_F12, HostKey::F12},
};

std::optional<HostKey> FindKey(SDL_Keycode sdl) {
    for (const SdlKeyRow &row : SdlKeys)
        if (row.Sdl == sdl)
            return row.Key;
    return std::nullopt;
}

// The legend of a keypad digit or point key, or 0 for any other key.
char KeypadLegend(SDL_Keycode sdl) {
    if (sdl == SDLK_KP_0)
        return '0';
    if (sdl >= SDLK_KP_1 && sdl <= SDLK_KP_9)
        return static_cast<char>('1' + (sdl - SDLK_KP_1));
    if (sdl == SDLK_KP_PERIOD)
        return '.';
    return 0;
}

// A keypad key that is a cursor key unless a text event comes for it.
std::optional<HostKey> pendingKeypadKey;

void FeedPendingKeypadKey() {
    if (pendingKeypadKey)
        machine::FeedKeys(machine::KeyBytes(*pendingKeypadKey));
    pendingKeypadKey.reset();
}

void KeyDown(const SDL_KeyboardEvent &event) {
    if (std::optional<HostKey> key = FindKey(event.keysym.sym)) {
        machine::FeedKeys(machine::KeyBytes(*key));
        return;
    }
    // A keypad digit is its cursor key unless its text follows (Num Lock on). Whether it does is
    // known from the next event, not from SDL's Num Lock flag, which can lag the keyboard's.
    if (char legend = KeypadLegend(event.keysym.sym)) {
        pendingKeypadKey = machine::KeypadKey(legend);
        return;
    }
    // Ctrl with a letter is a control character, as on the PC (no text event comes for it).
    SDL_Keycode sym = event.keysym.sym;
    if ((event.keysym.mod & KMOD_CTRL) && !(event.keysym.mod & KMOD_ALT) && sym >= SDLK_a &&
        sym <= SDLK_z) {
        char control = static_cast<char>(sym - SDLK_a + 1);
        machine::FeedKeys(std::string_view(&control, 1));
    }
}

// Printable characters as typed, with their case; Space comes as a key.
void Text(const char *text) {
    for (const char *p = text; *p; ++p)
        if (*p > ' ' && *p < 0x7F)
            machine::FeedKeys(std::string_view(p, 1));
}

uint16_t ButtonBit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}

} // namespace

namespace sdl {

void HandleInputEvent(const SDL_Event &event) {
    if (event.type == SDL_TEXTINPUT)
        pendingKeypadKey.reset(); // the keypad key typed its digit
    else
        FeedPendingKeypadKey();
    switch (event.type) {
    case SDL_KEYDOWN:
        KeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        Text(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        machine::MovePointer(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        machine::MovePointer(event.button.x, event.button.y);
        if (uint16_t bit = ButtonBit(event.button.button))
            machine::PressButton(bit, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    default:
        break;
    }
}

void EndOfInputEvents() { FeedPendingKeypadKey(); }

} // namespace sdl
