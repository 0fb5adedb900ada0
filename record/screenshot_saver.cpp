// SPDX-License-Identifier: MIT
// Writing the panel's PNG files.
#include "record/screenshot_saver.h"

#include "record/capture_file.h"

#include <QDir>
#include <QFile>

#include <array>

ScreenshotSaver::ScreenshotSaver(Clock now) : now_(std::move(now)) {}

Expected<QStringList, QString> ScreenshotSaver::save(const LedColours &colours,
                                                     const QString &folder) {
    constexpr std::array kScales{1, kLargeScale};
    const Expected<QStringList, QString> files = createCaptureFiles(
        folder, now_(), {QStringLiteral(".png"), QStringLiteral("@%1x.png").arg(kLargeScale)});
    if (!files)
        return files;
    for (std::size_t k = 0; k < kScales.size(); ++k) {
        const QString &path = files->at(qsizetype(k));
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             renderPanel(colours, kScales[k]).save(&file, "PNG") && file.flush();
        if (!written) {
            const QString why = QStringLiteral("Cannot write %1: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString());
            file.close();
            for (const QString &made : *files)
                QFile::remove(made);
            return failure(why);
        }
    }
    return files;
}
