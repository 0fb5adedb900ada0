// SPDX-License-Identifier: MIT
// The Simulator window.
#include "frontend/window/simulator.h"

#include "frontend/device/display_output.h"
#include "frontend/gamepad/game_pad_poller.h"
#include "frontend/input/auto_repeat.h"
#include "frontend/input/virtual_key.h"
#include "frontend/panel/panel_marks.h"
#include "frontend/reload/game_file_watcher.h"
#include "frontend/replay/input_recorder.h"
#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/run_session.h"
#include "frontend/settings/settings_record.h"
#include "frontend/window/app_icon.h"
#include "frontend/window/choose_game.h"
#include "frontend/window/closing.h"
#include "frontend/window/dropped_game.h"
#include "frontend/window/help_texts.h"
#include "frontend/window/info_box.h"
#include "frontend/window/key_mapping.h"
#include "frontend/window/led_view.h"
#include "frontend/window/menu_table.h"
#include "frontend/window/open_dialog.h"
#include "frontend/window/recent_games_menu.h"
#include "frontend/window/title_during_call.h"
#include "frontend/window/window_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>
#include <QWindow>

Simulator::Simulator(const SimulatorParts &parts, QWidget *parent)
    : QMainWindow(parent), session_(parts.session), deviceOutput_(parts.deviceOutput),
      captureController_(parts.captures), dialog_(parts.openDialog), infoBox_(parts.infoBox),
      keyMapping_(parts.keyMapping), settings_(parts.settings), inputRecorder_(parts.inputRecorder),
      fileWatcher_(parts.fileWatcher), gamePads_(parts.gamePads),
      captures_(parts.session, parts.captures, parts.inputRecorder), panel_(new PanelWidget(this)),
      loading_(parts.session, parts.openDialog, parts.settings, parts.fileWatcher),
      note_(new NoteLabel(panel_)), repaint_(*panel_), zoom_(*this, *panel_, parts.settings),
      fastForward_(parts.fastForward), rewind_(parts.rewind),
      timeControls_(parts.session, parts.fastForward, parts.rewind),
      keyboardRelease_(parts.session, timeControls_, [this] { showTitle(); }),
      deferred_(parts.session, parts.deviceOutput) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setAcceptDrops(true);
    setWindowIcon(appIcon());
    setCentralWidget(panel_);
    createMenus();
    followSettings();
    captures_.setReload([this] { reloadGame(); });
    // The client area never changes size, so neither does the window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // No child takes the keyboard focus: every key goes to this window's handlers.
    setFocusPolicy(Qt::StrongFocus);
    showKeyCaptions();
    // Keys may reach this window without its having the focus (a menu bar that kept the focus
    // after its menu closed passes them on), so its own focus-out is not enough: any change of
    // the focus to another widget or another window (a menu, a dialog) takes the keyboard.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow *window) { keyboardRelease_.focusMoved(window == windowHandle()); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { keyboardRelease_.focusMoved(now == this); });
    connect(&fileWatcher_, &GameFileWatcher::reloadNow, this, &Simulator::reloadGame);
    // A recording shows one game: it ends, as a whole file, before the next one starts.
    loading_.setLoadHandlers([this] { recordItem_->setChecked(false); }, [this] { showTitle(); });
    // Heard inside a tick, a load, the run's end or a rewind's end: what they tell waits until
    // that is over.
    captureController_.recorder().setFailureHandler(
        [this](const QString &why) { later([this, why] { gifRecordingFailed(why); }); });
    inputRecorder_.setEndHandler([this](const Expected<void, QString> &ended) {
        later([this, ended] { inputRecordingEnded(ended); });
    });
    rewind_.setInexactHandler([this](const std::string &why) {
        later([this, why] { tellUser(QString::fromStdString(why)); });
    });
    rewind_.setShownHandler([this] {
        tickEnded();
        // Holding on goes back no further: the title says so.
        if (rewind_.atOldest())
            showTitle();
    });
    rewind_.setProgressHandler(
        [this](std::uint64_t steps, std::uint64_t step) { goingBack_.update(steps, step); });
    goingBack_.setCommands({.cancel = [this] { rewind_.stopGoingBack(); },
                            .quit = [this] { quit(); },
                            .open = [this] { openGame(); }});
}

Simulator::~Simulator() {
    // The focus changes while the widgets go; nothing may reach this window then.
    disconnect(qApp, nullptr, this, nullptr);
    ledView_.reset();
    captureController_.recorder().setFailureHandler({});
    inputRecorder_.setEndHandler({});
    disconnect(&fileWatcher_, nullptr, this, nullptr);
    rewind_.setShownHandler({});
    rewind_.setProgressHandler({});
    rewind_.setInexactHandler({});
}

void Simulator::createMenus() {
    addMenus(*menuBar(), *this);
    outputItem_ = menuAction("MenuOA");
    outputStateItem_ = menuAction("MenuOS");
    reloadOnChangeItem_ = menuAction("MenuGC");
    pauseItem_ = menuAction("MenuGP");
    stepItem_ = menuAction("MenuGS");
    recordItem_ = menuAction("MenuGG");
    recordInputsItem_ = menuAction("MenuGN");
    fullScreenItem_ = menuAction("MenuVF");
    reopenItem_ = menuAction("MenuFL");
    outputMenu_ = qobject_cast<QMenu *>(outputItem_->parent());
    auto *fileMenu = qobject_cast<QMenu *>(reopenItem_->parent());
    fileMenu->insertMenu(reopenItem_,
                         new RecentGamesMenu(
                             loading_.recentGames(),
                             [this](const QString &path) { openRecentGame(path); }, fileMenu));
    connect(fileMenu, &QMenu::aboutToShow, this,
            [this] { reopenItem_->setEnabled(loading_.lastGame().ok()); });
    connect(qobject_cast<QMenu *>(menuAction("MenuVF")->parent()), &QMenu::aboutToShow, this,
            [this] { zoom_.fitToScreen(); });
    gameMenu_ = qobject_cast<QMenu *>(pauseItem_->parent());
    fastForwardItem_ = menuAction("MenuGW");
    speedMenu_ = new FastForwardSpeedMenu(
        fastForward_.speed(), [this](int speed) { setFastForwardSpeed(speed); }, gameMenu_);
    const QList<QAction *> gameItems = gameMenu_->actions();
    const qsizetype after = gameItems.indexOf(fastForwardItem_) + 1;
    gameMenu_->insertMenu(after < gameItems.size() ? gameItems[after] : nullptr, speedMenu_);

    outputStateItem_->setEnabled(false);
    stepItem_->setEnabled(false);
    showOutputState();
    // The worker may have opened or lost the device since the last tick.
    connect(outputMenu_, &QMenu::aboutToShow, this, &Simulator::showOutputState);
    zoom_.takeItems({menuAction("MenuVZ1"), menuAction("MenuVZ2"), menuAction("MenuVZ3"),
                     menuAction("MenuVZ4")});
}

// A checkable item's command runs once, from the item or from the program alike; its mark then
// shows the state the command left, without running the command again.
void Simulator::showMark(QAction *item, bool on) {
    const QSignalBlocker quiet(item);
    item->setChecked(on);
}

// The marks of what the settings keep follow the record, whoever changes it: the menu item, the
// program's own choice at start, or anyone else.
void Simulator::followSettings() {
    reloadOnChangeFollowed_ = settings_.listenToReloadOnChange([this](bool on) {
        showMark(reloadOnChangeItem_, on);
        loading_.setReloadOnChange(on);
    });
    fastForwardSpeedFollowed_ =
        settings_.listenToFastForwardSpeed([this](int speed) { showFastForwardSpeed(speed); });
    // As the record stands at the start: the item's mark, and the watch from the first load on.
    showMark(reloadOnChangeItem_, settings_.reloadOnChange());
    if (settings_.reloadOnChange())
        loading_.setReloadOnChange(true);
}

QAction *Simulator::menuAction(const char *name) const {
    return findChild<QAction *>(QString::fromLatin1(name));
}

void Simulator::showAndWait() {
    show();
    // The window must be on screen and painted before a dialog appears or a game loads. On X11
    // the window is mapped asynchronously, so wait (briefly) until the server has exposed it.
    const QDeadlineTimer deadline(1000);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (session_.ended())
        return;
    zoom_.windowShown();
    repaint();
}

bool Simulator::ended() const {
    return session_.ended();
}

void Simulator::clearInputs() {
    session_.clearInputs();
}

void Simulator::askForGame() {
    dialog_.setInitialDirectory(QDir::currentPath());
    openGame();
}

void Simulator::loadFirstGame(const std::string &path) {
    loading_.loadFirst(path);
}

void Simulator::openGame() {
    if (rewind_.goingBack()) {
        // The replay stops where it stands, and the dialog comes once it has returned, from the
        // event loop: a load inside it would find the old game's going back still under way.
        rewind_.stopGoingBack();
        session_.whenLibraryFree([this] { later([this] { openGame(); }); });
        return;
    }
    loading_.openChosen(chooseGameFile(dialog_, this));
}

void Simulator::startTicking() {
    session_.startTicking();
}

void Simulator::quit() {
    close();
}

void Simulator::toggleDeviceOutput() {
    deferred_.toggleDeviceOutput([this] {
        outputItem_->setChecked(deviceOutput_.checked());
        showOutputState();
    });
    outputItem_->setChecked(deviceOutput_.checked());
}

void Simulator::editKeys() {
    keyMapping_.edit(this);
}

void Simulator::showInfo() {
    deferred_.showInfo(documentationFolder(), [this](const QString &text) { tellUser(text); });
}

void Simulator::showKeysHelp() {
    infoBox_.show(this, QString::fromLatin1(kCaption), keysHelpText(session_.keyMap()));
}

void Simulator::openDocumentation() {
    const QString folder = documentationFolder();
    if (folder.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        infoBox_.warn(this, QString::fromLatin1(kCaption),
                      folder.isEmpty()
                          ? QStringLiteral("The documents (README.md, docs/) are not installed "
                                           "with this copy of the program; they come with its "
                                           "sources.")
                          : QStringLiteral("The documents are in %1; no program to show a "
                                           "folder could be started.")
                                .arg(QDir::toNativeSeparators(folder)));
}

void Simulator::closeEvent(QCloseEvent *event) {
    // A replay for going back is abandoned: the run's end comes as soon as it stops.
    rewind_.stopGoingBack();
    goingBack_.close();
    // A hosted Exit (or an Init that the end waits for) is away on the worker: the window
    // stays on screen, alive and saying so, and closes once the Exit has returned.
    if (!endRun(session_, fileWatcher_, gamePads_, closing_)) {
        event->ignore();
        return;
    }
    // What the end has to tell (a recording that could not be finished) is told now, over the
    // window still on screen: a box left for later would keep the program alive with no window
    // once it was confirmed.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (ledView_)
        ledView_->close();
    event->accept();
}

void Simulator::gameStarted(const std::string &path) {
    // Whenever the load completes: the title names the game, and the loading remembers and
    // watches it.
    loading_.gameStarted(path);
}

void Simulator::gameEnded() {
    // The Exit that a close waited for has returned; the window closes from the event loop,
    // once the end's last steps have run.
    if (closing_)
        later([this] { close(); });
}

void Simulator::awayCallChanged(AwayCall call) {
    (void)call;
    showTitle();
}

void Simulator::inputChanged(DeviceInput input, bool held) {
    panel_->updateElement(markHeld(panel_->state(), input, held));
}

void Simulator::tickEnded() {
    showOutputState();
    if (!panel_->ledsChanged())
        return;
    // The full-screen view paints at the toolkit's pace; it has no layout pixels to map.
    if (ledView_ && ledView_->isVisible())
        ledView_->update();
    repaint_.ledsChanged(screen() ? screen()->refreshRate() : 0);
}

void Simulator::keyMapChanged() {
    showKeyCaptions();
}

void Simulator::showKeyCaptions() {
    for (const ElementRef changed : ::showKeyCaptions(panel_->state(), session_.keyMap()))
        panel_->updateElement(changed);
}

void Simulator::keyPressEvent(QKeyEvent *event) {
    // Every key event ends here: no typed character goes any further.
    event->accept();
    if (const auto code = windowsVirtualKey(*event); code && !heldKey(*code, true))
        session_.keyboardKey(*code, true);
}

void Simulator::keyReleaseEvent(QKeyEvent *event) {
    event->accept();
    // X11 reports a held key as release/press pairs; the game must see it held throughout.
    if (isRepeatRelease(*event))
        return;
    if (const auto code = windowsVirtualKey(*event); code && !heldKey(*code, false))
        session_.keyboardKey(*code, false);
}

bool Simulator::heldKey(std::uint16_t virtualKey, bool down) {
    const HeldActionCommand *held = heldActionCommand(virtualKey);
    if (!held)
        return false;
    (this->*held->onHold)(down);
    return true;
}

void Simulator::holdFastForward(bool held) {
    timeControls_.hold(HeldAction::FastForward, held);
    timeChanged(held);
}

void Simulator::holdRewind(bool held) {
    timeControls_.hold(HeldAction::Rewind, held);
    timeChanged(held);
}

void Simulator::timeChanged(bool held) {
    // A going back cut short (the game stopped) never said it was done; one under way, whose
    // bar let this key in, closes its bar itself.
    if (!held && !rewind_.goingBack())
        goingBack_.close();
    showTitle();
}

void Simulator::focusOutEvent(QFocusEvent *event) {
    keyboardRelease_.lost();
    QMainWindow::focusOutEvent(event);
}

void Simulator::hideEvent(QHideEvent *event) {
    keyboardRelease_.lost();
    QMainWindow::hideEvent(event);
}

bool Simulator::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab and Backtab would otherwise move a focus that no element takes.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::WindowDeactivate:
        // Keys reach the active window even when no widget has the focus.
        keyboardRelease_.lost();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

// --- Game and View menus: tools for people who write games ---

void Simulator::reloadGame() {
    loading_.reload();
}

void Simulator::setReloadOnChange(bool on) {
    settings_.saveReloadOnChange(on);
}

void Simulator::setPaused(bool paused) {
    timeControls_.setPaused(paused);
    showMark(pauseItem_, paused);
    stepItem_->setEnabled(paused);
    showTitle();
}

void Simulator::stepTick() {
    if (session_.paused() && !session_.ended())
        session_.tick();
}

void Simulator::stepBack() {
    const bool nested = rewind_.goingBack();
    rewind_.stepBack();
    // A replay cut short (the game stopped) never said it was done.
    if (!nested)
        goingBack_.close();
}

void Simulator::setFastForward(bool on) {
    fastForward_.setChecked(on);
    showMark(fastForwardItem_, on);
    showTitle();
}

void Simulator::setFastForwardSpeed(int speed) {
    settings_.saveFastForwardSpeed(speed);
}

void Simulator::showFastForwardSpeed(int speed) {
    fastForward_.setSpeed(speed);
    speedMenu_->showSpeed(speed);
    showTitle();
}

namespace {
QString gameFile(const std::optional<std::string> &path) {
    return path ? QString::fromStdString(*path) : QString();
}

QString awayCallMark(AwayCall call) {
    switch (call) {
    case AwayCall::Ending:
        return QString::fromUtf8(kEndingMark);
    case AwayCall::Starting:
        return QString::fromUtf8(kStartingMark);
    case AwayCall::Info:
        return QString::fromUtf8(kInfoMark);
    case AwayCall::None:
        break;
    }
    return {};
}
} // namespace

void Simulator::savePicture() {
    tell(captures_.savePicture(panel_->state().ledRed, this));
}

void Simulator::choosePictureFolder() {
    tell(captures_.choosePictureFolder(this));
}

void Simulator::tell(const Shown &shown) {
    if (!shown.note.isEmpty())
        note_->showNote(shown.note);
    if (!shown.message.isEmpty())
        tellUser(shown.message);
}

void Simulator::setGifRecording(bool recording) {
    const Shown shown = captures_.setGifRecording(recording, this);
    showMark(recordItem_, captures_.gifRecording());
    tell(shown);
    showTitle();
}

void Simulator::recordInputsFromStart(NewFile file) {
    captures_.recordInputsFromStart(std::move(file));
    showMark(recordInputsItem_, true);
}

void Simulator::setRecordingInputs(bool on) {
    const Shown shown = captures_.setRecordingInputs(on, this);
    showMark(recordInputsItem_, captures_.recordingInputs());
    tell(shown);
    showTitle();
}

void Simulator::inputRecordingEnded(const Expected<void, QString> &ended) {
    showMark(recordInputsItem_, captures_.recordingInputs());
    showTitle();
    tell(captures_.inputRecordingEnded(ended));
}

void Simulator::playbackEnded() {
    showTitle();
}

void Simulator::gifRecordingFailed(const QString &why) {
    showMark(recordItem_, false);
    showTitle();
    tellUser(why);
}

void Simulator::setLibraryNote(const QString &note) {
    startNote_ = note;
    showTitle();
}

void Simulator::showTitle() {
    setWindowTitle(::windowTitle(
        {.gamePath = gameFile(session_.gamePath()),
         .startNote = startNote_,
         .callMark = awayCallMark(session_.awayCall()),
         .inOwnWindow = session_.inOwnWindow(),
         .paused = session_.paused(),
         .rewinding = rewind_.rewinding(),
         .oldestShown = rewind_.atOldest(),
         .fastForward = session_.fastForward()
                            ? QString::fromStdString(fastForwardNote(session_.fastForwardSpeed()))
                            : QString(),
         .gifRecording = captures_.gifRecording(),
         .recordingInputs = inputRecorder_.recording(),
         .playingBack = session_.playingBack()}));
}

void Simulator::setZoom(int zoom) {
    zoom_.setZoom(zoom);
}

void Simulator::setFullScreen(bool on) {
    showMark(fullScreenItem_, on);
    if (!on) {
        if (ledView_)
            ledView_->hide();
        activateWindow();
        return;
    }
    if (!ledView_) {
        ledView_ = std::make_unique<LedView>(panel_->state());
        ledView_->setWindowTitle(QString::fromLatin1(kCaption));
        ledView_->setWindowIcon(windowIcon());
        ledView_->setKeyTarget(this);
        // The game's commands work in the view too; F11 leaves it as Esc does.
        ledView_->addActions(gameMenu_->actions());
        ledView_->addAction(fullScreenItem_);
        connect(ledView_.get(), &LedView::leave, this, [this] { setFullScreen(false); });
    }
    ledView_->showFullScreenOn(screen());
    ledView_->activateWindow();
}

int Simulator::largestFittingZoom() const {
    return zoom_.largestFitting();
}

void Simulator::setScreenArea(std::function<QSize()> area) {
    zoom_.setScreenArea(std::move(area));
}

// --- Recent games and dropped files: opened as File/Open opens the file it chose ---

void Simulator::openRecentGame(const QString &path) {
    loading_.openChosen(path);
}

void Simulator::reopenLastGame() {
    const Expected<QString, QString> last = loading_.lastGame();
    if (last)
        loading_.openChosen(*last);
    else if (!last.error().isEmpty())
        infoBox_.warn(this, QString::fromLatin1(kCaption), last.error());
}

void Simulator::openDroppedFile(const QString &path) {
    loading_.openChosen(path);
}

void Simulator::dragEnterEvent(QDragEnterEvent *event) {
    if (droppedGameFile(*event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void Simulator::dropEvent(QDropEvent *event) {
    const QString path = droppedGameFile(*event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    openDroppedFile(path);
}

// --- The output's state ---

void Simulator::showOutputState() {
    // Cheap enough for every tick: the text is set (and the menu redrawn) only when it changed.
    const QString shown = outputStateText(deviceOutput_.stateText());
    if (outputStateItem_->text() != shown)
        outputStateItem_->setText(shown);
}

// --- A library that waits for the user ---

void Simulator::ownWindowChanged(bool shown) {
    showTitle();
    // Heard inside a call that holds this thread (one that is not away on the worker): the new
    // title reaches the window system only once events are handled, so they are, once, here.
    // The gate lets no library call start meanwhile, and the user's input waits until the call
    // has returned.
    if (titleNeedsEventsNow(shown, session_.callRunning(), session_.tickUnderWay(),
                            session_.awayCall() != AwayCall::None))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- A library that failed ---

void Simulator::gameStopped(const std::string &why) {
    // Heard inside a tick, a key or a menu command: the message waits for the event loop, so
    // that nothing of the run waits on the user. It is told even when a game has been loaded
    // meanwhile (a fault on a tick before the start-up's load): the reason is taken now.
    const QString message = stoppedMessage(session_.gamePath().has_value(), why);
    later([this, message] { infoBox_.warn(this, QString::fromLatin1(kCaption), message); });
}

void Simulator::later(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void Simulator::tellUser(const QString &message) {
    infoBox_.show(this, QString::fromLatin1(kCaption), message);
}
