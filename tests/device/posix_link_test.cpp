// SPDX-License-Identifier: MIT
// The POSIX device link: where it looks for the driver, which opens it refuses, and the
// packets of a request, against a driver played by the test.
#include "device/frame.h"
#include "device/platform_device_link.h"
#include "device/posix_device_link.h"
#include "tests/support/device_test_support.h"

#include <QTest>

#include <future>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes word(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes concat(Bytes head, const Bytes &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

sockaddr_un addressOf(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// The driver's end: a SOCK_SEQPACKET socket bound at a path, listening unless told not to.
class FakeDriver {
  public:
    explicit FakeDriver(const std::string &path, bool listening = true) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        if (listening) {
            listen(fd_, 4);
        }
    }
    ~FakeDriver() {
        if (connection_ >= 0) {
            close(connection_);
        }
        close(fd_);
        unlink(path_.c_str());
    }

    // Takes the next connection and answers it with status; false if none came.
    bool accept(std::uint32_t status) {
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, 10'000) != 1) {
            return false;
        }
        connection_ = ::accept(fd_, nullptr, nullptr);
        return connection_ >= 0 && send(word(status));
    }

    bool send(const Bytes &packet) {
        return ::send(connection_, packet.data(), packet.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(packet.size());
    }

    // The next packet on the connection; empty when it has ended.
    Bytes receive() {
        Bytes packet(2048);
        const ssize_t length = recv(connection_, packet.data(), packet.size(), 0);
        packet.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return packet;
    }

  private:
    std::string path_;
    int fd_ = -1;
    int connection_ = -1;
};

enum class FolderKind {
    Private,
    GroupReadable,
    OthersEnter,
    Missing,
    Symlink,
    RegularFile,
    OtherOwner
};

} // namespace

Q_DECLARE_METATYPE(FolderKind)

class PosixLinkTest : public QObject {
    Q_OBJECT

  private slots:
    void acceptsOnlyDeviceLinkNames_data() {
        QTest::addColumn<QByteArray>("devicePath");
        QTest::addColumn<QByteArray>("socketName");

        QTest::newRow("the display") << QByteArray("\\\\.\\GtUsb0") << QByteArray("GtUsb0");
        QTest::newRow("another device") << QByteArray("\\\\.\\Other1") << QByteArray("Other1");
        QTest::newRow("plain name") << QByteArray("GtUsb0") << QByteArray();
        QTest::newRow("forward slashes") << QByteArray("//./GtUsb0") << QByteArray();
        QTest::newRow("other prefix") << QByteArray("\\\\?\\GtUsb0") << QByteArray();
        QTest::newRow("empty name") << QByteArray("\\\\.\\") << QByteArray();
        QTest::newRow("dot") << QByteArray("\\\\.\\.") << QByteArray();
        QTest::newRow("dot dot") << QByteArray("\\\\.\\..") << QByteArray();
        QTest::newRow("climbing out") << QByteArray("\\\\.\\../GtUsb0") << QByteArray();
        QTest::newRow("subfolder") << QByteArray("\\\\.\\a/b") << QByteArray();
        QTest::newRow("longer than a socket address")
            << QByteArray("\\\\.\\") + QByteArray(100, 'x') << QByteArray();
    }

    void acceptsOnlyDeviceLinkNames() {
        QFETCH(QByteArray, devicePath);
        QFETCH(QByteArray, socketName);
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());

        const std::optional<std::string> socketPath = deviceSocketPath(devicePath.constData());
        if (socketName.isEmpty()) {
            QVERIFY(!socketPath);
        } else {
            QCOMPARE(socketPath.value_or(""), folder / socketName.toStdString());
        }
    }

    void checksTheFallbackFolder_data() {
        QTest::addColumn<FolderKind>("kind");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("private") << FolderKind::Private << true;
        QTest::newRow("group can read") << FolderKind::GroupReadable << false;
        QTest::newRow("others can enter") << FolderKind::OthersEnter << false;
        QTest::newRow("missing") << FolderKind::Missing << false;
        QTest::newRow("symlink to a private folder") << FolderKind::Symlink << false;
        QTest::newRow("regular file") << FolderKind::RegularFile << false;
        QTest::newRow("owned by someone else") << FolderKind::OtherOwner << false;
    }

    void checksTheFallbackFolder() {
        QFETCH(FolderKind, kind);
        QFETCH(bool, accepted);
        TempFolder tmp;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
        ScopedEnvironment tmpdir("TMPDIR", tmp.path());
        const std::string folder = tmp / ("glowtile-" + std::to_string(geteuid()));

        switch (kind) {
        case FolderKind::Private:
            mkdir(folder.c_str(), 0700);
            break;
        case FolderKind::GroupReadable:
        case FolderKind::OthersEnter:
            mkdir(folder.c_str(), 0700);
            chmod(folder.c_str(), kind == FolderKind::GroupReadable ? 0740 : 0701);
            break;
        case FolderKind::Missing:
            break;
        case FolderKind::Symlink:
            mkdir((tmp / "real").c_str(), 0700);
            QCOMPARE(symlink((tmp / "real").c_str(), folder.c_str()), 0);
            break;
        case FolderKind::RegularFile:
            close(open(folder.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            break;
        case FolderKind::OtherOwner:
            if (geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            mkdir(folder.c_str(), 0700);
            QCOMPARE(chown(folder.c_str(), geteuid() + 1, getegid()), 0);
            break;
        }

        const std::optional<std::string> socketPath = deviceSocketPath(kDevicePath);
        if (accepted) {
            QCOMPARE(socketPath.value_or(""), folder + "/GtUsb0");
        } else {
            QVERIFY(!socketPath);
        }
    }

    void runtimeFolderIsUsedOnlyWhenAbsolute() {
        TempFolder tmp;
        ScopedEnvironment tmpdir("TMPDIR", tmp.path());
        const std::string fallback = tmp / ("glowtile-" + std::to_string(geteuid()));
        mkdir(fallback.c_str(), 0700);
        {
            // The runtime folder is the user's own by definition: it is not checked.
            const std::string open = tmp / "open";
            mkdir(open.c_str(), 0755);
            ScopedEnvironment runtime("XDG_RUNTIME_DIR", open);
            QCOMPARE(deviceFolder().value_or(""), open);
        }
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "relative/run");
        QCOMPARE(deviceFolder().value_or(""), fallback);
    }

    void failedOpensLeaveNothingOpen() {
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        const int freeFd = nextFreeDescriptor();

        // No socket at all.
        QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        {
            // A socket nobody listens on: the connection is refused.
            FakeDriver deaf(folder / "GtUsb0", false);
            QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        }
        {
            FakeDriver driver(folder / "GtUsb0");
            // A live driver does not make another path form valid.
            QCOMPARE(link->createFile("GtUsb0"), kInvalidDeviceHandle);
            QCOMPARE(link->createFile((folder / "GtUsb0").c_str()), kInvalidDeviceHandle);

            // The device is busy: the driver answers a non-zero status.
            auto opened =
                std::async(std::launch::async, [&] { return link->createFile(kDevicePath); });
            QVERIFY(driver.accept(170));
            QCOMPARE(opened.get(), kInvalidDeviceHandle);
        }
        QCOMPARE(nextFreeDescriptor(), freeFd);
    }

    void openWithoutStatusGivesUp() {
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        // Listens but never accepts: the connection waits in the queue and no status comes.
        FakeDriver silent(folder / "GtUsb0");
        const int freeFd = nextFreeDescriptor();

        QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        QCOMPARE(nextFreeDescriptor(), freeFd);
    }

    void requestPacketsCarryCodeInputStatusAndOutput() {
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        FakeDriver driver(folder / "GtUsb0");
        auto opened = std::async(std::launch::async, [&] { return link->createFile(kDevicePath); });
        QVERIFY(driver.accept(0));
        const DeviceHandle handle = opened.get();
        QVERIFY(handle >= 0);

        struct Exchange {
            const char *what;
            Bytes reply;
            bool succeeds;
            Bytes output;
        };
        const Bytes input{1, 2, 3, 4, 5};
        const std::vector<Exchange> exchanges{
            {"output clipped to the buffer",
             concat(word(0), {9, 8, 7, 6, 5, 4}),
             true,
             {9, 8, 7, 6}},
            {"short output", concat(word(0), {9, 8}), true, {9, 8, 0, 0}},
            {"non-zero status", concat(word(31), {9, 8, 7, 6}), false, {9, 8, 7, 6}},
            {"reply shorter than a status", {0, 0}, false, {0, 0, 0, 0}},
        };
        for (const Exchange &exchange : exchanges) {
            Bytes output(4, 0);
            auto result = std::async(std::launch::async, [&] {
                return link->deviceIoControl(handle, 0x00220123, input.data(), input.size(),
                                             output.data(), output.size());
            });
            QCOMPARE(driver.receive(), concat(word(0x00220123), input));
            QVERIFY(driver.send(exchange.reply));
            QVERIFY2(result.get() == exchange.succeeds, exchange.what);
            QVERIFY2(output == exchange.output, exchange.what);
        }

        // A request without input is the code alone.
        auto result = std::async(std::launch::async, [&] {
            return link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0);
        });
        QCOMPARE(driver.receive(), word(kEndOfFrameRequest));
        QVERIFY(driver.send(word(0)));
        QVERIFY(result.get());

        link->closeHandle(handle);
        QVERIFY(driver.receive().empty());
    }

    void silentDriverFailsTheRequestAndDropsTheConnection() {
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        FakeDriver driver(folder / "GtUsb0");
        auto opened = std::async(std::launch::async, [&] { return link->createFile(kDevicePath); });
        QVERIFY(driver.accept(0));
        const DeviceHandle handle = opened.get();

        QVERIFY(!link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        // A late reply cannot be mistaken for the next request's: the connection is gone.
        driver.send(word(0));
        QVERIFY(!link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        QCOMPARE(driver.receive(), word(kEndOfFrameRequest));
        QVERIFY(driver.receive().empty());
        link->closeHandle(handle);
    }
};

QTEST_GUILESS_MAIN(PosixLinkTest)
#include "posix_link_test.moc"
