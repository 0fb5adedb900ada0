// SPDX-License-Identifier: MIT
// A helper DLL that a test library depends on. Built twice: the real one beside the library,
// and one of the same name planted where only a careless search would find it.
#include <windows.h>

extern "C" __declspec(dllexport) const char *glowtileHelperWhere() {
    return HELPER_WHERE;
}
