// SPDX-License-Identifier: MIT
// Writing and reading the lines of a replay file.
#include "frontend/replay/replay_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Reads a replay as text, line by line, into a Replay, and holds the functions that write the same
// lines. Both parseReplay overloads end in Parser, which pulls bytes in pieces, checks the header
// in its fixed order, then takes events until the end line or the end of the bytes. The first
// error stops it and comes back with its line number. Small strict readers for numbers, UTF-8 and
// names decide what a field may hold, and the table of sources and the game path test serve
// reading and writing alike.
struct SourceName {
    ReplaySource source;
    std::string_view name;
};
// Used in both directions, by Parser::source and replaySourceName, so a source added here can be
// read and written at once. The names must stay string literals: replaySourceName hands out their
// data() as a C string.
constexpr std::array kSourceNames = {
    SourceName{ReplaySource::Keyboard, "keyboard"},
    SourceName{ReplaySource::FirstPad, "gamepad1"},
    SourceName{ReplaySource::SecondPad, "gamepad2"},
    SourceName{ReplaySource::Replay, "replay"},
};

// Fills from the right and pads with zeros; bits beyond the given digits are lost. hex(0xa, 2)
// gives "0a", hex(0x1234, 2) gives "34".
std::string hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
    return out;
}

// Splits at single spaces; an empty field (two spaces, a space at either end) stays empty and
// is refused by whoever reads it.
std::vector<std::string_view> fields(std::string_view line) {
    // The result has at least one field, also for an empty line, so callers may look at f[0]
    // without a test. "end " gives "end" and an empty field, which decimal refuses.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        // At the last field space is npos; the huge length that results is cut by substr to the
        // rest of the line.
        out.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos)
            return out;
        start = space + 1;
    }
}

// Takes one spelling per number: "0" and "7" pass, "07", "+7" and an empty text do not.
std::optional<std::uint64_t> decimal(std::string_view text, std::uint64_t max) {
    // The limit of 16 digits also keeps the sum below from overflowing: the largest value,
    // 9999999999999999, is far below 2^64. The comparison with max can therefore wait until the
    // end.
    if (text.empty() || text.size() > 16 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Wants exactly the given number of digits, at most 16 with the callers here, so the value fits 64
// bits. Capital digits are read as well, although hex() writes small ones.
std::optional<std::uint64_t> hexNumber(std::string_view text, std::size_t digits) {
    if (text.size() != digits)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is no digit and still reports success: for "0x"
    // it reads the 0 and stops at the x. Hence the test that it reached the end.
    if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    return value;
}

// A strict UTF-8 check: the name is shown to people and looked up as a file.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            more = 1;
            cp = c & 0x1fu;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            cp = c & 0x0fu;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its bytes are read: with E2 82
        // left, more is 2 and two bytes remain, but three are needed.
        if (s.size() - i <= static_cast<std::size_t>(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3fu);
        }
        // Indexed by the number of following bytes. C0 80 decodes to 0, less than 0x80, and is
        // refused as a longer spelling than needed; F5 80 80 80 passes the tests of its first byte
        // but gives 0x140000, beyond the last code point.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A recorded game path that a "# game at" line can hold, read and written alike: UTF-8 with no
// control character, within a line. Reading takes only what writing would write, so that a
// recording read and written again reads the same.
bool gamePathFitsLine(std::string_view path) {
    // The length counts the whole line with its opening words, because nextLine measures it in the
    // same way.
    if (path.empty() || !validUtf8(path) ||
        kReplayGameAtComment.size() + path.size() > kMaxReplayLine)
        return false;
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Serves for one run() only: the reading position moves on, and the Replay is moved out at the
// end. The methods that return bool answer false once error_ is set; nextLine also answers false
// at a plain end of the bytes, so its callers must look at error_ to tell the two apart.
class Parser {
  public:
    explicit Parser(ReplayByteSource read) : read_(std::move(read)) {}

    Expected<Replay, ReplayError> run() {
        // An error is already set if the first line is broken or does not end; without one there
        // was not a single byte.
        if (!nextLine())
            return error_ ? failed() : fail(1, "the file is empty");
        if (!header())
            return failed();
        bool ended = false;
        // From here on an unfinished last line means a recording cut short and no longer an error.
        inBody_ = true;
        bool eventsBegan = false;
        while (nextLine()) {
            // Tested before the general rule for comments, which would skip these lines too. A
            // path that does not fit, or one too many, is passed over without an error, and after
            // the first event or end line such a line is an ordinary comment.
            if (!eventsBegan &&
                line_.substr(0, kReplayGameAtComment.size()) == kReplayGameAtComment) {
                const std::string_view path = line_.substr(kReplayGameAtComment.size());
                if (gamePathFitsLine(path) && replay_.gamePaths.size() < kMaxReplayGamePaths)
                    replay_.gamePaths.emplace_back(path);
                continue;
            }
            if (line_.empty() || line_[0] == '#')
                continue;
            eventsBegan = true;
            if (ended)
                return fail(lineNo_, "nothing but comments may follow the end line");
            const std::vector<std::string_view> f = fields(line_);
            if (f[0] == "end") {
                if (!endLine(f))
                    return failed();
                ended = true;
            } else if (!eventLine(f)) {
                return failed();
            }
        }
        if (error_)
            return failed();
        if (!ended) {
            // Cut short (a crash, a kill, a power cut): what was written whole still plays, up
            // to the last step it names.
            replay_.cut = true;
            // The steps never decrease, so the last event has the greatest one. If the file stops
            // at "end 50" without a newline after an event at step 42, that line is left out and
            // endStep is 42.
            replay_.endStep = replay_.events.empty() ? 0 : replay_.events.back().step;
        }
        return std::move(replay_);
    }

  private:
    bool inBody_ = false; // past the header
    // The next line without its end (LF, or CR LF), or false at the end of the bytes or at a
    // line that no writer of ours makes.
    bool nextLine() {
        std::size_t end = 0;
        // The search is repeated after each piece. readMore moves the unread rest to the front of
        // buffer_ and sets pos_ to 0, so nothing may hold a position or a view across it.
        while ((end = buffer_.find('\n', pos_)) == std::string::npos) {
            const std::size_t waiting = buffer_.size() - pos_;
            // Longer than any line with its CR: no need to read on to its end.
            if (waiting > kMaxReplayLine + 1) {
                // The line was not counted yet, as its end has not been found; hence the step up
                // before the number is used.
                setError(++lineNo_,
                         "the line is longer than " + std::to_string(kMaxReplayLine) + " bytes");
                return false;
            }
            if (ended_) {
                if (waiting == 0)
                    return false;
                ++lineNo_;
                // Every line the writer makes ends in a newline; a last line without one was
                // cut while it was written, and is left out like everything after it.
                if (!inBody_)
                    setError(lineNo_, "the line does not end: the recording was cut short");
                return false;
            }
            if (!readMore())
                return false;
        }
        ++lineNo_;
        line_ = std::string_view(buffer_).substr(pos_, end - pos_);
        pos_ = end + 1;
        // Just one CR is taken off. Any other one in the line is caught by the test for control
        // characters.
        if (!line_.empty() && line_.back() == '\r')
            line_.remove_suffix(1);
        // The test in the loop above sees only lines whose end is not in the buffer yet. A line
        // too long that arrives whole within one piece is caught here.
        if (line_.size() > kMaxReplayLine) {
            setError(lineNo_,
                     "the line is longer than " + std::to_string(kMaxReplayLine) + " bytes");
            return false;
        }
        // Tabs pass, and so do bytes from 0x80 up, as names and paths may hold UTF-8. Whether
        // those bytes are valid is tested where a name or path is read.
        for (char c : line_)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
                setError(lineNo_, "the line holds a control character: this is not a text file");
                return false;
            }
        return true;
    }

    // Expects the first line in line_ already, and leaves the sha256 line there. What comes after
    // the opening word must be a space or nothing, so that a longer word which merely begins alike
    // is not taken for a replay.
    bool header() {
        if (line_.substr(0, kReplayMagic.size()) != kReplayMagic ||
            (line_.size() > kReplayMagic.size() && line_[kReplayMagic.size()] != ' '))
            return setError(1, "not a GLOWtile replay: it does not begin with \"" +
                                   std::string(kReplayMagic) + " " +
                                   std::to_string(kReplayVersion) + "\"");
        const std::vector<std::string_view> f = fields(line_);
        // Two fields are right only as long as kReplayMagic itself holds no space.
        const auto version = f.size() == 2 ? decimal(f[1], 1000000) : std::nullopt;
        if (!version)
            return setError(1, "the format version must be one whole number after \"" +
                                   std::string(kReplayMagic) + "\"");
        if (*version != kReplayVersion)
            return setError(1, "format version " + std::to_string(*version) +
                                   "; this program reads version " +
                                   std::to_string(kReplayVersion));

        if (!nextHeaderLine("game"))
            return false;
        // Skips "game " with its 5 characters. The rest is taken whole and not split into fields,
        // so a name with spaces in it works.
        const std::string_view name = line_.substr(5);
        if (!isReplayGameName(name))
            return setError(lineNo_, "the game's name must be a file name alone (UTF-8, at most " +
                                         std::to_string(kMaxGameNameBytes) +
                                         " bytes, no folder, no control characters)");
        // Copied before the next line is read: name looks into buffer_, which reading on may
        // shift.
        replay_.gameName = std::string(name);

        if (!nextHeaderLine("sha256"))
            return false;
        const std::string_view digest = line_.substr(7);
        bool lowerHex = digest.size() == 64;
        for (char c : digest)
            lowerHex = lowerHex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!lowerHex)
            return setError(lineNo_, "the game's SHA-256 must be 64 lower-case hex digits");
        replay_.gameSha256 = std::string(digest);
        return true;
    }

    // Reads one line and makes sure that it begins with key and a space, which the fixed offsets
    // in header() rely on. If the bytes have run out, the error names the line that should have
    // come next.
    bool nextHeaderLine(std::string_view key) {
        const std::string what = "\"" + std::string(key) + " ...\"";
        if (!nextLine())
            return error_ ? false
                          : setError(lineNo_ + 1, "the header's " + what + " line is missing");
        if (line_.substr(0, key.size() + 1) != std::string(key) + " ")
            return setError(lineNo_,
                            "the header's line " + std::to_string(lineNo_) + " must be " + what);
        return true;
    }

    // Fills one event and appends it only after all its fields have passed. For example "keys 12
    // 0a gamepad1" becomes a Keys event at step 12 with value 10 from the first pad.
    bool eventLine(const std::vector<std::string_view> &f) {
        ReplayEvent event;
        const std::string_view kind = f[0];
        if (kind == "keys") {
            event.kind = ReplayEventKind::Keys;
            if (f.size() != 4)
                return setError(lineNo_, "a keys line is \"keys STEP BYTE SOURCE\"");
            if (!step(f[1], event.step) || !source(f[3], event.source))
                return false;
            const auto value = hexNumber(f[2], 2);
            if (!value)
                return setError(lineNo_, "the button byte must be two hex digits");
            event.value = static_cast<std::uint16_t>(*value);
        } else if (kind == "pad") {
            event.kind = ReplayEventKind::Pad;
            if (f.size() != 5)
                return setError(lineNo_, "a pad line is \"pad STEP PAD WORD SOURCE\"");
            if (!step(f[1], event.step) || !source(f[4], event.source))
                return false;
            if (f[2] != "0" && f[2] != "1")
                return setError(lineNo_, "the pad must be 0 (the first) or 1 (the second)");
            event.pad = static_cast<std::uint8_t>(f[2][0] - '0');
            const auto value = hexNumber(f[3], 4);
            if (!value)
                return setError(lineNo_, "the pad word must be four hex digits");
            // 8010 is accepted, 8001 is not.
            if (*value & 0xf)
                return setError(lineNo_, "the pad word has bits 3 to 0 set, which no pad sets");
            event.value = static_cast<std::uint16_t>(*value);
        } else if (kind == "picture") {
            event.kind = ReplayEventKind::Picture;
            if (f.size() != 3)
                return setError(lineNo_, "a picture line is \"picture STEP CHECKSUM\"");
            if (!step(f[1], event.step))
                return false;
            if (event.step == 0)
                return setError(lineNo_, "a picture comes after a step: its step is at least 1");
            // Stricter than step(), which lets several lines share a step: keys at step 7 may
            // follow a picture at step 7, a second picture at 7 may not. PictureDifference
            // likewise has room for one recorded picture per step.
            if (event.step <= lastPictureStep_)
                return setError(lineNo_, "one picture per step at most, in order: step " +
                                             std::to_string(event.step) + " after step " +
                                             std::to_string(lastPictureStep_));
            const auto checksum = hexNumber(f[2], 16);
            if (!checksum)
                return setError(lineNo_, "the picture's checksum must be 16 hex digits");
            event.checksum = *checksum;
            lastPictureStep_ = event.step;
        } else {
            // Quotes 40 bytes of the word at most, so that a long line of something else does not
            // fill the message.
            return setError(lineNo_, "unknown line \"" + std::string(kind.substr(0, 40)) +
                                         "\" (expected keys, pad, picture or end)");
        }
        replay_.events.push_back(event);
        return true;
    }

    bool endLine(const std::vector<std::string_view> &f) {
        if (f.size() != 2)
            return setError(lineNo_, "the end line is \"end STEPS\"");
        // Goes through the same order test as the events, so the end cannot lie before the last of
        // them.
        return step(f[1], replay_.endStep);
    }

    // Every step in the file passes here, whatever the kind of line, so one order holds across
    // keys, pads, pictures and the end. After step 9 another 9 is fine and an 8 is refused.
    bool step(std::string_view text, std::uint64_t &out) {
        const auto value = decimal(text, kMaxReplayStep);
        if (!value)
            return setError(lineNo_, "the step must be a whole number from 0 to " +
                                         std::to_string(kMaxReplayStep) +
                                         ", without sign or leading zeros");
        if (*value < lastStep_)
            return setError(lineNo_, "step " + std::to_string(*value) + " comes after step " +
                                         std::to_string(lastStep_) +
                                         ": the lines are out of order");
        lastStep_ = out = *value;
        return true;
    }

    bool source(std::string_view text, ReplaySource &out) {
        for (const SourceName &row : kSourceNames)
            if (row.name == text) {
                out = row.source;
                return true;
            }
        return setError(lineNo_, "the source must be keyboard, gamepad1, gamepad2 or replay");
    }

    // Keeps the first error, the one nearest to the cause, and ignores later ones. Returns false
    // so that a check can report and leave in a single statement.
    bool setError(std::size_t line, std::string message) {
        if (!error_)
            error_ = ReplayError{line, std::move(message)};
        return false;
    }
    Expected<Replay, ReplayError> fail(std::size_t line, std::string message) {
        setError(line, std::move(message));
        return failed();
    }
    // May be called only once an error is set, as it reads error_ without a test.
    Expected<Replay, ReplayError> failed() const { return failure(*error_); }

    // The bytes come in pieces: only the lines not read yet are held.
    bool readMore() {
        // Frees the lines already read, which leaves line_ and all fields taken from it pointing
        // at bytes that have moved. With the length test in nextLine this keeps the buffer to
        // about one line and one piece, however long the file is.
        buffer_.erase(0, pos_);
        pos_ = 0;
        constexpr std::size_t kPiece = 64 * 1024;
        const std::size_t had = buffer_.size();
        buffer_.resize(had + kPiece);
        const std::size_t got = read_(buffer_.data() + had, kPiece);
        buffer_.resize(had + got);
        // Only a read of 0 bytes means the end; a source may hand over less than a full piece at
        // any time.
        ended_ = got == 0;
        total_ += got;
        // Counted here because a source does not tell its size in advance; the overload for bytes
        // in memory can refuse before it parses.
        if (total_ > kMaxReplayBytes) {
            setError(1, "the file is larger than any recording (" +
                            std::to_string(kMaxReplayBytes / (1024 * 1024)) + " MiB)");
            return false;
        }
        return true;
    }

    ReplayByteSource read_;
    std::string buffer_;
    // The source has no more bytes. The local variable ended in run() is another matter: it says
    // that the end line was read.
    bool ended_ = false;
    std::uint64_t total_ = 0;
    std::size_t pos_ = 0;
    std::size_t lineNo_ = 0;
    // A view into buffer_, good until the next call of nextLine.
    std::string_view line_;
    std::uint64_t lastStep_ = 0;
    std::uint64_t lastPictureStep_ = 0;
    Replay replay_;
    std::optional<ReplayError> error_;
};

} // namespace

std::string ReplayError::text() const {
    return "line " + std::to_string(line) + ": " + message;
}

Expected<Replay, ReplayError> parseReplay(std::string_view bytes) {
    if (bytes.size() > kMaxReplayBytes)
        return failure(ReplayError{1, "the file is larger than any recording (" +
                                          std::to_string(kMaxReplayBytes / (1024 * 1024)) +
                                          " MiB)"});
    // The lambda owns a view of its own and shortens it with each call, hence mutable. When the
    // view is empty it returns 0, which the parser takes as the end. The bytes themselves must
    // stay alive until parseReplay returns; the Replay holds copies.
    return parseReplay([bytes](char *into, std::size_t most) mutable {
        const std::size_t n = std::min(most, bytes.size());
        std::copy_n(bytes.data(), n, into);
        bytes.remove_prefix(n);
        return n;
    });
}

Expected<Replay, ReplayError> parseReplay(const ReplayByteSource &read) {
    return Parser(read).run();
}

// Judges the name by the same rules on every platform: both slashes and the colon are refused
// everywhere, so "C:game" and "a\b" fail on Linux too. The length is counted in bytes, not
// characters.
bool isReplayGameName(std::string_view name) {
    if (name.empty() || name.size() > kMaxGameNameBytes || name == "." || name == ".." ||
        !validUtf8(name))
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

const char *replaySourceName(ReplaySource source) {
    for (const SourceName &row : kSourceNames)
        if (row.source == source)
            return row.name.data();
    // Reached only by a value that the table does not list; the line written with it can still be
    // read.
    return "keyboard";
}

// Name and digest go in as they are, so the caller must pass a name that isReplayGameName accepts
// and 64 lower-case hex digits, or parseReplay will refuse the file. The paths have to stand here,
// ahead of all events, because the parser stops collecting them at the first one.
std::string replayHeaderText(const std::string &gameName, const std::string &gameSha256,
                             const std::vector<std::string> &gamePaths) {
    std::string text = std::string(kReplayMagic) + " " + std::to_string(kReplayVersion) +
                       "\ngame " + gameName + "\nsha256 " + gameSha256 + "\n";
    std::size_t written = 0;
    for (const std::string &path : gamePaths) {
        // Counts the paths written, not those looked at, so one that does not fit a line takes no
        // place from a later one.
        if (written >= kMaxReplayGamePaths || !gamePathFitsLine(path))
            continue;
        text += std::string(kReplayGameAtComment) + path + "\n";
        ++written;
    }
    return text;
}

// Builds the one line that eventLine reads back as the same event. The newline belongs to it:
// without one the parser takes the line for cut and leaves it out. Keys at step 12 with value 1
// from the second pad give "keys 12 01 gamepad2".
std::string replayEventLine(const ReplayEvent &event) {
    const std::string step = std::to_string(event.step);
    switch (event.kind) {
    case ReplayEventKind::Keys:
        return "keys " + step + " " + hex(event.value, 2) + " " + replaySourceName(event.source) +
               "\n";
    case ReplayEventKind::Pad:
        return "pad " + step + " " + std::to_string(event.pad) + " " + hex(event.value, 4) + " " +
               replaySourceName(event.source) + "\n";
    case ReplayEventKind::Picture:
        // No source is written for a picture, and none is read.
        return "picture " + step + " " + hex(event.checksum, 16) + "\n";
    }
    return {};
}

// A comment to the parser, which skips it and leaves its step order as it was: events written
// after this line must still not go back before the last step in the file.
std::string replayRewindLine(std::uint64_t step) {
    return "# rewound: the library started again and was brought back to step " +
           std::to_string(step) + "\n";
}

// Marks the recording as complete; without this line it is read as cut. endStep must not be less
// than the step of the last event written, or the parser refuses the line as out of order.
std::string replayEndLine(std::uint64_t endStep) {
    return "end " + std::to_string(endStep) + "\n";
}
