// Conversions between the coordinate kinds of terrain feature points: the
// supported pairs over a spherical earth, copies to the same kind, and the
// warning for every other pair.

#include "ConfigFileParser/PlacementRecords.h"

#include "LogCapture.h"

#include <QtTest>

#include <cmath>

namespace {

// Radius of the sphere behind the expected values. The JGIS rows with a tolerance of 1e-12 pass
// only if the conversion works with the same radius.
constexpr double kEarth = 6375000.0;
// One degree in radians. kEarth * kDegree is therefore the arc length of one degree of latitude,
// about 111264.7.
constexpr double kDegree = 0.017453292519943295;

// The point stores the reference as a bare pointer, so the referenced point has to outlive every
// conversion that reads it.
Coordinates point(double c1, double c2, double c3, int type = 0, const Coordinates *reference = nullptr)
{
    Coordinates p;
    p.common.c1 = c1;
    p.common.c2 = c2;
    p.common.c3 = c3;
    p.type = type;
    p.reference = reference;
    return p;
}

// %1 takes the source kind and %2 the target kind. The trailing newline belongs to the text, since
// the captured message is compared whole.
const QString kUnsupported = QStringLiteral("COORD: coordinate system change not supported: %1 to %2\n");

} // namespace

// Qt Test pairs conversions_data() with conversions() by name and runs the latter once for each
// row; the other slots run once.
class TestCoordinates : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void sameTypeCopiesTheWholePoint();
    void longitudeScaleFollowsLatitude();
    void geodeticRoundTrip();
    void inPlaceConversion();
};

// A reference point (latitude 10, longitude 20, altitude 5) serves every JGIS
// row; "untouched" rows start from an output of (7, 8, 9).
void TestCoordinates::conversions_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<double>>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("message");

    // These must stay the values conversions() preloads into its output, or the refused rows would
    // fail without any change in the converter.
    const QList<double> untouched{7, 8, 9};
    // The altitude passes through as given: 42 stays 42, and the reference's altitude of 5 is not
    // added.
    QTest::newRow("JGIS origin is the reference, exactly")
        << int(JGIS) << QList<double>{0, 0, 42} << int(GEODETIC) << QList<double>{10, 20, 42} << 0.0 << QString();
    // An offset of 111264.7 divided by the radius is one degree, so latitude 10 becomes 11.
    QTest::newRow("JGIS north moves the latitude")
        << int(JGIS) << QList<double>{0, kEarth * kDegree, 0} << int(GEODETIC) << QList<double>{11, 20, 0} << 1e-12
        << QString();
    // The latitude has to be computed first. With cos(11°) the 1000 east give about 0.00916
    // degrees of longitude; with cos(10°) they would give about 0.00913, far outside the
    // tolerance.
    QTest::newRow("JGIS east uses the cosine of the new latitude")
        << int(JGIS) << QList<double>{1000, kEarth * kDegree, 3} << int(GEODETIC)
        << QList<double>{11, 20 + 1000 / (kEarth * std::cos(11 * kDegree)) / kDegree, 3} << 1e-12 << QString();
    // The subtraction runs component by component on the raw numbers, although the reference is
    // geodetic: 100 - 10, -50 - 20, 15 - 5.
    QTest::newRow("JGIS to Cartesian subtracts the reference")
        << int(JGIS) << QList<double>{100, -50, 15} << int(UNREFERENCED_CARTESIAN) << QList<double>{90, -70, 10}
        << 0.0 << QString();
    QTest::newRow("geodetic origin to geocentric")
        << int(GEODETIC) << QList<double>{0, 0, 0} << int(GEOCENTRIC_CARTESIAN) << QList<double>{kEarth, 0, 0}
        << 1e-9 << QString();
    // In floating point the cosine of 90 degrees is a tiny nonzero number, so x comes out near
    // 4e-10 instead of 0 and needs the tolerance.
    QTest::newRow("geodetic north pole with altitude")
        << int(GEODETIC) << QList<double>{90, 0, 100} << int(GEOCENTRIC_CARTESIAN)
        << QList<double>{0, 0, kEarth + 100} << 1e-6 << QString();
    QTest::newRow("geocentric origin back to geodetic")
        << int(GEOCENTRIC_CARTESIAN) << QList<double>{kEarth, 0, 0} << int(GEODETIC) << QList<double>{0, 0, 0}
        << 1e-9 << QString();
    // With x at 0 a plain y / x would divide by zero, so the longitude has to come from both
    // signs. The altitude is the distance from the centre less the radius, here 7.
    QTest::newRow("geocentric on the y axis is longitude 90")
        << int(GEOCENTRIC_CARTESIAN) << QList<double>{0, kEarth + 7, 0} << int(GEODETIC) << QList<double>{0, 90, 7}
        << 1e-9 << QString();
    // A refused pair leaves the three output values alone but still sets the output's type to the
    // target, which conversions() checks for these rows too.
    QTest::newRow("JGIS to geocentric is refused")
        << int(JGIS) << QList<double>{1, 2, 3} << int(GEOCENTRIC_CARTESIAN) << untouched << 0.0
        << kUnsupported.arg(QLatin1String("JGIS"), QLatin1String("GEOCENTRIC_CARTESIAN"));
    QTest::newRow("LTSE to geodetic is refused")
        << int(LTSE) << QList<double>{1, 2, 3} << int(GEODETIC) << untouched << 0.0
        << kUnsupported.arg(QLatin1String("LTSE"), QLatin1String("GEODETIC"));
    QTest::newRow("geodetic to JGIS is refused")
        << int(GEODETIC) << QList<double>{1, 2, 3} << int(JGIS) << untouched << 0.0
        << kUnsupported.arg(QLatin1String("GEODETIC"), QLatin1String("JGIS"));
    // Only the source code 9 lacks a name here; the invalid kind used as target is printed under
    // its own.
    QTest::newRow("an unknown code is named UNKNOWN")
        << 9 << QList<double>{1, 2, 3} << int(INVALID_COORDINATE_TYPE) << untouched << 0.0
        << kUnsupported.arg(QLatin1String("UNKNOWN"), QLatin1String("INVALID_COORDINATE_TYPE"));
    QTest::newRow("Cartesian to geodetic is refused")
        << int(UNREFERENCED_CARTESIAN) << QList<double>{1, 2, 3} << int(GEODETIC) << untouched << 0.0
        << kUnsupported.arg(QLatin1String("UNREFERENCED_CARTESIAN"), QLatin1String("GEODETIC"));
}

void TestCoordinates::conversions()
{
    QFETCH(int, source);
    QFETCH(QList<double>, input);
    QFETCH(int, target);
    QFETCH(QList<double>, expected);
    QFETCH(double, tolerance);
    QFETCH(QString, message);

    const Coordinates reference = point(10, 20, 5, GEODETIC);
    const Coordinates in = point(input[0], input[1], input[2], source, &reference);
    // Preloaded with recognisable values and an invalid type, so that both a stray write and a
    // type left unset show up.
    Coordinates out = point(7, 8, 9, INVALID_COORDINATE_TYPE);
    LogCapture log;
    COORD_ChangeCoordinateSystem(in, target, out);

    QCOMPARE(out.type, target);
    const double values[3] = {out.common.c1, out.common.c2, out.common.c3};
    for (int i = 0; i < 3; ++i) {
        // A tolerance of 0.0 selects QCOMPARE, which for doubles is Qt's relative fuzzy comparison
        // and leaves no slack when 0 is expected. Other tolerances are relative above 1 and
        // absolute below: 1e-9 allows about 0.0064 on kEarth, but 1e-9 on an expected 0.
        if (tolerance == 0.0)
            QCOMPARE(values[i], expected[i]);
        else
            QVERIFY2(std::abs(values[i] - expected[i]) <= tolerance * std::max(1.0, std::abs(expected[i])),
                     qPrintable(QStringLiteral("value %1: %2, expected %3")
                                    .arg(i)
                                    .arg(values[i], 0, 'g', 17)
                                    .arg(expected[i], 0, 'g', 17)));
    }
    // An empty message column demands silence; otherwise exactly one message must have been
    // logged, so a repeated warning fails as well.
    QCOMPARE(log.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(log.errors(), QStringList());
}

void TestCoordinates::sameTypeCopiesTheWholePoint()
{
    // The reader keeps converted points; a point already in the wanted kind
    // must keep its reference as well as its values.
    const Coordinates reference = point(45, 7, 0, GEODETIC);
    const Coordinates in = point(1.5, -2.5, 3.5, JGIS, &reference);
    Coordinates out = point(9, 9, 9, GEODETIC);
    LogCapture log;
    // This entry point is given the source kind as an argument, while COORD_ChangeCoordinateSystem
    // gets it only through the point.
    COORD_ConvertCoordinates(JGIS, in, JGIS, out);
    // Compares addresses: the copy has to refer to the same reference object, not to an equal one.
    QCOMPARE(out.reference, &reference);
    QCOMPARE(out.type, int(JGIS));
    QCOMPARE(out.common.c1, 1.5);
    QCOMPARE(out.common.c2, -2.5);
    QCOMPARE(out.common.c3, 3.5);
    QVERIFY(log.texts().isEmpty());
}

// The cosine of 60 degrees is one half, so the same 1000 east span twice the longitude: about
// 0.01798 degrees against 0.00899 at the equator.
void TestCoordinates::longitudeScaleFollowsLatitude()
{
    const Coordinates equator = point(0, 0, 0, GEODETIC);
    const Coordinates sixty = point(60, 0, 0, GEODETIC);
    Coordinates atEquator, atSixty;
    COORD_ChangeCoordinateSystem(point(1000, 0, 0, JGIS, &equator), GEODETIC, atEquator);
    COORD_ChangeCoordinateSystem(point(1000, 0, 0, JGIS, &sixty), GEODETIC, atSixty);
    QCOMPARE(atSixty.common.c1, 60.0);
    // Keeps the ratio below meaningful: it rules out a zero divisor and two results that are both
    // negative.
    QVERIFY(atEquator.common.c2 > 0.0);
    QVERIFY(std::abs(atSixty.common.c2 / atEquator.common.c2 - 2.0) < 1e-9);
}

void TestCoordinates::geodeticRoundTrip()
{
    // The points cover both hemispheres, negative altitude and the neighbourhood of the date line.
    // The last stops short of the pole, where x and y vanish and the longitude could not be
    // recovered.
    const double points[][3] = {{0, 0, 0}, {45.5, -120.25, 300}, {-33.9, 151.2, -20}, {89.5, 179.9, 8848}};
    for (const auto &p : points) {
        Coordinates centric, back;
        COORD_ChangeCoordinateSystem(point(p[0], p[1], p[2], GEODETIC), GEOCENTRIC_CARTESIAN, centric);
        // Relies on the first call having set centric.type, as no source kind is passed.
        COORD_ChangeCoordinateSystem(centric, GEODETIC, back);
        QCOMPARE(back.type, int(GEODETIC));
        QVERIFY(std::abs(back.common.c1 - p[0]) < 1e-9);
        QVERIFY(std::abs(back.common.c2 - p[1]) < 1e-9);
        // The altitude gets a wider margin because it is recovered by subtracting the radius from
        // a number near 6.4 million, where neighbouring doubles already lie about 1e-9 apart.
        QVERIFY(std::abs(back.common.c3 - p[2]) < 1e-6);
    }
}

void TestCoordinates::inPlaceConversion()
{
    // The reader converts its points where they lie: the longitude must
    // still see the input's x after the latitude is written.
    const Coordinates reference = point(30, 40, 0, GEODETIC);
    const Coordinates in = point(2000, 1000, 12, JGIS, &reference);
    Coordinates apart;
    COORD_ChangeCoordinateSystem(in, GEODETIC, apart);
    Coordinates same = in;
    COORD_ChangeCoordinateSystem(same, GEODETIC, same);
    QCOMPARE(same.common.c1, apart.common.c1);
    QCOMPARE(same.common.c2, apart.common.c2);
    QCOMPARE(same.common.c3, apart.common.c3);

    // The same hazard in the other direction: x overwrites the latitude in c1, which y and z still
    // depend on.
    Coordinates centric = point(10, 20, 30, GEODETIC);
    Coordinates centricApart;
    COORD_ChangeCoordinateSystem(centric, GEOCENTRIC_CARTESIAN, centricApart);
    COORD_ChangeCoordinateSystem(centric, GEOCENTRIC_CARTESIAN, centric);
    QCOMPARE(centric.common.c1, centricApart.common.c1);
    QCOMPARE(centric.common.c2, centricApart.common.c2);
    QCOMPARE(centric.common.c3, centricApart.common.c3);
}

QTEST_GUILESS_MAIN(TestCoordinates)
#include "tst_coordinates.moc"
