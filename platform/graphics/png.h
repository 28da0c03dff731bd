// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures of the screen as PNG files: each written into a new file that takes its name only when
// whole.
#pragma once

#include <cstdint>
#include <string>

// Saves the framebuffer as a PNG. Returns false with a message on stderr when it cannot.
bool SaveFramebufferPng(const std::string &path);
// Writes 640 x 480 palette indices as a PNG; false with a message on stderr when it cannot.
bool WritePalettePng(const std::string &path, const uint8_t *pixels);
