#pragma once

#include "engine/core/Scene.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

/// The frame loop. One frame: input, physics ticks (fixed steps, at most m_maxFixedSteps), frame
/// ticks, timed sequences and delayed calls, late ticks, render, end-of-frame destroys.
class App {
public:
    /// Builds a fresh scene; false with a message when the content is broken.
    using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

    App();
    ~App();

    /// Builds the first scene with the builder, which is kept for scene reloads.
    bool Start(SceneBuilder builder, std::string& error);
    Scene& GetScene() { return *m_scene; }

    /// Runs one frame that advances the clocks by `unscaledDelta` seconds.
    void StepFrame(float unscaledDelta);
    /// From now on each frame's main-thread time (its work, the wait in the buffer swap left out)
    /// goes to this file, one line a frame: "<frame number> <microseconds>". False with a message naming the
    /// file when it cannot be written; the file is complete once the app is gone or FinishFrameTimes was
    /// called.
    bool WriteFrameTimes(const std::string& path, std::string& error);
    void FinishFrameTimes();

    /// Headless: frames of `frameTime` seconds until `seconds` of unscaled time have passed.
    void RunFor(float seconds, float frameTime = kHeadlessFrameTime);
    void RunFrames(int frames, float frameTime = kHeadlessFrameTime);

    static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;
    int m_maxFixedSteps = 8;

    /// Platform hooks: the window sets these; headless runs leave them empty.
    std::function<void()> m_onInput;
    std::function<void(Scene&)> m_onRender;
    /// Shows the frame drawn (the buffer swap): left out of the frame's time, as it waits for
    /// the display rather than works.
    std::function<void()> m_onPresent;
    /// Called after a scene reload built the new scene.
    std::function<void(Scene&)> m_onSceneBuilt;

private:
    void Reload();
    bool BuildFreshScene(std::string& error);

    SceneBuilder m_builder;
    std::unique_ptr<Scene> m_scene;
    std::FILE* m_frameTimes = nullptr;
};
