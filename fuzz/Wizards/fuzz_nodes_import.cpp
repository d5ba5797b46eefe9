// Any bytes as a node position file through the placement wizard's passes,
// in a Cartesian and in a latitude/longitude scenario (the first byte picks
// which, and whether the terrain crosses the 180th meridian), answering Yes
// to every question. A failing import creates nothing; a successful one
// hands back ids that are new, valid and unique, the engine then takes
// exactly those from the file, and the details pass only touches them.

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SNodePositionFile.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Carries one position file through the import in the wizard's order. The bytes after the first
// become the file, and importPass works out which ids to place and which to exclude without
// creating nodes. The placement engine then reads the same file with those exclusions, and its
// records must name the same ids. Only after that are the nodes created and applyDetails run on
// them, so each stage is checked against the import result before the next one starts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_nodes_import";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        // Discards the log lines, which arbitrary files could otherwise produce in great number.
        ConfigLog::setSink([](const QString &, bool) {});
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        return a;
    }();
    Q_UNUSED(app)
    if (size < 1)
        return 0;

    const QString path = home->path() + QStringLiteral("/fuzz.nodes");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The file closes at the end of this block, so the import and the engine later find the
        // complete content on disk.
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }

    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    TerrainData area;
    // Mode 0 is Cartesian, 1 spans longitudes -120 to -119, and 2 runs from 170 east to -170. A
    // first byte of 5 gives mode 2.
    const int mode = data[0] % 3;
    if (mode == 0) {
        settings->coordinateSystem = 0;
        settings->terrainDimensions[0] = 1000;
        settings->terrainDimensions[1] = 1000;
        area.dimensions.common = {500, 500, 0};
    } else {
        settings->coordinateSystem = 1;
        const double west = mode == 1 ? -120 : 170;
        const double east = mode == 1 ? -119 : -170;
        settings->southWestCorner[0] = 0;
        settings->southWestCorner[1] = west;
        settings->northEastCorner[0] = 10;
        settings->northEastCorner[1] = east;
        area.coordinateSystem = 1;
        area.origin.common = {0, west, 0};
        // The area covers half the terrain each way: 5 of its 10 degrees of latitude, and 0.5 of 1
        // or 10 of 20 degrees of longitude. Positions can therefore lie on the terrain yet outside
        // the area.
        area.dimensions.common = {5 * 111264.73981463851, (mode == 1 ? 0.5 : 10) * 111264.73981463851, 0};
    }
    // These ids are taken with gaps between them, so a file can name both used and free ids, such
    // as 3 and 4.
    for (int id : {2, 3, 50})
        scenario->addNode(new SNode3D(id, scenario->rootHierarchy()));
    const qsizetype before = scenario->nodes().size();

    // The callback returns its own question flag: questions get Yes, plain notices get false.
    const SNodePositionFile::ImportResult result = SNodePositionFile::importPass(
        path, scenario, area, [](const QString &, bool question) { return question; });
    // Holds for success as well as failure, since the import only reports ids.
    if (scenario->nodes().size() != before)
        abort();
    if (!result.ok) {
        if (!result.toPlace.isEmpty() || !result.excluded.isEmpty())
            abort();
        visualizer->removeScenario(scenario);
        return 0;
    }
    if (!std::is_sorted(result.toPlace.begin(), result.toPlace.end()))
        abort();
    // A set drops repeats, so a smaller size than the list reveals a duplicate id.
    const QSet<int> toPlace(result.toPlace.begin(), result.toPlace.end());
    if (toPlace.size() != result.toPlace.size())
        abort();
    for (int id : result.toPlace)
        if (id < 1 || id == INT_MAX || scenario->getNodeById(id) || result.excluded.contains(id))
            abort();

    SNodePlacementEngine engine(scenario);
    engine.setNodePositionFile(path);
    engine.setExcludedNodeIds(result.excluded);
    int count = int(result.toPlace.size());
    int seed = 1;
    double grid = 0;
    std::vector<NodePlacementRecord> records;
    engine.placeNodes(count, QStringLiteral("Default"), seed, QStringLiteral("FILE"), grid, records, &area, 0,
                      QString());
    // The count is compared as well as the set below. Placed ids 5, 5 and 7 would form the same
    // set as 5 and 7, but three entries are not two.
    if (engine.placedIndices().size() != size_t(result.toPlace.size()))
        abort();
    QSet<int> engineIds;
    // The engine reports positions in records, not node ids, so each one is looked up first.
    for (int index : engine.placedIndices())
        engineIds.insert(records.at(size_t(index)).nodeId);
    if (engineIds != toPlace)
        abort();

    // The details pass works on nodes of the scenario, so the nodes must exist before it runs.
    for (int id : result.toPlace)
        scenario->addNode(new SNode3D(id, scenario->rootHierarchy()));
    SNodePositionFile::applyDetails(path, result.toPlace, scenario);
    // The nodes left by this filter are 2, 3 and 50, which were created without waypoints, so a
    // waypoint on one of them came from the details pass.
    for (SNode3D *node : scenario->nodes())
        if (!toPlace.contains(node->id()) && !node->waypoints().isEmpty())
            abort();
    visualizer->removeScenario(scenario);
    return 0;
}
