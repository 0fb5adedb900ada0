// SPDX-License-Identifier: MIT
// A helper DLL that a test library needs, built where the loader does not find it.
extern "C" __declspec(dllexport) int glowtileTestHelper() {
    return 7;
}
