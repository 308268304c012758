/*
 * Fills the interface's draw list by handing the scene to UILayout.
 */
#include "engine/ui/UISystem.h"

#include "engine/ui/UILayout.h"

void BuildUIDrawList(Scene& scene, UIDrawList& out) {
    UILayout::Draw(scene, out);
}
