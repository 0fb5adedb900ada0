// SPDX-License-Identifier: MIT
// The key map's and the pad button maps' way from the configuration to the run and back.
#include "frontend/window/key_mapping.h"

#include "frontend/gamepad/game_pads.h"
#include "frontend/session/run_session.h"
#include "frontend/settings/settings_record.h"
#include "frontend/window/caption.h"
#include "frontend/window/keys_dialog.h"

// Moves the key map and the pad button maps between the settings, the run and the dialogs. The
// keys live in the session and are read back from it, while the pad maps live in padMaps_ and go
// to the pads when there are any. useSavedMap applies what the settings hold; later edit hands the
// current pair to the dialog, applies what changed and then saves it. Keys and pad maps are
// handled apart, so trouble with one leaves the other in use.
KeyMapping::KeyMapping(RunSession &session, KeysDialogs &dialogs, SettingsRecord &settings)
    : session_(session), dialogs_(dialogs), settings_(settings) {}

// Passes on the present maps at once, so this may be called before or after useSavedMap.
void KeyMapping::setGamePads(GamePads *pads) {
    pads_ = pads;
    if (pads_)
        pads_->setButtonMaps(padMaps_);
}

void KeyMapping::useSavedMap(QWidget *parent) {
    const SavedKeyMap &saved = settings_.keyMap();
    // Three outcomes: an error is reported, a map is applied, and an empty value (nothing saved)
    // passes silently; hence the double dereference.
    if (!saved)
        dialogs_.warn(parent, QString::fromLatin1(kCaption),
                      QStringLiteral("The keys saved in %1 cannot be used: %2.\n\nThe default "
                                     "keys are used instead.")
                          .arg(settings_.location(), saved.error()));
    else if (*saved)
        session_.setKeyMap(**saved);
    const SavedPadMaps &pads = settings_.padMaps();
    if (!pads) {
        dialogs_.warn(parent, QString::fromLatin1(kCaption),
                      QStringLiteral("The pad buttons saved in %1 cannot be used: %2.\n\nThe "
                                     "default pad buttons are used instead.")
                          .arg(settings_.location(), pads.error()));
    } else if (*pads) {
        padMaps_ = **pads;
        if (pads_)
            pads_->setButtonMaps(padMaps_);
    }
}

void KeyMapping::edit(QWidget *parent) {
    // A copy taken before the dialog opens: the pads are still compared with the old values after
    // the session has got its new keys.
    const InputAssignments current{session_.keyMap(), padMaps_};
    const std::optional<InputAssignments> changed = dialogs_.edit(parent, current);
    if (!changed || *changed == current)
        return;
    if (changed->keys != current.keys) {
        // Applied before saving, so a failed save costs only the next start, not this run.
        session_.setKeyMap(changed->keys);
        if (const auto saved = settings_.saveKeyMap(changed->keys); !saved)
            dialogs_.warn(parent, QString::fromLatin1(kCaption),
                          QStringLiteral("The keys could not be saved in %1: %2. They are "
                                         "used until the program ends.")
                              .arg(settings_.location(), saved.error()));
    }
    if (changed->pads != current.pads) {
        padMaps_ = changed->pads;
        if (pads_)
            pads_->setButtonMaps(padMaps_);
        if (const auto saved = settings_.savePadMaps(padMaps_); !saved)
            dialogs_.warn(parent, QString::fromLatin1(kCaption),
                          QStringLiteral("The pad buttons could not be saved in %1: %2. They "
                                         "are used until the program ends.")
                              .arg(settings_.location(), saved.error()));
    }
}
