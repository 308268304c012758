#pragma once

#include <filesystem>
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
};
