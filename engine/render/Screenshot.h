#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Frames written to disk as PNG, so that tests and reviewers can see what the game showed.
class Screenshot {
public:
    /// RGBA rows, top row first; the alpha channel is not written. False with a message when the
    /// file cannot be written.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                         std::string& error);
};
