// SPDX-License-Identifier: MIT
// The key map's entries in the settings file, and the checks a saved map must pass.
#include "frontend/settings/settings_file.h"
#include "frontend/settings/settings_groups.h"

#include "frontend/input/key_names.h"
#include "frontend/input/reserved_keys.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {

// Virtual-key codes run from 1 to 254; 0 stands for an input without a key.
constexpr int kLastKeyCode = 0xFE;

// Whole numbers only: the INI format hands back text, native formats hand back numbers.
std::optional<int> wholeNumber(const QVariant &value) {
    bool ok = false;
    int number = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        // Base 10 is fixed, so " 65 " gives 65, while "0x41", "6.5" and an empty text leave ok
        // false.
        number = value.toString().trimmed().toInt(&ok, 10);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toInt(&ok);
        break;
    // An absent entry arrives as an invalid QVariant and ends here with ok still false, as do a
    // bool and a double, so the caller gets nullopt and not a misleading 0.
    default:
        break;
    }
    return ok ? std::optional(number) : std::nullopt;
}

QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Reads relative to the group the caller has open in settings. The first fault ends the reading
// with its reason, so a map is handed back only when each input's entry has passed; no part of a
// refused one gets out.
SavedKeyMap readKeyMapGroup(QSettings &settings) {
    const auto refused = [](const QString &why) -> SavedKeyMap { return failure(why); };

    const std::optional<int> version = wholeNumber(settings.value(SettingsFile::kVersionKey));
    if (!version)
        return refused(QStringLiteral("it has no format version"));
    if (*version != kKeyMapVersion)
        return refused(QStringLiteral("its format version %1 is not known").arg(*version));
    if (const QStringList groups = settings.childGroups(); !groups.isEmpty())
        return refused(QStringLiteral("it has an unknown entry %1").arg(quoted(groups.front())));

    // The version shares the group with the inputs, so it is taken out before the names are
    // matched against the input ids.
    QStringList names = settings.childKeys();
    names.removeAll(SettingsFile::kVersionKey);
    for (const QString &name : names) {
        const bool known = std::any_of(
            kDeviceInputs.begin(), kDeviceInputs.end(),
            [&](const DeviceInputInfo &info) { return name == QLatin1String(info.id); });
        if (!known)
            return refused(QStringLiteral("it names an unknown input %1").arg(quoted(name)));
    }

    KeyMap map;
    std::set<int> taken;
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInput input{static_cast<std::uint8_t>(i)};
        const QString name = QLatin1String(inputInfo(input).id);
        if (!settings.contains(name))
            return refused(QStringLiteral("it has no key for %1").arg(quoted(name)));
        const std::optional<int> code = wholeNumber(settings.value(name));
        if (!code)
            return refused(QStringLiteral("the key of %1 is not a key code").arg(quoted(name)));
        // The range is checked on the int, before the narrowing below: 65601 cast to 16 bits would
        // become 65 and pass as a valid key.
        if (*code < 0 || *code > kLastKeyCode)
            return refused(
                QStringLiteral("the key of %1 is out of range (%2)").arg(quoted(name)).arg(*code));
        const auto key = static_cast<std::uint16_t>(*code);
        // Skipped before the duplicate check, so several inputs may be without a key.
        if (key == kNoKey)
            continue;
        const QString caption = QString::fromStdString(keyCaption(key));
        if (reservedKey(key))
            return refused(QStringLiteral("it gives the program's own key %1 to %2")
                               .arg(caption, quoted(name)));
        // insert() reports false when an earlier input already took this key.
        if (!taken.insert(key).second)
            return refused(QStringLiteral("it gives the key %1 to two inputs").arg(caption));
        map.assign(input, key);
    }
    return std::optional(map);
}

// Writes an entry for inputs without a key too, since readKeyMapGroup() refuses a map that lacks
// one. The version entry it also demands is not written here. The int cast stores a type that
// wholeNumber() accepts.
void writeKeyMapGroup(QSettings &settings, const KeyMap &map) {
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInput input{static_cast<std::uint8_t>(i)};
        settings.setValue(QLatin1String(inputInfo(input).id), int(map.keyFor(input)));
    }
}
