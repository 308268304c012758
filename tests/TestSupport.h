#pragma once

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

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
