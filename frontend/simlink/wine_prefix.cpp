// SPDX-License-Identifier: MIT
// The simulator's own Wine prefix and the signs that Wine is still preparing it.
#include "frontend/simlink/wine_prefix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Locates the Wine prefix, checks or makes its folder, builds the environment for Wine and
// measures whether Wine is still working. The functions that return a refusal give an empty string
// when they have no objection. simulatorWinePrefix passes over a relative GLOWTILE_WINEPREFIX
// without a word, so winePrefixRefusal has to be asked as well to notice one. The variable is read
// afresh on each call, and the answers agree only while it stays the same. wineProgress joins the
// process table from /proc with the state of the prefix's files.
std::string environmentValue(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The whole of a small file, or "" when it cannot be read. A process may end between listing
// /proc and reading its entry, and a read of a gone process fails with ESRCH: that must count
// as a process not seen, never as an error (a C++ stream throws there).
std::string readSmallFile(const std::string &path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Text gathered before a failed read is dropped, so the caller doesn't parse half an
            // entry.
            if (got < 0)
                text.clear();
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

struct ProcessTimes {
    long parent = 0;
    std::uint64_t ticks = 0;
};

// pid -> parent and CPU ticks, from /proc/PID/stat.
std::map<long, ProcessTimes> processTable() {
    std::map<long, ProcessTimes> table;
    DIR *dir = opendir("/proc");
    // When /proc cannot be opened, dir is null, the loop ends at once and the table stays empty.
    while (dirent *entry = dir ? readdir(dir) : nullptr) {
        // atol gives 0 for names that don't start with a number, such as "self" or "meminfo",
        // which skips them.
        const long pid = std::atol(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string text = readSmallFile("/proc/" + std::string(entry->d_name) + "/stat");
        // The program's name stands in parentheses and may itself hold spaces or parentheses, as
        // in "12 (a) b) S 1", so the last one marks its end. An entry that could not be read is
        // empty and is skipped here too.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // Starts after the parenthesis and the space behind it, at the state letter.
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        ProcessTimes times;
        fields >> state >> times.parent;
        std::string skip;
        // State and parent are fields 3 and 4 of the line; skipping the nine fields 5 to 13 leaves
        // user and system time, 14 and 15, to be read next.
        for (int i = 0; i < 9; ++i) // pgrp ... cmajflt
            fields >> skip;
        std::uint64_t user = 0;
        std::uint64_t system = 0;
        fields >> user >> system;
        times.ticks = user + system;
        table[pid] = times;
    }
    if (dir)
        closedir(dir);
    return table;
}

} // namespace

std::string simulatorWinePrefix() {
    const std::string chosen = environmentValue("GLOWTILE_WINEPREFIX");
    if (!chosen.empty() && chosen[0] == '/')
        return chosen;
    std::string data = environmentValue("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an unset one. With HOME=/home/u the result is then
    // /home/u/.local/share/glowtile-simulator/wine.
    if (data.empty() || data[0] != '/') {
        const std::string home = environmentValue("HOME");
        if (home.empty() || home[0] != '/')
            return {};
        data = home + "/.local/share";
    }
    return data + "/glowtile-simulator/wine";
}

std::string winePrefixRefusal() {
    const std::string chosen = environmentValue("GLOWTILE_WINEPREFIX");
    if (chosen.empty() || chosen[0] == '/')
        return {};
    return "GLOWTILE_WINEPREFIX is set to \"" + chosen +
           "\", which is not an absolute path; set it to the absolute path of a folder for "
           "the Wine prefix, or unset it for the simulator's own";
}

std::string winePrefixFolderRefusal(const std::string &prefix) {
    const bool chosen = !environmentValue("GLOWTILE_WINEPREFIX").empty();
    const std::string what = chosen ? "the Wine prefix " + prefix + " (from GLOWTILE_WINEPREFIX)"
                                    : "the simulator's Wine prefix " + prefix;
    const std::string remedy =
        chosen ? "set GLOWTILE_WINEPREFIX to the absolute path of a folder of yours (it need not "
                 "exist yet), or unset it for the simulator's own"
               : "set GLOWTILE_WINEPREFIX to the absolute path of a folder of yours (it need not "
                 "exist yet)";
    const auto refuse = [&](const std::string &why) {
        return what + " cannot be used: " + why + "; " + remedy;
    };
    struct stat link {};
    struct stat info {};
    // lstat looks at the entry itself and stat at what it leads to, so success here and failure in
    // the next call is taken as a dangling link.
    if (::lstat(prefix.c_str(), &link) == 0) {
        if (::stat(prefix.c_str(), &info) != 0) {
            char target[4096] = {};
            // readlink writes no terminating null, so the text is built from the returned count; a
            // failure gives an empty name.
            const ssize_t n = ::readlink(prefix.c_str(), target, sizeof target - 1);
            return refuse("it is a link to " + std::string(target, n > 0 ? std::size_t(n) : 0) +
                          ", which does not exist (remove the link, or make the folder it names)");
        }
        if (!S_ISDIR(info.st_mode))
            return refuse("it is not a folder");
        if (info.st_uid != ::geteuid())
            return refuse("it belongs to another user, and Wine runs only in a prefix of its "
                          "user's own");
        // Creating entries in a folder needs search permission as well as write permission.
        if (::access(prefix.c_str(), W_OK | X_OK) != 0)
            return refuse("you cannot write to it");
        return {};
    }
    // The nearest folder above it that is there must let the rest be made.
    std::filesystem::path above = std::filesystem::path(prefix).parent_path();
    // Climbs until something exists: for /home/u/a/b with only /home/u there, it tries /home/u/a
    // and stops at /home/u. lstat also stops at a dangling link, which is then reported by name
    // instead of being climbed past.
    while (!above.empty() && above != above.root_path() && ::lstat(above.c_str(), &link) != 0)
        above = above.parent_path();
    if (!above.empty() && ::lstat(above.c_str(), &link) == 0) {
        if (::stat(above.c_str(), &info) != 0)
            return refuse("the folder above it, " + above.string() +
                          ", is a link to a folder that does not exist");
        if (!S_ISDIR(info.st_mode))
            return refuse(above.string() + ", above it, is not a folder");
        if (::access(above.c_str(), W_OK | X_OK) != 0)
            return refuse("it does not exist, and you cannot write in " + above.string() +
                          " to make it");
    }
    // With an error_code the call reports failure instead of throwing, so whatever the checks
    // above didn't foresee, such as a full disk, still becomes a refusal.
    std::error_code error;
    std::filesystem::create_directories(prefix, error);
    if (error)
        return refuse("it cannot be made: " + error.message());
    return {};
}

// Goes two levels up from the program to find the loaders: /usr/bin/wine leads to /usr/lib/wine.
std::string wine32Refusal(const std::string &wine) {
    // Debian's wine is a script over lib/wine/wine (the 32-bit loader, from wine32:i386) and
    // lib/wine/wine64 (from wine64).
    const std::filesystem::path lib =
        std::filesystem::path(wine).parent_path().parent_path() / "lib" / "wine";
    std::error_code error;
    // Refuses only when the 64-bit loader is found and the 32-bit one is not. An installation laid
    // out differently has neither file and passes without objection.
    if (!std::filesystem::exists(lib / "wine64", error) ||
        std::filesystem::exists(lib / "wine", error))
        return {};
    return "it is a 32-bit Windows library, and the Wine installed has only its 64-bit half (" +
           (lib / "wine64").string() + ", no " + (lib / "wine").string() +
           "); install its 32-bit half: on Debian, as root, dpkg --add-architecture i386 && "
           "apt-get update && apt-get install wine32:i386";
}

bool winePrefixIsNew(const std::string &prefix) {
    // wineboot writes it once the prefix is made; the registry files only come when Wine's
    // server leaves, a minute later.
    struct stat info {};
    return ::stat((prefix + "/.update-timestamp").c_str(), &info) != 0;
}

std::vector<std::string> wineEnvironment(const std::string &prefix) {
    std::vector<std::string> environment = {
        "WINEPREFIX=" + prefix,
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
    };
    // An empty WINEDEBUG counts as unset. When the user has set it, this list has no entry for it,
    // so the value must reach Wine through the inherited environment.
    if (environmentValue("WINEDEBUG").empty())
        environment.push_back("WINEDEBUG=-all");
    return environment;
}

// Only a difference between two results means anything. The sum can fall, since a process that
// ends takes its ticks out of it, so compare for inequality and not for growth.
std::uint64_t wineProgress(long hostPid, const std::string &prefix) {
    std::uint64_t sum = 0;
    const std::map<long, ProcessTimes> table = processTable();
    for (const auto &[pid, times] : table) {
        // A descendant of the host: Wine's preparation runs in programs the host starts.
        for (long at = pid, hops = 0; at > 1 && hops < 64; ++hops) {
            // Climbs from each process through its parents. With host 30, parent 30 for 40 and
            // parent 40 for 50, all three are counted once, the host itself at the first hop. The
            // climb gives up at pid 1, at a parent not in the table and after 64 hops; the table
            // is gathered while processes come and go, so its parent links could even form a loop.
            if (at == hostPid) {
                sum += times.ticks;
                break;
            }
            const auto found = table.find(at);
            at = found == table.end() ? 0 : found->second.parent;
        }
    }
    for (const char *part : {"", "/system.reg", "/user.reg", "/drive_c", "/drive_c/windows",
                             "/drive_c/windows/system32", "/drive_c/windows/syswow64"}) {
        struct stat info {};
        // A part that isn't there adds nothing, so its appearance changes the sum. A folder's
        // modification time moves when entries are added or removed in it, which shows files
        // arriving without listing them.
        if (::stat((prefix + part).c_str(), &info) == 0)
            sum += static_cast<std::uint64_t>(info.st_mtim.tv_nsec) +
                   static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
                   static_cast<std::uint64_t>(info.st_size);
    }
    return sum;
}
