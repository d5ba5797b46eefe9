// Any text in the Node Group Manager's seed, grid unit, origin and
// dimension fields, a strategy, the fields left one by one, then Apply: the
// members of the group end up at finite positions, and an origin field left
// in a Cartesian scenario never shows more than the terrain.
//
// Input: byte 0 picks the strategy entry and the coordinate system, then
// six texts separated by newlines (seed, grid unit, origin x, origin y,
// dimension x, dimension y).
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Wizards/SNodePlacementManagerWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

S3DVisualizerScenario *fuzzScenario()
{
    static S3DVisualizerScenario *scenario = nullptr;
    if (scenario)
        return scenario;
    static int argc = 1;
    static char name[] = "fuzz_group_manager_fields";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELIO_HOME"))
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
    static QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(scenario);
    auto *group = new SGroupData;
    group->setName(QStringLiteral("G1"));
    for (int id = 1; id <= 4; ++id) {
        scenario->addNode(new SNode3D(id, scenario->rootHierarchy()));
        group->addMember(id);
    }
    scenario->addGroup(group);
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("RANDOM"),
                                             group->groupIndex()));
    return scenario;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 2048)
        return 0;
    S3DVisualizerScenario *scenario = fuzzScenario();
    const bool latLon = data[0] & 0x80;
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    settings->coordinateSystem = latLon ? 1 : 0;
    settings->terrainDimensions[0] = 1500;
    settings->terrainDimensions[1] = 1000;
    const QStringList texts =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(u'\n');

    SNodePlacementManagerWizard manager(nullptr, scenario);
    manager.findChild<QTableWidget *>(QStringLiteral("GroupsTableWidget"))->setCurrentCell(1, 0);
    auto *combo = manager.findChild<QComboBox *>(QStringLiteral("placementType"));
    if (combo->count() > 0)
        combo->setCurrentIndex((data[0] & 0x7f) % combo->count());
    static const char *const fields[] = {"lineEditSeed",   "lineEditGridUnit",  "XfieldLineEdit",
                                         "YfieldLineEdit", "XfieldDimLineEdit", "YfieldDimLineEdit"};
    for (int f = 0; f < 6 && f < texts.size(); ++f) {
        auto *field = manager.findChild<QLineEdit *>(QLatin1String(fields[f]));
        field->setText(texts.at(f));
        emit field->editingFinished();
    }
    if (!latLon) {
        bool ok = false;
        const double x =
            QLocale::c().toDouble(manager.findChild<QLineEdit *>(QStringLiteral("XfieldLineEdit"))->text().trimmed(), &ok);
        if (ok && x > 1500)
            std::abort();
    }
    manager.findChild<QPushButton *>(QStringLiteral("pushButtonApply"))->click();
    for (int id = 1; id <= 4; ++id) {
        const SVector3 p = static_cast<SNode3D *>(scenario->getNodeById(id))->absolutePosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            std::abort();
    }
    return 0;
}
