// SPDX-License-Identifier: MIT
// Detectable auto-repeat through the X server's keyboard extension.
#include "frontend/input/auto_repeat.h"

#include <QGuiApplication>
#include <QKeyEvent>

#ifdef GLOWTILE_HAVE_XCB_XKB
#if QT_CONFIG(xcb)
#define GLOWTILE_X11_AUTO_REPEAT
#endif
#endif

#ifdef GLOWTILE_X11_AUTO_REPEAT
#include <cstdlib>
#include <memory>

// A member of one of the header's structs is named like a C++ keyword.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// Without the rename the header would not parse as C++; it is undone right after the include so
// that later code keeps the real keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif

namespace {

// xcb allocates replies with malloc, so they need free() rather than unique_ptr's default delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The extension has to be negotiated first, since the server refuses other XKB requests from a
// client that has not done so. Passing nullptr for the error drops it, leaving a null reply as the
// only sign of failure.
bool requestOnConnection(xcb_connection_t *connection) {
    const ReplyPtr<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || !use->supported)
        return false;
    constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The flag is passed twice, as the mask of flags to change and as their new value, so other
    // per-client flags stay untouched.
    const ReplyPtr<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr));
    return flags && (flags->value & flag) != 0;
}

} // namespace
#endif

bool requestDetectableAutoRepeat() {
#ifdef GLOWTILE_X11_AUTO_REPEAT
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    return requestOnConnection(x11->connection());
#else
    return false;
#endif
}

// Both tests are needed: repeated presses carry the auto-repeat mark too, and the release that
// really ends a hold does not.
bool isRepeatRelease(const QKeyEvent &event) {
    return event.type() == QEvent::KeyRelease && event.isAutoRepeat();
}
