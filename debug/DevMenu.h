#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// The developers' panel of debug builds: next and previous level, and wiping the saved progress.
class DevMenu : public Component {
public:
    bool m_isOpened = false;

    void OnClickDevMenu();
    void OnClickNextLevel();
    void OnClickPrevLevel();
    void OnClickClearSave();

    static void Reflect(TypeBuilder<DevMenu>& t);
};
