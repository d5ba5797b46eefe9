// Any text in the fields of the placement dialogs, then Apply: the dialog
// either tells the user what is wrong or places, and never both nor
// neither. The first byte picks the dialog; each dialog has its own
// function below, fed the rest of the input.

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SNodePlacementWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reads bytes from the front of the input.
struct Input
{
    const uint8_t *data;
    size_t size;

    uint8_t byte()
    {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    // A length byte, then that many bytes as UTF-8 (at most 40).
    QString text()
    {
        const size_t length = std::min<size_t>(byte() % 41, size);
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(length));
        data += length;
        size -= length;
        return t;
    }
};

int g_boxes = 0;

S3DVisualizerScenario *scenarioFor(int system)
{
    static S3DVisualizerScenario *scenario = [] {
        auto *s = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(s);
        app->setCurrentIndex(app->indexOfScenario(s));
        return s;
    }();
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    settings->coordinateSystem = system;
    // The second latitude/longitude terrain lies across the 180th meridian.
    settings->southWestCorner[1] = system == 2 ? 170 : -120;
    settings->northEastCorner[1] = system == 2 ? -170 : -119;
    if (system == 2)
        settings->coordinateSystem = 1;
    scenario->configGlobal()->setSeed(5);
    scenario->configGlobal()->setGridUnit(3);
    return scenario;
}

// The node placement wizard: a coordinate system, a model, the six fields,
// each area field's check, then Apply.
void fuzzPlacementWizard(Input in)
{
    S3DVisualizerScenario *scenario = scenarioFor(in.byte() % 3);
    SNodePlacementWizard wizard(nullptr, scenario);
    int placements = 0;
    SNodePlacementWizard::Services services;
    services.applyNodePlacement = [&placements](const NodePlacementRecord *entries, int count, const QString &,
                                                bool, bool, bool) {
        if (count < 0 || count > 5000 || (count > 0 && !entries))
            std::abort();
        ++placements;
        return QList<int>();
    };
    // No file is read: a fuzzed name could be any path on the machine.
    services.importPass = [](const QString &, S3DVisualizerScenario *, const TerrainData &,
                             const SNodePositionFile::Ask &ask) {
        ask(QStringLiteral("Specified file not found."), false);
        SNodePositionFile::ImportResult result;
        result.fileMissing = true;
        return result;
    };
    wizard.setServices(services);
    // The area checks speak only in the active window.
    wizard.show();
    wizard.activateWindow();
    auto *models = wizard.findChild<QComboBox *>(QStringLiteral("selectPlacementTypeCombo"));
    if (models->count())
        models->setCurrentIndex(in.byte() % models->count());
    for (const char *name : {"numNodesLineEdit", "seedLineEdit", "XfieldOriginLineEdit", "YfieldOriginLineEdit",
                             "XfieldDimLineEdit", "YfieldDimLineEdit"}) {
        auto *field = wizard.findChild<QLineEdit *>(QLatin1String(name));
        field->setText(in.text());
        if (QByteArray(name).contains("field"))
            emit field->editingFinished();
    }
    const int before = g_boxes;
    wizard.findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    const bool told = g_boxes > before;
    const bool placed = placements > 0;
    if (placed == told || placed != wizard.applySucceeded())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_placement_fields";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The model lists come from the catalogue's mobility file.
        qputenv("KELIO_HOME", KELIO_SOURCE_DATA);
        app = new QApplication(argc, argv);
        // The engine's log lines are no finding.
        ConfigLog::setSink([](const QString &, bool) {});
        SMessageBox::setResponder([](QMessageBox &) {
            ++g_boxes;
            return int(QMessageBox::Ok);
        });
    }
    Input in{data, size};
    switch (in.byte() % 2) {
    default:
        fuzzPlacementWizard(in);
        break;
    }
    return 0;
}
