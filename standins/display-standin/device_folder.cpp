// SPDX-License-Identifier: MIT
// Choosing, creating and checking the device folder.
#include "standins/display-standin/device_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

std::optional<std::string> absoluteEnvironmentPath(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

DeviceFolder prepareDeviceFolder(const std::optional<std::string> &requested) {
    std::string path;
    bool mustBePrivate = true;
    if (requested) {
        path = *requested;
    } else if (std::optional<std::string> runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR")) {
        path = *runtime;
        mustBePrivate = false;
    } else {
        path = absoluteEnvironmentPath("TMPDIR").value_or("/tmp") + "/glowtile-" +
               std::to_string(geteuid());
    }
    if (path.empty()) {
        return {"", "the device folder's name is empty"};
    }

    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {"", "cannot create " + path + ": " + std::strerror(errno)};
    }
    struct stat info {};
    if (mustBePrivate) {
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            return {"", "refusing to use " + path +
                            ": it must be a directory (not a link) owned by you, with no "
                            "access for group or others"};
        }
    } else if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {"", path + " is not a directory"};
    } else if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {"", "refusing to use " + path +
                        ": it must be owned by you, and neither group nor others may write to it"};
    }
    return {path, ""};
}

} // namespace standin
