#pragma once

#include "TestSupport.h"
#include "engine/core/MainThread.h"
#include "engine/services/RemoteSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

/// Remote settings from a local file in the test's data folder; returns once they are in use.
inline void UseRemoteDocument(const TempDir& data, nlohmann::json doc) {
    static int s_docs = 0;
    const int marker = ++s_docs;
    doc["test_doc"] = marker;
    data.Write("remote.json", doc.dump());
    RemoteSettings::Start((data.Path() / "remote.json").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (RemoteSettings::GetInt("test_doc", 0) != marker && std::chrono::steady_clock::now() < deadline) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(RemoteSettings::GetInt("test_doc", 0), marker);
}
