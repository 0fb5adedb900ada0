// SPDX-License-Identifier: MIT
// The tests' tiny check helper: each failed check prints the case it belongs to, and the
// program's exit status says whether any failed.
#pragma once

#include <iostream>
#include <string>

namespace check {

inline int &failures() {
    static int count = 0;
    return count;
}

inline bool that(bool ok, const std::string &what) {
    if (!ok) {
        std::cerr << "FAIL: " << what << '\n';
        ++failures();
    }
    return ok;
}

template <typename A, typename B>
bool equal(const A &actual, const B &expected, const std::string &what) {
    if (actual == expected) {
        return true;
    }
    std::cerr << "FAIL: " << what << ": got " << actual << ", expected " << expected << '\n';
    ++failures();
    return false;
}

inline int finish() {
    if (failures() == 0) {
        std::cout << "all checks passed\n";
        return 0;
    }
    std::cerr << failures() << " checks failed\n";
    return 1;
}

} // namespace check
