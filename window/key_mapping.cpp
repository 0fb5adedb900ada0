// SPDX-License-Identifier: MIT
// The key map's way from the configuration to the run and back.
#include "window/key_mapping.h"

#include "input/key_map_settings.h"
#include "session/run_session.h"
#include "window/caption.h"
#include "window/keys_dialog.h"

KeyMapping::KeyMapping(RunSession &session, KeysDialogs &dialogs, KeyMapSettings &settings)
    : session_(session), dialogs_(dialogs), settings_(settings) {}

void KeyMapping::useSavedMap(QWidget *parent) {
    // Two layers: the outer one fails when the saved keys cannot be used, the inner one is empty
    // when none are saved.
    const SavedKeyMap saved = settings_.load();
    if (!saved) {
        dialogs_.warn(parent, QString::fromLatin1(kCaption),
                      QStringLiteral("The keys saved in %1 cannot be used: %2.\n\nThe default "
                                     "keys are used instead.")
                          .arg(settings_.location(), saved.error()));
        return;
    }
    // With nothing saved the run's map stays as it is, without a warning.
    if (*saved)
        session_.setKeyMap(**saved);
}

void KeyMapping::edit(QWidget *parent) {
    const std::optional<KeyMap> map = dialogs_.edit(parent, session_.keyMap());
    // Compared by content, so OK on unchanged defaults does not overwrite a saved map that could
    // not be used.
    if (!map || *map == session_.keyMap())
        return;
    // Set before saving: if the save fails, the new keys still work in this run.
    session_.setKeyMap(*map);
    if (const auto saved = settings_.save(*map); !saved)
        dialogs_.warn(parent, QString::fromLatin1(kCaption),
                      QStringLiteral("The keys could not be saved in %1: %2. They are used "
                                     "until the program ends.")
                          .arg(settings_.location(), saved.error()));
}
