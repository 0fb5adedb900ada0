// SPDX-License-Identifier: MIT
// Chooses and prepares the folder where the stand-in puts its device socket: the same folder
// the front end's device link looks in.
#pragma once

#include <optional>
#include <string>

namespace standin {

struct DeviceFolder {
    // Empty when the folder cannot be used; error then says why.
    std::string path;
    std::string error;
};

// requested (from --dir) overrides the default: $XDG_RUNTIME_DIR when absolute, else
// glowtile-<uid> in $TMPDIR or /tmp. A missing folder is created with mode 0700. An existing
// one other than $XDG_RUNTIME_DIR must be a real directory of this user with no access for
// anyone else; $XDG_RUNTIME_DIR must be a directory of this user that neither group nor others
// can write to. Whoever can write there could pose as the device.
DeviceFolder prepareDeviceFolder(const std::optional<std::string> &requested);

} // namespace standin
