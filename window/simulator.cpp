// SPDX-License-Identifier: MIT
// The Simulator window.
#include "window/simulator.h"

#include "device/display_output.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/virtual_key.h"
#include "panel/panel_marks.h"
#include "reload/game_file_watcher.h"
#include "replay/input_recorder.h"
#include "rewind/fast_forward.h"
#include "rewind/rewind_control.h"
#include "session/run_session.h"
#include "settings/settings_record.h"
#include "window/app_icon.h"
#include "window/dropped_game.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/led_view.h"
#include "window/menu_table.h"
#include "window/open_dialog.h"
#include "window/recent_games_menu.h"
#include "window/window_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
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
      timeControls_(parts.session, parts.fastForward, parts.rewind) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setAcceptDrops(true);
    setWindowIcon(appIcon());
    setCentralWidget(panel_);
    createMenus();
    // The client area never changes size, so neither does the window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // No child takes the keyboard focus: every key goes to this window's handlers.
    setFocusPolicy(Qt::StrongFocus);
    showKeyCaptions();
    // Keys may reach this window without its having the focus (a menu bar that kept the focus
    // after its menu closed passes them on), so its own focus-out is not enough: any change of
    // the focus to another widget or another window (a menu, a dialog) takes the keyboard.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (window != windowHandle())
            releaseKeyboard();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != this)
            releaseKeyboard();
    });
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
                            .quit = [this] { onMenuFQClick(); },
                            .open = [this] { onMenuFOClick(); }});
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
        fastForward_.speed(),
        [this](int speed) {
            setFastForwardSpeed(speed);
            settings_.saveFastForwardSpeed(speed);
        },
        gameMenu_);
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

// A command run from the program rather than from its menu item first sets the item's mark,
// which comes back to the command through the item's toggled signal: then the command goes on
// (true) with the mark and the state in step.
bool Simulator::followMark(QAction *item, bool on) {
    if (item->isChecked() == on)
        return true;
    item->setChecked(on);
    return false;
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
    onMenuFOClick();
}

void Simulator::loadFirstGame(const std::string &path) {
    loading_.loadFirst(path);
}

void Simulator::startTicking() {
    session_.startTicking();
}

void Simulator::onMenuFOClick() {
    if (rewind_.goingBack()) {
        // The replay stops where it stands, and the dialog comes once it has returned, from the
        // event loop: a load inside it would find the old game's going back still under way.
        rewind_.stopGoingBack();
        session_.whenLibraryFree([this] { later([this] { onMenuFOClick(); }); });
        return;
    }
    const QString previousDirectory = QDir::currentPath();
    dialog_.setFileName(QString());
    dialog_.showOpen(this);
    // Whatever folder the dialog left current, relative paths of the user's shell stay valid.
    QDir::setCurrent(previousDirectory);
    loading_.openChosen(dialog_.fileName());
}

void Simulator::onMenuFQClick() {
    close();
}

void Simulator::onMenuOAClick() {
    // During a hosted tick the toggle comes after it, as it would between ticks: the tick's
    // pictures go where the output stood when it began.
    session_.whenLibraryFree([this] {
        deviceOutput_.toggle();
        outputItem_->setChecked(deviceOutput_.checked());
        showOutputState();
    });
    outputItem_->setChecked(deviceOutput_.checked());
}

void Simulator::onMenuIKClick() {
    keyMapping_.edit(this);
}

void Simulator::onMenuHIClick() {
    // Asked inside another library call (the library's own message loop), Info comes after it.
    session_.whenLibraryFree([this] {
        const auto buffer = session_.info();
        tellUser(infoText(buffer.data(), buffer.size()));
    });
}

void Simulator::closeEvent(QCloseEvent *event) {
    // A replay for going back is abandoned: the run's end comes as soon as it stops.
    rewind_.stopGoingBack();
    goingBack_.close();
    // The pads' releases reach the library while the simulation still runs.
    if (gamePads_)
        gamePads_->stop();
    // The session's end closes its outputs, the recording among them.
    session_.end();
    fileWatcher_.stop();
    // What the end has to tell (a recording that could not be finished) is told now, over the
    // window still on screen: a box left for later would keep the program alive with no window
    // once it was confirmed.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (ledView_)
        ledView_->close();
    event->accept();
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
    if (const auto code = windowsVirtualKey(*event); code && !timeKey(*code, true))
        session_.keyboardKey(*code, true);
}

void Simulator::keyReleaseEvent(QKeyEvent *event) {
    event->accept();
    // X11 reports a held key as release/press pairs; the game must see it held throughout.
    if (isRepeatRelease(*event))
        return;
    if (const auto code = windowsVirtualKey(*event); code && !timeKey(*code, false))
        session_.keyboardKey(*code, false);
}

bool Simulator::timeKey(std::uint16_t virtualKey, bool down) {
    if (!timeControls_.key(virtualKey, down))
        return false;
    // A going back cut short (the game stopped) never said it was done; one under way, whose
    // bar let this key in, closes its bar itself.
    if (!down && !rewind_.goingBack())
        goingBack_.close();
    showTitle();
    return true;
}

void Simulator::releaseKeyboard() {
    // Once the keys go elsewhere (a menu, a dialog, another window) their releases never
    // arrive here, and a key held meanwhile would stay held in the game for good.
    session_.releaseSource(InputSource::Keyboard);
    if (timeControls_.releaseKeys())
        showTitle();
}

void Simulator::focusOutEvent(QFocusEvent *event) {
    releaseKeyboard();
    QMainWindow::focusOutEvent(event);
}

void Simulator::hideEvent(QHideEvent *event) {
    releaseKeyboard();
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
        releaseKeyboard();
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
    if (followMark(reloadOnChangeItem_, on))
        loading_.setReloadOnChange(on);
}

void Simulator::setPaused(bool paused) {
    if (!followMark(pauseItem_, paused))
        return;
    timeControls_.setPaused(paused);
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
    if (!followMark(fastForwardItem_, on))
        return;
    fastForward_.setChecked(on);
    showTitle();
}

void Simulator::setFastForwardSpeed(int speed) {
    fastForward_.setSpeed(speed);
    speedMenu_->showSpeed(speed);
    showTitle();
}

namespace {
QString gameFile(const std::optional<std::string> &path) {
    return path ? QString::fromStdString(*path) : QString();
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
    if (!followMark(recordItem_, recording))
        return;
    const Shown shown = captures_.setGifRecording(recording, this);
    recordItem_->setChecked(captures_.gifRecording());
    tell(shown);
    showTitle();
}

void Simulator::recordInputsFromStart(NewFile file) {
    captures_.recordInputsFromStart(std::move(file));
    recordInputsItem_->setChecked(true);
}

void Simulator::setRecordingInputs(bool on) {
    if (!followMark(recordInputsItem_, on))
        return;
    const Shown shown = captures_.setRecordingInputs(on, this);
    recordInputsItem_->setChecked(captures_.recordingInputs());
    if (captures_.reloadNow())
        reloadGame();
    tell(shown);
    showTitle();
}

void Simulator::inputRecordingEnded(const Expected<void, QString> &ended) {
    recordInputsItem_->setChecked(captures_.recordingInputs());
    showTitle();
    tell(captures_.inputRecordingEnded(ended));
}

void Simulator::playbackEnded() {
    showTitle();
}

void Simulator::gifRecordingFailed(const QString &why) {
    recordItem_->setChecked(false);
    showTitle();
    tellUser(why);
}

void Simulator::setLibraryNote(const QString &note) {
    libraryNote_ = note;
    showTitle();
}

void Simulator::showTitle() {
    setWindowTitle(::windowTitle(
        {.gamePath = gameFile(session_.gamePath()),
         .libraryNote = libraryNote_,
         .libraryInOwnWindow = session_.libraryInOwnWindow(),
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
    if (!followMark(fullScreenItem_, on))
        return;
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
    // Heard inside a call that holds this thread (a hosted Init): the new title reaches the
    // window system only once events are handled, so they are, once, here. The gate lets no
    // library call start meanwhile, and the user's input waits until the call has returned.
    if (shown && session_.libraryBusy() && !session_.tickUnderWay())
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
