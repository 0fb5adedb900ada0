// SPDX-License-Identifier: MIT
// Reads a window's pixels from the X server, for the end-to-end test of the Windows program under
// Wine: the mean red of a rectangle, or the whole window as a PPM picture to look at.
// Usage: screen_probe WINDOW red X Y WIDTH HEIGHT | screen_probe WINDOW ppm FILE
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply{nullptr, &std::free};
    // 32 bits a pixel on a 24-bit screen: blue, green, red, unused.
    const std::uint8_t *pixel(int x, int y) const {
        return xcb_get_image_data(reply.get()) + (std::size_t(y) * width + x) * 4;
    }
};

bool grab(xcb_connection_t *x, xcb_window_t window, Image &image) {
    auto geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
    if (!geometry)
        return false;
    image.width = geometry->width;
    image.height = geometry->height;
    image.reply.reset(xcb_get_image_reply(x,
                                          xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                        geometry->width, geometry->height, ~0u),
                                          nullptr));
    return image.reply && image.reply->depth >= 24;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fputs("usage: screen_probe WINDOW red X Y WIDTH HEIGHT | WINDOW ppm FILE\n", stderr);
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fputs("screen_probe: no X server\n", stderr);
        return 1;
    }
    Image image;
    if (!grab(x, xcb_window_t(std::strtoul(argv[1], nullptr, 0)), image)) {
        std::fputs("screen_probe: cannot read the window\n", stderr);
        return 1;
    }
    if (std::strcmp(argv[2], "red") == 0 && argc == 7) {
        const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
        const int width = std::atoi(argv[5]), height = std::atoi(argv[6]);
        if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > image.width ||
            top + height > image.height) {
            std::fputs("screen_probe: the rectangle is not inside the window\n", stderr);
            return 1;
        }
        long sum = 0;
        for (int y = top; y < top + height; ++y)
            for (int px = left; px < left + width; ++px)
                sum += image.pixel(px, y)[2];
        std::printf("%ld\n", sum / (long(width) * height));
        return 0;
    }
    if (std::strcmp(argv[2], "ppm") == 0) {
        std::FILE *out = std::fopen(argv[3], "wb");
        if (out == nullptr)
            return 1;
        std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            for (int px = 0; px < image.width; ++px) {
                const std::uint8_t *p = image.pixel(px, y);
                const std::uint8_t rgb[3] = {p[2], p[1], p[0]};
                std::fwrite(rgb, 1, 3, out);
            }
        }
        return std::fclose(out) == 0 ? 0 : 1;
    }
    std::fputs("screen_probe: unknown command\n", stderr);
    return 2;
}
