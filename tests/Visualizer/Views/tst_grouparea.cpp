// The placement area of a node group as a drag shows it and a release
// widens it: exact texts written, sizes rounded up, origins kept to 15
// significant digits, degrees written back in metres, locked groups and
// unreadable areas left alone.

#include "Visualizer/Views/SGroupAreaRelease.h"
#include "Visualizer/Scenario/SGroupData.h"

#include <QCoreApplication>
#include <QTest>

#include <limits>

namespace {

// The same number is the group's own index and the index its variables are stored under, so
// valueOf reads back the entries fillGroup wrote.
constexpr int kIndex = 2;

// The group number 3 differs from the index 2, so a lookup that mixed up the two would not find
// these values. The texts go in unparsed, which lets a test plant malformed ones.
void fillGroup(SGroupData &group, const QString &placement, const QString &dimension, const QString &origin)
{
    group.setGroupNumber(3);
    group.setGroupIndex(kIndex);
    group.addVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), placement, kIndex);
    group.addVariable(QStringLiteral("GROUP-AREA-DIMENSION"), dimension, kIndex);
    group.addVariable(QStringLiteral("GROUP-AREA-ORIGIN"), origin, kIndex);
}

// The lookup's result is ignored: if it leaves value untouched, the caller gets an empty string
// and its comparison with a non-empty text fails.
QString valueOf(const SGroupData &group, const char *keyword)
{
    QString value;
    group.getVariable(QString::fromLatin1(keyword), kIndex, value);
    return value;
}

} // namespace

class TestGroupArea : public QObject
{
    Q_OBJECT
private slots:
    void releaseWidensFileGroups_data();
    void releaseWidensFileGroups();
    void lockedGroupsNeitherMoveNorWrite();
    void pairTexts_data();
    void pairTexts();
    void unreadableAreaWritesNothing();
};

void TestGroupArea::releaseWidensFileGroups_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QString>("dimension");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("newDimension");
    QTest::addColumn<QString>("newOrigin");

    const double m = SGroupAreaRelease::kMetresPerDegree;
    QTest::newRow("right of the area") << false << "(100,100)" << "(0,0)" << 150.0 << 50.0 << "(150,100)" << "(0,0)";
    QTest::newRow("below left") << false << "(100,100)" << "(0,0)" << -20.0 << 120.0 << "(120,120)" << "(-20,0)";
    QTest::newRow("level with the top") << false << "(100,100)" << "(0,0)" << 150.0 << 100.0 << "(150,100)"
                                        << "(0,0)";
    QTest::newRow("inside") << false << "(100,100)" << "(0,0)" << 50.0 << 50.0 << "(100,100)" << "(0,0)";
    // A size that was cut to whole units would leave the node outside.
    QTest::newRow("size rounded up") << false << "(100,100)" << "(0,0)" << 150.2 << 100.9 << "(151,101)"
                                     << "(0,0)";
    QTest::newRow("origin to 15 digits") << false << "(100,100)" << "(0,0)" << -20.123456789012 << 50.0
                                         << "(121,100)" << "(-20.123456789012,0)";
    // Bare pairs are read, but the result is written with brackets. The lower edge drops to -7.5
    // while the upper one stays at 100, so the height of 107.5 is rounded up to 108.
    QTest::newRow("no brackets, FILE in any case") << false << "100,100" << "0,0" << 0.0 << -7.5 << "(100,108)"
                                                   << "(0,-7.5)";
    QTest::newRow("degrees, inside") << true << "(1000,1000)" << "(10,20)" << 10.001 << 20.001 << "(1000,1000)"
                                     << "(10,20)";
    // The point lies 2000 metres from the origin, given in degrees. The sum is rounded to a
    // double, so the width computed back from it can miss 2000 by a tiny fraction; the text must
    // still be 2000, not 2001.
    QTest::newRow("degrees, to the right") << true << "(1000,1000)" << "(10,20)" << 10.0 + 2000.0 / m << 20.0
                                           << "(2000,1000)" << "(10,20)";
    // The lower edge moves down by 0.01 degrees and the upper edge stays, so the height is 1000
    // metres plus 0.01 * m, rounded up to 2113.
    QTest::newRow("degrees, below") << true << "(1000,1000)" << "(10,20)" << 10.0 << 19.99 << "(1000,2113)"
                                    << "(10,19.99)";
}

void TestGroupArea::releaseWidensFileGroups()
{
    QFETCH(bool, latLon);
    QFETCH(QString, dimension);
    QFETCH(QString, origin);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, newDimension);
    QFETCH(QString, newOrigin);

    SGroupData group;
    fillGroup(group, QStringLiteral("From-File"), dimension, origin);
    SGroupArea shown;
    // Starts as the opposite of the expected answer, so the check below proves that the call sets
    // it.
    bool locked = true;
    QVERIFY(SGroupAreaRelease::shownArea(&group, x, y, latLon, shown, locked));
    QVERIFY(!locked);
    // The far edge is a sum of rounded doubles and may fall a hair short of the point, hence the
    // tolerance there.
    QVERIFY(shown.originX <= x && x <= shown.originX + shown.width + 1e-9);
    QVERIFY(shown.originY <= y && y <= shown.originY + shown.height + 1e-9);

    QVERIFY(SGroupAreaRelease::commit(&group, x, y, latLon));
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), newDimension);
    QCOMPARE(valueOf(group, "GROUP-AREA-ORIGIN"), newOrigin);

    // The written area holds the released point when read back.
    SGroupArea back;
    QVERIFY(SGroupAreaRelease::readArea(&group, latLon, back));
    // No tolerance here: the size was rounded up, so the area read back has to reach the point
    // itself.
    QVERIFY(back.originX <= x && x <= back.originX + back.width);
    QVERIFY(back.originY <= y && y <= back.originY + back.height);
}

// The point lies outside the area on both axes, so widening would change the origin's y as well as
// both sizes. A locked group still yields an area to show; it is commit that returns false.
void TestGroupArea::lockedGroupsNeitherMoveNorWrite()
{
    SGroupData group;
    fillGroup(group, QStringLiteral("UNIFORM"), QStringLiteral("(100,100)"), QStringLiteral("(5,5)"));
    SGroupArea shown;
    bool locked = false;
    QVERIFY(SGroupAreaRelease::shownArea(&group, 500.0, -500.0, false, shown, locked));
    QVERIFY(locked);
    // The recorded area, not widened to the cursor.
    QCOMPARE(shown.originX, 5.0);
    QCOMPARE(shown.originY, 5.0);
    QCOMPARE(shown.width, 100.0);
    QCOMPARE(shown.height, 100.0);
    QVERIFY(!SGroupAreaRelease::commit(&group, 500.0, -500.0, false));
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), QStringLiteral("(100,100)"));
    QCOMPARE(valueOf(group, "GROUP-AREA-ORIGIN"), QStringLiteral("(5,5)"));
}

void TestGroupArea::pairTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");

    QTest::newRow("bracketed") << "(1.5,-2)" << true << 1.5 << -2.0;
    QTest::newRow("bare with blanks") << " 3 , 4 " << true << 3.0 << 4.0;
    QTest::newRow("doubled brackets") << "((7,8))" << true << 7.0 << 8.0;
    QTest::newRow("three parts") << "(1,2,3)" << false << 0.0 << 0.0;
    QTest::newRow("one part") << "(12)" << false << 0.0 << 0.0;
    QTest::newRow("empty parts") << "(,)" << false << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
    // Text-to-number conversion can accept "nan" and "inf" as doubles, so rejecting them takes
    // more than a successful conversion.
    QTest::newRow("not a number") << "(nan,1)" << false << 0.0 << 0.0;
    QTest::newRow("infinite") << "(1,inf)" << false << 0.0 << 0.0;
    QTest::newRow("overflow") << "(1e400,1)" << false << 0.0 << 0.0;
    QTest::newRow("decimal comma") << "(1;5,2)" << false << 0.0 << 0.0;
}

void TestGroupArea::pairTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, a);
    QFETCH(double, b);
    // No row expects -99, so it reveals a write. A failed parse must leave both outputs alone,
    // even for "(1,inf)", where the first part is readable.
    double x = -99.0;
    double y = -99.0;
    QCOMPARE(SGroupAreaRelease::parsePair(text, x, y), ok);
    QCOMPARE(x, ok ? a : -99.0);
    QCOMPARE(y, ok ? b : -99.0);
}

// In three cases the area is unreadable; in the last it is readable but the cursor's x is NaN. The
// x of 150 lies outside a width of 100, so unchanged texts cannot be explained by a point that
// needed no widening.
void TestGroupArea::unreadableAreaWritesNothing()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *dimension;
        const char *origin;
        double x;
    };
    for (const Case &c : {Case{"(100,100,1)", "(0,0)", 150.0}, Case{"(100,100)", "origin", 150.0},
                          Case{"(100,nan)", "(0,0)", 150.0}, Case{"(100,100)", "(0,0)", nan}}) {
        SGroupData group;
        fillGroup(group, QStringLiteral("FILE"), QString::fromLatin1(c.dimension), QString::fromLatin1(c.origin));
        SGroupArea shown;
        bool locked = false;
        QVERIFY(!SGroupAreaRelease::shownArea(&group, c.x, 0.0, false, shown, locked));
        QVERIFY(!SGroupAreaRelease::commit(&group, c.x, 0.0, false));
        QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), QString::fromLatin1(c.dimension));
        QCOMPARE(valueOf(group, "GROUP-AREA-ORIGIN"), QString::fromLatin1(c.origin));
    }
}

QTEST_GUILESS_MAIN(TestGroupArea)
#include "tst_grouparea.moc"
