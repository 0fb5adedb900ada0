// SPDX-License-Identifier: MIT
// Writing the panel's PNG files.
#include "record/screenshot_saver.h"

#include "record/capture_file.h"
#include "record/capture_name.h"

#include <QDir>
#include <QFile>

#include <array>

// Saves one picture of the panel as two PNG files, at scale 1 and at kLargeScale, and returns
// either both paths or an error with an empty list.
ScreenshotSaver::ScreenshotSaver(Clock now) : now_(std::move(now)) {}

ScreenshotSaver::Result ScreenshotSaver::save(const LedColours &colours, const QString &folder,
                                              const QString &gamePath) {
    // In the order of the suffixes below: paths[k] is written at kScales[k].
    constexpr std::array kScales{1, kLargeScale};
    const NewCaptureFiles files =
        createCaptureFiles(folder, captureStem(gamePath, now_()),
                           {QStringLiteral(".png"), QStringLiteral("@%1x.png").arg(kLargeScale)});
    Result result{files.paths, files.error};
    for (std::size_t k = 0; result.ok() && k < kScales.size(); ++k) {
        const QString &path = files.paths[qsizetype(k)];
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             renderPanel(colours, kScales[k]).save(&file, "PNG") && file.flush();
        if (!written)
            result.error = QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    // A failure at either scale removes both files, even one already written in full. Each QFile
    // went out of scope with its pass of the loop, so none is still open here.
    if (!result.ok()) {
        for (const QString &path : result.paths)
            QFile::remove(path);
        result.paths.clear();
    }
    return result;
}
