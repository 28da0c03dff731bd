// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the picture lies in a window's output, and drawing it there from its palette indices: at
// a whole-number scale, letterboxed, each picture pixel a square of output pixels; in an output
// smaller than the picture, each output pixel the average of the picture's pixels it covers.
#include <algorithm>
#include <cstring>
#include <vector>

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

// Smaller than the picture, each output pixel covers a rectangle of picture pixels, or parts of
// them: the pixels it covers along one axis and how much of each.
struct Cover {
    int First = 0;                 // the first picture pixel covered
    std::vector<uint32_t> Weights; // of it and those after it
};

// Output pixel `out` of an axis `outLength` long over a picture axis `length` long: in units of
// 1 / (outLength x length), it spans [out x length, (out + 1) x length) and picture pixel p
// spans [p x outLength, (p + 1) x outLength); the weights are the overlaps and add up to length.
Cover Covered(int out, int outLength, int length) {
    Cover cover;
    const int64_t begin = int64_t(out) * length, end = begin + length;
    cover.First = int(begin / outLength);
    for (int64_t p = cover.First; p * outLength < end; ++p)
        cover.Weights.push_back(
            uint32_t(std::min(end, (p + 1) * outLength) - std::max(begin, p * outLength)));
    return cover;
}

// Smaller than the picture: each output pixel is the average of the picture's pixels it covers,
// weighted by how much of each it covers, so that a line one pixel wide still shows, blended
// into what lies beside it. Channels are averaged byte by byte, which is the average of the
// colours where each channel is a byte of the output's value.
void DrawShrunk(const Span &span, const machine::PixelRect &picture, int outLeft, int outRight,
                int outTop, int outBottom) {
    std::vector<Cover> columns;
    columns.reserve(std::size_t(outRight - outLeft));
    for (int column = outLeft; column < outRight; ++column)
        columns.push_back(Covered(column, picture.Width, ScreenWidth));
    // Every output pixel's weights add up to this: 640 x 480, and 255 times it fits 32 bits.
    constexpr uint32_t Whole = uint32_t(ScreenWidth) * ScreenHeight;
    for (int row = outTop; row < outBottom; ++row) {
        const Cover rows = Covered(row, picture.Height, ScreenHeight);
        uint32_t *target = span.Origin + std::size_t(row) * span.Pitch;
        for (int column = outLeft; column < outRight; ++column) {
            const Cover &cover = columns[std::size_t(column - outLeft)];
            uint32_t sums[4] = {};
            for (std::size_t y = 0; y < rows.Weights.size(); ++y) {
                const uint8_t *source =
                    span.Pixels + std::size_t(rows.First + int(y)) * ScreenWidth + cover.First;
                for (std::size_t x = 0; x < cover.Weights.size(); ++x) {
                    const uint32_t weight = rows.Weights[y] * cover.Weights[x];
                    const uint32_t colour = span.Colours[source[x] & 0x0F];
                    for (int byte = 0; byte < 4; ++byte)
                        sums[byte] += weight * ((colour >> (8 * byte)) & 0xFF);
                }
            }
            uint32_t value = 0;
            for (int byte = 0; byte < 4; ++byte)
                value |= ((sums[byte] + Whole / 2) / Whole) << (8 * byte);
            target[column] = value;
        }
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
    // The output pixels that show any of the rectangle: at a whole scale each picture pixel's
    // square; shrunk, every output pixel that covers a part of one.
    auto first = [](int at, int outLength, int length) { return at * outLength / length; };
    auto end = [](int at, int outLength, int length) {
        return (at * outLength + length - 1) / length;
    };
    const int outLeft = first(left, picture.Width, ScreenWidth);
    const int outRight = end(right, picture.Width, ScreenWidth);
    const int outTop = first(top, picture.Height, ScreenHeight);
    const int outBottom = end(bottom, picture.Height, ScreenHeight);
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
