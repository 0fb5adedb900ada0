// SPDX-License-Identifier: MIT
// Keeping held keys held: the X server's detectable auto-repeat, and spotting repeat releases.
#pragma once

class QKeyEvent;

// On X11, asks the server to send a held key's repeats as presses only, with no releases in
// between; true when the server confirmed it. Does nothing and returns false elsewhere.
// Call once the QGuiApplication exists.
bool requestDetectableAutoRepeat();

// True for a key release that only belongs to an auto-repeat: the key is still held.
bool isRepeatRelease(const QKeyEvent &event);
