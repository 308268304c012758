/*
 * Exposes both prefab references to reflection under their field names.
 */
#include "car/Skin.h"

REGISTER_TYPE(Skin);

void Skin::Reflect(TypeBuilder<Skin>& t) {
    t.Field("skinPrefab", &Skin::skinPrefab).Field("skinForStore", &Skin::skinForStore);
}
