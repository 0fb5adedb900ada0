// SPDX-License-Identifier: MIT
// The pad button maps' entries in the configuration: each pad input's controller button by its
// stable name, an empty text for none.
#include "gamepad/pad_map_settings.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// Stores the button maps of all pads as one group of text entries and reads them back as a whole.
// load() passes a group that has entries to readGroup(), which returns at the first mismatch with
// a reason and no maps. save() writes an entry for every input, unassigned ones included, because
// readGroup() refuses a group that lacks one. Both work on the same QSettings and leave the group
// before they return, so the next call starts from the root again.
const QString kGroup = QStringLiteral("padMap");
const QString kVersionKey = QStringLiteral("version");

QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString inputId(int pad, int k) {
    return QLatin1String(inputInfo(padInput(pad, k)).id);
}

// The comparison is exact, letter case included; callers trim the text first.
const ControllerButtonInfo *buttonNamed(const QString &id) {
    const auto *row = std::find_if(
        kControllerButtons.begin(), kControllerButtons.end(),
        [&](const ControllerButtonInfo &info) { return id == QLatin1String(info.id); });
    return row == kControllerButtons.end() ? nullptr : row;
}

// Expects the caller to have entered the group, since the keys here are relative to it.
SavedPadMaps readGroup(QSettings &settings) {
    const auto refused = [](const QString &why) { return SavedPadMaps{std::nullopt, why}; };

    bool ok = false;
    // Read as text, so a number set as an int and one read back from a file parse alike: "1" gives
    // 1, while a missing entry leaves ok false.
    const int version = settings.value(kVersionKey).toString().trimmed().toInt(&ok, 10);
    if (!ok)
        return refused(QStringLiteral("it has no format version"));
    if (version != PadMapSettings::kFormatVersion)
        return refused(QStringLiteral("its format version %1 is not known").arg(version));
    // childKeys() below does not list keys inside nested groups, so these are refused here.
    if (const QStringList groups = settings.childGroups(); !groups.isEmpty())
        return refused(QStringLiteral("it has an unknown entry %1").arg(quoted(groups.front())));

    QStringList names = settings.childKeys();
    // The version is no input and would otherwise be refused as an unknown one.
    names.removeAll(kVersionKey);
    for (const QString &name : names) {
        bool known = false;
        for (int pad = 0; pad < kPadCount; ++pad)
            for (int k = 0; k < kPadButtonCount; ++k)
                known = known || name == inputId(pad, k);
        if (!known)
            return refused(QStringLiteral("it names an unknown input %1").arg(quoted(name)));
    }

    PadButtonMaps maps{};
    for (int pad = 0; pad < kPadCount; ++pad) {
        for (int k = 0; k < kPadButtonCount; ++k) {
            const QString name = inputId(pad, k);
            // A missing entry is an error, whereas an empty text is a valid "no button"; value()
            // alone would make both look the same.
            if (!settings.contains(name))
                return refused(QStringLiteral("it has no entry for %1").arg(quoted(name)));
            const QString id = settings.value(name).toString().trimmed();
            if (id.isEmpty())
                continue;
            const ControllerButtonInfo *button = buttonNamed(id);
            if (!button)
                return refused(QStringLiteral("%1 is no controller button (for %2)")
                                   .arg(quoted(id), quoted(name)));
            PadButtonMap &map = maps[std::size_t(pad)];
            // Must come before assign(), which would quietly move the button from the earlier
            // input to this one. Each pad's map is checked on its own, so two pads may use the
            // same button.
            if (map.padButtonFor(static_cast<int>(button->button)))
                return refused(QStringLiteral("it gives the controller button %1 to two inputs")
                                   .arg(quoted(id)));
            map.assign(static_cast<PadButton>(k), button->button);
        }
    }
    return {maps, QString()};
}

} // namespace

PadMapSettings::PadMapSettings() : settings_(std::make_unique<QSettings>()) {}

PadMapSettings::PadMapSettings(const QString &iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

// Defined here because the unique_ptr needs the complete QSettings type to delete it.
PadMapSettings::~PadMapSettings() = default;

QString PadMapSettings::location() const {
    return settings_->fileName();
}

SavedPadMaps PadMapSettings::load() const {
    QSettings &settings = *settings_;
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return {std::nullopt, QStringLiteral("the file cannot be read")};
    settings.beginGroup(kGroup);
    SavedPadMaps saved;
    // An empty group means nothing was saved, which is not the same as a group without a version.
    if (!settings.allKeys().isEmpty())
        saved = readGroup(settings);
    settings.endGroup();
    return saved;
}

bool PadMapSettings::save(const PadButtonMaps &maps) {
    QSettings &settings = *settings_;
    // Clears leftovers first: an old entry with an unknown name would make the next load() refuse
    // the whole group.
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    settings.setValue(kVersionKey, kFormatVersion);
    for (int pad = 0; pad < kPadCount; ++pad) {
        for (int k = 0; k < kPadButtonCount; ++k) {
            const auto button =
                maps[std::size_t(pad)].controllerButtonFor(static_cast<PadButton>(k));
            // A button without a row in the table is written as an empty text too, so it reads
            // back as unassigned.
            const ControllerButtonInfo *info =
                button ? controllerButtonInfo(static_cast<int>(*button)) : nullptr;
            settings.setValue(inputId(pad, k), info ? QString::fromLatin1(info->id) : QString());
        }
    }
    settings.endGroup();
    // Forces the write now, so that status() can report its failure to the caller.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
