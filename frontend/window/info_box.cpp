// SPDX-License-Identifier: MIT
// The Info box.
#include "frontend/window/info_box.h"

#include <QDir>
#include <QMessageBox>
#include <QStringList>

#include <cstring>

QString infoText(const char *libraryBuffer, std::size_t size, const QString &documentsFolder) {
    const void *zero = std::memchr(libraryBuffer, 0, size);
    const auto length =
        zero ? static_cast<const char *>(zero) - libraryBuffer : static_cast<std::ptrdiff_t>(size);
    const QStringList lines = {
        // The lines of our own spell the program's name as its menu entry and manual do; the
        // caption keeps its own spelling.
        QStringLiteral("GLOWtile Simulator, the desktop front end for the GLOWtile game device"),
        QStringLiteral("version 1.0 date 2004-11-14"),
        documentsFolder.isEmpty()
            ? QStringLiteral("The GLOWtile Simulator project: its documents (README.md, docs/) "
                             "come with its sources")
            : QStringLiteral("The GLOWtile Simulator project: its documents are in %1 "
                             "(Help/Documentation)")
                  .arg(QDir::toNativeSeparators(documentsFolder)),
        QStringLiteral("written by the GLOWtile Simulator project's contributors,"),
        QString(20, QLatin1Char(' ')) + QStringLiteral("as recorded in its version history"),
        QStringLiteral("MIT licence; its text is in the file LICENSE of the sources"),
        QString(),
        QStringLiteral("using"),
        QString(),
        QString::fromLocal8Bit(libraryBuffer, length),
    };
    return lines.join(QStringLiteral("\r\n"));
}

namespace {
void showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    // The library's text is shown as it is, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    // Qt's labels break lines at LF and would show a lone CR as a glyph.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.exec();
}
} // namespace

void QtInfoBox::show(QWidget *parent, const QString &title, const QString &text) {
    showBox(QMessageBox::Information, parent, title, text);
}

void QtInfoBox::warn(QWidget *parent, const QString &title, const QString &text) {
    showBox(QMessageBox::Warning, parent, title, text);
}
