// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-icon FILE: the desktop icon, the main screen's floppy drawn three times its size by the
// graphics device on a transparent 128 x 128 square.
#include <cstdint>
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/graphics/graphics.h"

namespace {

constexpr int IconSize = 128;
constexpr int16_t Scale = 3;
// The floppy on the main screen spans (70, 30) to (100, 65); centred in the square.
constexpr int16_t Left = 70, Top = 30, Width = 31, Height = 36;
constexpr int16_t OffsetX = (IconSize - Width * Scale) / 2,
                  OffsetY = (IconSize - Height * Scale) / 2;
// Not a colour of the floppy: where it stays, the icon is transparent.
constexpr uint8_t Background = LightMagenta;

int16_t X(int32_t x) { return int16_t(OffsetX + (x - Left) * Scale); }
int16_t Y(int32_t y) { return int16_t(OffsetY + (y - Top) * Scale); }

// The main screen's floppy: blue body, black hub in a blue outline, black notch; each bar's far
// edge taken to the far edge of its last scaled pixel.
void DrawFloppy() {
    SetFillStyle(SolidFill, Background);
    Bar(0, 0, IconSize - 1, IconSize - 1);
    SetColor(Blue);
    SetFillStyle(SolidFill, Blue);
    Bar(X(70), Y(30), X(101) - 1, Y(66) - 1);
    SetFillStyle(SolidFill, Black);
    FillEllipse(int16_t(X(85) + 1), int16_t(Y(45) + 1), 5 * Scale, 5 * Scale);
    Bar(X(97), Y(36), X(101) - 1, Y(40) - 1);
}

bool WriteIcon(const char *path) {
    std::vector<uint8_t> rgba(std::size_t(IconSize) * IconSize * 4);
    for (int y = 0; y < IconSize; ++y)
        for (int x = 0; x < IconSize; ++x) {
            const uint8_t index = FramebufferPixels()[y * ScreenWidth + x];
            const uint32_t rgb = PaletteRgb(index);
            uint8_t *pixel = &rgba[(std::size_t(y) * IconSize + x) * 4];
            pixel[0] = uint8_t(rgb >> 16);
            pixel[1] = uint8_t(rgb >> 8);
            pixel[2] = uint8_t(rgb);
            pixel[3] = index == Background ? 0 : 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = IconSize;
    image.height = IconSize;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), IconSize * 4, nullptr)) {
        std::fprintf(stderr, "korvena-icon: cannot write %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvena-icon FILE.png\n");
        return 2;
    }
    ResetGraphics();
    DrawFloppy();
    return WriteIcon(argv[1]) ? 0 : 1;
}
