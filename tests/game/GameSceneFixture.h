#pragma once

#include "TestSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Application.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Haptics.h"
#include "engine/services/Preferences.h"
#include "persistence/GameClock.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/LineFile.h"
#include "services/SocialSdk.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// A local date and time as the game clock's time point.
inline GameClock::TimePoint LocalTimePoint(int year, int month, int day, int hour, int minute, int second) {
    std::tm l{};
    l.tm_year = year - 1900;
    l.tm_mon = month - 1;
    l.tm_mday = day;
    l.tm_hour = hour;
    l.tm_min = minute;
    l.tm_sec = second;
    l.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&l));
}

/// One event as a sink wrote it.
struct SinkEvent {
    double t = 0;
    std::string event;
    nlohmann::json params;
};

/// A fresh player: an empty data folder, a fake game clock, services back to their start state.
class FreshPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        DataDir::Set(m_data.Path());
        Preferences::Open(m_data.Path());
        m_now = LocalTimePoint(2026, 3, 10, 10, 0, 0);
        GameClock::SetSource([this] { return m_now; });
        Stats::Reset();
        Ads::Reset();
        SocialSdk::Reset();
        Vibro::Reset();
        SoundsMan::MuteSFX(false);
        Haptics::SetEnabled(true);
        Haptics::ClearLog();
        AudioBackend::UseSilent();
        Input::Reset();
        Application::SetDebugBuild(true);
        // A windowed test before this one leaves its window's size behind.
        Screen::Set(540, 960, 160);
    }
    void TearDown() override {
        Stats::Reset();
        GameClock::SetSource(nullptr);
        Preferences::Close();
        DataDir::Set({});
        Ads::Reset();
    }

    /// Every event of one sink file ("main", "engine" or "reporter"), in the order written.
    std::vector<SinkEvent> Events(const std::string& sink) const {
        std::vector<SinkEvent> out;
        LineFile::FlushAll();
        std::ifstream in(m_data.Path() / "analytics" / (sink + ".jsonl"));
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line);
            out.push_back({j.at("t").get<double>(), j.at("event").get<std::string>(), j.at("params")});
        }
        return out;
    }
    /// The last event of that name in the sink, or an empty one.
    SinkEvent Last(const std::string& sink, const std::string& name) const {
        SinkEvent found;
        for (auto& e : Events(sink)) {
            if (e.event == name) found = e;
        }
        return found;
    }
    std::vector<std::string> Names(const std::string& sink) const {
        std::vector<std::string> out;
        for (auto& e : Events(sink))
            out.push_back(e.event);
        return out;
    }

    TempDir m_data;
    GameClock::TimePoint m_now;
};

/// The real game scene on a fresh player, stepped like the headless runner.
class GameScene : public FreshPlayer {
protected:
    void SetUp() override { FreshPlayer::SetUp(); }
    void TearDown() override {
        m_runner.reset();
        Prefab::ClearCache();
        FreshPlayer::TearDown();
    }
    /// Loads content/scenes/game.json; the first frame has not run yet.
    void Start() {
        m_runner = std::make_unique<SceneRunner>();
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadScene("scenes/game.json", m_runner->GetScene(), error)) << error;
    }
    void RunFor(float seconds) { m_runner->RunFor(seconds); }
    void Frame() { m_runner->StepFrame(); }
    Scene& GetScene() { return m_runner->GetScene(); }

    std::unique_ptr<SceneRunner> m_runner;
};
