/* Preloaded into the program by tests: while PLAYERMIVO_TEST_IPC_KEY is set,
 * every System V key derived from a file (ftok) is that number, so a test can
 * put a segment under the key a lock file will get before the file exists.
 * Without the variable the system's own ftok answers. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/ipc.h>

key_t ftok(const char *path, int id)
{
    const char *forced = getenv("PLAYERMIVO_TEST_IPC_KEY");
    if (forced && *forced)
        return (key_t)strtol(forced, NULL, 0);
    key_t (*next)(const char *, int) = (key_t(*)(const char *, int))dlsym(RTLD_NEXT, "ftok");
    return next ? next(path, id) : (key_t)-1;
}
