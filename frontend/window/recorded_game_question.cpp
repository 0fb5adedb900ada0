// SPDX-License-Identifier: MIT
// Asking for a recording's game.
#include "frontend/window/recorded_game_question.h"

#include "frontend/window/caption.h"
#include "frontend/window/open_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

// Lists the places in a question box and, on Open, hands the folder and name to the dialog, runs
// it and returns the name it is left with.
QString askForRecordedGame(OpenDialog &dialog, QWidget *parent, const QString &gameName,
                           const QStringList &lookedAt) {
    QStringList places;
    for (const QString &place : lookedAt)
        places << QDir::toNativeSeparators(place);
    // One arg() call fills in both texts, so a "%2" inside the game's name is not taken for a
    // placeholder.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QString::fromLatin1(kCaption),
        QStringLiteral("The recording's game %1 is not at\n%2\n\nChoose the game file?")
            .arg(gameName, places.join(QLatin1Char('\n'))),
        QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Open);
    if (answer != QMessageBox::Open)
        return {};
    // The recording's own folder: the last place looked at is the game's name beside it.
    dialog.setInitialDirectory(lookedAt.isEmpty() ? QString()
                                                  : QFileInfo(lookedAt.constLast()).absolutePath());
    // Must come before showOpen(): QtOpenDialog preselects this name, then clears it, so
    // cancelling returns empty and not gameName.
    dialog.setFileName(gameName);
    dialog.showOpen(parent);
    return dialog.fileName();
}
