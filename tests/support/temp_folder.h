// SPDX-License-Identifier: MIT
// The one temporary-folder helper of all tests: a fresh private folder, removed with
// everything in it when the test is done.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#else
#include <random>
#endif

// Mode 0700 under /tmp rather than $TMPDIR on POSIX: /tmp keeps socket paths well below the
// socket address limit, and a private folder is what the device link tests need anyway.
class TempFolder {
  public:
    TempFolder() {
#ifndef _WIN32
        char name[] = "/tmp/glowtile-test-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        path_ = name;
#else
        // No mkdtemp: a random name, taken only if the folder did not exist yet.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto folder = std::filesystem::temp_directory_path() /
                                ("glowtile-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(folder)) {
                path_ = folder.generic_string();
            }
        }
        if (path_.empty()) {
            std::abort();
        }
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const {
        return path_;
    }
    std::string operator/(const std::string &name) const {
        return path_ + "/" + name;
    }

    // Creates or replaces the file name in the folder; returns its path.
    std::string write(const std::string &name, std::span<const std::uint8_t> bytes) const {
        const std::string file = *this / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string write(const std::string &name, const std::string &text) const {
        return write(name,
                     std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
    }

  private:
    std::string path_;
};
