/*
 * Turns a frame of RGBA bytes into a three-channel PNG file.
 */
#include "engine/render/Screenshot.h"

#include <stb_image_write.h>

bool Screenshot::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                          std::string& error) {
    // The sizes are widened before multiplying, so the product is not computed in int.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "screenshot: no frame to write";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Pixel 2 is read from bytes 8 to 10 and written to bytes 6 to 8.
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
        error = "screenshot: cannot write " + path;
        return false;
    }
    return true;
}
