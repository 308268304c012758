#pragma once

#include <functional>
#include <string>
#include <string_view>

/// One log for the whole program: lines go to stderr and to every listener (tests). No levels: a
/// line says what it is; only developer lines stay off stderr unless asked for.
class Log {
public:
    using Listener = std::function<void(std::string_view line)>;

    static void Write(std::string_view line);
    /// A line for developers: every listener gets it, stderr only when developer lines are on
    /// (`--debug`), so that runs building many scenes (`--solve`, tests) stay readable.
    static void WriteDeveloper(std::string_view line);
    static void SetDeveloperLines(bool onStderr);
    /// Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    /// Like AddListener, for developer lines only (the interface's debug text and console).
    static int AddDeveloperListener(Listener listener);
    static void RemoveListener(int id);
    /// Stops writing to stderr (tests that expect errors keep their output clean).
    static void SetQuiet(bool quiet);
};
