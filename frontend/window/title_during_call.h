// SPDX-License-Identifier: MIT
// When the title must reach the window system inside a library call: a library that shows a
// window of its own inside a call that holds this thread (a hosted Init) would otherwise leave
// the old title up for as long as the user takes to answer it.
#pragma once

// True when events must be handled once, now, for the new title to show: the library's own
// window came up while a call runs on this thread. A tick, an Init, an Exit or an Info away on
// the worker leaves the event loop running, and a window that went needs no hurry.
bool titleNeedsEventsNow(bool ownWindowShown, bool callRunning, bool tickUnderWay, bool callAway);
