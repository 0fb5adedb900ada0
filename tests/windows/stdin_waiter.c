// SPDX-License-Identifier: MIT
// A Windows program that does nothing until its standard input ends: put in the place of an
// installed program, it stands for a copy the user left running, for as long as a test wants.
#include <stdio.h>

int main(void) {
    while (getchar() != EOF) {
    }
    return 0;
}
