// Arbitrary terrain descriptions and angle cells through the "Display
// Settings" fill and apply: no crash; a description under eleven fields is
// left as it was and logged once; every rebuilt description has eleven
// fields and a finite angle.

#include "fuzz_display_dialog.h"

#include "Visualizer/App/SScenarioControlDialog.h"

#include <QLocale>
#include <QTableWidget>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Lines: up to three object texts, then the angle cells.
    const QStringList lines = fuzzdisplay::lines(data, size);
    const QStringList texts = lines.mid(0, 3);
    const QStringList cells = lines.mid(3);
    fuzzdisplay::TerrainScenario terrain(QStringList{"a.grid", "B.grid"}, texts);

    SScenarioControlDialog dialog;
    dialog.loadValues();
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("terrainListTW"));
    for (int row = 0; row < table->rowCount() && row < cells.size(); ++row)
        if (QTableWidgetItem *angle = table->item(row, 1))
            angle->setText(cells.at(row));
    dialog.setDisplayValues(cells);

    qsizetype shortTexts = 0;
    for (const QString &text : texts)
        shortTexts += text.split(QLatin1Char('\t')).size() < SScenarioControlDialog::TerrainFieldCount ? 1 : 0;
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype logged = gui->errorLogMessages().size();
    dialog.applyDialog();
    if (gui->errorLogMessages().size() - logged != shortTexts)
        std::abort();

    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString now = terrain.objects().at(i)->text();
        const QStringList fields = now.split(QLatin1Char('\t'));
        if (texts.at(i).split(QLatin1Char('\t')).size() < SScenarioControlDialog::TerrainFieldCount) {
            if (now != texts.at(i))
                std::abort();
            continue;
        }
        if (fields.size() < SScenarioControlDialog::TerrainFieldCount)
            std::abort();
        if (now == texts.at(i))
            continue;
        // The angle is the last field (a remembered texture path may itself
        // hold a tab).
        bool ok = false;
        const double angle = QLocale::c().toDouble(fields.last(), &ok);
        if (!ok || !std::isfinite(angle))
            std::abort();
    }
    return 0;
}
