// SPDX-License-Identifier: MIT
// Asks for a recording's game that is nowhere it was looked for: says where the program looked,
// then lets the user pick the game with the Open dialog.
#pragma once

#include <QString>
#include <QStringList>

class OpenDialog;
class QWidget;

// The game chosen, or empty when the user declined.
QString askForRecordedGame(OpenDialog &dialog, QWidget *parent, const QString &gameName,
                           const QStringList &lookedAt);
