// posix_spawn with the output sent nowhere; the child is never waited for.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

extern char** environ;

namespace platform {

bool StartProgramHidden(const char* path, const char* directory) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (directory != nullptr) posix_spawn_file_actions_addchdir_np(&actions, directory);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t child = 0;
    int result = posix_spawn(&child, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) errno = result;
    return result == 0;
}

bool StartProgramOrElevate(const char* path) {
    // A downloaded file carries no execute permission; the run has checked
    // its crc before it gets here.
    struct stat info;
    if (stat(path, &info) == 0 && (info.st_mode & S_IXUSR) == 0) {
        chmod(path, (info.st_mode & 07777) | S_IXUSR);
    }
    return StartProgramHidden(path, nullptr);
}

}  // namespace platform
