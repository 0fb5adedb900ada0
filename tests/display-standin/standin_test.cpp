// SPDX-License-Identifier: MIT
// The display stand-in program end to end: the front end's link and display output talking to
// a real glowtile-display over its socket in a temporary device folder. Also its terminal
// drawing.
#include "frontend/device/display_output.h"
#include "frontend/device/frame.h"
#include "frontend/device/platform_device_link.h"
#include "standins/display-standin/terminal_picture.h"
#include "tests/support/device_test_support.h"

#include <QTest>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Runs the display program as a child process for each test that needs it, drives it through the
// device link or a DisplayOutput, then stops it and checks what it leaves behind. StandIn owns the
// child and the read end of its stdout pipe; a test waits for the socket, sends its requests, ends
// the child and only then reads the printed counts. The link finds the socket through
// XDG_RUNTIME_DIR, which is set to a fresh folder before each test. The last test needs no
// process: it renders a frame directly and decodes the terminal text back into shades.
extern char **environ;

namespace {

// glowtile-display --quiet --dir FOLDER [extra...] as a child process, its stdout captured.
class StandIn {
  public:
    // Does not report a failed start: pid_ then stays -1, and waitForSocket() returns false at
    // once.
    explicit StandIn(const std::string &folder, const std::vector<std::string> &extra = {})
        : socketPath_(folder + "/GtUsb0") {
        std::vector<std::string> arguments{GLOWTILE_DISPLAY_PROGRAM, "--quiet", "--dir", folder};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // The pointers refer into the strings of arguments, so that vector must not change between
        // here and the spawn.
        std::vector<char *> argv;
        for (std::string &argument : arguments) {
            argv.push_back(argument.data());
        }
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);

        int fds[2];
        // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 puts on its
        // stdout does not carry the flag and stays open.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end: while it stayed open, read() in output() would
        // never see the end of the data.
        close(fds[1]);
        output_ = fds[0];
    }
    ~StandIn() {
        // Only a child not yet reaped is killed; after stop(), wait() or kill() pid_ is -1. This
        // also ends the child when a failed check leaves a test early.
        if (pid_ > 0) {
            kill();
        }
        close(output_);
    }
    // A copy would kill the same process and close the same descriptor a second time.
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    const std::string &socketPath() const { return socketPath_; }

    // Polls for the socket until it appears (a different one from replacing, when given) or
    // the program has ended.
    bool waitForSocket(ino_t replacing = 0) {
        // Ten seconds bound the wait when the program runs on but never makes its socket.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && pid_ > 0) {
            struct stat info {};
            if (lstat(socketPath_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
                info.st_ino != replacing) {
                return true;
            }
            // WNOHANG makes this a mere look: a program that is still running gives 0 and the
            // polling goes on. One that has ended is reaped here, so pid_ is cleared to keep later
            // code from signalling that number.
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The exit code, or -1 when the program did not end by itself.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Returns 0 only if the program catches SIGTERM and exits normally; the signal's default
    // action would make wait() return -1.
    int stop() {
        ::kill(pid_, SIGTERM);
        return wait();
    }
    // SIGKILL cannot be caught, so the program gets no chance to remove its socket. The global
    // kill needs its :: because this member hides the name.
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }

    // Everything the program printed; read once it has ended.
    std::string output() const {
        std::string text;
        char buffer[512];
        ssize_t length = 0;
        while ((length = read(output_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(length));
        }
        return text;
    }

  private:
    std::string socketPath_;
    // Above 0 only while there is a child to signal and reap.
    pid_t pid_ = -1;
    int output_ = -1;
};

// Looks at the path itself without following a final symlink, so a dangling link counts as
// existing.
bool exists(const std::string &path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Tells a replaced socket from the old one at the same path. A missing path gives 0, which
// waitForSocket() takes as nothing to replace.
ino_t inodeOf(const std::string &path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_ino;
}

// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected bytes.
std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Picture number n: every LED different, with the high bits the frame must drop.
std::vector<std::uint8_t> picture(int n) {
    std::vector<std::uint8_t> pixels(kLedCount);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The cast wraps modulo 256: for n = 1 and i = 40 the sum 280 + 13 = 293 becomes 37, or
        // 0x25, whose high nibble 2 must not reach the frame.
        pixels[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(n) * 13);
    }
    return pixels;
}

// Reads a drawing back: per text line, the red component of each two-space cell.
std::vector<std::vector<int>> decodeDrawing(const std::string &text) {
    std::vector<std::vector<int>> rows(1);
    // -1 stands for no background colour, so a cell drawn without one cannot match a shade.
    int red = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\x1b[") == 0) {
            // An escape sequence ends at its final letter. Those ending in something other than m
            // are skipped and leave the colour as it was.
            const std::size_t end = text.find_first_of("ABCDHJKm", i + 2);
            const std::string parameters = text.substr(i + 2, end - i - 2);
            if (text[end] == 'm') {
                // stoi stops at the first semicolon: "48;2;255;0;0" gives 255. Any other m
                // sequence, such as a reset, clears the colour.
                red = parameters.starts_with("48;2;") ? std::stoi(parameters.substr(5)) : -1;
            }
            i = end + 1;
        } else if (text[i] == '\n') {
            rows.emplace_back();
            ++i;
        } else if (text.compare(i, 2, "  ") == 0) {
            rows.back().push_back(red);
            i += 2;
        } else {
            // Any other text makes the whole result empty, so the caller's row count check fails.
            return {};
        }
    }
    // A newline after the last row has opened one more row with no cells, which is not part of the
    // picture.
    if (rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

} // namespace

class StandInTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test and every data row, so no socket or record carries
    // over. The variable must be set before a test opens the device.
    void init() {
        folder_ = std::make_unique<TempFolder>();
        runtime_ = std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", folder_->path());
    }
    void cleanup() {
        // The variable is let go before the folder it names.
        runtime_.reset();
        folder_.reset();
    }

    void framesArriveInOrderAndComplete() {
        const std::string record = *folder_ / "frames.bin";
        StandIn standIn(folder_->path(), {"--record", record});
        QVERIFY(standIn.waitForSocket());

        DisplayOutput output(*link_);
        output.toggle();
        output.waitUntilIdle();
        QVERIFY(output.handle() >= 0);
        std::string expected;
        for (int n = 0; n < 100; ++n) {
            const std::vector<std::uint8_t> pixels = picture(n);
            output.send(pixels.data());
            // Each picture is sent before the next comes, so that none replaces another.
            output.waitUntilIdle();
            const Frame frame = packFrame(pixels.data());
            expected.append(frame.begin(), frame.end());
        }
        output.toggle();
        output.waitUntilIdle();

        // The program has to end before its record and its output are read, so that both are
        // complete.
        QCOMPARE(standIn.stop(), 0);
        QVERIFY(!exists(standIn.socketPath()));
        QCOMPARE(readFile(record), expected);
        QCOMPARE(standIn.output(),
                 std::string("frames 100, end-of-frames 100, refused requests 0, opens 1\n"));
    }

    void grantsOneOpenAtATime() {
        StandIn standIn(folder_->path());
        QVERIFY(standIn.waitForSocket());

        const DeviceHandle first = link_->createFile(kDevicePath);
        QVERIFY(first >= 0);
        // The first handle is still open, so this open must fail. It does not count either: the
        // total below is 2, for first and next.
        QCOMPARE(link_->createFile(kDevicePath), kInvalidDeviceHandle);
        link_->closeHandle(first);

        const DeviceHandle next = link_->createFile(kDevicePath);
        QVERIFY(next >= 0);
        QVERIFY(link_->deviceIoControl(next, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        link_->closeHandle(next);

        QCOMPARE(standIn.stop(), 0);
        QCOMPARE(standIn.output(),
                 std::string("frames 0, end-of-frames 1, refused requests 0, opens 2\n"));
    }

    void refusesUnknownCodesAndWrongLengths() {
        StandIn standIn(folder_->path());
        QVERIFY(standIn.waitForSocket());
        const DeviceHandle handle = link_->createFile(kDevicePath);
        QVERIFY(handle >= 0);

        struct Request {
            const char *what;
            std::uint32_t code;
            std::size_t length;
        };
        static constexpr std::array kRefused{
            Request{"unknown code", 0x00220044, 0},
            Request{"unknown code with a frame", 0x00220044, kFrameSize},
            Request{"short frame", kFrameRequest, kFrameSize - 1},
            Request{"long frame", kFrameRequest, kFrameSize + 1},
            Request{"end of frame with input", kEndOfFrameRequest, 1},
        };
        // One byte longer than a frame, so that the "long frame" request still reads within the
        // buffer.
        const std::vector<std::uint8_t> input(kFrameSize + 1, 0x55);
        for (const Request &request : kRefused) {
            QVERIFY2(!link_->deviceIoControl(handle, request.code, input.data(), request.length,
                                             nullptr, 0),
                     request.what);
        }
        // The open survives refused requests.
        QVERIFY(
            link_->deviceIoControl(handle, kFrameRequest, input.data(), kFrameSize, nullptr, 0));
        QVERIFY(link_->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        link_->closeHandle(handle);

        QCOMPARE(standIn.stop(), 0);
        QCOMPARE(standIn.output(),
                 std::string("frames 1, end-of-frames 1, refused requests 5, opens 1\n"));
    }

    void killedStandInFailsRequestsQuietly() {
        // Default SIGPIPE handling, so that a signal raised by a request would end the test.
        const auto oldHandler = std::signal(SIGPIPE, SIG_DFL);
        StandIn standIn(folder_->path());
        QVERIFY(standIn.waitForSocket());
        DisplayOutput output(*link_);
        output.toggle();
        output.waitUntilIdle();
        // Kept for use behind the output's back, which is sound only while its worker is idle.
        const DeviceHandle handle = output.handle();
        QVERIFY(handle >= 0);
        const std::vector<std::uint8_t> pixels = picture(0);
        output.send(pixels.data());
        output.waitUntilIdle();

        standIn.kill();
        const Frame frame = packFrame(pixels.data());
        QVERIFY(
            !link_->deviceIoControl(handle, kFrameRequest, frame.data(), frame.size(), nullptr, 0));
        QVERIFY(!link_->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        // The failed picture closes the link; the mark stays.
        output.send(pixels.data());
        output.waitUntilIdle();
        QVERIFY(output.checked());
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
        output.toggle();

        // The killed stand-in left its socket behind; the next one replaces it.
        QVERIFY(exists(standIn.socketPath()));
        // The old socket would satisfy a plain waitForSocket() at once, before the new program
        // listens; its inode number lets the wait pass over it.
        const ino_t stale = inodeOf(standIn.socketPath());
        StandIn restarted(folder_->path());
        QVERIFY(restarted.waitForSocket(stale));
        output.toggle();
        output.waitUntilIdle();
        QVERIFY(output.handle() >= 0);
        output.send(pixels.data());
        output.waitUntilIdle();
        output.toggle();
        output.waitUntilIdle();
        QCOMPARE(restarted.stop(), 0);
        // The restarted program counts from zero, so only the picture sent after the restart
        // shows.
        QCOMPARE(restarted.output(),
                 std::string("frames 1, end-of-frames 1, refused requests 0, opens 1\n"));
        std::signal(SIGPIPE, oldHandler);
    }

    void refusesToStartBesideAnotherStandIn() {
        StandIn standIn(folder_->path());
        QVERIFY(standIn.waitForSocket());
        const ino_t socket = inodeOf(standIn.socketPath());

        StandIn second(folder_->path());
        // The second program must give up by itself; the unchanged inode below shows that it left
        // the first one's socket alone.
        QCOMPARE(second.wait(), 1);
        QCOMPARE(inodeOf(standIn.socketPath()), socket);
        const DeviceHandle handle = link_->createFile(kDevicePath);
        QVERIFY(handle >= 0);
        link_->closeHandle(handle);
        QCOMPARE(standIn.stop(), 0);
    }

    void createsAMissingFolderPrivately() {
        const std::string folder = *folder_ / "device";
        StandIn standIn(folder);
        QVERIFY(standIn.waitForSocket());
        struct stat info {};
        QCOMPARE(lstat(folder.c_str(), &info), 0);
        // The mask keeps the set-id and sticky bits as well, so the mode must be exactly 0700.
        QCOMPARE(info.st_mode & 07777, 0700u);
        QCOMPARE(lstat(standIn.socketPath().c_str(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0600u);
        QCOMPARE(standIn.stop(), 0);
    }

    void refusesAnUnsafeFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("others can read") << "open";
        QTest::newRow("symlink to a private folder") << "symlink";
        QTest::newRow("not a folder") << "file";
    }

    void refusesAnUnsafeFolder() {
        QFETCH(QString, kind);
        const std::string folder = *folder_ / "device";
        if (kind == "open") {
            mkdir(folder.c_str(), 0700);
            // mkdir's mode is cut by the umask, under which 0755 could come out as 0700; chmod
            // sets it exactly.
            chmod(folder.c_str(), 0755);
        } else if (kind == "symlink") {
            mkdir((*folder_ / "real").c_str(), 0700);
            QCOMPARE(symlink((*folder_ / "real").c_str(), folder.c_str()), 0);
        } else {
            close(open(folder.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        }
        StandIn standIn(folder);
        QCOMPARE(standIn.wait(), 1);
        QVERIFY(!exists(standIn.socketPath()));
        // For the symlink row, nothing may have been created in the link's target either.
        QVERIFY(!exists(*folder_ / "real/GtUsb0"));
    }

    void drawsEveryLedInItsShade() {
        Frame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint8_t>(i * 29 + 3);
        }
        const std::vector<std::vector<int>> rows = decodeDrawing(standin::renderFrame(frame));

        QCOMPARE(rows.size(), standin::kRows);
        for (std::size_t row = 0; row < standin::kRows; ++row) {
            QCOMPARE(rows[row].size(), standin::kColumns);
            for (std::size_t column = 0; column < standin::kColumns; ++column) {
                // LEDs run row by row, two to a byte with the even one in the high nibble. LED 5
                // is in frame[2] = 2 * 29 + 3 = 61 = 0x3D, so its level is 13, and LED 4 has level
                // 3.
                const std::size_t led = row * standin::kColumns + column;
                const unsigned level = led % 2 == 0 ? frame[led / 2] >> 4 : frame[led / 2] & 0xF;
                QCOMPARE(rows[row][column], int(standin::shadeOf(level)));
            }
        }
        // Strictly rising shades are all different, so the comparison above cannot mistake one
        // level for another.
        for (unsigned level = 1; level < 16; ++level) {
            QVERIFY(standin::shadeOf(level) > standin::shadeOf(level - 1));
        }
        QCOMPARE(standin::shadeOf(15), 255);
    }

  private:
    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<ScopedEnvironment> runtime_;
    // Made once with the test object, before any init(), and shared by all tests; each test must
    // close the handles it opens.
    std::unique_ptr<DeviceLink> link_ = makePlatformDeviceLink();
};

QTEST_GUILESS_MAIN(StandInTest)
#include "standin_test.moc"
