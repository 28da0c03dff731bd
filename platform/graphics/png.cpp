// Pictures of the screen: the framebuffer or the window's shown frame as a 16-colour PNG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine_internal.h"

namespace machine {

bool WritePalettePng(const std::string &path, const uint8_t *pixels) {
    uint8_t colourMap[16 * 3];
    for (uint8_t index = 0; index < 16; ++index) {
        uint32_t rgb = PaletteRgb(index);
        colourMap[index * 3] = uint8_t(rgb >> 16);
        colourMap[index * 3 + 1] = uint8_t(rgb >> 8);
        colourMap[index * 3 + 2] = uint8_t(rgb);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = ScreenWidth;
    image.height = ScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, ScreenWidth, colourMap)) {
        std::fprintf(stderr, "korvena: cannot write the picture %s: %s\n", path.c_str(),
                     image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string SnapshotPath() {
    const char *path = std::getenv("KORVENA_SNAPSHOT");
    return path ? path : "";
}

} // namespace machine

bool SaveFramebufferPng(const std::string &path) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight);
    {
        std::lock_guard lock(FramebufferMutex());
        std::copy_n(FramebufferPixels(), pixels.size(), pixels.begin());
    }
    return machine::WritePalettePng(path, pixels.data());
}
