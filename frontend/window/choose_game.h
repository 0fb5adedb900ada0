// SPDX-License-Identifier: MIT
// File/Open's dialog: the game file chosen, with the current folder kept as it was.
#pragma once

#include <QString>

class OpenDialog;
class QWidget;

// Shows the dialog with no file name filled in; the file chosen, or empty for none. Whatever
// folder the dialog leaves current, the current folder is the one before it, so that the
// relative paths of the user's shell stay valid.
QString chooseGameFile(OpenDialog &dialog, QWidget *parent);
