// SPDX-License-Identifier: MIT
// The settling of a rewritten game file.
#include "frontend/reload/settle_rule.h"

SettleRule::Verdict SettleRule::observe(Time now, const FileSnapshot &seen) {
    if (seen != seen_) {
        seen_ = seen;
        seenSince_ = now;
        // Looks prompted by other files in the folder find the file as it was loaded.
        pending_ = seen != loaded_;
        judged_ = false;
    }
    if (!pending_)
        return Verdict::Idle;
    if (now - seenSince_ < settle_)
        return Verdict::Settling;
    judged_ = true;
    if (!seen.exists)
        return Verdict::Missing;
    if (!seen.complete)
        return Verdict::Incomplete;
    loaded_ = seen;
    pending_ = false;
    return Verdict::Reload;
}

std::optional<SettleRule::Time> SettleRule::nextLook() const {
    if (!pending_ || judged_)
        return std::nullopt;
    return seenSince_ + settle_;
}
