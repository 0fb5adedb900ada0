// SPDX-License-Identifier: MIT
// Fakes for the window's outside world: the Open and folder dialogs, the Info box and the
// device link.
#pragma once

#include "frontend/device/device_link.h"
#include "frontend/record/folder_dialog.h"
#include "frontend/window/info_box.h"
#include "frontend/window/open_dialog.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Answers each showOpen() with the next scripted file name ("" = cancel).
class FakeOpenDialog : public OpenDialog {
  public:
    std::vector<QString> answers;
    // Runs while the dialog is "open", e.g. to change the current directory as a real one may.
    std::function<void()> whileOpen;
    int shown = 0;
    QString fileNameWhenShown;
    QString initialDirectoryWhenShown;

    void setFileName(const QString &fileName) override { fileName_ = fileName; }
    QString fileName() const override { return fileName_; }
    void setInitialDirectory(const QString &d) override { initialDirectory_ = d; }
    QString initialDirectory() const override { return initialDirectory_; }
    void showOpen(QWidget *) override {
        fileNameWhenShown = fileName_;
        initialDirectoryWhenShown = initialDirectory_;
        if (whileOpen)
            whileOpen();
        fileName_ = answers.empty() ? QString() : answers.at(std::size_t(shown));
        ++shown;
    }

  private:
    QString fileName_;
    QString initialDirectory_;
};

// Answers every chooseFolder() with `answer` ("" = cancel).
class FakeFolderDialog : public FolderDialog {
  public:
    QString answer;
    int shown = 0;
    QString chooseFolder(QWidget *, const QString &) override {
        ++shown;
        return answer;
    }
};

class FakeInfoBox : public InfoBox {
  public:
    int shown = 0;
    QString title;
    QString text;
    bool overAShownWindow = false; // the last box's window was on screen
    // What a real box would do meanwhile (run an event loop of its own).
    std::function<void(QWidget *parent)> whileShown;
    void show(QWidget *parent, const QString &t, const QString &x) override {
        ++shown;
        title = t;
        text = x;
        overAShownWindow = parent && parent->isVisible();
        if (whileShown)
            whileShown(parent);
    }
    int warned = 0;
    QString warning;
    void warn(QWidget *, const QString &, const QString &x) override {
        ++warned;
        warning = x;
    }
};

// Records the device calls; opens succeed with handle 42 unless openSucceeds is false.
// Shares the call log with the fake library when given one, so that orders across the two
// can be checked. Its calls come from the display output's worker: read what it recorded once
// the output is idle.
class FakeDeviceLink : public DeviceLink {
  public:
    explicit FakeDeviceLink(std::vector<std::string> *log = nullptr) : log_(log ? log : &own_) {}
    bool openSucceeds = true;
    // What lastError() says after a failed call.
    std::string error;
    std::vector<std::vector<std::uint8_t>> frames;

    DeviceHandle createFile(const char *path) override {
        log_->push_back("CreateFile(" + std::string(path) + ")");
        return openSucceeds ? 42 : kInvalidDeviceHandle;
    }
    bool deviceIoControl(DeviceHandle h, std::uint32_t code, const void *in, std::size_t inLength,
                         void *, std::size_t outLength) override {
        log_->push_back("Ioctl(" + std::to_string(h) + "," + std::to_string(code) + "," +
                        std::to_string(inLength) + "," + std::to_string(outLength) + ")");
        if (inLength)
            frames.emplace_back(static_cast<const std::uint8_t *>(in),
                                static_cast<const std::uint8_t *>(in) + inLength);
        return true;
    }
    void closeHandle(DeviceHandle h) override {
        log_->push_back("CloseHandle(" + std::to_string(h) + ")");
    }
    std::string lastError() const override { return error; }
    const std::vector<std::string> &log() const { return *log_; }

  private:
    std::vector<std::string> own_;
    std::vector<std::string> *log_;
};
