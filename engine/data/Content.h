#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// Where content files live: `--content DIR`, else beside the installed program, else the
/// source tree's content folder.
class Content {
public:
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    /// A path under the root. Content paths are relative and may not climb out of the root.
    static std::optional<std::filesystem::path> Resolve(std::string_view relative, std::string& error);
    /// The whole file as text; nothing with a message naming the file when it cannot be read.
    static std::optional<std::string> ReadText(std::string_view relative, std::string& error);
    /// Parses JSON text; false with "<name>: not valid JSON at byte N: ..." when it is not.
    static bool ParseJson(std::string_view name, const std::string& text, nlohmann::json& out,
                          std::string& error);
    /// ReadText and ParseJson in one.
    static bool ReadJson(std::string_view relative, nlohmann::json& out, std::string& error);
};
