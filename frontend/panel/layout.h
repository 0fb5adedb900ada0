// SPDX-License-Identifier: MIT
// The fixed layout of the main window: every element's box in twips, its figure, colour and
// font, and the front-to-back order in which the elements stack.
#pragma once

#include "frontend/input/device_inputs.h"
#include "frontend/picture/picture.h"

#include <array>
#include <cstdint>
#include <initializer_list>

inline constexpr int kTwipsPerPixel = 15;

// Left, top, width and height in twips from the top-left corner of the client area.
struct Box {
    int left;
    int top;
    int width;
    int height;
    friend constexpr bool operator==(const Box &, const Box &) = default;
};

enum class Figure : std::uint8_t { Rectangle, Oval, Circle };

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend constexpr bool operator==(const Rgb &, const Rgb &) = default;
};

inline constexpr Box kClientArea{0, 0, 8655, 6375};

// The LED panel.
inline constexpr Box kBackground{120, 120, 4935, 6135};
inline constexpr Rgb kBackgroundColour{0, 0, 0};
constexpr Box ledBox(int i) {
    return {240 + 180 * (i % 26), 240 + 300 * (i / 26), 165, 195};
}
inline constexpr Figure kLedFigure = Figure::Circle;

// Button labels KeyPressed(0..7), captions "1" to "8".
constexpr Box keyPressedBox(int i) {
    return {5280 + 420 * i, 360, 375, 375};
}

enum class LabelFont : std::uint8_t {
    Heading,       // "MS Sans Serif", 8.25 pt, bold
    ButtonCaption, // "MS Sans Serif", 12 pt, bold
    WindowDefault, // the toolkit's default font
};

enum class LabelId : std::uint8_t { Keys, Snes0, Snes0Keys, Snes1, Snes1Keys };

struct LabelSpec {
    LabelId id;
    const char *caption; // nullptr for the key lists, whose captions come from the key map
    Box box;
    LabelFont font;
};

inline constexpr std::array<LabelSpec, 5> kLabels = {{
    {LabelId::Keys, "Keys:", {5280, 120, 3255, 255}, LabelFont::Heading},
    {LabelId::Snes0, "First SNES-Pad:", {5280, 1200, 3255, 255}, LabelFont::Heading},
    {LabelId::Snes0Keys, nullptr, {5520, 1440, 3015, 255}, LabelFont::WindowDefault},
    {LabelId::Snes1, "Second SNES-Pad:", {5280, 3600, 3255, 255}, LabelFont::Heading},
    // The text wraps onto a second line.
    {LabelId::Snes1Keys, nullptr, {5520, 3840, 3015, 420}, LabelFont::WindowDefault},
}};

// The first pad's shapes by pad index k; index 16 is the centre of the direction cross and
// has no indicator. Each indicator has its key's figure and box, shrunk by 60 twips a side.
struct PadShape {
    int k;
    const char *button;
    Box key;
    Figure figure;
    Rgb keyColour;
    Rgb indicatorColour;
};

inline constexpr int kPadCentreIndex = 16;
inline constexpr int kSecondPadOffset = 2640; // the second pad is the first, moved down

inline constexpr std::array<PadShape, 13> kFirstPadShapes = {{
    //  k  button    key box                     figure             key colour      indicator
    {0, "B", {7800, 2760, 375, 375}, Figure::Oval, {255, 255, 0}, {192, 192, 0}},
    {1, "Y", {7440, 2400, 375, 375}, Figure::Oval, {0, 255, 0}, {0, 192, 0}},
    {2, "Select", {6480, 2880, 375, 255}, Figure::Oval, {128, 128, 128}, {192, 192, 192}},
    {3, "Start", {6960, 2880, 375, 255}, Figure::Oval, {128, 128, 128}, {192, 192, 192}},
    {4, "Up", {5640, 2040, 375, 375}, Figure::Rectangle, {0, 0, 0}, {128, 128, 128}},
    {5, "Down", {5640, 2760, 375, 375}, Figure::Rectangle, {0, 0, 0}, {128, 128, 128}},
    {6, "Left", {5280, 2400, 375, 375}, Figure::Rectangle, {0, 0, 0}, {128, 128, 128}},
    {7, "Right", {6000, 2400, 375, 375}, Figure::Rectangle, {0, 0, 0}, {128, 128, 128}},
    {8, "A", {8160, 2400, 375, 375}, Figure::Oval, {255, 0, 0}, {192, 0, 0}},
    {9, "X", {7800, 2040, 375, 375}, Figure::Oval, {0, 0, 255}, {0, 0, 192}},
    {10, "L", {5280, 1680, 735, 255}, Figure::Rectangle, {128, 128, 128}, {192, 192, 192}},
    {11, "R", {7800, 1680, 735, 255}, Figure::Rectangle, {128, 128, 128}, {192, 192, 192}},
    {16, "centre", {5640, 2400, 375, 375}, Figure::Rectangle, {0, 0, 0}, {0, 0, 0}},
}};

// The shape with pad index k (0..11 or 16); pad is 0 or 1.
const PadShape &padShape(int k);
Box padKeyBox(int pad, int k);
Box padIndicatorBox(int pad, int k);

// Every element of the window that is painted.
enum class Element : std::uint8_t {
    Background,
    Led,
    KeyPressed,
    Label, // index: LabelId
    Snes0Key,
    Snes0KeyPressed,
    Snes1Key,
    Snes1KeyPressed,
};

struct ElementRef {
    Element element;
    int index;
};

// A run of the stacking order: either listed indices or a range counted down.
struct StackRun {
    Element element;
    std::array<std::int16_t, 13> indices{};
    int count = 0;
    int rangeFrom = -1; // when >= 0: indices rangeFrom down to rangeTo
    int rangeTo = -1;
};

constexpr StackRun run(Element element, std::initializer_list<int> indices) {
    StackRun r{element};
    for (int i : indices)
        r.indices[static_cast<std::size_t>(r.count++)] = static_cast<std::int16_t>(i);
    return r;
}
constexpr StackRun countDown(Element element, int from, int to) {
    StackRun r{element};
    r.rangeFrom = from;
    r.rangeTo = to;
    r.count = from - to + 1;
    return r;
}
constexpr StackRun label(LabelId id) {
    return run(Element::Label, {static_cast<int>(id)});
}

// Front to back, for elements whose boxes overlap.
inline constexpr std::array kStackingFrontToBack = {
    // 1
    countDown(Element::Snes1KeyPressed, 11, 0),
    // 2
    run(Element::Snes0KeyPressed, {11, 10}),
    run(Element::Snes0Key, {11, 10}),
    run(Element::Snes0KeyPressed, {3}),
    run(Element::Snes0Key, {3}),
    run(Element::Snes0KeyPressed, {2}),
    // 3
    countDown(Element::KeyPressed, 7, 0),
    // 4
    run(Element::Snes0KeyPressed, {4, 6, 7, 5, 9, 1, 8, 0}),
    // 5
    run(Element::Snes0Key, {0, 8, 1, 9, 16, 5, 7, 6, 4}),
    // 6
    countDown(Element::Led, 519, 0),
    // 7
    run(Element::Background, {0}),
    // 8
    run(Element::Snes0Key, {2}),
    // 9
    run(Element::Snes1Key, {2, 4, 6, 7, 5, 16, 9, 1, 8, 0, 3, 10, 11}),
    // 10
    label(LabelId::Keys),
    label(LabelId::Snes1Keys),
    label(LabelId::Snes1),
    label(LabelId::Snes0),
    label(LabelId::Snes0Keys),
};

// Calls visit(ElementRef) for every element, the backmost first, so that painting in this
// order leaves each element in front of those behind it.
template <typename Visit> void forEachElementBackToFront(Visit &&visit) {
    for (auto r = kStackingFrontToBack.rbegin(); r != kStackingFrontToBack.rend(); ++r) {
        for (int n = r->count - 1; n >= 0; --n) {
            const int index = r->rangeFrom >= 0 ? r->rangeFrom - n : r->indices[std::size_t(n)];
            visit(ElementRef{r->element, index});
        }
    }
}

// The element's box in twips.
Box elementBox(ElementRef ref);
