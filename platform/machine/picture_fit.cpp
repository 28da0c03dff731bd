// Where the picture lies in a window's output, and drawing it there from its palette indices: at
// a whole-number scale, letterboxed, each picture pixel a square of output pixels.
#include <algorithm>
#include <cstring>

#include "platform/machine/backend.h"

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
    const int scale = picture.Width / ScreenWidth; // 0 when the picture is shrunk
    const bool whole = scale * ScreenWidth == picture.Width;
    const std::size_t spanBytes = std::size_t(outRight - outLeft) * sizeof(uint32_t);

    int sourceRowDrawn = -1;
    uint32_t *rowDrawn = nullptr;
    for (int row = outTop; row < outBottom; ++row) {
        uint32_t *target = output + std::size_t(picture.Y + row) * pitch + picture.X + outLeft;
        const int sourceRow = row * ScreenHeight / picture.Height;
        if (sourceRow == sourceRowDrawn) {
            std::memcpy(target, rowDrawn, spanBytes); // the same picture row, once more
            continue;
        }
        const uint8_t *source = pixels + std::size_t(sourceRow) * ScreenWidth;
        if (whole) {
            uint32_t *out = target;
            for (int x = left; x < right; ++x) {
                const uint32_t colour = colours[source[x] & 0x0F];
                for (int copy = 0; copy < scale; ++copy)
                    *out++ = colour;
            }
        } else {
            for (int column = outLeft; column < outRight; ++column)
                target[column - outLeft] =
                    colours[source[column * ScreenWidth / picture.Width] & 0x0F];
        }
        sourceRowDrawn = sourceRow;
        rowDrawn = target;
    }
    return {picture.X + outLeft, picture.Y + outTop, outRight - outLeft, outBottom - outTop};
}

} // namespace machine
