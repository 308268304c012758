#pragma once

/// Takes changes of the data folder's files to lasting storage where the folder does not live on
/// a disk. One implementation per platform: on the desktop the files are on the disk already; in
/// the browser the folder lives in memory and the page copies it to IndexedDB, within half a
/// second of being told and at once when the page is hidden.
class DataDirSync {
public:
    /// A file of the data folder was written (a commit of the store, a whole file replaced).
    static void Changed();
};
