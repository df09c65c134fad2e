#pragma once

class ZMVPurchaseVideoManager;

// Finds course videos that are already on disk under the names the download
// rows give them (the course's folder in the user's video folder) and records
// their paths, so that a library that comes back from the store after its
// database was rebuilt downloads none of them again.
class ZMVCourseFileRecovery
{
public:
    // Records the local file of every video of the manager's library that has
    // none and whose file exists under the course naming. Returns how many
    // were recorded. Any thread.
    static int recordExistingFiles(ZMVPurchaseVideoManager *manager);

    // When the database holds no course of the manager's user (a rebuilt or a
    // new database), the first synchronisation that brings courses records
    // the files already on disk, on the synchronisation's own thread, before
    // the library is written: the new rows carry the paths. Returns whether
    // it was armed. GUI thread, once the user signed in.
    static bool recoverAtFirstSync(ZMVPurchaseVideoManager *manager);
};
