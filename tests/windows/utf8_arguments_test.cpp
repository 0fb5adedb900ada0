// SPDX-License-Identifier: MIT
// The arguments arrive whole, also with characters that the code page cannot spell: run with
// the one argument 日本語\game.gtbin.
#include "app/utf8_arguments.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const Utf8Arguments utf8(argc, argv);
    const char *const expected = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\\game.gtbin";
    if (argc != 2 || std::strcmp(argv[1], expected) != 0) {
        std::fprintf(stderr, "got %d arguments, the last one %s\n", argc, argv[argc - 1]);
        return 1;
    }
    return 0;
}
