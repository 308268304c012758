/*
 * Owns the SDL video system, a resizable window and its GL context, and turns SDL events into
 * WindowEvents whose positions are in drawable pixels. Open builds the three in order and Close
 * takes them down in reverse, also after an Open that failed part way. RefreshSize measures window
 * units against drawable pixels, and PollEvents scales mouse positions and insets by that ratio.
 * ToggleFullscreen starts a short period in which PollEvents measures again without waiting for a
 * resize event.
 */
#include "engine/platform/AppWindow.h"

#include "engine/platform/DriverAllocationScope.h"
#include "engine/platform/GLDialect.h"
#include "engine/platform/NativeWindowSize.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>

AppWindow::~AppWindow() {
    Close();
}

AppWindow::Area AppWindow::GameArea(int width, int height) {
    Area a{0, 0, std::max(width, 1), std::max(height, 1)};
    // The widest column that keeps the shape, rounded down so it never spills over the window.
    const int widest = static_cast<int>(static_cast<float>(a.height) * kMaxGameAspect + 1e-3f);
    // With a limit of 0.5, say, a 1600 by 1000 window gives a widest of 500, so the column starts
    // at x 550. A window narrower than the limit keeps its full width. When the spare width is
    // odd, the extra pixel falls on the right.
    if (a.width > widest) {
        a.x = (a.width - widest) / 2;
        a.width = std::max(widest, 1);
    }
    return a;
}

bool AppWindow::Open(const Settings& settings, std::string& error) {
    DriverAllocationScope driver;
    Close();
    // SDL reads the driver hint when the video system starts, so it has to be set before
    // SDL_InitSubSystem.
    if (settings.offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // back to SDL_VIDEODRIVER or the default
    }
    // Touches come as finger events, each finger apart, so that a second finger or a cancelled
    // touch can be told from the first finger's release; the mouse stays the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    // Set only after a successful start: SDL counts the starts of a subsystem, and Close must
    // match this one with a single quit.
    m_sdlStarted = true;
    // Context and framebuffer attributes are read when the window and the context are created, so
    // they come before both.
    GLDialect::RequestContext();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                settings.width, settings.height, flags);
    if (!m_window) {
        // The message is read before Close, whose own SDL calls could replace it.
        error = std::string("cannot open a window: ") + SDL_GetError();
        Close();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        error = std::string("cannot make an ") + GLDialect::ContextName() + " context: " + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    // The swap interval belongs to the current context, hence the SDL_GL_MakeCurrent first, and 0
    // means success. m_vsync thus holds what was obtained, not what was asked for.
    m_vsync = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!m_vsync) SDL_GL_SetSwapInterval(0);
    RefreshSize();
    return true;
}

void AppWindow::Close() {
    DriverAllocationScope driver;
    // The context goes before its window, and both before the video system. The cleared handles
    // keep a second Close, such as the destructor's, from releasing anything twice.
    if (m_context) SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_sdlStarted = false;
    m_fullscreen = false;
}

std::string AppWindow::VideoDriver() const {
    // SDL gives null while no video driver is running, and a std::string cannot be built from
    // null.
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

void AppWindow::RefreshSize() {
    SDL_GL_GetDrawableSize(m_window, &m_drawableWidth, &m_drawableHeight);
    SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    // SDL's figure can be the size it asked for rather than the one the window has.
    int width = 0, height = 0;
    if (NativeWindowSize::Query(m_window, width, height) &&
        (width != m_windowWidth || height != m_windowHeight)) {
        m_windowWidth = m_drawableWidth = width; // X11 windows draw in their own pixels
        m_windowHeight = m_drawableHeight = height;
    }
    // Pixels per window unit: 1600 pixels across 800 units give 2, so an inset of 20 units becomes
    // 40 pixels. Once the native size has replaced both figures, it is 1.
    float scale =
        m_windowWidth > 0 ? static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth) : 1;
    m_dpi = DrawableDpi(SDL_GetWindowDisplayIndex(m_window), scale);
    const Insets units = PlatformInsets();
    m_insets = {units.top * scale, units.right * scale, units.bottom * scale, units.left * scale};
}

namespace {
/// Touches apart from the mouse (finger 0), whatever numbers the platform gives its fingers.
int64_t TouchFinger(SDL_FingerID id) {
    // Finger 5 becomes 4294967301. The id is cut to its low 32 bits first, so the sum is
    // 4294967296 or more even for id 0 or -1 and cannot meet the mouse's 0.
    return (int64_t{1} << 32) + static_cast<int64_t>(static_cast<uint32_t>(id));
}
} // namespace

void AppWindow::PollEvents(std::vector<WindowEvent>& out) {
    DriverAllocationScope driver;
    out.clear();
    if (!m_window) return;
    float sx =
        m_windowWidth > 0 ? static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth) : 1;
    float sy =
        m_windowHeight > 0 ? static_cast<float>(m_drawableHeight) / static_cast<float>(m_windowHeight) : 1;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out.push_back({WindowEvent::Type::Close});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.push_back({WindowEvent::Type::Close});
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A press held while the window goes away never sees its release here.
                out.push_back({WindowEvent::Type::PointerLost});
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       e.window.event == SDL_WINDOWEVENT_RESIZED) {
                RefreshSize();
                // Later events in the same queue are scaled too, so the ratios must follow the new
                // size at once. SDL can report one resize with both event kinds, so Resized may
                // arrive twice.
                sx = m_windowWidth > 0
                         ? static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth)
                         : 1;
                sy = m_windowHeight > 0
                         ? static_cast<float>(m_drawableHeight) / static_cast<float>(m_windowHeight)
                         : 1;
                out.push_back({WindowEvent::Type::Resized});
            }
            break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            // F11 leaves this at None, so it sends FullscreenKey and no KeyDown.
            KeyCode key = KeyCode::None;
            switch (e.key.keysym.sym) {
            case SDLK_F11:
                out.push_back({WindowEvent::Type::FullscreenKey});
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                key = KeyCode::Return;
                break;
            case SDLK_ESCAPE:
            case SDLK_AC_BACK: // a phone's back button
                key = KeyCode::Escape;
                break;
            case SDLK_SPACE:
                key = KeyCode::Space;
                break;
            case SDLK_BACKSPACE:
                key = KeyCode::Backspace;
                break;
            default:
                break;
            }
            if (key != KeyCode::None) {
                WindowEvent k{WindowEvent::Type::KeyDown};
                k.key = key;
                out.push_back(k);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL gives finger positions as fractions of the window, so 0.5 across 1080 pixels is
            // 540; the mouse below comes in window units and needs sx and sy instead.
            WindowEvent f{WindowEvent::Type::PointerMove, e.tfinger.x * static_cast<float>(m_drawableWidth),
                          e.tfinger.y * static_cast<float>(m_drawableHeight),
                          TouchFinger(e.tfinger.fingerId)};
            if (e.type == SDL_FINGERDOWN) f.type = WindowEvent::Type::PointerDown;
            if (e.type == SDL_FINGERUP)
                f.type = TouchWasCancelled(e.tfinger.fingerId) ? WindowEvent::Type::PointerCancel
                                                               : WindowEvent::Type::PointerUp;
            out.push_back(f);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // touches come as fingers
            if (e.button.button == SDL_BUTTON_LEFT) {
                auto type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::PointerDown
                                                          : WindowEvent::Type::PointerUp;
                out.push_back(
                    {type, static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back({WindowEvent::Type::PointerMove, static_cast<float>(e.motion.x) * sx,
                           static_cast<float>(e.motion.y) * sy});
            break;
        default:
            break;
        }
    }
    if (PointerWasLost()) out.push_back({WindowEvent::Type::PointerLost});
    // Copied once the queue is empty: a resize handled above has already sent its own event, so
    // only a change from here on counts below.
    const Insets insets = m_insets;
    // For a while after a fullscreen switch the size is measured on each poll, in case it changes
    // with no event of its own.
    if (SDL_GetTicks64() < m_settleUntil) {
        const int width = m_drawableWidth, height = m_drawableHeight;
        RefreshSize();
        if (width != m_drawableWidth || height != m_drawableHeight)
            out.push_back({WindowEvent::Type::Resized});
    } else {
        // A phone turned or a browser bar shown: the insets change without a resize.
        const Insets units = PlatformInsets();
        const float scale =
            m_windowWidth > 0 ? static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth) : 1;
        m_insets = {units.top * scale, units.right * scale, units.bottom * scale, units.left * scale};
    }
    if (!(m_insets == insets)) out.push_back({WindowEvent::Type::Resized});
}

void AppWindow::SwapBuffers() {
    DriverAllocationScope driver;
    if (m_window) SDL_GL_SwapWindow(m_window);
}

void AppWindow::ToggleFullscreen() {
    DriverAllocationScope driver;
    if (!m_window) return;
    bool want = !m_fullscreen;
    // The flag turns only when SDL accepts the switch, so after a failure the next call asks for
    // the same mode again.
    if (SDL_SetWindowFullscreen(m_window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullscreen = want;
    RefreshSize();
    m_settleUntil = SDL_GetTicks64() + kSettleMs;
}
