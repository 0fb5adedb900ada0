// SPDX-License-Identifier: MIT
// The Simulator window.
#include "window/simulator.h"

#include "input/auto_repeat.h"
#include "input/key_table.h"
#include "input/virtual_key.h"
#include "loop/step_scheduler.h"
#include "window/app_icon.h"
#include "window/argument_text.h"
#include "window/info_box.h"
#include "window/open_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QWindow>

const char *const Simulator::kCaption = "GLOWtile-Simulator";

Simulator::Simulator(const SimFunctions &sim, DeviceLink &deviceLink, OpenDialog &dialog,
                     InfoBox &infoBox, QWidget *parent)
    : QMainWindow(parent), sim_(sim), Dialog(dialog), infoBox_(infoBox), output_(deviceLink),
      panel_(new PanelWidget(this)) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(appIcon());
    setCentralWidget(panel_);
    createMenus();
    // The client area never changes size, so neither does the window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // No child takes the keyboard focus: every key goes to this window's handlers.
    setFocusPolicy(Qt::StrongFocus);
    paintedLedRed_ = panel_->state().ledRed;

    // A coarse timer may move a tick by several ms; the game asks for its pace to the ms.
    StepTimer.setTimerType(Qt::PreciseTimer);
    connect(&StepTimer, &QTimer::timeout, this, &Simulator::onStepTimerTimer);
    StepTimer.start(20);
}

Simulator::~Simulator() = default;

void Simulator::createMenus() {
    QMenu *MenuF = menuBar()->addMenu(QStringLiteral("&File"));
    MenuFO = MenuF->addAction(QStringLiteral("&Open"), this, &Simulator::onMenuFOClick);
    MenuFQ = MenuF->addAction(QStringLiteral("&Quit"), this, &Simulator::onMenuFQClick);
    QMenu *MenuO = menuBar()->addMenu(QStringLiteral("&Output"));
    MenuOA = MenuO->addAction(QStringLiteral("&GLOWtile"), this, &Simulator::onMenuOAClick);
    MenuOA->setCheckable(true);
    QMenu *MEnuH = menuBar()->addMenu(QStringLiteral("&Help"));
    MenuHI = MEnuH->addAction(QStringLiteral("&Info"), this, &Simulator::onMenuHIClick);
    MenuFO->setObjectName(QStringLiteral("MenuFO"));
    MenuFQ->setObjectName(QStringLiteral("MenuFQ"));
    MenuOA->setObjectName(QStringLiteral("MenuOA"));
    MenuHI->setObjectName(QStringLiteral("MenuHI"));
}

QAction *Simulator::menuAction(const char *name) const {
    return findChild<QAction *>(QString::fromLatin1(name));
}

void Simulator::load(const std::string &argumentText) {
    output_.resetHandle();

    show();
    // The window must be on screen and painted before a dialog appears or a game loads. On X11
    // the window is mapped asynchronously, so wait (briefly) until the server has exposed it.
    const QDeadlineTimer deadline(1000);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (unloaded_) // closed by the window manager meanwhile: nothing may be loaded any more
        return;
    repaint();

    KeyState = 0;
    Snes0KeyState = 0;
    Snes1KeyState = 0;

    if (argumentText.empty()) {
        Dialog.setInitialDirectory(QDir::currentPath());
        onMenuFOClick();
        return;
    }
    const std::string path = gamePathFromArgumentText(argumentText);
    Dialog.setInitialDirectory(QFile::decodeName(QByteArray::fromStdString(path)));
    SimHandle = sim_.init(path.c_str());
}

void Simulator::onMenuFOClick() {
    const QString previousDirectory = QDir::currentPath();
    Dialog.setFileName(QString());
    Dialog.showOpen(this);
    Dialog.setInitialDirectory(Dialog.fileName());
    // Whatever folder the dialog left current, relative paths of the user's shell stay valid.
    QDir::setCurrent(previousDirectory);

    const QString fileName = Dialog.fileName();
    if (fileName.isEmpty())
        return;
    sim_.exit(SimHandle);
    SimHandle = sim_.init(QFile::encodeName(fileName).constData());
    StepTimer.start(20);
}

void Simulator::onMenuFQClick() {
    close();
}

void Simulator::onMenuOAClick() {
    output_.toggle();
    MenuOA->setChecked(output_.checked());
}

void Simulator::onMenuHIClick() {
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    sim_.info(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    infoBox_.show(this, windowTitle(), infoText(buffer.data(), buffer.size()));
}

void Simulator::closeEvent(QCloseEvent *event) {
    onUnload();
    event->accept();
}

void Simulator::onUnload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // The device goes first: the simulation's end must not find a frame still on its way.
    output_.shutdown();
    sim_.exit(SimHandle);
    // No library call may follow the end of the simulation.
    StepTimer.stop();
}

void Simulator::onStepTimerTimer() {
    if (unloaded_)
        return;
    const int interval = runTick(sim_.step, SimHandle, [this] { UpdatePicture(); });
    // start() restarts the countdown, so the pause is measured from the end of this tick.
    StepTimer.start(interval);
    repaintChangedLeds();
}

void Simulator::UpdatePicture() {
    Picture picture;
    if (!fetchPicture(sim_, SimHandle, picture))
        return;
    GlowTileOutput(picture);
    auto &leds = panel_->state().ledRed;
    for (std::size_t i = 0; i < picture.size(); ++i)
        leds[i] = ledRed(picture[i]);
}

void Simulator::GlowTileOutput(const Picture &pixels) {
    output_.send(pixels.data());
}

void Simulator::repaintChangedLeds() {
    // A few changed LEDs are repainted one by one; beyond that one rectangle around all of
    // them is cheaper than a region of hundreds of small rectangles.
    constexpr int kSeparateRects = 16;
    const auto &leds = panel_->state().ledRed;
    QRegion separate;
    QRect around;
    int count = 0;
    for (int i = 0; i < kLedCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (leds[k] == paintedLedRed_[k])
            continue;
        paintedLedRed_[k] = leds[k];
        const QRect rect = PanelWidget::pixelRect(ledBox(i));
        around = around.united(rect);
        if (++count <= kSeparateRects)
            separate += rect;
    }
    if (count == 0)
        return;
    // Painted now rather than at the toolkit's next update, which may fall on the moment the
    // next tick is due and delay it.
    panel_->repaint(count <= kSeparateRects ? separate : QRegion(around));
}

void Simulator::applyKey(const KeyBinding &binding, bool down) {
    PanelState &state = panel_->state();
    switch (binding.target) {
    case KeyTarget::Buttons:
        state.keyPressedBorder[binding.indicator] = down;
        panel_->updateElement({Element::KeyPressed, binding.indicator});
        KeyState =
            static_cast<std::uint8_t>(down ? KeyState | binding.mask : KeyState & ~binding.mask);
        sim_.setKeyState(SimHandle, KeyState);
        break;
    case KeyTarget::FirstPad:
    case KeyTarget::SecondPad: {
        const int pad = binding.target == KeyTarget::FirstPad ? 0 : 1;
        std::uint16_t &field = pad == 0 ? Snes0KeyState : Snes1KeyState;
        state.indicatorShown[static_cast<std::size_t>(pad)][binding.indicator] = down;
        panel_->updateElement(
            {pad == 0 ? Element::Snes0KeyPressed : Element::Snes1KeyPressed, binding.indicator});
        field = static_cast<std::uint16_t>(down ? field | binding.mask : field & ~binding.mask);
        sim_.setSnesKeyState(SimHandle, static_cast<std::uint8_t>(pad), field);
        break;
    }
    }
}

namespace {
const KeyBinding *bindingOf(const QKeyEvent &event) {
    const auto code = windowsVirtualKey(event);
    return code ? findKeyBinding(*code) : nullptr;
}
} // namespace

void Simulator::keyPressEvent(QKeyEvent *event) {
    // Every key event ends here: no typed character goes any further.
    event->accept();
    if (const KeyBinding *binding = bindingOf(*event))
        applyKey(*binding, true);
}

void Simulator::keyReleaseEvent(QKeyEvent *event) {
    event->accept();
    // X11 reports a held key as release/press pairs; the game must see it held throughout.
    if (isRepeatRelease(*event))
        return;
    if (const KeyBinding *binding = bindingOf(*event))
        applyKey(*binding, false);
}

bool Simulator::event(QEvent *event) {
    // Tab and Backtab would otherwise move a focus that no element takes.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QMainWindow::event(event);
}
