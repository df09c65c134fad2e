/*
 * Reads the folders from the environment at each call; an unset variable gives an empty string,
 * except in tmpDir(), which falls back to the system's temporary folder.
 */
#include "TestEnvironment.h"
#include <QDir>

namespace TestEnvironment {
QString binDir() { return qEnvironmentVariable("PLAYERMIVO_BIN_DIR"); }
QString sourceDir() { return qEnvironmentVariable("PLAYERMIVO_SOURCE_DIR"); }
QString buildDir() { return qEnvironmentVariable("PLAYERMIVO_BUILD_DIR"); }
QString tmpDir()
{
    const QString dir = qEnvironmentVariable("TEST_TMP_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}
}
