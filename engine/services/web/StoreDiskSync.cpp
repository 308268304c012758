#include "engine/services/StoreDiskSync.h"

#include "engine/platform/DataDirSync.h"

#include <emscripten.h>
#include <sqlite3.h>

namespace fs = std::filesystem;

// The page's script (web/arcpark.js) copies the in-memory file system to IndexedDB: half a
// second after the first commit it is told of, and at once when the page is hidden.
struct StoreDiskSync::Impl {
    sqlite3* db = nullptr;

    static int OnCommit(void*) {
        DataDirSync::Changed();
        return 0; // 0 lets the commit go on
    }
};

StoreDiskSync::StoreDiskSync() : m_impl(std::make_unique<Impl>()) {}

StoreDiskSync::~StoreDiskSync() {
    Stop();
}

bool StoreDiskSync::UsesWriteAheadLog() {
    // The log's shared-memory index needs what the browser's file system lacks; each commit is
    // whole in memory anyway, and IndexedDB takes the file as one.
    return false;
}

void StoreDiskSync::Start(sqlite3* db, const fs::path&, bool) {
    Stop();
    m_impl->db = db;
    sqlite3_commit_hook(db, &Impl::OnCommit, nullptr);
}

void StoreDiskSync::Stop() {
    if (!m_impl->db) return;
    sqlite3_commit_hook(m_impl->db, nullptr, nullptr);
    m_impl->db = nullptr;
    EM_ASM({
        if (Module.arcparkFlushStore) Module.arcparkFlushStore();
    });
}
