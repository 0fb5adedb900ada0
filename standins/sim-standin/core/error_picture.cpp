// SPDX-License-Identifier: MIT
// The error picture: a full-brightness frame around the letters ERR and, below them, INFO:
// the reason is in the library's info text, which the front end shows under Help/Info.
#include "standins/sim-standin/core/error_picture.h"

#include <array>
#include <string_view>

namespace gtbin {

namespace {

// One row per line, so that the picture reads as it shows.
// clang-format off
constexpr std::array<std::string_view, height> rows = {
    "##########################",
    "#........................#",
    "#........................#",
    "#...#####.####..####.....#",
    "#...#.....#...#.#...#....#",
    "#...#.....#...#.#...#....#",
    "#...####..####..####.....#",
    "#...#.....#.#...#.#......#",
    "#...#.....#..#..#..#.....#",
    "#...#####.#...#.#...#....#",
    "#........................#",
    "#........................#",
    "#...###.#..#.###.###.....#",
    "#....#..##.#.#...#.#.....#",
    "#....#..#.##.##..#.#.....#",
    "#....#..#..#.#...#.#.....#",
    "#...###.#..#.#...###.....#",
    "#........................#",
    "#........................#",
    "##########################",
};
// clang-format on

constexpr Picture picture = [] {
    Picture p{};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            p[y * width + x] = rows[y][x] == '#' ? maxLevel : 0;
        }
    }
    return p;
}();

} // namespace

const Picture &errorPicture() {
    return picture;
}

} // namespace gtbin
