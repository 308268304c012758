#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

/// Reads whole files named by content, the command line or a settings source. Only regular files
/// are read, and only up to a size, so a pipe, a device or a folder never blocks, floods memory
/// or passes as an empty file.
class FileReader {
public:
    /// The bytes of the file; nothing when it is missing, not a regular file or larger than
    /// `maxBytes`, with `error` saying which (the message does not repeat the path).
    static std::optional<std::string> ReadRegular(const std::filesystem::path& file, size_t maxBytes,
                                                  std::string& error);
};
