// SPDX-License-Identifier: MIT
// The POSIX device link: where it looks for the driver, which opens it refuses, and the
// packets of a request, against a driver played by the test.
#include "frontend/device/frame.h"
#include "frontend/device/platform_device_link.h"
#include "frontend/device/posix_device_link.h"
#include "tests/support/device_test_support.h"

#include <QTest>

#include <future>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as the packets carry their numbers: 0x00220123 becomes 23 01 22 00.
Bytes word(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes concat(Bytes head, const Bytes &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The address starts zeroed and at most one byte less than the field is copied, so the path stays
// null-terminated; a longer path would be cut.
sockaddr_un addressOf(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// The driver's end: a SOCK_SEQPACKET socket bound at a path, listening unless told not to.
class FakeDriver {
  public:
    // bind() creates the socket's entry at the path. Without listen() the entry exists but
    // connections to it are refused.
    explicit FakeDriver(const std::string &path, bool listening = true) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        if (listening) {
            // With a queue, a connection succeeds before the driver accepts it, which lets a test
            // play a driver that is there but silent.
            listen(fd_, 4);
        }
    }
    // Removes the entry as well, because bind() fails on a path that exists and a later driver may
    // use the same one.
    ~FakeDriver() {
        if (connection_ >= 0) {
            close(connection_);
        }
        close(fd_);
        unlink(path_.c_str());
    }

    // Takes the next connection and answers it with status; false if none came.
    bool accept(std::uint32_t status) {
        // Waits at most 10 seconds, so a link that never connects fails the test instead of
        // blocking it.
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, 10'000) != 1) {
            return false;
        }
        // The global accept() needs its ::, as the method of the same name hides it. The driver
        // keeps one connection, so each one is accepted on once.
        connection_ = ::accept(fd_, nullptr, nullptr);
        return connection_ >= 0 && send(word(status));
    }

    // A SOCK_SEQPACKET socket sends the packet whole. MSG_NOSIGNAL turns a connection closed by
    // the link into a failed send, where SIGPIPE would end the test program.
    bool send(const Bytes &packet) {
        return ::send(connection_, packet.data(), packet.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(packet.size());
    }

    // The next packet on the connection; empty when it has ended.
    Bytes receive() {
        // One recv() gives one packet, and 2048 bytes is more than any request in these tests
        // takes. It blocks until a packet or the end comes.
        Bytes packet(2048);
        const ssize_t length = recv(connection_, packet.data(), packet.size(), 0);
        // Zero, the end of the connection, and -1, an error, both become an empty packet.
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

// Makes folder of the given kind, the real folder behind a symbolic link at real. Returns
// false, having skipped the test, when the kind cannot be made here.
bool makeFolder(FolderKind kind, const std::string &folder, const std::string &real, mode_t mode) {
    switch (kind) {
    case FolderKind::Private:
        mkdir(folder.c_str(), 0700);
        // mkdir() takes the umask's bits away from its mode, so chmod() sets the exact one;
        // otherwise 0770 or 01777 could lose the very bits under test.
        chmod(folder.c_str(), mode);
        break;
    case FolderKind::GroupReadable:
    case FolderKind::OthersEnter:
        mkdir(folder.c_str(), 0700);
        // One bit beyond the owner's each: read for the group, or enter for others.
        chmod(folder.c_str(), kind == FolderKind::GroupReadable ? 0740 : 0701);
        break;
    case FolderKind::Missing:
        break;
    case FolderKind::Symlink:
        mkdir(real.c_str(), mode);
        if (symlink(real.c_str(), folder.c_str()) != 0) {
            // Called directly because the QFAIL macro returns without a value, which a bool
            // function cannot do.
            QTest::qFail("cannot make a symbolic link", __FILE__, __LINE__);
            return false;
        }
        break;
    case FolderKind::RegularFile:
        close(open(folder.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        break;
    case FolderKind::OtherOwner:
        // Only root may give a folder away, so other users skip the row.
        if (geteuid() != 0) {
            QTest::qSkip("giving a folder to another user needs root", __FILE__, __LINE__);
            return false;
        }
        mkdir(folder.c_str(), mode);
        chown(folder.c_str(), geteuid() + 1, getegid());
        break;
    }
    return true;
}

} // namespace

// Lets the enum be a column type in the test tables. It stands outside the unnamed namespace
// because the macro must be used at global scope.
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
        // The name is put behind the folder's path, so a slash or a dot name would lead to a place
        // other than an entry of that folder.
        QTest::newRow("climbing out") << QByteArray("\\\\.\\../GtUsb0") << QByteArray();
        QTest::newRow("subfolder") << QByteArray("\\\\.\\a/b") << QByteArray();
        // A Linux socket address holds 108 bytes for the path; the 100 characters share them with
        // the folder in front and the closing null.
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
        QTest::addColumn<QString>("refusal");

        QTest::newRow("private") << FolderKind::Private << "";
        // 0740 and, in the next row, 0701: in the fallback folder a single bit for anyone but the
        // owner is enough for a refusal, even without write access.
        QTest::newRow("group can read")
            << FolderKind::GroupReadable << "is open to group or others";
        QTest::newRow("others can enter")
            << FolderKind::OthersEnter << "is open to group or others";
        QTest::newRow("missing") << FolderKind::Missing << "does not exist";
        // Refused although the folder behind the link has mode 0700, so the link itself is what
        // counts.
        QTest::newRow("symlink to a private folder") << FolderKind::Symlink << "is a symbolic link";
        QTest::newRow("regular file") << FolderKind::RegularFile << "is not a directory";
        QTest::newRow("owned by someone else")
            << FolderKind::OtherOwner << "belongs to another user";
    }

    void checksTheFallbackFolder() {
        QFETCH(FolderKind, kind);
        QFETCH(QString, refusal);
        TempFolder tmp;
        // With the variable unset, the link falls back to a folder under TMPDIR.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
        ScopedEnvironment tmpdir("TMPDIR", tmp.path());
        // The fallback folder carries the effective user's number: user 1000 gets glowtile-1000.
        const std::string folder = tmp / ("glowtile-" + std::to_string(geteuid()));
        // The skip or failure is already reported when this is false; the test only has to end.
        if (!makeFolder(kind, folder, tmp / "real", 0700)) {
            return;
        }

        std::string why;
        const std::optional<std::string> socketPath = deviceSocketPath(kDevicePath, &why);
        if (refusal.isEmpty()) {
            QCOMPARE(socketPath.value_or(""), folder + "/GtUsb0");
        } else {
            QVERIFY(!socketPath);
            // The whole text is compared, so the message must name the folder as well as the
            // reason.
            QCOMPARE(why, "device folder " + folder + " " + refusal.toStdString());
        }
    }

    // The runtime folder is held to a looser rule than the fallback: it may be read and entered by
    // others, and may be reached through a symbolic link, but only its owner may write to it.
    void checksTheRuntimeFolder_data() {
        QTest::addColumn<FolderKind>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("private") << FolderKind::Private << 0700 << "";
        // 0755 has bits for group and others, which the fallback folder would be refused for, but
        // no write bit among them.
        QTest::newRow("others may read and enter") << FolderKind::Private << 0755 << "";
        QTest::newRow("symlink to the user's folder") << FolderKind::Symlink << 0700 << "";
        QTest::newRow("group may write")
            << FolderKind::Private << 0770 << "is writable by its group";
        // 0703 gives others write and enter and the group nothing, so the refusal cannot come from
        // the group's bits.
        QTest::newRow("others may write") << FolderKind::Private << 0703 << "is writable by others";
        // The sticky bit does not make up for the write bits. The group may write here too, yet
        // others are named, so that check comes first.
        QTest::newRow("shared like /tmp")
            << FolderKind::Private << 01777 << "is writable by others";
        QTest::newRow("missing") << FolderKind::Missing << 0700 << "does not exist";
        QTest::newRow("regular file") << FolderKind::RegularFile << 0700 << "is not a directory";
        QTest::newRow("owned by someone else")
            << FolderKind::OtherOwner << 0700 << "belongs to another user";
    }

    void checksTheRuntimeFolder() {
        QFETCH(FolderKind, kind);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        TempFolder tmp;
        const std::string folder = tmp / "run";
        if (!makeFolder(kind, folder, tmp / "real", static_cast<mode_t>(mode))) {
            return;
        }
        // Set after the folder is made; the link reads the variable when it is asked for the
        // folder.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder);

        std::string why;
        const std::optional<std::string> found = deviceFolder(&why);
        if (refusal.isEmpty()) {
            QCOMPARE(found.value_or(""), folder);
        } else {
            QVERIFY(!found);
            QCOMPARE(why, "device folder " + folder + " " + refusal.toStdString());
        }
    }

    void runtimeFolderIsUsedOnlyWhenAbsolute() {
        TempFolder tmp;
        ScopedEnvironment tmpdir("TMPDIR", tmp.path());
        const std::string fallback = tmp / ("glowtile-" + std::to_string(geteuid()));
        mkdir(fallback.c_str(), 0700);
        // A relative value is passed over without an error and the fallback folder is used, as if
        // the variable were not set.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "relative/run");
        QCOMPARE(deviceFolder().value_or(""), fallback);
    }

    // Only an entry that is this user's socket is connected to: the folder may be the user's,
    // but a link in it could lead anywhere.
    void refusesWhatIsNotTheUsersSocket_data() {
        // In the expected texts %1 stands for the socket's path, which is known only once the
        // temporary folder exists.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nothing") << "missing"
                                 << "no device at %1";
        QTest::newRow("socket nobody listens on") << "deaf"
                                                  << "nothing answers at %1";
        QTest::newRow("symbolic link to a live socket") << "symlink"
                                                        << "%1 is a symbolic link";
        QTest::newRow("regular file") << "file"
                                      << "%1 is not a socket";
        QTest::newRow("socket of another user") << "foreign"
                                                << "%1 belongs to another user";
    }

    void refusesWhatIsNotTheUsersSocket() {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        TempFolder folder;
        // Holds the live socket that the symbolic link leads to, so following the link would give
        // a working connection and only the link check can refuse it.
        TempFolder elsewhere;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::string socketPath = folder / "GtUsb0";
        // Stays empty for the rows without a socket; otherwise the driver lives to the end of the
        // test, past the attempt to open.
        std::optional<FakeDriver> driver;
        if (kind == "deaf") {
            driver.emplace(socketPath, false);
        } else if (kind == "symlink") {
            driver.emplace(elsewhere / "GtUsb0");
            QCOMPARE(symlink((elsewhere / "GtUsb0").c_str(), socketPath.c_str()), 0);
        } else if (kind == "file") {
            close(open(socketPath.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        } else if (kind == "foreign") {
            if (geteuid() != 0) {
                QSKIP("giving a socket to another user needs root");
            }
            driver.emplace(socketPath);
            // The driver is listening and only the owner of its entry is wrong. lchown() acts on
            // the entry itself and follows no link.
            QCOMPARE(lchown(socketPath.c_str(), geteuid() + 1, getegid()), 0);
        }
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        // A new descriptor takes the lowest free number, so a descriptor left open by the failed
        // attempt would change this one. Taken after the driver and the link are made, so theirs
        // do not count.
        const int freeFd = nextFreeDescriptor();

        QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        QCOMPARE(link->lastError(), refusal.arg(QString::fromStdString(socketPath)).toStdString());
        QCOMPARE(nextFreeDescriptor(), freeFd);
    }

    // A driver process that listens as another user: the socket itself is root's, so only the
    // peer's credentials show whose driver it is.
    void refusesADriverOfAnotherUser() {
        if (geteuid() != 0) {
            QSKIP("running a driver as another user needs root");
        }
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::string socketPath = folder / "GtUsb0";
        const sockaddr_un address = addressOf(socketPath);
        const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        // Bound before the fork, while still root: the entry then belongs to the user running the
        // test and passes the owner check, which leaves only the peer check to refuse.
        QCOMPARE(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        // The child reports on ready that it is listening; the parent ends it by closing its end
        // of stop.
        int ready[2];
        int stop[2];
        QCOMPARE(pipe2(ready, O_CLOEXEC), 0);
        QCOMPARE(pipe2(stop, O_CLOEXEC), 0);
        constexpr uid_t kOther = 65534;
        const pid_t child = fork();
        // The child ends in _exit(), so it neither returns into the test run nor flushes buffers
        // copied from the parent.
        if (child == 0) {
            // The peer's credentials are those in force when it starts to listen.
            char byte = 0;
            // If the child kept its own copy of the write end, its read() below would never see
            // the end of the pipe and it would not stop.
            close(stop[1]);
            // Each step runs only if the one before worked, and the user changes before listen().
            // The read() blocks until the parent closes its end, then gives 0, and the child exits
            // with 0.
            _exit(setuid(kOther) == 0 && listen(listener, 4) == 0 && write(ready[1], "r", 1) == 1 &&
                          read(stop[0], &byte, 1) >= 0
                      ? 0
                      : 1);
        }
        close(listener);
        // With the parent's copy closed, a child that fails early ends the pipe, so the read()
        // below returns 0 instead of blocking.
        close(ready[1]);
        close(stop[0]);
        char byte = 0;
        // No open is tried before the child is listening, or it would fail because nothing
        // answers.
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        close(ready[0]);
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();

        QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        QCOMPARE(link->lastError(),
                 "the device at " + socketPath + " is run by another user (uid 65534)");
        close(stop[1]);
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Zero means a normal exit with code 0, so the child did change its user and listen.
        QCOMPARE(status, 0);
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
            // The driver goes away at the end of this block and takes its entry along, which frees
            // the path for the next one.
            QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        }
        {
            FakeDriver driver(folder / "GtUsb0");
            // A live driver does not make another path form valid.
            QCOMPARE(link->createFile("GtUsb0"), kInvalidDeviceHandle);
            // The real path of the live socket is refused as well; only the device form of the
            // name is accepted.
            QCOMPARE(link->createFile((folder / "GtUsb0").c_str()), kInvalidDeviceHandle);

            // The device is busy: the driver answers a non-zero status.
            auto opened =
                std::async(std::launch::async, [&] { return link->createFile(kDevicePath); });
            // createFile() blocks until the driver's status arrives, so it runs on another thread
            // while this one accepts and answers.
            QVERIFY(driver.accept(170));
            QCOMPARE(opened.get(), kInvalidDeviceHandle);
            QCOMPARE(link->lastError(), std::string("the device refused (status 170)"));
        }
        // Compared after both drivers are gone, since their own descriptors would count as well.
        QCOMPARE(nextFreeDescriptor(), freeFd);
    }

    void openWithoutStatusGivesUp() {
        TempFolder folder;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
        // Listens but never accepts: the connection waits in the queue and no status comes.
        FakeDriver silent(folder / "GtUsb0");
        // Taken after the driver is made, because its listening socket stays open through the
        // comparison.
        const int freeFd = nextFreeDescriptor();

        QCOMPARE(link->createFile(kDevicePath), kInvalidDeviceHandle);
        // The connection itself succeeds from the queue, so this is the wait for the status
        // running out; the test takes about that second.
        QCOMPARE(link->lastError(), std::string("the device did not answer within 1000 ms"));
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

        // One reply and what the caller must see of it; output is the caller's whole four-byte
        // buffer afterwards, with zeros where nothing was written.
        struct Exchange {
            const char *what;
            Bytes reply;
            bool succeeds;
            Bytes output;
        };
        const Bytes input{1, 2, 3, 4, 5};
        // A reply is a four-byte status and then output. Six output bytes are cut to four and
        // still succeed; two leave the rest of the buffer alone. A status of 31 fails the request
        // but its output is copied all the same, while a two-byte reply has no full status and
        // copies nothing.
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
            // New for each exchange, so bytes of an earlier reply cannot pass for this one's.
            Bytes output(4, 0);
            // The request blocks until it is answered, so it runs beside the driver's part below.
            // If a check ends the test early, the future waits for the call on destruction, before
            // the buffer it writes to goes away.
            auto result = std::async(std::launch::async, [&] {
                return link->deviceIoControl(handle, 0x00220123, input.data(), input.size(),
                                             output.data(), output.size());
            });
            // The packet is the code and then the input, 4 + 5 = 9 bytes, with no length field:
            // the packet's own size tells where the input ends.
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
        // An empty packet here is the end of the connection: closing the handle hangs up, without
        // a farewell packet.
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

        // The driver has accepted the connection but does not answer, so this returns after the
        // one-second limit.
        QVERIFY(!link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        QCOMPARE(link->lastError(), std::string("the device did not answer within 1000 ms"));
        // A late reply cannot be mistaken for the next request's: the connection is gone.
        driver.send(word(0));
        QVERIFY(!link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0));
        // A different text from the first failure: the second request finds the connection gone
        // and does not wait for a reply.
        QCOMPARE(link->lastError(), std::string("the device went away"));
        // The first request can still be read after the link has hung up. The end comes right
        // after it, so the second request was not sent.
        QCOMPARE(driver.receive(), word(kEndOfFrameRequest));
        QVERIFY(driver.receive().empty());
        // The handle still has to be closed after its connection was dropped.
        link->closeHandle(handle);
    }
};

QTEST_GUILESS_MAIN(PosixLinkTest)
#include "posix_link_test.moc"
