#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// Where content files live: `--content DIR`, else beside the installed program, else the
/// source tree's content folder.
class Content {
public:
    /// Largest content file read as a whole (sounds, fonts, images), in bytes.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    /// Largest JSON content file, in bytes.
    static constexpr size_t kMaxJsonBytes = 8u << 20;
    /// Deepest nesting of arrays and objects in a JSON file.
    static constexpr int kMaxJsonDepth = 256;
    /// Longest string or key in a JSON file, in bytes.
    static constexpr size_t kMaxStringBytes = 64u << 10;

    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    /// A path under the root. Content paths are relative and may not climb out of the root.
    static std::optional<std::filesystem::path> Resolve(std::string_view relative, std::string& error);
    /// The whole file as bytes; nothing with a message naming the file when it cannot be read, is
    /// not a regular file or is larger than `maxBytes`.
    static std::optional<std::string> ReadText(std::string_view relative, std::string& error,
                                               size_t maxBytes = kMaxFileBytes);
    /// Parses JSON text within the limits above; false with "<name>:<pointer>: <fault> (line L,
    /// column C)" when it is not valid, naming the place where reading stopped. Never throws.
    static bool ParseJson(std::string_view name, std::string_view text, nlohmann::json& out,
                          std::string& error);
    /// A message made one line: control characters from content (a key or name holding a line
    /// break) are written as escapes.
    static std::string OneLine(std::string_view message);
    /// ReadText and ParseJson in one.
    static bool ReadJson(std::string_view relative, nlohmann::json& out, std::string& error);
    /// The same for a file given by its own path (outside the content folder).
    static bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error);
};
