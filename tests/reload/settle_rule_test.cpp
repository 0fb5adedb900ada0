// SPDX-License-Identifier: MIT
// The settle rule, looked at with made-up times: when a rewritten file is loaded again.
#include "frontend/reload/settle_rule.h"

#include <QTest>

#include <vector>

namespace {

using std::chrono::milliseconds;
using Verdict = SettleRule::Verdict;
// Each nextLook below other than -1 is the time of the last change plus this wait, so a change
// seen at 390 is looked at again at 790.
constexpr milliseconds kSettle{400};

// A file with the given inode and size; complete unless told otherwise.
FileSnapshot file(std::uint64_t inode, std::uint64_t size, bool complete = true) {
    FileSnapshot s;
    s.exists = true;
    s.inode = inode;
    s.size = size;
    // The time is worked out from inode and size, so equal arguments give equal snapshots: file(1,
    // 80) has 1080 and kLoaded 1100. Completeness does not enter it, so a file can become whole
    // without its time moving.
    s.modifiedNs = std::int64_t(inode * 1000 + size);
    s.complete = complete;
    return s;
}
const FileSnapshot kGone{};
const FileSnapshot kLoaded = file(1, 100);

struct Look {
    int at; // ms
    FileSnapshot seen;
    Verdict verdict;
    // Counted from the start of the row like at, not from this look.
    int nextLook; // ms, or -1 for none
};
using Looks = std::vector<Look>;

} // namespace

// Lets Qt Test carry a whole list of looks in one data column.
Q_DECLARE_METATYPE(Looks)

class SettleRuleTest : public QObject {
    Q_OBJECT
  private slots:
    void looks_data() {
        QTest::addColumn<Looks>("looks");
        QTest::newRow("other files in the folder change") << Looks{
            {0, kLoaded, Verdict::Idle, -1},
            {5000, kLoaded, Verdict::Idle, -1},
        };
        // At 789 the wait has one millisecond left and goes on. At 790 it would be over, but the
        // file has just become complete, which counts as a change and moves the end to 1190.
        QTest::newRow("written in place in pieces, then still") << Looks{
            {0, file(1, 0, false), Verdict::Settling, 400},
            {100, file(1, 40, false), Verdict::Settling, 500},
            {390, file(1, 80, false), Verdict::Settling, 790},
            {789, file(1, 80, false), Verdict::Settling, 790},
            {790, file(1, 80), Verdict::Settling, 1190}, // same size, but now whole by its header
            {1190, file(1, 80), Verdict::Reload, -1},
            {1300, file(1, 80), Verdict::Idle, -1},
        };
        // Every save brings a new inode at the same size and restarts the wait, so only the one at
        // 300 decides: 300 + 400 = 700.
        QTest::newRow("saves in a burst give one reload") << Looks{
            {0, file(2, 100), Verdict::Settling, 400},
            {150, file(3, 100), Verdict::Settling, 550},
            {300, file(4, 100), Verdict::Settling, 700},
            {700, file(4, 100), Verdict::Reload, -1},
        };
        // Missing asks for no further look. The file's return at 4000 starts a full wait of its
        // own.
        QTest::newRow("gone for a while, then back") << Looks{
            {0, kGone, Verdict::Settling, 400},
            {400, kGone, Verdict::Missing, -1},
            {3000, kGone, Verdict::Missing, -1},
            {4000, file(2, 100), Verdict::Settling, 4400},
            {4400, file(2, 100), Verdict::Reload, -1},
        };
        // Seeing the loaded file again ends the wait at once, without staying until 400.
        QTest::newRow("gone for a moment, back unchanged") << Looks{
            {0, kGone, Verdict::Settling, 400},
            {100, kLoaded, Verdict::Idle, -1},
        };
        // A file that is still but incomplete is not reloaded. The new size at 9100 opens a fresh
        // wait, which ends in a reload.
        QTest::newRow("stays half written") << Looks{
            {0, file(2, 50, false), Verdict::Settling, 400},
            {400, file(2, 50, false), Verdict::Incomplete, -1},
            {9000, file(2, 50, false), Verdict::Incomplete, -1},
            {9100, file(2, 100), Verdict::Settling, 9500},
            {9500, file(2, 100), Verdict::Reload, -1},
        };
        QTest::newRow("a reload is the new starting point") << Looks{
            {0, file(2, 100), Verdict::Settling, 400},
            {400, file(2, 100), Verdict::Reload, -1},
            {500, kLoaded, Verdict::Settling, 900}, // the old file back is a change too
            {900, kLoaded, Verdict::Reload, -1},
        };
    }
    void looks() {
        QFETCH(Looks, looks);
        // One rule lives through the whole row, so each verdict depends on the looks before it and
        // their order matters.
        SettleRule rule(kLoaded, kSettle);
        for (const Look &look : looks) {
            const QByteArray where = "at " + QByteArray::number(look.at);
            QVERIFY2(rule.observe(milliseconds(look.at), look.seen) == look.verdict,
                     where.constData());
            const auto next = rule.nextLook();
            // Read after observe(), since it belongs to the verdict just given; an empty result
            // stands as -1 in the table.
            QCOMPARE(next ? int(next->count()) : -1, look.nextLook);
        }
    }
};

QTEST_GUILESS_MAIN(SettleRuleTest)
#include "settle_rule_test.moc"
