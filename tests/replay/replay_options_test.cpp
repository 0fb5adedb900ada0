// SPDX-License-Identifier: MIT
// The recording and playback options taken out of the command line: values in both spellings,
// the rest left in order for the start-up, and every wrong combination refused.
#include "frontend/replay/replay_options.h"
#include "tests/support/case_rows.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One command line and what must come of it. In a row that expects an error, options() returns
// before it looks at left, so the empty list there says nothing about what remains.
struct Case {
    const char *name;
    Args args;
    Args left;         // what stays for the start-up, program name included
    // A row with nullptr demands an empty error text. Otherwise the part may stand anywhere in the
    // message, so the wording around it can change without touching the row.
    const char *error; // a part of it, or nullptr
};

// In "--picture-at=5=a.png" the first = ends the option's name and the second belongs to the
// value, STEP=FILE. The limits are tested on both sides: 4294967295, the largest 32-bit number,
// passes as a step and 4294967296 is refused.
const Case kCases[] = {
    {"nothing of ours",
     {"-platform", "offscreen", "game.gtbin"},
     {"-platform", "offscreen", "game.gtbin"},
     nullptr},
    {"window playback", {"--replay", "r.gtreplay", "pong.gtbin"}, {"pong.gtbin"}, nullptr},
    {"headless, both spellings",
     {"--headless", "--replay=r.gtreplay", "--until-step", "100", "--picture-at=5=a.png",
      "--picture-at", "7=b.PNG", "--gif", "g.gif", "--check", "--check-pictures", "d", "--force"},
     {},
     nullptr},
    {"after -- it is the game's", {"--replay", "r", "--", "--check"}, {"--", "--check"}, nullptr},
    {"record", {"--record-inputs", "x.gtreplay", "g.gtbin"}, {"g.gtbin"}, nullptr},
    {"library log", {"--library-log=l.txt", "g.gtbin"}, {"g.gtbin"}, nullptr},
    {"a value missing", {"--replay"}, {}, "needs a value"},
    {"a flag with a value", {"--replay", "r", "--check=yes", "--headless"}, {}, "takes no value"},
    {"headless alone", {"--headless"}, {}, "until --until-step N"},
    {"a game headless",
     {"--headless", "g.gtbin", "--until-step", "9", "--zoom=3", "--gif", "g.gif"},
     {"g.gtbin"},
     nullptr},
    {"check without a recording",
     {"--headless", "--until-step", "9", "--check", "g.gtbin"},
     {},
     "needs --replay"},
    {"zoom out of range", {"--headless", "--replay", "r", "--zoom", "9"}, {}, "from 1 to 8"},
    {"zoom in the window", {"--zoom", "2", "g.gtbin"}, {}, "go with --headless"},
    {"many recordings",
     {"--test", "a.gtreplay", "--jobs", "3", "dir", "--junit=r.xml"},
     {"a.gtreplay", "dir"},
     nullptr},
    {"test with a playback's options", {"--test", "--check", "a"}, {}, "takes only --jobs"},
    {"jobs without test", {"--jobs", "2", "g.gtbin"}, {}, "go with --test"},
    {"no jobs at all", {"--test", "--jobs", "0", "a"}, {}, "from 1 to 1024"},
    {"check in the window", {"--replay", "r", "--check"}, {}, "go with --headless"},
    {"force alone", {"--force"}, {}, "goes with --replay"},
    {"until not a number",
     {"--headless", "--replay", "r", "--until-step", "-3"},
     {},
     "whole number"},
    {"picture without a step",
     {"--headless", "--replay", "r", "--picture-at", "a.png"},
     {},
     "STEP=FILE.png"},
    {"picture before the first step",
     {"--headless", "--replay", "r", "--picture-at", "0=a.png"},
     {},
     "steps count from 1"},
    {"picture not a PNG",
     {"--headless", "--replay", "r", "--picture-at", "3=a.jpg"},
     {},
     "STEP=FILE.png"},
    {"pictures of a difference without check",
     {"--headless", "--replay", "r", "--check-pictures", "d"},
     {},
     "goes with --check"},
    {"renewing a recording",
     {"--headless", "--replay", "r", "--force", "--record-inputs", "x"},
     {},
     nullptr},
    {"until the last step a recording holds",
     {"--headless", "g.gtbin", "--until-step", "4294967295"},
     {"g.gtbin"},
     nullptr},
    {"until past it",
     {"--headless", "g.gtbin", "--until-step", "4294967296"},
     {},
     "--until-step 4294967296 lies past the last step a recording can hold (4294967295)"},
    {"a picture past it",
     {"--headless", "--replay", "r", "--picture-at", "4294967296=a.png"},
     {},
     "lies past the last step"},
    {"a time limit for each check",
     {"--test", "a", "--timeout", "0.25", "--junit", "r.xml"},
     {"a"},
     nullptr},
    {"a time limit that is none", {"--test", "a", "--timeout", "0"}, {}, "needs seconds"},
    {"a time limit of four decimals", {"--test", "a", "--timeout=1.0001"}, {}, "needs seconds"},
    {"scripted inputs",
     {"--headless", "g.gtbin", "--until-step", "50", "--input", "1:keys=ff",
      "--input=20:pad1=0x8000", "--inputs", "i.txt", "--record-inputs", "r.gtreplay"},
     {"g.gtbin"},
     nullptr},
    {"an input in the window", {"--input", "1:keys=1", "g.gtbin"}, {}, "go with --headless"},
    {"inputs over a recording's",
     {"--headless", "--replay", "r", "--inputs", "i.txt"},
     {},
     "a recording brings its own"},
    {"an input after the last step",
     {"--headless", "g.gtbin", "--until-step", "50", "--input", "51:pad0=1"},
     {},
     "--input at step 51 lies after --until-step 50"},
    {"an input of step 0", {"--headless", "g.gtbin", "--input", "0:keys=1"}, {}, "from 1 to"},
    {"a button byte too large",
     {"--headless", "g.gtbin", "--until-step", "5", "--input", "1:keys=100"},
     {},
     "from 0 to FF"},
    {"an input without its value",
     {"--headless", "g.gtbin", "--until-step", "5", "--input", "1:pad0"},
     {},
     "STEP:WHAT=HEX"},
    {"a time limit in the window", {"--timeout", "5", "g.gtbin"}, {}, "goes with --test or"},

};

} // namespace

// Qt Test finds the private slots through the meta-object, so a new test must be declared among
// them to run at all.
class ReplayOptionsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs this with options() by the _data suffix and runs options() once for each row
    // added here. Both must use the same table.
    void options_data() { addCaseRows(kCases); }
    void options() {
        const Case &c = currentCase(kCases);
        std::vector<std::string> storage = {"glowtile-simulator"};
        // The storage has to be complete before any pointer into it is taken. A later insertion
        // could move the strings, and a short string's characters may lie inside the object that
        // moves.
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(s.data());
        // The null entry ends the list as in the argv that main() receives. It is not an argument,
        // so argc below leaves it out.
        argv.push_back(nullptr);
        int argc = static_cast<int>(argv.size()) - 1;
        // The call changes argc and the pointers in argv in place. For the row "record", argc goes
        // in as 4 (the program name and three arguments) and comes back as 2, with g.gtbin at
        // argv[1].
        const ReplayOptions o = takeReplayOptions(argc, argv.data());
        if (c.error) {
            QVERIFY2(o.error.find(c.error) != std::string::npos, o.error.c_str());
            return;
        }
        // Checked before the leftovers, so that an unexpected refusal shows its own message and
        // not just a differing list.
        QVERIFY2(o.error.empty(), o.error.c_str());
        // Starts behind argv[0], so the lists in the table hold only what follows the program
        // name.
        Args left(argv.begin() + 1, argv.begin() + argc);
        QCOMPARE(left, c.left);
        // The shortened list must end in a null pointer too, at the new argc. The vector itself
        // keeps its size, so the index stays within it.
        QCOMPARE(argv[std::size_t(argc)], nullptr);
    }

    // The table above checks only errors and leftovers. This looks at the values that are stored,
    // with both spellings mixed in one command line.
    void headlessValues() {
        std::vector<std::string> storage = {"p",
                                            "--headless",
                                            "--replay=r",
                                            "--until-step=100",
                                            "--picture-at=5=a.png",
                                            "--picture-at",
                                            "7=b.png",
                                            "--gif",
                                            "g.gif",
                                            "--check"};
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        // Counted from the strings, not from argv, which has the null entry as well: 10 arguments,
        // 11 pointers.
        int argc = static_cast<int>(storage.size());
        const ReplayOptions o = takeReplayOptions(argc, argv.data());
        QVERIFY(o.headless && o.check && !o.force);
        // Comparing with a filled optional also fails when the option was not stored, without
        // reading an empty one.
        QCOMPARE(o.replay, std::optional<std::string>("r"));
        QCOMPARE(o.untilStep, std::optional<std::uint64_t>(100));
        // QCOMPARE leaves the function when it fails, so the reads of the second entry below
        // happen only if there is one.
        QCOMPARE(o.picturesAt.size(), std::size_t(2));
        // The second entry comes from the spelling with a space: "7=b.png" is split into step 7
        // and its path, and the pictures keep the order of the command line.
        QCOMPARE(o.picturesAt[1].step, std::uint64_t(7));
        QCOMPARE(o.picturesAt[1].path, std::string("b.png"));
        QCOMPARE(o.gif, std::optional<std::string>("g.gif"));
    }
};

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(ReplayOptionsTest)
#include "replay_options_test.moc"
