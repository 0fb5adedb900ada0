// SPDX-License-Identifier: MIT
// A fresh folder for one test program's files, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Owns a uniquely named folder under the system's temporary directory from construction to
// destruction. The constructor either creates it or aborts the program, so the other methods can
// rely on path_ being set. file() only builds a path, while write() also creates the file.
class TempDir {
  public:
    TempDir() {
#if defined(_WIN32)
        // No mkdtemp here: a random name that create_directory proves is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("gtsim-" + std::to_string(random()));
            // False means the name was already taken; path_ then stays empty and the loop draws
            // another.
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty()) {
            std::abort();
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "gtsim-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so the pattern must be writable and
        // afterwards holds the real name.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
#endif
    }
    ~TempDir() {
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::filesystem::path file(const std::string &name) const {
        return path_ / name;
    }

    // Replaces an existing file; the stream closes on return, so the caller can read the contents
    // at once.
    std::filesystem::path write(const std::string &name,
                                const std::vector<std::uint8_t> &bytes) const {
        const std::filesystem::path p = file(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    const std::filesystem::path &path() const {
        return path_;
    }

  private:
    std::filesystem::path path_;
};
