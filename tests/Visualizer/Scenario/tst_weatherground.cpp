// Weather patterns (text form, height, waypoints, copies) and the ground
// alignment of positioned elements over stand-in terrain and model
// resources.

#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(SVector3)

namespace {
using KelioTest::closeAll;
using KelioTest::openScenario;

// Terrain that answers the ground query with whatever the test sets.
class StandInTerrain : public S3DResource
{
public:
    StandInTerrain(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        // Must match the kind this class is registered under in initTestCase, because
        // groundAlignment asks the resource manager for kind 2.
        setKind(2);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    // Ignores the queried position, so the reply cannot confirm that the right point was asked
    // for. The rows check the returned place instead.
    QString groundAnswer(const SVector3 &) const override { return answer; }
    // Static because the resource manager creates the object and the test holds only an id. The
    // value outlives a row, so groundAlignment assigns it again each time before aligning.
    static QString answer;
};
QString StandInTerrain::answer;

// A model that answers the direction query with whatever the test sets.
class StandInModel : public S3DResource
{
public:
    StandInModel(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        // The same kind that groundAlignment expects of a freshly added device's model object. The
        // two must agree, or the loaded resource would not belong to the model under test.
        setKind(7);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    QString answerQuery(const QString &key) const override
    {
        // A key other than Dir_Vec gets a null string, so code that asks for the direction under
        // another name sees no direction at all.
        return key == QLatin1String("Dir_Vec") ? direction : QString();
    }
    static QString direction;
};
QString StandInModel::direction;

// Absolute tolerance per axis, for results that went through trigonometry or a conversion there
// and back. A NaN in either vector makes its comparison false, so a broken result can never pass
// as near.
bool near(const SVector3 &a, const SVector3 &b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
}

// Twelve significant digits keep a difference just over the 1e-6 tolerance visible in a failure
// message, for instance 900.000002 against 900.
QString shown(const SVector3 &v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x, 0, 'g', 12).arg(v.y, 0, 'g', 12).arg(v.z, 0, 'g', 12);
}

// The error log keeps growing over the whole run, so a caller notes its size first and passes that
// as the start. When nothing was logged since, the result is an empty list.
QStringList loggedSince(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

// The hierarchy is built with id -1 and holds a real one once added: textForms finds 1 for the
// first nested hierarchy of a fresh scenario. It gets bounds of its own, so a conversion through
// it is a different case from one through the root.
SHierarchy *addNestedHierarchy(S3DVisualizerScenario *scenario)
{
    auto *nested = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(nested);
    nested->writeBoundsVariables(100, 200, 400, 300);
    return nested;
}

// Gives the first model object drawn for the device, or null when the scene has none. Callers
// verify the pointer before using it.
S3DModelObject *modelObjectOf(S3DScene *scene, SNode3D *device)
{
    const QList<S3DModelObject *> objects = scene->modelObjectsOf(device->id());
    return objects.isEmpty() ? nullptr : objects.first();
}
} // namespace

class TestWeatherGround : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the first test and cleanup after each test function,
    // and after each row of a data-driven one. A slot with the suffix _data fills the table for
    // the slot of the same name.
    void initTestCase();
    void cleanup();

    void textForms_data();
    void textForms();
    void sceneCoordinates_data();
    void sceneCoordinates();
    void designerPatternsAndCopies();
    void heightAndWaypoints();
    void loadedPointsKeepTheirPlace();

    void groundAlignment_data();
    void groundAlignment();
    void onlyTheRootSceneTurnsModels();
    void modelIndexFollowsTheScene();

private:
    // Held by the test object rather than by initTestCase, so the temporary home lasts until the
    // last test has finished.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestWeatherGround::initTestCase()
{
    // The home and KELIO_HOME are both set up ahead of the first instance() call, so that anything
    // the application reads from them while it is being created already comes from the test's
    // directories.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
    S3DResourceManager::registerKind(2, [](int s, int i, const QString &t) { return new StandInTerrain(s, i, t); });
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new StandInModel(s, i, t); });
}

void TestWeatherGround::cleanup()
{
    closeAll();
}

// ---- weather patterns ------------------------------------------------------

void TestWeatherGround::textForms_data()
{
    // The default terrain is 1500 m square: scene coordinates are measured
    // from (750, 750).
    QTest::addColumn<QString>("line");
    // The first number of the line. It is read apart from the rest, so a row with a broken point
    // list still expects its number.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("pointsText");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QString>("polarization");
    QTest::addColumn<int>("ownerId"); // -1: no owner
    QTest::addColumn<QString>("message");

    // Two different failures. An incomplete trailer keeps the points and resets height, intensity,
    // polarization and owner, while a missing parenthesis also loses the points and leaves the six
    // zeros.
    const QString incomplete = QStringLiteral("Weather pattern not complete,switching to default values");
    const QString malformed = QStringLiteral("Weather pattern not correct,missing '(' or ')'");
    const QString defaults = QStringLiteral("0.0 0.0 0.0 0.0 0.0 0.0");
    QTest::newRow("complete") << "3 w ( 10, 20; 30, 40; 50.5, 60 ) 500 2 VERTICAL 1" << 3
                              << "-740 -730 500 -720 -710 500 -699.5 -690 500" << 500.0 << 2.0 << "VERTICAL" << 1
                              << QString();
    // Fractions in the points, the height and the intensity show a reader that follows the locale:
    // with a decimal comma, 10.5 would not be read as 10.5, and the first x would not come out as
    // 10.5 - 750 = -739.5.
    QTest::newRow("fractions, comma locale") << "3 w ( 10.5, 20; 30, 40.25 ) 500.5 2.5 VERTICAL 1" << 3
                                             << "-739.5 -730 500.5 -720 -709.75 500.5" << 500.5 << 2.5 << "VERTICAL"
                                             << 1 << QString();
    QTest::newRow("no trailer") << "3 w ( 10, 20; 30, 40; 50.5, 60 )" << 3
                                << "-740 -730 1000 -720 -710 1000 -699.5 -690 1000" << 1000.0 << 0.0
                                << "HORIZONTAL" << 0 << incomplete;
    // The trailer must have exactly four pieces. Here it has five, so even the readable 500 and 2
    // are dropped for the defaults 1000 and 0, while the point (10, 20) stays and takes the
    // default height.
    QTest::newRow("five trailer pieces") << "3 (10,20) 500 2 V 1 x" << 3 << "-740 -730 1000" << 1000.0 << 0.0
                                         << "HORIZONTAL" << 0 << incomplete;
    QTest::newRow("no closing parenthesis") << "3 w ( 10, 20; 30, 40 500 2 VERTICAL 1" << 3 << defaults << 1000.0
                                            << 0.0 << "HORIZONTAL" << 0 << malformed;
    QTest::newRow("no opening parenthesis") << "3 w 10, 20) 500 2 VERTICAL 1" << 3 << defaults << 1000.0 << 0.0
                                            << "HORIZONTAL" << 0 << malformed;
    // A height that is no number becomes 0, not the default 1000, because the trailer does have
    // its four pieces. Owner 7 names no hierarchy of this scenario, so the pattern ends up without
    // an owner.
    QTest::newRow("height not a number") << "4 (10,20;30,40;50,60) high 2 V 7" << 4 << "-740 -730 0 -720 -710 0 -700 -690 0"
                                         << 0.0 << 2.0 << "V" << -1 << QString();
    // Words such as nan and inf can parse as floating-point values, so this row makes sure they
    // count as 0 and never reach the coordinates.
    QTest::newRow("height not finite") << "4 (10,20) nan inf V 0" << 4 << "-740 -730 0" << 0.0 << 0.0 << "V" << 0
                                       << QString();
    // Of the pieces "10,20", "", "30", "40,50" and "", two hold a comma and become points: (10,
    // 20) gives -740 -730 and (40, 50) gives -710 -700. The others are passed over without a
    // message.
    QTest::newRow("pieces without a comma") << "5 (10,20;;30;40,50;) 7 1 V 0" << 5 << "-740 -730 7 -710 -700 7" << 7.0
                                            << 1.0 << "V" << 0 << QString();
    // Parentheses with nothing between them are well formed: nothing is logged, the trailer still
    // counts and gives height 7, and the text falls back to the six zeros.
    QTest::newRow("empty list") << "5 () 7 1 V 0" << 5 << defaults << 7.0 << 1.0 << "V" << 0 << QString();
    // The points end at the first ")": one before the "(" leaves none, and
    // what follows it is the trailer.
    QTest::newRow("closing before opening") << "6 ) (10,20) 7 1 V 0" << 6 << defaults << 1000.0 << 0.0
                                            << "HORIZONTAL" << 0 << incomplete;
    // The trailer starts after the first ")", so it reads "30,40) 7 1 V 0". That is five pieces,
    // which makes it incomplete.
    QTest::newRow("second closing is trailer") << "6 (10,20) 30,40) 7 1 V 0" << 6 << "-740 -730 1000" << 1000.0 << 0.0
                                               << "HORIZONTAL" << 0 << incomplete;
    // "W3" is not a number as a whole, so the pattern gets number 0. The digit inside it is not
    // picked out, and the rest of the line is read as usual.
    QTest::newRow("number not a number") << "W3 (10,20) 7 1 V 0" << 0 << "-740 -730 7" << 7.0 << 1.0 << "V" << 0
                                         << QString();
}

void TestWeatherGround::textForms()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, pointsText);
    QFETCH(double, height);
    QFETCH(double, intensity);
    QFETCH(QString, polarization);
    QFETCH(int, ownerId);
    QFETCH(QString, message);

    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *nested = addNestedHierarchy(scenario);
    // The rows name owner 1 and expect the nested hierarchy. If ids were given out differently,
    // the owner checks below would fail for a misleading reason, so this is checked first.
    QCOMPARE(nested->id(), 1);
    // Taken after the scenario is set up, so messages from opening it are not counted as the
    // pattern's.
    const qsizetype logged = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    KELIO_COMMA_LOCALE_IF(locale, KelioTest::commaLocaleRow());
    SWeather3D pattern(line, scenario);

    QCOMPARE(pattern.patternNumber(), number);
    QCOMPARE(pattern.type(), SComponentKind::WeatherPattern);
    QCOMPARE(pattern.propertyType(), QStringLiteral("Weather"));
    QCOMPARE(pattern.pointsText(), pointsText);
    QCOMPARE(pattern.height(), height);
    QCOMPARE(pattern.intensity(), intensity);
    QCOMPARE(pattern.polarization(), polarization);
    QCOMPARE(pattern.hierarchy() ? pattern.hierarchy()->id() : -1, ownerId);
    // The height is one value for the whole pattern. Each point carries a copy in z, whatever path
    // the text took, defaults included.
    for (const SVector3 &p : pattern.points())
        QCOMPARE(p.z, height);
    // Line breaks are removed before comparing, so the expected texts need not say how the log
    // ends or wraps a message.
    const QStringList messages = loggedSince(logged).replaceInStrings(QStringLiteral("\n"), QString());
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // A pattern without points must report the zero vector as its first point, so the expected
    // value is built the same way here and first() is never called on an empty list.
    const SVector3 first = pattern.points().isEmpty() ? SVector3() : pattern.points().first();
    QCOMPARE(pattern.firstPoint(), first);
    // The root's display coordinates are the scene's, so the position is
    // the first point's.
    if (!pattern.hierarchy() || pattern.hierarchy() == scenario->rootHierarchy())
        QCOMPARE(pattern.storedDisplayPosition(), SVector3(first.x, first.y, 0));
}

void TestWeatherGround::sceneCoordinates_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<SVector3>("scenario");
    QTest::addColumn<SVector3>("scene");
    // Cartesian: 1500 m square, centre (750, 750).
    QTest::newRow("cartesian") << false << SVector3(10, 1400, 33) << SVector3(-740, 650, 33);
    // Latitude 34..35, longitude -120..-119: 3600 arc seconds each way,
    // centre 1800 from the south-west corner; x is the longitude.
    QTest::newRow("latitude longitude") << true << SVector3(34.5, -119.25, 7) << SVector3(900, 0, 7);
}

void TestWeatherGround::sceneCoordinates()
{
    QFETCH(bool, latLon);
    QFETCH(SVector3, scenario);
    QFETCH(SVector3, scene);
    // The two rows share this path and differ in the coordinate system alone. The centre moves
    // with it, from 750 on the default square to 1800 arc seconds on the one-degree square.
    S3DVisualizerScenario *s = openScenario();
    SConfigGlobal *settings = s->configGlobal();
    settings->settings()->coordinateSystem = latLon ? 1 : 0;
    // Follows the switch of coordinate system, since the terrain bounds that the scene centre
    // depends on have to be worked out for the new system before anything is converted.
    settings->updateTerrainBounds();
    // For the second row x comes from the second argument: (-119.25 + 120) * 3600 - 1800 = 900,
    // and y = (34.5 - 34) * 3600 - 1800 = 0. Swapped axes would give (0, 900).
    const SVector3 got = s->toSceneCoordinates(scenario.x, scenario.y, scenario.z);
    QVERIFY2(near(got, scene), qPrintable(shown(got)));
}

void TestWeatherGround::designerPatternsAndCopies()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    auto *first = new SWeather3D(root);
    scenario->addWeatherPattern(first);
    auto *second = new SWeather3D(root);
    scenario->addWeatherPattern(second);
    // Waypoints and records find patterns by number: two placed patterns
    // never share one.
    QVERIFY(first->patternNumber() != second->patternNumber());
    // The id and the pattern number must stay the same value, because the name is built from one
    // and weatherById looks up with the other.
    QCOMPARE(first->id(), first->patternNumber());
    QCOMPARE(second->id(), second->patternNumber());
    QCOMPARE(second->name(), QStringLiteral("Weather%1").arg(second->id()));
    QCOMPARE(scenario->weatherById(second->patternNumber()), second);

    // Set before the points are added. addPoint then ignores the z it is given, so 99, -5 and 0
    // all end up as 250.
    first->setHeight(250);
    first->addPoint(-10, -20, 99);
    first->addPoint(30, -20, -5);
    first->addPoint(30, 40, 0);
    for (const SVector3 &p : first->points())
        QCOMPARE(p.z, 250.0);
    QCOMPARE(first->firstPoint(), SVector3(-10, -20, 250));
    QCOMPARE(first->pointsText(), QStringLiteral("-10 -20 250 30 -20 250 30 40 250"));
    first->setIntensity(3);
    first->setPolarization(QStringLiteral("VERTICAL"));
    for (int i = 0; i < 2; ++i) {
        // Created without an owner; addWaypoint hands it to the pattern, which from then on
        // deletes it, as heightAndWaypoints shows.
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(root);
        first->addWaypoint(waypoint);
        waypoint->setDisplayPosition(5 * i, 5 * i, 0);
    }

    // The copy is never added to the scenario and keeps number 0, so it cannot be mistaken for the
    // original in a lookup by number.
    std::unique_ptr<SWeather3D> copy = std::make_unique<SWeather3D>(*first);
    QCOMPARE(copy->patternNumber(), 0);
    QCOMPARE(copy->type(), SComponentKind::WeatherPattern);
    QCOMPARE(copy->points(), first->points());
    QCOMPARE(copy->pointsText(), first->pointsText());
    QCOMPARE(copy->firstPoint(), first->firstPoint());
    QCOMPARE(copy->height(), 250.0);
    QCOMPARE(copy->intensity(), 3.0);
    QCOMPARE(copy->polarization(), QStringLiteral("VERTICAL"));
    QCOMPARE(copy->waypoints().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SWayPoint *mine = copy->waypoints().at(i);
        // The waypoints must be copied one by one. If both patterns held the same pointers,
        // destroying the copy would delete the original's waypoints too.
        QVERIFY(mine != first->waypoints().at(i).data());
        QCOMPARE(mine->owner(), copy.get());
        QCOMPARE(mine->id(), i);
        QCOMPARE(mine->hierarchy(), root);
        QCOMPARE(first->waypoints().at(i)->owner(), first);
    }
    // The copy's waypoints go with it; the original keeps its own.
    const QPointer<SWayPoint> copied = copy->waypoints().first().data();
    copy.reset();
    QVERIFY(!copied);
    QCOMPARE(first->waypoints().size(), 2);
}

void TestWeatherGround::heightAndWaypoints()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    auto *pattern = new SWeather3D(root);
    scenario->addWeatherPattern(pattern);
    pattern->addPoint(0, 0, 0);
    pattern->addPoint(100, 0, 0);
    pattern->addPoint(100, 100, 0);
    // QPointers, because several of these waypoints are deleted further down, partly by the
    // pattern and partly by the test.
    QList<QPointer<SWayPoint>> waypoints;
    for (int i = 0; i < 3; ++i) {
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(root);
        pattern->addWaypoint(waypoint);
        waypoint->setDisplayPosition(10 * i, 20 * i, 0);
        waypoints.append(waypoint);
    }
    // scene() is fetched after createScene, and the pattern and its waypoints are drawn into it so
    // that the later checks can follow the drawing as well as the data.
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene->addWeatherObject(pattern));
    for (const QPointer<SWayPoint> &waypoint : waypoints)
        scene->addComponentObject(waypoint, false);

    // One call has to reach five places: the height, each point, the first point, the waypoints
    // and the text of the drawn object. The waypoints were placed at z 0 and keep their x and y.
    pattern->changeHeight(1500);
    QCOMPARE(pattern->height(), 1500.0);
    QCOMPARE(pattern->points(), (QVector<SVector3>{{0, 0, 1500}, {100, 0, 1500}, {100, 100, 1500}}));
    QCOMPARE(pattern->firstPoint(), SVector3(0, 0, 1500));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(waypoints.at(i)->storedDisplayPosition(), SVector3(10 * i, 20 * i, 1500));
    // Filled in by findObjectForComponent. The test needs the returned object alone, and reuses
    // the variable for the later lookup.
    int index = -1;
    S3DObject *drawn = scene->findObjectForComponent(pattern, index);
    QVERIFY(drawn);
    QCOMPARE(drawn->text(), QStringLiteral("0 0 1500 100 0 1500 100 100 1500"));

    // Moving the polygon carries the height with its first point.
    pattern->translatePoints(5, -5, -500);
    QCOMPARE(pattern->height(), 1000.0);
    QCOMPARE(pattern->firstPoint(), SVector3(5, -5, 1000));
    QCOMPARE(waypoints.at(2)->storedDisplayPosition(), SVector3(20, 40, 1000));

    // Waypoint ids are their places, whoever takes one away.
    pattern->removeWaypoint(waypoints.at(1));
    QCOMPARE(pattern->waypoints().size(), 2);
    QCOMPARE(waypoints.at(2)->id(), 1);
    // Deleting a waypoint directly must also take it off the pattern's list. Once the first is
    // deleted the third is alone, at place 0.
    delete waypoints.at(1).data();
    delete waypoints.at(0).data();
    QCOMPARE(pattern->waypoints().size(), 1);
    QCOMPARE(waypoints.at(2)->id(), 0);

    // Removing every waypoint takes its drawing out of the scene as well.
    QVERIFY(scene->findObjectForComponent(waypoints.at(2), index));
    // Counted after the lookup has confirmed that the remaining waypoint is drawn. The count must
    // then fall by exactly one, so the polygon's own drawing stays.
    const int objects = scene->objectCount();
    pattern->removeAllWaypoints();
    QVERIFY(!waypoints.at(2));
    QCOMPARE(scene->objectCount(), objects - 1);

    // Deleting the pattern deletes the waypoints it still has.
    auto *last = new SWayPoint;
    last->setHierarchy(root);
    pattern->addWaypoint(last);
    const QPointer<SWayPoint> guard(last);
    scenario->removeWeather(pattern);
    QVERIFY(!guard);
}

void TestWeatherGround::loadedPointsKeepTheirPlace()
{
    // A weather file fills the polygon with scenario coordinates; converted,
    // the points read back the same through the pattern's hierarchy (the
    // writer's way), for the root and for a nested hierarchy alike.
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *nested = addNestedHierarchy(scenario);
    // All z values equal the height set below, because addPoint would replace any other z by the
    // height and the comparison of the points read back would fail.
    const QVector<SVector3> file{{150, 250, 80}, {300, 250, 80}, {300, 400, 80}};
    for (SHierarchy *owner : {scenario->rootHierarchy(), nested}) {
        SWeather3D pattern(owner);
        pattern.setHeight(80);
        for (const SVector3 &p : file)
            pattern.addPoint(p.x, p.y, p.z);
        // Must come after the points are added and be called once: it rewrites them in place, from
        // scenario to scene coordinates.
        pattern.convertPointsToScene();
        const QVector<SVector3> back = pattern.scenarioPolygon();
        QCOMPARE(back.size(), file.size());
        for (qsizetype i = 0; i < file.size(); ++i)
            QVERIFY2(near(back.at(i), file.at(i)), qPrintable(shown(back.at(i))));
        QCOMPARE(pattern.firstPoint(), pattern.points().first());
    }
    // No height is set here, so the default of 1000 replaces the 0 passed in. On the default
    // terrain the point becomes (150 - 750, 250 - 750, 1000) = (-600, -500, 1000).
    SWeather3D pattern(scenario->rootHierarchy());
    pattern.addPoint(150, 250, 0);
    pattern.convertPointsToScene();
    QCOMPARE(pattern.points().first(), scenario->toSceneCoordinates(150, 250, 1000));
}

// ---- ground alignment ------------------------------------------------------

void TestWeatherGround::groundAlignment_data()
{
    QTest::addColumn<QString>("kind");         // "ground", "satellite", "advance"
    QTest::addColumn<bool>("terrain");         // the scenario names terrain files
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QString>("groundAnswer");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<SVector3>("from");
    QTest::addColumn<SVector3>("to");
    QTest::addColumn<SVector3>("expected");
    QTest::addColumn<SVector3>("orientation"); // (7, 7, 7): not turned

    // A value no row computes as a heading or a lean. Finding it afterwards proves that the model
    // was left alone, which is not the same as being turned to 0.
    const SVector3 unturned(7, 7, 7);
    // Heading of a move from (0, 0, 0) to (10, 20, z) against the model's
    // direction (0, 1, 0).
    const double flat = std::atan2(10.0, 20.0) * 57.29577951308232;
    const double raised = std::acos(20 / std::sqrt(525.0)) * 57.29577951308232;
    const QString up = QStringLiteral("0 1 0");
    // Six numbers: the ground point, then the ground's normal. The normal has length 1, since
    // 0.2304 + 0.36 + 0.4096 = 1, so its components are the cosines used for the lean.
    const QString ground = QStringLiteral("10 20 5 0.48 0.6 0.64");

    QTest::newRow("no terrain: altitude 0") << "ground" << false << false << QString() << up << SVector3()
                                            << SVector3(10, 20, 35) << SVector3(10, 20, 0)
                                            << SVector3(0, 0, -flat);
    // Terrain and latitude/longitude are both on, yet z stays 35 and the model does not lean. It
    // still turns to the move, whose length is sqrt(100 + 400 + 1225) = sqrt(1725), about 61.2
    // degrees.
    QTest::newRow("satellite keeps z") << "satellite" << true << true << ground << up << SVector3()
                                       << SVector3(10, 20, 35) << SVector3(10, 20, 35)
                                       << SVector3(0, 0, -std::acos(20 / std::sqrt(1725.0)) * 57.29577951308232);
    QTest::newRow("advance satellite keeps z") << "advance" << false << false << QString() << up << SVector3()
                                               << SVector3(10, 20, 35) << SVector3(10, 20, 35)
                                               << SVector3(0, 0, -std::acos(20 / std::sqrt(1725.0)) * 57.29577951308232);
    QTest::newRow("terrain, cartesian") << "ground" << true << false << ground << up << SVector3()
                                        << SVector3(10, 20, 35) << SVector3(10, 20, 5) << SVector3(0, 0, -raised);
    // On latitude/longitude terrain the model leans with the ground:
    // 90 - angle(direction, normal) and 90 - angle(x axis, normal).
    QTest::newRow("terrain, latitude longitude")
        << "ground" << true << true << ground << up << SVector3() << SVector3(10, 20, 35) << SVector3(10, 20, 5)
        << SVector3(90 - std::acos(0.6) * 57.29577951308232, -(90 - std::acos(0.48) * 57.29577951308232), -raised);
    // The ground answer needs exactly six finite numbers. With five, seven, a nan or no answer,
    // the device keeps the place asked for, z 35 included, and is not turned.
    QTest::newRow("five numbers") << "ground" << true << false << "10 20 5 0 0" << up << SVector3()
                                  << SVector3(10, 20, 35) << SVector3(10, 20, 35) << unturned;
    QTest::newRow("seven numbers") << "ground" << true << false << "10 20 5 0 0 1 1" << up << SVector3()
                                   << SVector3(10, 20, 35) << SVector3(10, 20, 35) << unturned;
    QTest::newRow("not a number") << "ground" << true << false << "10 nan 5 0 0 1" << up << SVector3()
                                  << SVector3(10, 20, 35) << SVector3(10, 20, 35) << unturned;
    QTest::newRow("no ground answer") << "ground" << true << false << QString() << up << SVector3()
                                      << SVector3(10, 20, 35) << SVector3(10, 20, 35) << unturned;
    // The same size of angle as the first row, since the move is (-10, 20, 0). The sign comes from
    // the side it turns to: negative towards larger x, positive towards smaller x.
    QTest::newRow("towards smaller x") << "ground" << false << false << QString() << up << SVector3(20, 0, 0)
                                       << SVector3(10, 20, 35) << SVector3(10, 20, 0) << SVector3(0, 0, flat);
    QTest::newRow("towards equal x") << "ground" << false << false << QString() << up << SVector3(10, 0, 0)
                                     << SVector3(10, 20, 35) << SVector3(10, 20, 0) << SVector3(0, 0, 0);
    // Once z is set to 0 the target equals the start, so the move has length 0 and no direction.
    // The heading must come out as 0 rather than as the result of a division by zero.
    QTest::newRow("not moved") << "ground" << false << false << QString() << "1 0 0" << SVector3(10, 20, 0)
                               << SVector3(10, 20, 35) << SVector3(10, 20, 0) << SVector3(0, 0, 0);
    QTest::newRow("direction of two numbers") << "ground" << false << false << QString() << "0 1" << SVector3()
                                              << SVector3(10, 20, 35) << SVector3(10, 20, 0) << unturned;
    QTest::newRow("direction not finite") << "ground" << false << false << QString() << "0 inf 0" << SVector3()
                                          << SVector3(10, 20, 35) << SVector3(10, 20, 0) << unturned;
    // Unlike the ground answer, the direction may have more numbers than needed: the first three
    // count and the 9 is ignored. Fewer than three, or one that is not finite, leaves the model
    // unturned.
    QTest::newRow("direction of four numbers") << "ground" << false << false << QString() << "0 1 0 9" << SVector3()
                                               << SVector3(10, 20, 35) << SVector3(10, 20, 0)
                                               << SVector3(0, 0, -flat);
}

void TestWeatherGround::groundAlignment()
{
    QFETCH(QString, kind);
    QFETCH(bool, terrain);
    QFETCH(bool, latLon);
    QFETCH(QString, groundAnswer);
    QFETCH(QString, direction);
    QFETCH(SVector3, from);
    QFETCH(SVector3, to);
    QFETCH(SVector3, expected);
    QFETCH(SVector3, orientation);

    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    SNode3D *device = kind == QLatin1String("satellite") ? new SSatellite(4, root) : new SNode3D(4, root);
    scenario->addNode(device);
    if (kind == QLatin1String("ground"))
        device->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"), 0));
    else if (kind == QLatin1String("advance"))
        device->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-INTERFACE-TYPE"),
                                                  QStringLiteral("SUBNET-ADVANCE-SATELLITE"), 0));
    // Confirms the setup before anything depends on it: the variables set above decide whether the
    // device may leave the ground, and the expected z of a row follows from that.
    QCOMPARE(device->canChangeAltitude(), kind != QLatin1String("ground"));
    // The start of the move. alignToGround receives only the target, so the heading is worked out
    // from this stored position.
    device->setDisplayPosition(from.x, from.y, from.z);
    QCOMPARE(device->storedDisplayPosition(), from);

    root->createScene();
    S3DScene *scene = root->scene();
    scene->addDeviceObject(device);
    S3DModelObject *model = modelObjectOf(scene, device);
    QVERIFY(model);
    QCOMPARE(model->resourceKind(), 7);
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int modelId = cache->getResource(7, model->text(), scene->id(), int(model->serial()));
    // Loaded in every row, even those without terrain. What tells the cases apart is the terrain
    // file named below: without one the ground is at 0, with one but no usable answer z stays as
    // asked.
    const int terrainId = cache->getResource(2, QStringLiteral("stand-in terrain"), scene->id(), 0);
    StandInTerrain::answer = groundAnswer;
    StandInModel::direction = direction;
    SConfigGlobal *settings = scenario->configGlobal();
    if (terrain)
        settings->addTerrainFile(QStringLiteral("terrain.dem"));
    settings->settings()->coordinateSystem = latLon ? 1 : 0;
    model->setOrientation(SVector3(7, 7, 7));

    const SVector3 aligned = scenario->alignToGround(to, device);
    // Released before the checks, because a failing QVERIFY2 returns from the function at once and
    // would leave both resources held for the rows that follow.
    cache->releaseResource(modelId, scene->id(), int(model->serial()));
    cache->releaseResource(terrainId, scene->id(), 0);
    QVERIFY2(near(aligned, expected), qPrintable(shown(aligned)));
    QVERIFY2(near(model->orientation(), orientation), qPrintable(shown(model->orientation())));
}

void TestWeatherGround::onlyTheRootSceneTurnsModels()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *nested = addNestedHierarchy(scenario);
    auto *device = new SNode3D(9, nested);
    scenario->addNode(device);
    device->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"), 0));
    // Both scenes exist, so the missing turn cannot be put down to a missing root scene. The
    // device is drawn in the nested one only.
    scenario->rootHierarchy()->createScene();
    nested->createScene();
    S3DScene *scene = nested->scene();
    scene->addDeviceObject(device);
    S3DModelObject *model = modelObjectOf(scene, device);
    QVERIFY(model);
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int modelId = cache->getResource(7, model->text(), scene->id(), int(model->serial()));
    StandInModel::direction = QStringLiteral("0 1 0");
    model->setOrientation(SVector3(7, 7, 7));

    const SVector3 aligned = scenario->alignToGround(SVector3(10, 20, 35), device);
    cache->releaseResource(modelId, scene->id(), int(model->serial()));
    // The altitude rule still applies to a device in a nested hierarchy: without terrain, z goes
    // from 35 to 0. Only the turning of the model is left out.
    QCOMPARE(aligned, SVector3(10, 20, 0));
    QCOMPARE(model->orientation(), SVector3(7, 7, 7));
}

void TestWeatherGround::modelIndexFollowsTheScene()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    root->createScene();
    S3DScene *scene = root->scene();
    auto *a = new SNode3D(3, root);
    auto *b = new SNode3D(5, root);
    scenario->addNode(a);
    scenario->addNode(b);
    scene->addDeviceObject(a);
    scene->addDeviceObject(b);
    // Draws the same device a second time. The index must list both objects under id 3, and the
    // removal below takes away one of them per call.
    scene->addDeviceObject(a);
    QCOMPARE(scene->modelObjectsOf(3).size(), 2);
    QCOMPARE(scene->modelObjectsOf(5).size(), 1);
    scene->removeObjectForComponent(a);
    QCOMPARE(scene->modelObjectsOf(3).size(), 1);
    S3DModelObject *other = scene->modelObjectsOf(5).first();
    // The index has to follow a change of kind on an object already in the scene. With kind 18 it
    // no longer counts as a model, and with kind 6 it is listed again.
    other->setResourceKind(18);
    QVERIFY(scene->modelObjectsOf(5).isEmpty());
    other->setResourceKind(6);
    QCOMPARE(scene->modelObjectsOf(5).size(), 1);
    // Removing many objects in one call must clear the index too, or it would keep pointers to
    // deleted objects.
    scene->removeObjectsByTag(8);
    QVERIFY(scene->modelObjectsOf(3).isEmpty());
    QVERIFY(scene->modelObjectsOf(5).isEmpty());
}

QTEST_MAIN(TestWeatherGround)
#include "tst_weatherground.moc"
