// SPDX-License-Identifier: MIT
// Where the POSIX device link finds the driver: a device link "\\.\NAME" is the Unix-domain
// socket NAME in the device folder.
#pragma once

#include <optional>
#include <string>

// $XDG_RUNTIME_DIR when it is an absolute path, and only if it is a directory of this user that
// neither its group nor others can write to. Otherwise glowtile-<uid> in $TMPDIR (when absolute)
// or /tmp, and only if it is a real directory (no link) of this user that nobody else can
// reach. Anyone who could plant a socket there could pose as the driver. When the folder is
// refused, whyNot (if given) receives the reason in words.
std::optional<std::string> deviceFolder(std::string *whyNot = nullptr);

// The socket that stands for devicePath, or nothing (and the reason in whyNot) when devicePath
// has another form, the device folder is refused or the socket path is too long for a socket
// address.
std::optional<std::string> deviceSocketPath(const char *devicePath, std::string *whyNot = nullptr);
