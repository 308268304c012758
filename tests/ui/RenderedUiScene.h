/*
 * Draws the running scene with OpenGL into an offscreen window and hands back the pixels. SetUp
 * opens the window, starts the renderer and then makes Screen match the drawable size; Render
 * builds the interface's draw list, draws it together with the world and reads the frame back.
 */
#pragma once

#include "ui/UiSceneFixture.h"

#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UISystem.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

/// The shipped scene with an offscreen window to draw it into, at 270×480.
class RenderedUiScene : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppWindow::Settings s;
        s.width = 270;
        s.height = 480;
        s.offscreen = true;
        s.vsync = false;
        std::string error;
        // Skipping returns from SetUp, so the test body doesn't run on a machine without GL.
        if (!m_window.Open(s, error)) GTEST_SKIP() << "no GL context can be made here: " << error;
        ASSERT_TRUE(m_renderer.Init(error)) << error;
        Screen::Set(m_window.DrawableWidth(), m_window.DrawableHeight(), 160);
    }
    void TearDown() override {
        Screen::Set(540, 960, 160);
        RenderSettings::Reset();
        UiScene::TearDown();
    }

    /// The frame's RGBA pixels; with `transparentInterface` every widget is drawn fully clear.
    std::vector<uint8_t> Render(bool transparentInterface = false) {
        UIDrawList ui;
        BuildUIDrawList(GetScene(), ui);
        if (transparentInterface) {
            // Changes this call's list alone; the widgets keep their colours for the next call.
            for (UIQuad& q : ui.quads)
                q.color.a = 0;
        }
        std::vector<uint8_t> pixels;
        const int w = m_window.DrawableWidth(), h = m_window.DrawableHeight();
        m_renderer.Render(GetScene(), Camera::Main(GetScene()), w, h, &ui);
        m_renderer.ReadPixels(w, h, pixels);
        return pixels;
    }

    // Declared before the renderer, so it is destroyed after it.
    AppWindow m_window;
    GLRenderer m_renderer;
};
