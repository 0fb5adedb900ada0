// SPDX-License-Identifier: MIT
// The Windows device link without a device: the open fails cleanly with the invalid handle and
// says why, and a request on that handle fails instead of reaching anything. With a device:
// tests/windows/device_driver_test.cpp.
#include "frontend/device/platform_device_link.h"

#include <QTest>

#include <array>
#include <string>

class WindowsLinkTest : public QObject {
    Q_OBJECT
  private slots:
    void withoutADeviceEverythingFails() {
        const auto link = makePlatformDeviceLink();
        QCOMPARE(link->createFile("\\\\.\\GtUsb0"), kInvalidDeviceHandle);
        QCOMPARE(link->lastError(), std::string("no device at \\\\.\\GtUsb0"));
        std::array<unsigned char, 260> frame{};
        QVERIFY(!link->deviceIoControl(kInvalidDeviceHandle, 0x00220040, frame.data(), frame.size(),
                                       nullptr, 0));
    }
};

QTEST_APPLESS_MAIN(WindowsLinkTest)
#include "windows_link_test.moc"
