#pragma once
#include <QString>

// Where a test finds the build's programs and its own private folder
// (tests/run_test.sh sets these).
namespace TestEnvironment {
QString binDir();      // PlayerMivo, localstore and langues/
QString sourceDir();   // the repository
QString buildDir();
QString tmpDir();      // private temporary folder of this test run
}
