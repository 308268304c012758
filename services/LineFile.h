#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

/// A text file in the data folder that lines are appended to and flushed one by one. When the file
/// cannot be opened or written (no folder, a full disk) the lines are dropped with one log line;
/// the caller never sees a failure. Follows the data folder when it changes. Main thread.
class LineFile {
public:
    /// `relativePath` below the data folder, e.g. "analytics/main.jsonl".
    explicit LineFile(std::string relativePath) : m_relativePath(std::move(relativePath)) {}
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    /// Appends the line and a newline. False when the line was dropped.
    bool Write(std::string_view line);
    /// The file lines go to now.
    std::filesystem::path Path() const;

private:
    void Close();

    std::string m_relativePath;
    std::filesystem::path m_openPath; ///< the file `m_file` writes, or the one that failed
    std::FILE* m_file = nullptr;
    bool m_failed = false; ///< `m_openPath` failed; lines are dropped until the folder changes
};
