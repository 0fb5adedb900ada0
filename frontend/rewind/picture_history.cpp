// SPDX-License-Identifier: MIT
// The pictures the screen showed.
#include "frontend/rewind/picture_history.h"

void PictureHistory::add(const ShownPicture &shown) {
    shown_.push_back(shown);
    // The oldest stays while the one after it is still within the time kept, so that the
    // whole time is always there to go back through.
    while (shown_.size() > 2 && shown.gameTime - shown_[1].gameTime >= kept_)
        shown_.pop_front();
}

void PictureHistory::cutAfter(std::uint64_t step) {
    while (!shown_.empty() && shown_.back().step > step)
        shown_.pop_back();
}

std::size_t PictureHistory::findPicture(std::uint64_t pictureStep, std::size_t from) const {
    while (from < shown_.size() &&
           (shown_[from].pictureStep == 0 || shown_[from].pictureStep < pictureStep))
        ++from;
    return from;
}
