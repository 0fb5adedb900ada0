// SPDX-License-Identifier: MIT
// Choosing the spelling of a path for the library.
#include "frontend/simproto/library_path.h"

namespace simproto {

namespace {

// Decides which spelling of a path a library gets: the long form if it fits, else the short form,
// else a refusal that says what is wrong. fits applies the same limit to both forms, and both
// refusal texts end with this advice.
const char *const kWayOut =
    "; move the file to a folder with a shorter path of plain letters and digits, or rename it";

bool fits(const std::optional<std::string> &form) {
    return form && !form->empty() && form->size() <= kMaxLibraryPath;
}

} // namespace

LibraryPath spellForLibrary(const std::optional<std::string> &longForm, std::size_t longLength,
                            const std::function<std::optional<std::string>()> &shortForm) {
    LibraryPath result;
    // An empty long form is accepted although fits turns it down, so an empty path is not refused.
    // A form of 259 bytes is used; one of 260 goes on to the short form.
    if (fits(longForm) || (longForm && longForm->empty())) {
        result.ok = true;
        result.path = *longForm;
        return result;
    }
    if (const std::optional<std::string> shortened = shortForm(); fits(shortened)) {
        result.ok = true;
        result.path = *shortened;
        return result;
    }
    // A long form that exists and got this far can only have been too long, so its absence alone
    // tells the two problems apart.
    const std::string problem =
        !longForm ? std::string("its path holds characters that a Windows library cannot take "
                                "(outside the system's code page, or one of \" * ? < > |)")
                  : "its path is " + std::to_string(longLength) +
                        " characters long, and a Windows library opens paths of at most " +
                        std::to_string(kMaxLibraryPath);
    result.why = problem + ", and it has no short (8.3) name that would do instead" + kWayOut;
    return result;
}

std::string pathTooLongReason(std::size_t length) {
    return "its path is " + std::to_string(length) +
           " characters long, longer than any path Windows can open (" +
           std::to_string(kMaxHandedPath) + ")" + kWayOut;
}

} // namespace simproto
