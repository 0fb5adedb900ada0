// SPDX-License-Identifier: MIT
// The pad button maps' entries in the settings file: the controller button of each pad input
// and each device button by its stable name, an empty text for none.
#include "frontend/settings/settings_file.h"
#include "frontend/settings/settings_groups.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Reads one settings group into the two pads' button maps, or refuses it with a reason, and writes
// such maps back. Reading is all or nothing: version, nested groups, names and buttons are checked
// in turn, the first failure returns at once, and the maps are handed out only after every entry
// has passed. Both directions take their entry names from inputInfo(), so they must keep walking
// the same inputs. Neither opens the group; the caller must have entered it.
QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString inputId(int pad, int k) {
    return QLatin1String(inputInfo(padInput(pad, k)).id);
}

// An exact, case-sensitive match; null when no row has this id, which the reader turns into a
// refusal.
const ControllerButtonInfo *buttonNamed(const QString &id) {
    const auto *row = std::find_if(
        kControllerButtons.begin(), kControllerButtons.end(),
        [&](const ControllerButtonInfo &info) { return id == QLatin1String(info.id); });
    return row == kControllerButtons.end() ? nullptr : row;
}

} // namespace

SavedPadMaps readPadMapGroup(QSettings &settings) {
    const auto refused = [](const QString &why) -> SavedPadMaps { return failure(why); };

    bool ok = false;
    // The whole text must be a decimal number: " 1 " passes, while "1x" or a missing entry leaves
    // ok false.
    const int version =
        settings.value(SettingsFile::kVersionKey).toString().trimmed().toInt(&ok, 10);
    if (!ok)
        return refused(QStringLiteral("it has no format version"));
    if (version != kPadMapVersion)
        return refused(QStringLiteral("its format version %1 is not known").arg(version));
    // childKeys() below lists only the group's direct entries, so anything nested deeper has to be
    // caught here.
    if (const QStringList groups = settings.childGroups(); !groups.isEmpty())
        return refused(QStringLiteral("it has an unknown entry %1").arg(quoted(groups.front())));

    // The pads' inputs, and the device's buttons, which either controller presses alike.
    std::vector<std::pair<QString, std::vector<std::pair<int, int>>>> entries;
    // One saved entry fills the same target in both maps, hence two pairs of map index and target.
    for (int i = 0; i < kButtonCount; ++i)
        entries.push_back({QLatin1String(inputInfo(buttonInput(i)).id),
                           {{0, buttonTarget(i)}, {1, buttonTarget(i)}}});
    for (int pad = 0; pad < kPadCount; ++pad)
        for (int k = 0; k < kPadButtonCount; ++k)
            entries.push_back({inputId(pad, k), {{pad, k}}});

    QStringList names = settings.childKeys();
    names.removeAll(SettingsFile::kVersionKey);
    for (const QString &name : names) {
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const auto &entry) { return entry.first == name; });
        if (!known)
            return refused(QStringLiteral("it names an unknown input %1").arg(quoted(name)));
    }

    PadButtonMaps maps{};
    for (const auto &[name, targets] : entries) {
        // A missing entry refuses the group, while an empty one is valid and leaves the input
        // without a button.
        if (!settings.contains(name))
            return refused(QStringLiteral("it has no entry for %1").arg(quoted(name)));
        const QString id = settings.value(name).toString().trimmed();
        if (id.isEmpty())
            continue;
        const ControllerButtonInfo *button = buttonNamed(id);
        if (!button)
            return refused(QStringLiteral("%1 is no controller button (for %2)")
                               .arg(quoted(id), quoted(name)));
        for (const auto &[pad, target] : targets) {
            PadButtonMap &map = maps[std::size_t(pad)];
            // Duplicates are looked for within one map, so a controller button may serve an input
            // of pad 0 and another of pad 1. A device button occupies both maps, so giving its
            // controller button to an input of either pad is refused.
            if (map.targetFor(static_cast<int>(button->button)))
                return refused(QStringLiteral("it gives the controller button %1 to two inputs")
                                   .arg(quoted(id)));
            map.assign(target, button->button);
        }
    }
    return std::optional(maps);
}

// An input without a button is written as empty text rather than skipped, because
// readPadMapGroup() refuses a group that lacks an entry.
void writePadMapGroup(QSettings &settings, const PadButtonMaps &maps) {
    const auto name = [](std::optional<ControllerButton> button) {
        const ControllerButtonInfo *info =
            button ? controllerButtonInfo(static_cast<int>(*button)) : nullptr;
        return info ? QString::fromLatin1(info->id) : QString();
    };
    // The device's buttons are the same in both maps: the first one's are kept.
    for (int i = 0; i < kButtonCount; ++i)
        settings.setValue(QLatin1String(inputInfo(buttonInput(i)).id),
                          name(maps[0].controllerButtonFor(buttonTarget(i))));
    for (int pad = 0; pad < kPadCount; ++pad)
        for (int k = 0; k < kPadButtonCount; ++k)
            settings.setValue(inputId(pad, k),
                              name(maps[std::size_t(pad)].controllerButtonFor(PadButton(k))));
}
