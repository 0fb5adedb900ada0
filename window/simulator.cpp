// SPDX-License-Identifier: MIT
// The Simulator window.
#include "window/simulator.h"

#include "device/display_output.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/key_map.h"
#include "input/key_names.h"
#include "input/virtual_key.h"
#include "session/run_session.h"
#include "window/app_icon.h"
#include "window/argument_text.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/led_view.h"
#include "window/open_dialog.h"
#include "window/zoom_fit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cctype>

Simulator::Simulator(const SimulatorParts &parts, QWidget *parent)
    : QMainWindow(parent), session_(parts.session), deviceOutput_(parts.deviceOutput),
      captures_(parts.captures), dialog_(parts.openDialog), infoBox_(parts.infoBox),
      keyMapping_(parts.keyMapping), gamePads_(parts.gamePads), panel_(new PanelWidget(this)),
      settings_(parts.settings), fileWatcher_(parts.reloadTiming, parts.reloadSource) {
    if (settings_)
        recent_ = loadRecentGames(*settings_);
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
    paintTimer_.setSingleShot(true);
    connect(&paintTimer_, &QTimer::timeout, this, &Simulator::paintChangedLeds);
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
    // A note over the panel that names a file just saved: out of the way of the mouse, the
    // keyboard and dropped files, gone by itself.
    note_ = new QLabel(panel_);
    note_->setObjectName(QStringLiteral("note"));
    note_->setTextFormat(Qt::PlainText);
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    note_->setStyleSheet(QStringLiteral("QLabel { background: rgba(40, 40, 40, 210); color: white;"
                                        " padding: 3px 6px; border-radius: 3px; }"));
    note_->hide();
    noteTimer_.setSingleShot(true);
    noteTimer_.setInterval(kNoteMs);
    connect(&noteTimer_, &QTimer::timeout, note_, &QWidget::hide);
    captures_.recorder().setFailureHandler([this](const QString &why) {
        // Inside a tick: the message box waits until the tick is over.
        QMetaObject::invokeMethod(
            this, [this, why] { recordingFailed(why); }, Qt::QueuedConnection);
    });
    inputRecorder_.setEndHandler([this](const Expected<void, QString> &ended) {
        // Inside a load or the run's end: a message waits until that is over.
        QMetaObject::invokeMethod(
            this, [this, ended] { inputRecordingEnded(ended); }, Qt::QueuedConnection);
    });
    session_.addListener(inputRecorder_);
    clock_.start();
}

Simulator::~Simulator() {
    // The focus changes while the widgets go; nothing may reach this window then.
    disconnect(qApp, nullptr, this, nullptr);
    ledView_.reset();
    captures_.recorder().setFailureHandler({});
    session_.removeListener(inputRecorder_);
}

namespace {

// One row per menu item, in the menus' order; a new menu title starts a new menu and a row
// without a name is a separator. Every shortcut is a key the key map can never take (F1 to F8,
// F11, F12, Pause, or one pressed with Ctrl), so no shortcut swallows a game's key. A checkable
// item's handler hears every change of its mark, a plain one every click.
struct MenuItemRow {
    const char *menu;
    const char *name; // the object name
    const char *text;
    QList<QKeySequence> shortcuts;
    bool checkable;
    void (Simulator::*onClick)();
    void (Simulator::*onToggle)(bool);
};

const QList<MenuItemRow> &menuTable() {
    using S = Simulator;
    static const QList<MenuItemRow> rows = {
        {"&File", "MenuFO", "&Open", {QKeySequence::Open}, false, &S::onMenuFOClick, nullptr},
        // Beside Open: Ctrl+O opens, Ctrl+Shift+O opens the last game again. The recent games'
        // own menu goes in above it.
        {"&File",
         "MenuFL",
         "Reopen &last game",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_O},
         false,
         &S::reopenLastGame,
         nullptr},
        {"&File", "MenuFQ", "&Quit", {Qt::CTRL | Qt::Key_Q}, false, &S::onMenuFQClick, nullptr},
        {"&Output", "MenuOA", "&GLOWtile", {}, true, &S::onMenuOAClick, nullptr},
        {"&Output", "MenuOS", "", {}, false, nullptr, nullptr},
        {"&Game", "MenuGR", "&Reload", {Qt::Key_F5}, false, &S::reloadGame, nullptr},
        {"&Game",
         "MenuGC",
         "Reload when the file &changes",
         {Qt::SHIFT | Qt::Key_F5},
         true,
         nullptr,
         &S::setReloadOnChange},
        {"&Game", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&Game", "MenuGP", "&Pause", {Qt::Key_Pause, Qt::Key_F6}, true, nullptr, &S::setPaused},
        {"&Game", "MenuGS", "&Step tick", {Qt::Key_F7}, false, &S::stepTick, nullptr},
        {"&Game", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&Game", "MenuGI", "Save p&icture", {Qt::Key_F12}, false, &S::savePicture, nullptr},
        {"&Game",
         "MenuGG",
         "Record &GIF",
         {Qt::SHIFT | Qt::Key_F12},
         true,
         nullptr,
         &S::setRecording},
        {"&Game", "MenuGN", "Record i&nputs", {Qt::Key_F8}, true, nullptr, &S::setRecordingInputs},
        {"&Game", "MenuGF", "Picture &folder…", {}, false, &S::choosePictureFolder, nullptr},
        // Between Output and Help: File, Output and Help keep their order, and Help stays
        // last, where people look for it.
        {"&Input", "MenuIK", "&Keys…", {}, false, &S::onMenuIKClick, nullptr},
        {"&View", "MenuVZ1", "Zoom &1×", {Qt::Key_F1}, true, nullptr, nullptr},
        {"&View", "MenuVZ2", "Zoom &2×", {Qt::Key_F2}, true, nullptr, nullptr},
        {"&View", "MenuVZ3", "Zoom &3×", {Qt::Key_F3}, true, nullptr, nullptr},
        {"&View", "MenuVZ4", "Zoom &4×", {Qt::Key_F4}, true, nullptr, nullptr},
        {"&View", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&View", "MenuVF", "&Full screen", {Qt::Key_F11}, true, nullptr, &S::setFullScreen},
        {"&Help", "MenuHI", "&Info", {}, false, &S::onMenuHIClick, nullptr},
    };
    return rows;
}

} // namespace

void Simulator::createMenus() {
    QMenu *menu = nullptr;
    for (const MenuItemRow &row : menuTable()) {
        const QString title = QString::fromUtf8(row.menu);
        if (!menu || menu->title() != title)
            menu = menuBar()->addMenu(title);
        if (!row.name) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(QString::fromUtf8(row.text));
        item->setObjectName(QString::fromLatin1(row.name));
        item->setShortcuts(row.shortcuts);
        item->setCheckable(row.checkable);
        if (row.onClick)
            connect(item, &QAction::triggered, this, row.onClick);
        if (row.onToggle)
            connect(item, &QAction::toggled, this, row.onToggle);
    }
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
    recentMenu_ = new QMenu(QStringLiteral("Open &Recent"), fileMenu);
    recentMenu_->menuAction()->setObjectName(QStringLiteral("MenuFR"));
    fileMenu->insertMenu(reopenItem_, recentMenu_);
    // Whether the files are still there is looked at only when the menu opens.
    connect(recentMenu_, &QMenu::aboutToShow, this, &Simulator::showRecentGames);
    connect(fileMenu, &QMenu::aboutToShow, this, [this] {
        reopenItem_->setEnabled(!recent_.last().isEmpty() && QFileInfo::exists(recent_.last()));
    });
    connect(qobject_cast<QMenu *>(menuAction("MenuVF")->parent()), &QMenu::aboutToShow, this,
            &Simulator::fitZoomToScreen);
    gameMenu_ = qobject_cast<QMenu *>(pauseItem_->parent());

    outputStateItem_->setEnabled(false);
    stepItem_->setEnabled(false);
    showOutputState();
    // The worker may have opened or lost the device since the last tick.
    connect(outputMenu_, &QMenu::aboutToShow, this, &Simulator::showOutputState);
    auto *zooms = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        const int zoom = i + 1;
        QAction *item = menuAction(QStringLiteral("MenuVZ%1").arg(zoom).toLatin1().constData());
        item->setChecked(zoom == 1);
        zooms->addAction(item);
        connect(item, &QAction::triggered, this, [this, zoom] {
            setZoom(zoom);
            // The user's choice is what the next start tries first.
            if (settings_)
                settings_->setValue(QStringLiteral("view/zoom"), zoom);
        });
        zoomItems_[i] = item;
    }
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

void Simulator::load(const std::string &argumentText) {
    // The zoom kept from the last run before the window appears, so that the window manager
    // places the window at its size. Its frame is not known yet: once it is, a window that
    // does not fit after all takes the largest zoom that does.
    if (settings_)
        setZoom(
            startZoom(settings_->value(QStringLiteral("view/zoom")).toInt(), largestFittingZoom()));
    show();
    // The window must be on screen and painted before a dialog appears or a game loads. On X11
    // the window is mapped asynchronously, so wait (briefly) until the server has exposed it.
    const QDeadlineTimer deadline(1000);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (session_.ended()) // closed by the window manager meanwhile: nothing may be loaded
        return;
    fitZoomToScreen();
    if (panel_->zoom() > largestFittingZoom())
        setZoom(largestFittingZoom());
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &Simulator::fitZoomToScreen,
                Qt::UniqueConnection);
    repaint();

    session_.clearInputs();

    if (argumentText.empty()) {
        dialog_.setInitialDirectory(QDir::currentPath());
        onMenuFOClick();
        // The pads start after the inputs are cleared, so that nothing they hold is lost.
        if (gamePads_ && !session_.ended())
            gamePads_->start();
        return;
    }
    const std::string path = gamePathFromArgumentText(argumentText);
    dialog_.setInitialDirectory(QString::fromStdString(path));
    session_.initGame(path);
    rememberGame(path);
    afterLoad();
    if (gamePads_)
        gamePads_->start();
}

void Simulator::onMenuFOClick() {
    const QString previousDirectory = QDir::currentPath();
    dialog_.setFileName(QString());
    dialog_.showOpen(this);
    dialog_.setInitialDirectory(dialog_.fileName());
    // Whatever folder the dialog left current, relative paths of the user's shell stay valid.
    QDir::setCurrent(previousDirectory);

    const QString fileName = dialog_.fileName();
    if (!fileName.isEmpty())
        openGame(fileName.toStdString());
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
    if (keyMapping_)
        keyMapping_->edit(this);
}

void Simulator::onMenuHIClick() {
    // Asked inside another library call (the library's own message loop), Info comes after it.
    session_.whenLibraryFree([this] {
        const auto buffer = session_.info();
        infoBox_.show(this, QString::fromLatin1(kCaption), infoText(buffer.data(), buffer.size()));
    });
}

void Simulator::closeEvent(QCloseEvent *event) {
    // The pads' releases reach the library while the simulation still runs.
    if (gamePads_)
        gamePads_->stop();
    // The session's end closes its outputs, the recording among them.
    session_.end();
    fileWatcher_.stop();
    if (ledView_)
        ledView_->close();
    event->accept();
}

void Simulator::inputChanged(DeviceInput input, bool held) {
    const DeviceInputInfo &info = inputInfo(input);
    const bool shown = held;
    PanelState &state = panel_->state();
    if (info.group == InputGroup::Buttons) {
        state.keyPressedBorder[info.indicator] = shown;
        panel_->updateElement({Element::KeyPressed, info.indicator});
    } else {
        const int pad = padOf(info.group);
        state.indicatorShown[std::size_t(pad)][info.indicator] = shown;
        panel_->updateElement(
            {pad == 0 ? Element::Snes0KeyPressed : Element::Snes1KeyPressed, info.indicator});
    }
}

void Simulator::tickEnded() {
    showOutputState();
    if (!panel_->ledsChanged())
        return;
    // The full-screen view paints at the toolkit's pace; it has no layout pixels to map.
    if (ledView_ && ledView_->isVisible())
        ledView_->update();
    if (paintTimer_.isActive())
        return;
    const int wait = pacer_.waitBeforePaint(
        clock_.elapsed(), RepaintPacer::periodMs(screen() ? screen()->refreshRate() : 0));
    if (wait == 0)
        paintChangedLeds();
    else
        paintTimer_.start(wait);
}

void Simulator::paintChangedLeds() {
    paintTimer_.stop();
    if (!panel_->ledsChanged())
        return;
    panel_->paintChangedLeds();
    pacer_.painted(clock_.elapsed());
}

void Simulator::keyMapChanged() {
    showKeyCaptions();
}

void Simulator::showKeyCaptions() {
    PanelState &state = panel_->state();
    const KeyMap &map = session_.keyMap();
    for (int i = 0; i < kButtonCount; ++i) {
        const std::uint16_t key = map.keyFor(buttonInput(i));
        state.buttonKeysCaption[std::size_t(i)] = key == kNoKey ? "-" : keyCaption(key);
        panel_->updateElement({Element::KeyPressed, i});
    }
    for (int pad = 0; pad < kPadCount; ++pad)
        state.padKeysCaption[std::size_t(pad)] = padKeysCaption(map, pad);
    panel_->updateElement({Element::Label, int(LabelId::Snes0Keys)});
    panel_->updateElement({Element::Label, int(LabelId::Snes1Keys)});
}

void Simulator::keyPressEvent(QKeyEvent *event) {
    // Every key event ends here: no typed character goes any further.
    event->accept();
    if (const auto code = windowsVirtualKey(*event))
        session_.keyboardKey(*code, true);
}

void Simulator::keyReleaseEvent(QKeyEvent *event) {
    event->accept();
    // X11 reports a held key as release/press pairs; the game must see it held throughout.
    if (isRepeatRelease(*event))
        return;
    if (const auto code = windowsVirtualKey(*event))
        session_.keyboardKey(*code, false);
}

void Simulator::releaseKeyboard() {
    // Once the keys go elsewhere (a menu, a dialog, another window) their releases never
    // arrive here, and a key held meanwhile would stay held in the game for good.
    session_.releaseSource(InputSource::Keyboard);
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

namespace {

// The one local game file dropped, or empty: several files, or anything else, are refused.
QString droppedGameFile(const QMimeData &data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    if (QFileInfo(path).suffix().compare(QStringLiteral("gtbin"), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}

} // namespace

void Simulator::openGame(const std::string &path) {
    beforeLoad();
    session_.openGame(path);
    rememberGame(path);
    afterLoad();
}

void Simulator::beforeLoad() {
    // A recording shows one game: it ends, as a whole file, before the next one starts.
    recordItem_->setChecked(false);
}

void Simulator::afterLoad() {
    // A recording of inputs or a playback may have started or ended with the load.
    showTitle();
    if (!reloadOnChangeItem_->isChecked() || !session_.gamePath())
        return;
    // Watched afresh after every load: the file as loaded is the one that counts as seen.
    fileWatcher_.watch(QString::fromStdString(*session_.gamePath()));
}

void Simulator::reloadGame() {
    if (session_.ended() || !session_.gamePath())
        return;
    beforeLoad();
    session_.reloadGame();
    afterLoad();
}

void Simulator::setReloadOnChange(bool on) {
    if (!followMark(reloadOnChangeItem_, on))
        return;
    if (on)
        afterLoad();
    else
        fileWatcher_.stop();
}

void Simulator::setPaused(bool paused) {
    if (!followMark(pauseItem_, paused))
        return;
    if (paused)
        session_.pause();
    else
        session_.resume();
    stepItem_->setEnabled(session_.paused());
    showTitle();
}

void Simulator::stepTick() {
    if (session_.paused() && !session_.ended())
        session_.tick();
}

namespace {
QString gameFile(const std::optional<std::string> &path) {
    return path ? QString::fromStdString(*path) : QString();
}
QString fileName(const QString &path) {
    return QFileInfo(path).fileName();
}
} // namespace

void Simulator::savePicture() {
    const auto saved =
        captures_.savePicture(panel_->state().ledRed, gameFile(session_.gamePath()), this);
    if (!saved)
        infoBox_.show(this, QString::fromLatin1(kCaption), saved.error());
    else if (!saved->isEmpty())
        showNote(QStringLiteral("Saved %1").arg(fileName(*saved)));
}

void Simulator::choosePictureFolder() {
    if (captures_.choosePictureFolder(this))
        showNote(QStringLiteral("Pictures and recordings go to %1")
                     .arg(QDir::toNativeSeparators(captures_.folder(this))));
}

void Simulator::showNote(const QString &text) {
    note_->setText(text);
    note_->adjustSize();
    // In the panel's bottom left corner, inside its black, at any zoom.
    const QRect panel =
        panel_->toWidget(QRegion(PanelWidget::pixelRect(kBackground))).boundingRect();
    const int margin = 6 * panel_->zoom();
    note_->setMaximumWidth(panel.width() - 2 * margin);
    note_->move(panel.left() + margin, panel.bottom() - margin - note_->height());
    note_->show();
    note_->raise();
    noteTimer_.start();
}

void Simulator::setRecording(bool recording) {
    if (!followMark(recordItem_, recording))
        return;
    if (recording == captures_.recording())
        return;
    const Expected<QString, QString> done =
        !recording ? captures_.stopRecording(session_.gameTime())
        : session_.ended()
            ? Expected<QString, QString>(QString())
            : captures_.startRecording(session_.gameTime(), gameFile(session_.gamePath()), this);
    if (recording && !captures_.recording())
        recordItem_->setChecked(false);
    if (!done)
        infoBox_.show(this, QString::fromLatin1(kCaption), done.error());
    else if (!done->isEmpty())
        showNote((recording ? QStringLiteral("Recording to %1") : QStringLiteral("Recorded %1"))
                     .arg(fileName(*done)));
    showTitle();
}

void Simulator::recordInputsFromStart(NewFile file) {
    inputRecorder_.arm(std::move(file));
    recordInputsItem_->setChecked(true);
}

// A recording of inputs starts at an Init, so that its steps count from the game's start:
// checking the item reloads the running game (with none yet, the next one opened counts).
void Simulator::setRecordingInputs(bool on) {
    if (!followMark(recordInputsItem_, on))
        return;
    if (!on) {
        if (const Expected<void, QString> stopped = inputRecorder_.stop(session_.steps()); !stopped)
            infoBox_.show(this, QString::fromLatin1(kCaption), stopped.error());
        showTitle();
        return;
    }
    if (inputRecorder_.armed() || inputRecorder_.recording())
        return;
    if (session_.ended()) {
        recordInputsItem_->setChecked(false);
        return;
    }
    Expected<std::optional<NewFile>, QString> file =
        captures_.newFile(QStringLiteral(".gtreplay"), this, gameFile(session_.gamePath()));
    if (!file || !*file) {
        recordInputsItem_->setChecked(false);
        if (!file)
            infoBox_.show(this, QString::fromLatin1(kCaption), file.error());
        return;
    }
    inputRecorder_.arm(std::move(**file));
    reloadGame();
    showTitle();
}

void Simulator::inputRecordingEnded(const Expected<void, QString> &ended) {
    if (!inputRecorder_.recording() && !inputRecorder_.armed())
        recordInputsItem_->setChecked(false);
    showTitle();
    if (!ended)
        infoBox_.show(this, QString::fromLatin1(kCaption),
                      QStringLiteral("The inputs could not be recorded: %1").arg(ended.error()));
}

void Simulator::playbackEnded() {
    showTitle();
}

void Simulator::recordingFailed(const QString &why) {
    recordItem_->setChecked(false);
    showTitle();
    infoBox_.show(this, QString::fromLatin1(kCaption), why);
}

void Simulator::setLibraryNote(const QString &note) {
    libraryNote_ = note;
    showTitle();
}

void Simulator::showTitle() {
    QStringList marks;
    if (!libraryNote_.isEmpty())
        marks << libraryNote_;
    if (session_.libraryInOwnWindow())
        marks << QString::fromLatin1(kOwnWindowMark);
    if (session_.paused())
        marks << QStringLiteral("paused");
    if (captures_.recording())
        marks << QStringLiteral("recording");
    if (inputRecorder_.recording())
        marks << QStringLiteral("recording inputs");
    if (session_.playingScript())
        marks << QStringLiteral("replay");
    QString title = QString::fromLatin1(kCaption);
    if (!marks.isEmpty())
        title += QStringLiteral(" – ") + marks.join(QStringLiteral(", "));
    setWindowTitle(title);
}

void Simulator::setZoom(int zoom) {
    panel_->setZoom(zoom);
    zoomItems_[panel_->zoom() - 1]->setChecked(true);
    // A window grown past the screen's edge comes back onto the screen, where it fits.
    if (!isVisible() || !screen())
        return;
    layout()->activate();
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (area.contains(frame) || frame.width() > area.width() || frame.height() > area.height())
        return;
    const int x = std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width());
    const int y = std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height());
    move(x, y);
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
    const QSize available = screenArea_ ? screenArea_()
                            : screen()  ? screen()->availableGeometry().size()
                                        : QSize();
    const QSize panel = PanelWidget::pixelRect(kClientArea).size();
    // The menu bar and the window's frame keep their size at every zoom.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize around = frame + QSize(0, menuBar()->sizeHint().height());
    return ::largestFittingZoom(panel, around, available);
}

void Simulator::setScreenArea(std::function<QSize()> area) {
    screenArea_ = std::move(area);
    fitZoomToScreen();
}

void Simulator::fitZoomToScreen() {
    const int largest = largestFittingZoom();
    for (int i = 1; i < 4; ++i)
        zoomItems_[i]->setEnabled(i + 1 <= largest);
}

// --- Recent games ---

void Simulator::rememberGame(const std::string &path) {
    recent_.add(QString::fromStdString(path));
    if (settings_)
        saveRecentGames(*settings_, recent_);
}

void Simulator::showRecentGames() {
    recentMenu_->clear();
    const QStringList &games = recent_.entries();
    for (int i = 0; i < games.size(); ++i) {
        const QString &path = games[i];
        const QString shown = fontMetrics().elidedText(
            QDir::toNativeSeparators(path), Qt::ElideMiddle, 60 * fontMetrics().averageCharWidth());
        // "&1" to "&8": the number is the access key, and no "&" of the path makes another.
        QAction *item = recentMenu_->addAction(
            QStringLiteral("&%1  %2").arg(i + 1).arg(QString(shown).replace('&', "&&")));
        item->setEnabled(QFileInfo::exists(path));
        connect(item, &QAction::triggered, this, [this, path] { openRecentGame(path); });
    }
    if (games.isEmpty())
        recentMenu_->addAction(QStringLiteral("No games yet"))->setEnabled(false);
    recentMenu_->addSeparator();
    QAction *clear =
        recentMenu_->addAction(QStringLiteral("&Clear list"), this, &Simulator::clearRecentGames);
    clear->setEnabled(!games.isEmpty());
}

void Simulator::openRecentGame(const QString &path) {
    // As File/Open with this file chosen: the dialog starts there next time.
    dialog_.setInitialDirectory(path);
    openGame(path.toStdString());
}

void Simulator::reopenLastGame() {
    const QString last = recent_.last();
    if (last.isEmpty())
        return;
    if (!QFileInfo::exists(last)) {
        infoBox_.warn(this, QString::fromLatin1(kCaption),
                      QStringLiteral("%1 is no longer there.").arg(QDir::toNativeSeparators(last)));
        return;
    }
    openRecentGame(last);
}

void Simulator::clearRecentGames() {
    recent_.clear();
    if (settings_)
        saveRecentGames(*settings_, recent_);
}

void Simulator::openDroppedFile(const QString &path) {
    // As File/Open with this file chosen: the dialog starts there next time.
    dialog_.setInitialDirectory(path);
    openGame(path.toStdString());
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
    std::string text = deviceOutput_.stateText();
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const QString shown = QString::fromStdString(text);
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
    const QString reason = QString::fromStdString(why);
    const QString what = session_.gamePath() ? QStringLiteral("The game has stopped.")
                                             : QStringLiteral("The simulation library stopped "
                                                              "before a game was loaded.");
    QMetaObject::invokeMethod(
        this, [this, what, reason] { tellGameStopped(what + QStringLiteral("\n\n") + reason); },
        Qt::QueuedConnection);
}

void Simulator::tellGameStopped(const QString &message) {
    infoBox_.warn(this, QString::fromLatin1(kCaption), message);
}
