#include "engine/app/App.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/AdNetwork.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>

App::App() = default;

App::~App() {
    FinishFrameTimes();
    if (Scene::Current() == m_scene.get()) Scene::SetCurrent(nullptr);
}

bool App::WriteFrameTimes(const std::string& path, std::string& error) {
    FinishFrameTimes();
    m_frameTimes = std::fopen(path.c_str(), "w");
    if (!m_frameTimes) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // Lines wait in the buffer: a frame pays for a write of its own only once in many.
    std::setvbuf(m_frameTimes, nullptr, _IOFBF, 64 * 1024);
    std::fputs("# frame main-thread-microseconds\n", m_frameTimes);
    return true;
}

void App::FinishFrameTimes() {
    if (!m_frameTimes) return;
    std::fclose(m_frameTimes);
    m_frameTimes = nullptr;
}

bool App::Start(SceneBuilder builder, std::string& error) {
    m_builder = std::move(builder);
    return BuildFreshScene(error);
}

bool App::BuildFreshScene(std::string& error) {
    Scene::SetCurrent(nullptr);
    m_scene.reset(); // the old scene's objects go before the new one is built
    m_scene = std::make_unique<Scene>(true);
    Scene::SetCurrent(m_scene.get());
    if (!m_builder(*m_scene, error)) return false;
    if (m_onSceneBuilt) m_onSceneBuilt(*m_scene);
    return true;
}

void App::StepFrame(float unscaledDelta) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = m_frameTimes ? Clock::now() : Clock::time_point();
    const uint64_t frame = Time::FrameCount();
    Scene& scene = *m_scene;
    Time::BeginFrame(unscaledDelta);
    MainThread::Drain();
    if (m_onInput) m_onInput();
    Input::BeginFrame();
    // The ad network's callbacks come here, on the main thread, before any tick of the frame.
    AdNetwork::Current().Update();

    int steps = 0;
    while (Time::FixedStepDue() && steps < m_maxFixedSteps) {
        Time::BeginFixedStep();
        scene.FixedTick();
        Time::EndFixedStep();
        ++steps;
    }
    // Too far behind (a stall): drop the backlog rather than run a burst of steps.
    if (Time::FixedStepDue()) Time::DropFixedBacklog();

    scene.Tick();
    scene.RunRoutines();
    scene.RunInvokes();
    scene.LateTick();
    if (m_onRender) {
        // Only drawing sees the blended physics poses; logic and headless runs never do.
        scene.BeginDraw();
        m_onRender(scene);
        scene.EndDraw();
    }
    Clock::duration presenting{};
    if (m_onPresent) {
        const Clock::time_point before = m_frameTimes ? Clock::now() : Clock::time_point();
        m_onPresent();
        if (m_frameTimes) presenting = Clock::now() - before;
    }
    scene.FlushDestroys();
    Application::EndFrame();
    Time::EndFrame();

    if (Application::TakeReloadRequest()) Reload();
    if (m_frameTimes) {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start - presenting).count();
        std::fprintf(m_frameTimes, "%" PRIu64 " %lld\n", frame, static_cast<long long>(us));
    }
}

void App::Reload() {
    std::string error;
    if (!BuildFreshScene(error)) Log::Write("Scene reload failed: " + error);
}

void App::RunFor(float seconds, float frameTime) {
    // Count frames rather than read a clock, so headless runs are exact.
    int wanted = static_cast<int>(seconds / frameTime + 0.5f);
    for (int i = 0; i < wanted && !Application::QuitRequested(); ++i)
        StepFrame(frameTime);
}

void App::RunFrames(int frames, float frameTime) {
    for (int i = 0; i < frames && !Application::QuitRequested(); ++i)
        StepFrame(frameTime);
}
