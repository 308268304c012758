#pragma once

#include "engine/core/Component.h"

/// A component that takes the pointer when a graphic of its object, or of an object below it, is
/// the topmost hit. The event system calls these; they do nothing by default.
class PointerHandler : public Component {
public:
    virtual void OnPointerDown() {}
    /// After a press that went to this handler, wherever the pointer is lifted.
    virtual void OnPointerUp() {}
    /// A press and a release both on this handler.
    virtual void OnPointerClick() {}
    /// After a press that went to this handler, when the press ended without a release (the
    /// system took the touch, or the pointer was lost); no click follows.
    virtual void OnPointerCancel() {}
};
