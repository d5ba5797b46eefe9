// A node group's GROUP-AREA-DIMENSION and GROUP-AREA-ORIGIN texts and a
// release point: anything but two finite numbers in each gives no area and
// no write; a write always holds the point and reads back. The same texts,
// with a strategy, a seed and a grid unit from the following lines, stored
// on a position group and put through the group manager's load and
// re-placement: members stay finite, and a group whose strategy is none of
// the manager's is not moved.
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Views/SGroupAreaRelease.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Manager/SMessageBox.h"
#include "Wizards/SNodePlacementManagerWizard.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Splits each input into a release point, a coordinate flag and lines of text, then uses them in
// two ways. The entry point runs them through SGroupAreaRelease on a fresh SGroupData and compares
// what parsePair, shownArea, commit and readArea say about the same texts. throughManager stores
// the lines on a group inside a scenario that is built once and kept for later inputs, so it sets
// the variables, positions and coordinate system again each time. A broken rule ends in abort,
// which the fuzzer reports as a crash.
struct ManagedGroup
{
    S3DVisualizerScenario *scenario = nullptr;
    SGroupData *group = nullptr;
    SNodePlacementManagerWizard *manager = nullptr;
};

ManagedGroup &managedGroup()
{
    static ManagedGroup managed;
    if (managed.scenario)
        return managed;
    // QApplication keeps references to argc and argv, so they must live as long as the application
    // does; hence the statics.
    static int argc = 1;
    static char name[] = "fuzz_group_area";
    static char *argv[] = {name, nullptr};
    // Qt picks its platform plugin while QApplication is constructed, so this must come before app
    // below. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELIO_HOME"))
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
    static QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    managed.scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(managed.scenario);
    managed.group = new SGroupData;
    managed.group->setName(QStringLiteral("G1"));
    // throughManager looks these nodes up by the ids 1 to 3 and uses id - 1 as a list index, so
    // both loops must change together.
    for (int id = 1; id <= 3; ++id) {
        managed.scenario->addNode(new SNode3D(id, managed.scenario->rootHierarchy()));
        managed.group->addMember(id);
    }
    managed.scenario->addGroup(managed.group);
    managed.manager = new SNodePlacementManagerWizard(nullptr, managed.scenario);
    return managed;
}

void throughManager(const QStringList &lines, bool latLon)
{
    ManagedGroup &m = managedGroup();
    m.scenario->configGlobal()->settings()->coordinateSystem = latLon ? 1 : 0;
    SGroupData *group = m.group;
    const int index = group->groupIndex();
    static const char *const keys[] = {"GROUP-AREA-DIMENSION", "GROUP-AREA-ORIGIN", "GROUP-NODE-PLACEMENT",
                                       "GROUP-SEED", "GROUP-GRID-UNIT"};
    // Line k of the input becomes the value of keys[k]. The group outlives the input, so each key
    // is removed first: after a five-line input, a two-line one would otherwise still carry the
    // old placement, seed and grid unit.
    for (int k = 0; k < 5; ++k) {
        group->removeVariable(QLatin1String(keys[k]), index);
        if (k < lines.size())
            group->setVariable(new SModVariableEntry(QLatin1String(keys[k]), lines.at(k), index));
    }
    // Members start inside, at known places.
    QList<SVector3> before;
    for (int id = 1; id <= 3; ++id) {
        auto *device = static_cast<SNode3D *>(m.scenario->getNodeById(id));
        device->setPosition(10 * id, 20, 0);
        before.append(device->absolutePosition());
    }
    m.manager->loadGroupSettings(1);
    m.manager->reapplyGroup(group);
    const QString placement = lines.size() > 2 ? lines.at(2).trimmed() : QString();
    bool known = false;
    // The strategy name has to contain the text, not the reverse: "rand" and "rid" count as known,
    // "Randomly" does not. Empty text is ruled out first because every string contains it. A known
    // strategy only lifts the not-moved check; positions must be finite either way.
    for (const char *name : {"Random", "Uniform", "Grid", "File", "Pedestrian", "External"})
        known = known || (!placement.isEmpty() && QString::fromLatin1(name).contains(placement, Qt::CaseInsensitive));
    for (int id = 1; id <= 3; ++id) {
        const SVector3 p = static_cast<SNode3D *>(m.scenario->getNodeById(id))->absolutePosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            std::abort();
        // Only x and y are compared, so a change of altitude alone is accepted.
        if (!known && (p.x != before.at(id - 1).x || p.y != before.at(id - 1).y))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fixed head is 17 bytes: two 8-byte doubles and one flag byte. An input of exactly 17
    // bytes is valid and gives empty texts.
    if (size < 17 || size > 4096)
        return 0;
    double px = 0.0;
    double py = 0.0;
    // Copying raw bytes lets any bit pattern through, NaN and infinity included, and needs no
    // alignment of data.
    std::memcpy(&px, data, 8);
    std::memcpy(&py, data + 8, 8);
    const bool latLon = data[16] & 1;
    const QString texts = QString::fromUtf8(reinterpret_cast<const char *>(data + 17), qsizetype(size - 17));
    // Without a line end the whole text is the dimension and the origin is empty. With several,
    // the origin keeps all that follows the first: "A\nB\nGrid" gives the origin "B\nGrid" here,
    // while throughManager gets "B" and "Grid" as separate lines.
    const qsizetype split = texts.indexOf(u'\n');
    const QString dimension = split < 0 ? texts : texts.left(split);
    const QString origin = split < 0 ? QString() : texts.mid(split + 1);

    double a = 0.0;
    double b = 0.0;
    const bool dimensionOk = SGroupAreaRelease::parsePair(dimension, a, b);
    if (dimensionOk && (!std::isfinite(a) || !std::isfinite(b)))
        std::abort();
    // This call reuses a and b, so the finite check on the dimension has to come before it. Only
    // the result is used here.
    const bool originOk = SGroupAreaRelease::parsePair(origin, a, b);

    SGroupData group;
    group.setGroupIndex(1);
    group.addVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("FILE"), 1);
    group.addVariable(QStringLiteral("GROUP-AREA-DIMENSION"), dimension, 1);
    group.addVariable(QStringLiteral("GROUP-AREA-ORIGIN"), origin, 1);

    SGroupArea shown;
    bool locked = true;
    // An area must be shown exactly when both texts parse and both coordinates are finite; either
    // answer in the wrong case aborts.
    const bool hasArea = SGroupAreaRelease::shownArea(&group, px, py, latLon, shown, locked);
    if (hasArea != (dimensionOk && originOk && std::isfinite(px) && std::isfinite(py)))
        std::abort();

    const bool written = SGroupAreaRelease::commit(&group, px, py, latLon);
    QString newDimension;
    QString newOrigin;
    group.getVariable(QStringLiteral("GROUP-AREA-DIMENSION"), 1, newDimension);
    group.getVariable(QStringLiteral("GROUP-AREA-ORIGIN"), 1, newOrigin);
    // With no write, both texts must still read as they were given. Empty ones are left out of the
    // comparison.
    if (!written) {
        throughManager(texts.split(u'\n'), latLon);
        if ((!dimension.isEmpty() && newDimension != dimension) || (!origin.isEmpty() && newOrigin != origin))
            std::abort();
        return 0;
    }
    // A write implies a shown area, but not the reverse: an area that is shown and not written
    // takes the branch above.
    if (!hasArea)
        std::abort();
    SGroupArea back;
    // This works on the managed group, not on the local one, so readArea below still sees what
    // commit stored.
    throughManager(texts.split(u'\n'), latLon);
    if (!SGroupAreaRelease::readArea(&group, latLon, back))
        std::abort();
    // The written area holds the point, up to the 15 digits of the origin.
    const double slackX = 1e-9 * std::max({1.0, std::fabs(px), std::fabs(back.originX)});
    // The tolerance grows with the larger magnitude and never drops below 1e-9: a py of 5000000
    // allows at least 0.005.
    const double slackY = 1e-9 * std::max({1.0, std::fabs(py), std::fabs(back.originY)});
    if (px < back.originX - slackX || py < back.originY - slackY)
        std::abort();
    // Two finite numbers can add up to infinity; such an edge bounds nothing, so the test is
    // skipped.
    if (std::isfinite(back.originX + back.width) && px > back.originX + back.width + slackX)
        std::abort();
    if (std::isfinite(back.originY + back.height) && py > back.originY + back.height + slackY)
        std::abort();
    return 0;
}
