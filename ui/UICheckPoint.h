#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

/// One stage's marker on the progress bar: the base always shows, an overlay tells in progress or
/// complete.
class UICheckPoint : public Component {
public:
    Ref<SceneObject> imgEmpty;
    Ref<SceneObject> imgInProgress;
    Ref<SceneObject> imgComplete;

    void SetCompete();
    void SetInProgress();
    void SetEmpty();

    static void Reflect(TypeBuilder<UICheckPoint>& t);
};
