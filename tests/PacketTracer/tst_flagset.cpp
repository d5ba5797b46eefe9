/*
 * Checks a set of numbered bits and the cursors that walk either its set bits or its clear ones.
 * Hand-worked cases pin down the limits of the set, searching in both directions, and what a
 * cursor reports when bits change under it, when the set is filled and when it is destroyed. A
 * randomized test then drives one set and two cursors beside a plain vector of bools and compares
 * them after each step. The cursors get a pointer to the set once and are expected to follow its
 * changes from then on.
 */
#include "PacketTracer/Readers/SFlagSet.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>
#include <vector>

class TestFlagSet : public QObject
{
    Q_OBJECT

private slots:
    void initAndTest();
    void findNeverTestsBitZeroBackwards();
    void cursorFollowsChanges();
    void cursorOnClearedBitMovesToItsOrdinal();
    void seekBeyondLastMatch();
    void fillMovesCursors();
    void cursorOfDestroyedSet();
    void randomAgainstPlainBits_data();
    void randomAgainstPlainBits();
};

void TestFlagSet::initAndTest()
{
    SFlagSet set;
    QCOMPARE(set.size(), quint64(0));
    set.init(64);
    QCOMPARE(set.size(), quint64(64));
    QCOMPARE(set.count(), quint64(0));
    QVERIFY(!set.testBit(64));
    set.setBit(63);
    set.setBit(64); // past the size: ignored
    QCOMPARE(set.count(), quint64(1));
    QVERIFY(set.testBit(63));
    set.setBit(63);
    QCOMPARE(set.count(), quint64(1));
    set.clearBit(10);
    QCOMPARE(set.count(), quint64(1));
    set.reset();
    QCOMPARE(set.size(), quint64(0));
    QVERIFY(!set.testBit(0));
}

// The arguments are the bit value sought, the start index and the direction, true being forward. A
// result of 0 is ambiguous: with only bit 0 set, searching forward from 5 finds nothing and also
// answers 0, so a caller has to test bit 0 to tell the cases apart.
void TestFlagSet::findNeverTestsBitZeroBackwards()
{
    SFlagSet set;
    set.init(20);
    set.setBit(0);
    QCOMPARE(set.find(true, 5, false), quint64(0));
    QCOMPARE(set.find(true, 5, true), quint64(0));
    set.setBit(3);
    QCOMPARE(set.find(true, 5, false), quint64(3));
    QCOMPARE(set.find(true, 1, true), quint64(3));
    QCOMPARE(set.find(true, 99, false), quint64(3)); // start clamped to size - 1
    QCOMPARE(set.find(false, 0, true), quint64(1));
    QCOMPARE(set.find(true, 0, false), quint64(0));
}

void TestFlagSet::cursorFollowsChanges()
{
    SFlagSet set;
    set.init(20);
    for (quint64 b : {1, 5, 7, 9})
        set.setBit(b);
    SFlagSetCursor cursor(&set, true);
    // Ordinals count matches from zero: among 1, 5, 7 and 9, ordinal 2 is bit 7.
    QCOMPARE(cursor.seek(2), quint64(7));
    QCOMPARE(cursor.ordinal(), quint64(2));
    // A new match below the cursor shifts its ordinal, not its index: bit 7 is now fourth in 1, 3,
    // 5, 7.
    set.setBit(3);
    QCOMPARE(cursor.ordinal(), quint64(3));
    QCOMPARE(cursor.index(), quint64(7));
    set.setBit(12); // after the cursor: no change
    QCOMPARE(cursor.ordinal(), quint64(3));

    SFlagSetCursor clear(&set, false);
    // With 1, 3, 5, 7, 9 and 12 set, the clear bits begin 0, 2, 4, 6, so ordinal 3 is bit 6.
    QCOMPARE(clear.seek(3), quint64(6));
    set.setBit(2);
    QCOMPARE(clear.ordinal(), quint64(2));
    QCOMPARE(clear.index(), quint64(6));
    set.clearBit(1);
    QCOMPARE(clear.ordinal(), quint64(3));
    QCOMPARE(clear.matchCount(), quint64(20 - 6));
}

void TestFlagSet::cursorOnClearedBitMovesToItsOrdinal()
{
    // A cursor never stays on a bit that no longer matches: it moves to the
    // bit its ordinal names, so a row never shows a hidden record.
    SFlagSet set;
    set.init(20);
    for (quint64 b : {1, 3, 5, 7, 9})
        set.setBit(b);
    SFlagSetCursor cursor(&set, true);
    cursor.seek(3);
    QCOMPARE(cursor.index(), quint64(7));
    // The cursor steps back from bit 7 to the match before it. Clearing bit 1 below has no earlier
    // match to fall back on, so that time it moves forward to 3.
    set.clearBit(7);
    QCOMPARE(cursor.ordinal(), quint64(2));
    QCOMPARE(cursor.index(), quint64(5));
    QVERIFY(set.testBit(cursor.index()));
    cursor.first();
    set.clearBit(1);
    QCOMPARE(cursor.ordinal(), quint64(0));
    QCOMPARE(cursor.index(), quint64(3));

    SFlagSetCursor clear(&set, false);
    QCOMPARE(clear.seek(1), quint64(1));
    // Here the ordinal stays 1 and the cursor moves on to the next clear bit, 2.
    set.setBit(1);
    QVERIFY(!set.testBit(clear.index()));
    QCOMPARE(clear.index(), quint64(2));
    QCOMPARE(clear.ordinal(), quint64(1));
}

void TestFlagSet::seekBeyondLastMatch()
{
    SFlagSet set;
    set.init(100);
    set.setBit(10);
    set.setBit(40);
    SFlagSetCursor cursor(&set, true);
    // An ordinal past the end is clamped to the last match.
    QCOMPARE(cursor.seek(50), quint64(40));
    QCOMPARE(cursor.ordinal(), quint64(1));
    QCOMPARE(cursor.seek(0), quint64(10));
    QCOMPARE(cursor.next(), quint64(40));
    QCOMPARE(cursor.next(), quint64(40));
    QCOMPARE(cursor.previous(), quint64(10));
    QCOMPARE(cursor.previous(), quint64(10));
}

void TestFlagSet::fillMovesCursors()
{
    SFlagSet set;
    set.init(10);
    SFlagSetCursor on(&set, true);
    SFlagSetCursor off(&set, false);
    off.seek(6);
    QCOMPARE(off.index(), quint64(6));
    set.fill(false);
    QCOMPARE(off.ordinal(), quint64(6));
    // No clear bit is left, so the cursor over clear bits falls back to index 0 and ordinal 0.
    set.fill(true);
    QCOMPARE(set.count(), quint64(10));
    QCOMPARE(off.index(), quint64(0));
    QCOMPARE(off.ordinal(), quint64(0));
    on.seek(4);
    QCOMPARE(on.ordinal(), on.index());
    QCOMPARE(on.last(), quint64(9));
    QCOMPARE(on.ordinal(), quint64(9));
}

void TestFlagSet::cursorOfDestroyedSet()
{
    // Held by pointer so that the set can be destroyed while the cursor still exists.
    auto set = std::make_unique<SFlagSet>();
    set->init(10);
    set->fill(true);
    SFlagSetCursor cursor(set.get(), true);
    cursor.seek(5);
    set.reset();
    QCOMPARE(cursor.matchCount(), quint64(0));
    QCOMPARE(cursor.index(), quint64(0));
    QCOMPARE(cursor.first(), quint64(0));
    QCOMPARE(cursor.seek(3), quint64(0));
}

void TestFlagSet::randomAgainstPlainBits_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("bits");
    QTest::newRow("small") << 1u << 70;
    QTest::newRow("one page") << 2u << 5000;
    QTest::newRow("several pages") << 3u << 200000;
}

void TestFlagSet::randomAgainstPlainBits()
{
    QFETCH(quint32, seed);
    QFETCH(int, bits);
    QRandomGenerator rng(seed);
    SFlagSet set;
    std::vector<bool> plain;
    SFlagSetCursor on(&set, true);
    SFlagSetCursor off(&set, false);

    // The short-circuit makes n count down only on matching bits. For bits 0, 1, 1 and n = 1 the
    // result is 2; -1 means there are too few matches.
    auto nth = [&plain](bool value, quint64 n) -> qint64 {
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i] == value && n-- == 0)
                return qint64(i);
        }
        return -1;
    };
    auto matches = [&plain](bool value) {
        return quint64(std::count(plain.begin(), plain.end(), value));
    };
    // A failing check returns from this lambda only; the failure is recorded and the loop goes on.
    auto check = [&](SFlagSetCursor &c) {
        const quint64 m = matches(c.value());
        QCOMPARE(c.matchCount(), m);
        if (m == 0)
            return;
        QVERIFY(c.ordinal() < m);
        QCOMPARE(qint64(c.index()), nth(c.value(), c.ordinal()));
    };

    for (int step = 0; step < 400; ++step) {
        const int op = rng.bounded(100);
        // While the vector is empty, the bit operations fall through to the cursor branch.
        if (op < 2) {
            const quint64 n = rng.bounded(bits) + 1;
            set.init(n);
            plain.assign(size_t(n), false);
        } else if (op < 4 && !plain.empty()) {
            const bool v = rng.bounded(2);
            set.fill(v);
            plain.assign(plain.size(), v);
        } else if (op < 40 && !plain.empty()) {
            // The bound of size + 2 also yields the two indices just past the end, which the set
            // must ignore.
            const quint64 b = rng.bounded(quint32(plain.size() + 2));
            set.setBit(b);
            if (b < plain.size())
                plain[size_t(b)] = true;
        } else if (op < 75 && !plain.empty()) {
            const quint64 b = rng.bounded(quint32(plain.size() + 2));
            set.clearBit(b);
            if (b < plain.size())
                plain[size_t(b)] = false;
        } else {
            SFlagSetCursor &c = rng.bounded(2) ? on : off;
            const quint64 m = matches(c.value());
            switch (rng.bounded(5)) {
            case 0:
                c.next();
                break;
            case 1:
                c.previous();
                break;
            case 2:
                c.first();
                break;
            default: {
                // Up to two ordinals past the last match are tried, where the expected answer
                // clamps to m - 1.
                const quint64 n = m == 0 ? 0 : rng.bounded(quint32(m + 3));
                const quint64 at = c.seek(n);
                if (m > 0)
                    QCOMPARE(qint64(at), nth(c.value(), qMin(n, m - 1)));
                break;
            }
            }
        }
        QCOMPARE(set.count(), matches(true));
        check(on);
        check(off);
    }
}

QTEST_GUILESS_MAIN(TestFlagSet)
#include "tst_flagset.moc"
