// SPDX-License-Identifier: MIT
// A game dropped onto the window: one local file named *.gtbin, in any case of letters.
#pragma once

#include <QString>

class QMimeData;

// The one game file dropped, or empty: several files, or anything else, are refused.
QString droppedGameFile(const QMimeData &data);
