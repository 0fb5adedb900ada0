// SPDX-License-Identifier: MIT
// The check helper of the test programs that also run in the Windows cross build, which has no
// Qt and so no Qt Test: each failed check prints its case, the exit status says whether any did.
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
