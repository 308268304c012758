#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

enum class CanvasRenderMode {
    ScreenSpaceOverlay, ///< drawn over everything
    ScreenSpaceCamera,  ///< drawn at the plane distance in front of the camera, so nearer objects cover it
};

/// The root of a user interface. Its rectangle is the screen, in canvas units (screen pixels
/// divided by the scale factor of a CanvasScaler on the same object), centred on the canvas's
/// own origin with y up. A canvas below another canvas is an ordinary element of that one.
class Canvas : public Component {
public:
    CanvasRenderMode RenderMode() const { return m_renderMode; }
    void SetRenderMode(CanvasRenderMode mode) { m_renderMode = mode; }
    /// World units in front of the camera, for camera mode.
    float PlaneDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float distance) { m_planeDistance = distance; }
    /// Canvases of one mode are drawn in rising order; camera-mode canvases before overlay ones.
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// No canvas above it.
    bool IsRootCanvas() const;
    /// Screen pixels per canvas unit.
    float ScaleFactor() const;
    /// The screen in canvas units.
    Vec2 CanvasSize() const;

    /// Places every element below it, shown or hidden, so positions read before the first frame
    /// are already the laid-out ones.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Canvas>& t);

private:
    CanvasRenderMode m_renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    float m_planeDistance = 100; ///< world units
    int m_sortingOrder = 0;
};
