// SPDX-License-Identifier: MIT
// The Simulator window: a view of one run. It shows the session's LEDs, held inputs and key
// captions, and hands its key events, menu commands and closing to the session; the run itself
// lives in the session.
#pragma once

#include "frontend/record/capture_controller.h"
#include "frontend/rewind/time_controls.h"
#include "frontend/session/session_events.h"
#include "frontend/settings/setting_listeners.h"
#include "frontend/window/caption.h"
#include "frontend/window/capture_commands.h"
#include "frontend/window/deferred_commands.h"
#include "frontend/window/fast_forward_speed_menu.h"
#include "frontend/window/game_loading.h"
#include "frontend/window/going_back_bar.h"
#include "frontend/window/keyboard_release.h"
#include "frontend/window/note_label.h"
#include "frontend/window/paced_repaint.h"
#include "frontend/window/panel_widget.h"
#include "frontend/window/start_up.h"
#include "frontend/window/window_text.h"
#include "frontend/window/zoom_control.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class DisplayOutput;
class FastForward;
class GameFileWatcher;
class GamePadPoller;
class InfoBox;
class InputRecorder;
class KeyMapping;
class LedView;
class NewFile;
class OpenDialog;
class QAction;
class QLabel;
class QMenu;
class RewindControl;
class RunSession;
class SettingsRecord;

// What the window works with. Everything given must outlive the window.
struct SimulatorParts {
    RunSession &session;
    DisplayOutput &deviceOutput;
    // Save picture and Record; its recorder is one of the session's outputs.
    CaptureController &captures;
    OpenDialog &openDialog;
    InfoBox &infoBox;
    // What Input/Keys works with.
    KeyMapping &keyMapping;
    // Where the recent games, the zoom and the reload choice are kept between runs.
    SettingsRecord &settings;
    // Game/Record inputs; it listens to the session.
    InputRecorder &inputRecorder;
    // Game/Reload when the file changes.
    GameFileWatcher &fileWatcher;
    // Going back and going faster, which the window's keys and menu items drive.
    RewindControl &rewind;
    FastForward &fastForward;
    // Closing stops the poller, so that its releases go to the library before the simulation
    // ends. Without SDL the poller does not start and the window runs without pads.
    GamePadPoller *gamePads = nullptr;
};

class Simulator : public QMainWindow, private SessionEvents, private StartUpSteps {
  public:
    static constexpr const char *kCaption = ::kCaption;
    // What the title adds while the library, inside a call, waits in a window of its own.
    static constexpr const char *kOwnWindowMark = ::kOwnWindowMark;

    // The window neither adds its panel to the session's outputs nor listens to the session by
    // itself: whoever puts the program together does both, in their order (see app/program.h).
    explicit Simulator(const SimulatorParts &parts, QWidget *parent = nullptr);
    ~Simulator() override;

    // What the start-up asks of the window (see frontend/window/start_up.h), for whoever starts it.
    StartUpSteps &startUpSteps() { return *this; }

    // The menus' commands, each named after what it does, with the design's item beside it: the
    // Click handler of MenuFO is openGame(), and so on.
    void openGame(); // File/Open, MenuFO
    void quit();     // File/Quit, MenuFQ
    // File/Open Recent and File/Reopen last game: File/Open as if the dialog had chosen path.
    void openRecentGame(const QString &path);
    void reopenLastGame();
    void toggleDeviceOutput(); // Output/GLOWtile, MenuOA
    void editKeys();           // Input/Keys, MenuIK
    void showInfo();           // Help/Info, MenuHI
    void showKeysHelp();       // Help/Keys and time controls, MenuHK
    void openDocumentation();  // Help/Documentation, MenuHD

    // The Game and View menus' commands: tools for people who write games.
    void reloadGame(); // Game/Reload
    // Game/Reload when the file changes, kept in the settings; the item's mark and the file's
    // watch follow the settings record.
    void setReloadOnChange(bool on);
    void setPaused(bool paused);          // Game/Pause
    void stepTick();                      // Game/Step tick, while paused
    void savePicture();                   // Game/Save picture
    void setGifRecording(bool recording); // Game/Record
    void choosePictureFolder();           // Game/Picture folder…
    void setRecordingInputs(bool on);     // Game/Record inputs
    void setFastForward(bool on);         // Game/Fast forward, as Tab held
    // Game/Fast-forward speed (0: as fast as it goes), kept in the settings as the menu keeps it.
    void setFastForwardSpeed(int speed);
    void stepBack(); // Game/Step back
    // The held actions (see heldActionTable()): going faster, and back, while the key is held.
    void holdFastForward(bool held);
    void holdRewind(bool held);
    // --record-inputs: the first game loaded is recorded into this new file.
    void recordInputsFromStart(NewFile file);
    void setZoom(int zoom) override; // View/Zoom 1x to 4x
    // What the title adds while the library is not there yet; empty for nothing.
    void setLibraryNote(const QString &note);
    void setFullScreen(bool on); // View/Full screen
    // Opens path as File/Open does once the dialog has chosen it.
    void openDroppedFile(const QString &path);

    // The screen's area for windows, which the zoom factors on offer must fit; the default asks
    // the window's screen.
    void setScreenArea(std::function<QSize()> area);

    // What hears the session's news: the window, for whoever wires it to the session.
    SessionEvents &sessionEvents() { return *this; }

    // What is on screen, for tests and tools.
    const PanelState &panel() const { return panel_->state(); }
    PanelWidget *panelWidget() const { return panel_; }
    // A menu item by its name ("MenuFO", "MenuFQ", "MenuOA", "MenuOS", "MenuIK", "MenuHI", and
    // the Game and View items "MenuGR" ... "MenuVF").
    QAction *menuAction(const char *name) const;
    const GifRecorder &recorder() const { return captureController_.recorder(); }
    const RecentGames &recentGames() const { return loading_.recentGames(); }
    // The short note over the panel that names a file just saved; shown for kNoteMs.
    const QLabel *note() const { return note_; }
    static constexpr int kNoteMs = NoteLabel::kShownMs;
    // The largest zoom whose window fits the screen's area for windows.
    int largestFittingZoom() const override;
    const InputRecorder &inputRecorder() const { return inputRecorder_; }
    LedView *ledView() const { return ledView_.get(); }
    const RewindControl &rewind() const { return rewind_; }

  protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void createMenus();
    void tell(const Shown &shown);
    void showMark(QAction *item, bool on);
    void followSettings();
    void showFastForwardSpeed(int speed);
    void showTitle();
    void gifRecordingFailed(const QString &why);
    void inputRecordingEnded(const Expected<void, QString> &ended);
    void showKeyCaptions();
    void showOutputState();
    // Runs work from the event loop, once what runs now is over.
    void later(std::function<void()> work);
    // A message box over the window.
    void tellUser(const QString &message);
    // The keys of the held actions, pressed or let go; false for every other key.
    bool heldKey(std::uint16_t virtualKey, bool down);
    // After a held action's key: the title, and a going back cut short.
    void timeChanged(bool held);

    // StartUpSteps
    void showAndWait() override;
    bool ended() const override;
    void clearInputs() override;
    void askForGame() override;
    void loadFirstGame(const std::string &path) override;
    void startTicking() override;

    // SessionEvents
    void gameStarted(const std::string &path) override;
    void gameEnded() override;
    void awayCallChanged(AwayCall call) override;
    void inputChanged(DeviceInput input, bool held) override;
    void tickEnded() override;
    void keyMapChanged() override;
    void gameStopped(const std::string &why) override;
    void ownWindowChanged(bool shown) override;
    void playbackEnded() override;

    RunSession &session_;
    DisplayOutput &deviceOutput_;
    CaptureController &captureController_;
    OpenDialog &dialog_;
    InfoBox &infoBox_;
    KeyMapping &keyMapping_;
    SettingsRecord &settings_;
    InputRecorder &inputRecorder_;
    GameFileWatcher &fileWatcher_;
    GamePadPoller *const gamePads_;
    CaptureCommands captures_;

    PanelWidget *panel_;
    QString startNote_;
    // The window was asked to close: its end has begun, and a hosted Exit may still be away.
    bool closing_ = false;
    // The menu items that the program itself changes; the rest are in the menu table alone.
    QMenu *outputMenu_ = nullptr;
    QMenu *gameMenu_ = nullptr;
    QAction *outputItem_ = nullptr;      // MenuOA
    QAction *outputStateItem_ = nullptr; // MenuOS, the output's state in words, never clickable
    QAction *reloadOnChangeItem_ = nullptr;
    QAction *pauseItem_ = nullptr;
    QAction *stepItem_ = nullptr;
    QAction *recordItem_ = nullptr;
    QAction *recordInputsItem_ = nullptr;
    QAction *fullScreenItem_ = nullptr;
    QAction *reopenItem_ = nullptr;

    GameLoading loading_;
    NoteLabel *note_;
    PacedRepaint repaint_;
    ZoomControl zoom_;

    std::unique_ptr<LedView> ledView_;
    FastForward &fastForward_;
    QAction *fastForwardItem_ = nullptr;
    FastForwardSpeedMenu *speedMenu_ = nullptr;
    RewindControl &rewind_;
    TimeControls timeControls_;
    GoingBackBar goingBack_{this};
    KeyboardRelease keyboardRelease_;
    DeferredCommands deferred_;
    Listening reloadOnChangeFollowed_;
    Listening fastForwardSpeedFollowed_;
};
