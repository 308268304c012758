#include "engine/platform/DataDirSync.h"

#include <emscripten.h>

// The page's script (web/arcpark.js) does the copying.
void DataDirSync::Changed() {
    EM_ASM({
        if (Module.arcparkStoreCommitted) Module.arcparkStoreCommitted();
    });
}
