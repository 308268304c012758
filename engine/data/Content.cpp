#include "engine/data/Content.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
fs::path FindDefaultRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {exe.parent_path() / "content", exe.parent_path() / "../share/arcpark/content",
              exe.parent_path() / "../../content"}) {
            if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
        }
    }
    return fs::path(ARCPARK_SOURCE_CONTENT_DIR);
}
fs::path& RootStorage() {
    static fs::path root = FindDefaultRoot();
    return root;
}
} // namespace

const fs::path& Content::Root() {
    return RootStorage();
}

void Content::SetRoot(fs::path root) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(root, ec);
    RootStorage() = ec ? root : canonical;
}

std::optional<fs::path> Content::Resolve(std::string_view relative, std::string& error) {
    fs::path rel(relative);
    if (relative.empty() || rel.is_absolute()) {
        error = "content path '" + std::string(relative) + "' must be relative to the content folder";
        return std::nullopt;
    }
    fs::path normal = rel.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        error = "content path '" + std::string(relative) + "' leaves the content folder";
        return std::nullopt;
    }
    return Root() / normal;
}

std::optional<std::string> Content::ReadText(std::string_view relative, std::string& error) {
    auto path = Resolve(relative, error);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        error = std::string(relative) + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Content::ParseJson(std::string_view name, const std::string& text, nlohmann::json& out,
                        std::string& error) {
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = std::string(name) + ": not valid JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    }
    return true;
}

bool Content::ReadJson(std::string_view relative, nlohmann::json& out, std::string& error) {
    auto text = ReadText(relative, error);
    return text && ParseJson(relative, *text, out, error);
}
