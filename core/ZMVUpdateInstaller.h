#pragma once
#include <QString>

// The installer that the self-update downloaded and recorded in the settings
// ("hasToUpdate", "updatePath"), started once the program has shut down.
class ZMVUpdateInstaller
{
public:
    // Clears both settings (on disk before anything starts) and returns the
    // recorded installer when the publisher's signature still accepts it;
    // an empty text otherwise.
    static QString takeRecordedInstaller();
    // Starts an installer detached, its path handed over as one argument;
    // false when nothing was started.
    static bool start(const QString &path);
    // Both steps at once: what the shutdown calls.
    static void launchRecorded();
};
