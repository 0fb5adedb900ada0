// SPDX-License-Identifier: MIT
// The window's title and notes.
#include "frontend/window/window_text.h"

#include "frontend/window/caption.h"

#include <QDir>
#include <QFileInfo>

// Turns plain values into the words shown to the user and keeps no state between calls. The title
// puts the game's file name before the caption and gathers everything else as marks, in a fixed
// order, after a further dash. The other functions word the output's state, a library that stopped
// and a saved picture.
QString windowTitle(const TitleState &state) {
    QStringList marks;
    if (!state.startNote.isEmpty())
        marks << state.startNote;
    if (!state.callMark.isEmpty())
        marks << state.callMark;
    if (state.inOwnWindow)
        marks << QString::fromLatin1(kOwnWindowMark);
    // At most one mark comes from this chain: paused and rewinding together give "rewinding"
    // alone, and oldestShown counts only while rewinding.
    if (state.rewinding && state.oldestShown)
        marks << QStringLiteral("rewound to the oldest picture kept");
    else if (state.rewinding)
        marks << QStringLiteral("rewinding");
    else if (state.paused)
        marks << QStringLiteral("paused");
    if (!state.fastForward.isEmpty())
        marks << state.fastForward;
    if (state.gifRecording)
        marks << QStringLiteral("recording");
    if (state.recordingInputs)
        marks << QStringLiteral("recording inputs");
    if (state.playingBack)
        marks << QStringLiteral("replay");
    const QString dash = QStringLiteral(" – ");
    QString title = QString::fromLatin1(kCaption);
    if (!state.gamePath.isEmpty())
        title = QFileInfo(state.gamePath).fileName() + dash + title;
    if (!marks.isEmpty())
        title += dash + marks.join(QStringLiteral(", "));
    return title;
}

QString outputStateText(const std::string &state) {
    QString text = QString::fromStdString(state);
    // An empty text has no first character to change, so it stays empty.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString stoppedMessage(bool gameLoaded, const std::string &reason) {
    const QString what =
        gameLoaded ? QStringLiteral("The game has stopped.")
                   : QStringLiteral("The simulation library stopped before a game was loaded.");
    return what + QStringLiteral("\n\n") + QString::fromStdString(reason);
}

QString savedPictureNote(const QStringList &files) {
    if (files.isEmpty())
        return {};
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    // The first file's folder stands for them all: /p/a.png and /p/b.png give "Saved a.png and
    // b.png in /p".
    const QString folder = QDir::toNativeSeparators(QFileInfo(files.front()).absolutePath());
    // One arg() call fills both places in a single pass, so a "%2" inside a file name stays as it
    // is.
    return QStringLiteral("Saved %1 in %2").arg(names.join(QStringLiteral(" and ")), folder);
}
