// SPDX-License-Identifier: MIT
// On Windows, the windows a library shows from the thread of its call: a message box or a dialog
// of its own means that the call waits for the user's answer, not that the library hangs.
#pragma once

#if defined(_WIN32)

// A visible top-level window of the thread that is none of Qt's (the program's own windows live
// on the thread that makes an in-process library's calls), or nullptr.
void *libraryWindowOfThread(unsigned long threadId);

// Brings the window to the front, where Windows lets this process do so.
void bringWindowToFront(void *window);

#endif
