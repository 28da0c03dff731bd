// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the picture lies in a window's output, and drawing it there from its palette indices: at
// a whole-number scale, letterboxed, each picture pixel a square of output pixels.
#include <algorithm>
#include <cstring>

#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace {

// A rectangle of the picture and where its output goes.
struct Span {
    const uint8_t *Pixels;
    const uint32_t *Colours;
    uint32_t *Origin; // the output pixel of the picture's top left corner
    std::size_t Pitch;
    int Left, Right, Top, Bottom; // in picture pixels
};

// Each picture pixel as a square of scale x scale output pixels; a compile-time scale for the
// usual ones lets the compiler unroll the square.
template <int Fixed = 0> void DrawWhole(const Span &span, int scale = Fixed) {
    if constexpr (Fixed > 0)
        scale = Fixed;
    for (int y = span.Top; y < span.Bottom; ++y) {
        const uint8_t *source = span.Pixels + std::size_t(y) * ScreenWidth;
        uint32_t *row = span.Origin + std::size_t(y) * scale * span.Pitch;
        for (int x = span.Left; x < span.Right; ++x) {
            const uint32_t colour = span.Colours[source[x] & 0x0F];
            uint32_t *square = row + std::size_t(x) * scale;
            for (int line = 0; line < scale; ++line, square += span.Pitch)
                for (int column = 0; column < scale; ++column)
                    square[column] = colour;
        }
    }
}

// Smaller than the picture: each output pixel shows the picture pixel it falls on.
void DrawShrunk(const Span &span, const machine::PixelRect &picture, int outLeft, int outRight,
                int outTop, int outBottom) {
    for (int row = outTop; row < outBottom; ++row) {
        const uint8_t *source =
            span.Pixels + std::size_t(row * ScreenHeight / picture.Height) * ScreenWidth;
        uint32_t *target = span.Origin + std::size_t(row) * span.Pitch;
        for (int column = outLeft; column < outRight; ++column)
            target[column] = span.Colours[source[column * ScreenWidth / picture.Width] & 0x0F];
    }
}

} // namespace

namespace machine {

PictureFit FitPicture(int outputWidth, int outputHeight) {
    PictureFit fit;
    int width = 0, height = 0;
    if (outputWidth >= ScreenWidth && outputHeight >= ScreenHeight) {
        const int scale = std::min(outputWidth / ScreenWidth, outputHeight / ScreenHeight);
        width = ScreenWidth * scale;
        height = ScreenHeight * scale;
    } else if (outputWidth > 0 && outputHeight > 0) {
        // Too small for the picture even once: the largest 4:3 that fits.
        width = std::min(outputWidth, outputHeight * ScreenWidth / ScreenHeight);
        height = width * ScreenHeight / ScreenWidth;
    }
    fit.Picture = {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
    return fit;
}

int PictureFit::ScreenX(int outputX) const {
    return Picture.Width > 0 ? (outputX - Picture.X) * ScreenWidth / Picture.Width : 0;
}

int PictureFit::ScreenY(int outputY) const {
    return Picture.Height > 0 ? (outputY - Picture.Y) * ScreenHeight / Picture.Height : 0;
}

int PictureFit::OutputX(int screenX) const {
    return Picture.X + (2 * screenX + 1) * Picture.Width / (2 * ScreenWidth);
}

int PictureFit::OutputY(int screenY) const {
    return Picture.Y + (2 * screenY + 1) * Picture.Height / (2 * ScreenHeight);
}

PixelRect ScalePicture(const uint8_t *pixels, const PixelRect &changed, const PictureFit &fit,
                       const uint32_t colours[16], uint32_t *output, std::size_t pitch) {
    const int left = std::max(changed.X, 0), top = std::max(changed.Y, 0);
    const int right = std::min(changed.X + changed.Width, ScreenWidth);
    const int bottom = std::min(changed.Y + changed.Height, ScreenHeight);
    const PixelRect &picture = fit.Picture;
    if (left >= right || top >= bottom || picture.Width <= 0 || picture.Height <= 0)
        return {};
    // The output pixels whose source lies in the rectangle: output column c shows picture column
    // c * ScreenWidth / Width, and so on for rows.
    auto firstColumn = [&](int x) { return (x * picture.Width + ScreenWidth - 1) / ScreenWidth; };
    auto firstRow = [&](int y) { return (y * picture.Height + ScreenHeight - 1) / ScreenHeight; };
    const int outLeft = firstColumn(left), outRight = firstColumn(right);
    const int outTop = firstRow(top), outBottom = firstRow(bottom);
    uint32_t *const origin = output + std::size_t(picture.Y) * pitch + picture.X;
    const int scale = picture.Width / ScreenWidth; // 0 when the picture is shrunk
    const Span span{pixels, colours, origin, pitch, left, right, top, bottom};
    switch (scale * ScreenWidth == picture.Width ? scale : 0) {
    case 1:
        DrawWhole<1>(span);
        break;
    case 2:
        DrawWhole<2>(span);
        break;
    case 3:
        DrawWhole<3>(span);
        break;
    case 4:
        DrawWhole<4>(span);
        break;
    case 0:
        DrawShrunk(span, picture, outLeft, outRight, outTop, outBottom);
        break;
    default:
        DrawWhole(span, scale);
        break;
    }
    return {picture.X + outLeft, picture.Y + outTop, outRight - outLeft, outBottom - outTop};
}

} // namespace machine
