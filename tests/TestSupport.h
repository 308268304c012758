#pragma once

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/// What a command run through the shell printed, stdout and stderr together, and its exit code
/// (-1 when it did not exit normally).
struct ShellRun {
    int exitCode = -1;
    std::string output;
};

inline ShellRun RunShell(const std::string& command) {
    ShellRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// Collects log lines while alive, and keeps them off stderr.
class LogCapture {
public:
    LogCapture() {
        Log::SetQuiet(true);
        m_id = Log::AddListener([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        Log::RemoveListener(m_id);
        Log::SetQuiet(false);
    }
    bool Contains(std::string_view part) const {
        for (const auto& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;

private:
    int m_id;
};

/// A running scene stepped at a fixed frame time, like the headless runner.
class SceneRunner {
public:
    SceneRunner() {
        Time::Reset();
        Time::UseSimulatedRealtime(true);
        std::string error;
        m_app.Start([](Scene&, std::string&) { return true; }, error);
    }
    ~SceneRunner() { Time::UseSimulatedRealtime(false); }
    Scene& GetScene() { return m_app.GetScene(); }
    App& GetApp() { return m_app; }
    void StepFrame(float dt = App::kHeadlessFrameTime) { m_app.StepFrame(dt); }
    void RunFor(float seconds) { m_app.RunFor(seconds); }

private:
    App m_app;
};

/// A temporary content folder with files written by the test.
class TempDir {
public:
    TempDir() {
        m_path = std::filesystem::temp_directory_path() /
                 ("arcpark-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    void Write(const std::string& relative, const std::string& text) const {
        auto p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    static inline int s_counter = 0;
    std::filesystem::path m_path;
};

/// A 16-bit mono PCM WAV file of `frames` silent samples at `rate` samples per second.
inline std::string SilentWav(int frames, int rate = 8000) {
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
    std::string w = "RIFF";
    u32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1); // PCM
    u16(w, 1); // mono
    u32(w, static_cast<uint32_t>(rate));
    u32(w, static_cast<uint32_t>(rate) * 2);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, dataBytes);
    w.append(dataBytes, '\0');
    return w;
}
