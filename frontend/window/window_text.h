// SPDX-License-Identifier: MIT
// The window's words that follow its state: the title, the note on a saved picture, the device
// output's state and the message of a library that stopped.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

// What the title adds while the library, inside a call, waits in a window of its own.
inline constexpr char kOwnWindowMark[] = "the library waits for your answer in its own window";
// What the title adds while the library's host ends the game or starts one (UTF-8).
inline constexpr char kEndingMark[] = "ending the game…";
inline constexpr char kStartingMark[] = "starting the game…";
inline constexpr char kInfoMark[] = "asking the library for its info…";

struct TitleState {
    QString gamePath;  // empty before the first game
    QString startNote; // what the title adds while the library is not there yet
    // What a call that takes a while does meanwhile: kEndingMark, kStartingMark, kInfoMark or
    // empty.
    QString callMark;
    // Inside a call, the library waits for the user in a window of its own.
    bool inOwnWindow = false;
    bool paused = false;
    bool rewinding = false; // shown in place of paused
    // Rewinding, with the oldest picture kept on the screen.
    bool oldestShown = false;
    QString fastForward; // "fast forward 4×" while on
    bool gifRecording = false;
    bool recordingInputs = false;
    bool playingBack = false;
};

// "pong.gtbin – GLOWtile-Simulator – paused, recording": the game's file first, so that two
// windows can be told apart in a task bar that cuts titles short.
QString windowTitle(const TitleState &state);

// The files of one saved picture (1x, then 3x): their names and the folder they are in.
QString savedPictureNote(const QStringList &files);

// The device output's state in words as the Output menu shows it: "Off", "Sending", ...
QString outputStateText(const std::string &state);

// What the window says when the library stopped, with the library's reason.
QString stoppedMessage(bool gameLoaded, const std::string &reason);
