// Node selection values over a small scenario (devices 1, 2, 4 and 7,
// switch 3): fuzzed value texts, then fuzzed ticks and OK. The result
// holds only device ids, once each and in table order, then entries of the
// value that are no ids; it reads back to itself.
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SNodeSelectionWizard.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Loads a fuzzed value into the selection dialog, checks the result, toggles rows, presses OK and
// checks again. The scenario is made once and shared by all inputs, while each input gets new
// dialogs. The ids here must match the devices the setup adds, in the table's order, because the
// checks use a position in this list as a row number.
const QStringList &nodeSelectionDevices()
{
    static const QStringList ids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("7")};
    return ids;
}

// The static flag makes the body run once per process. The environment is set before the
// application and the visualizer are created, so that both start with the temporary home and the
// offscreen platform.
void nodeSelectionSetUp()
{
    static int argc = 1;
    static char name[] = "fuzz_node_selection";
    static char *argv[] = {name, nullptr};
    static bool done = [] {
        auto *home = new QTemporaryDir;
        qputenv("HOME", home->path().toUtf8());
        qputenv("KELIO_HOME", home->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        SVisualizerApp *visualizer = SVisualizerApp::instance();
        auto *scenario = new S3DVisualizerScenario;
        visualizer->addScenario(scenario);
        visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        for (int id : {1, 2, 4, 7})
            scenario->addNode(new SNode3D(id, root));
        // The switch takes an id between the devices, so a value can name a node that exists but
        // must not appear as a selected device.
        scenario->addSwitch(new SSwitch3D(3, root));
        return true;
    }();
    Q_UNUSED(done)
}

// Aborts unless the result is well formed for the value it came from. An empty result passes at
// once, since splitting it would give one empty part and trip the first test below.
void nodeSelectionCheck(const QString &value, const QString &result)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList tokens = value.split(separators, Qt::SkipEmptyParts);
    // Empty parts are kept here, unlike in the tokens, so a doubled, leading or trailing space in
    // the result is caught.
    const QStringList parts = result.split(QLatin1Char(' '));
    if (result.isEmpty())
        return;
    // Starting at -1 lets row 0 pass. The strict rise then rejects both disorder and repeats: "1 4
    // 7" gives rows 0, 2, 3 and passes, while "4 1" and "1 1" abort.
    qsizetype lastRow = -1;
    bool pastIds = false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            std::abort();
        const qsizetype row = nodeSelectionDevices().indexOf(part);
        if (row >= 0) {
            // Ids before every other entry, rising in table order.
            if (pastIds || row <= lastRow)
                std::abort();
            lastRow = row;
            continue;
        }
        pastIds = true;
        // Any other entry must be one of the value's own tokens and appear once, even if the value
        // repeats it.
        if (!tokens.contains(part) || parts.count(part) != 1)
            std::abort();
        bool isNumber = false;
        const qint64 number = part.toLongLong(&isNumber);
        // A positive number in int range that is no device must have been dropped, so "3" or "9"
        // aborts here. "0", "-5" and "2147483648" may stay as entries that are no ids.
        if (isNumber && number > 0 && number <= 2147483647)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nodeSelectionSetUp();
    // The first byte picks the rows to toggle, the rest is the value.
    const unsigned toggles = size > 0 ? data[0] : 0;
    const QString value =
        size > 0 ? QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)) : QString();

    SNodeSelectionWizard wizard;
    if (wizard.table()->rowCount() != nodeSelectionDevices().size())
        std::abort();
    wizard.loadSelection(value);
    // Loading a value must not count as an edit, so the button has to stay disabled.
    if (wizard.applyButton()->isEnabled())
        std::abort();
    const QString opened = wizard.selectedNodes();
    nodeSelectionCheck(value, opened);

    // What the dialog gave reads back to itself.
    SNodeSelectionWizard again;
    again.loadSelection(opened);
    if (again.selectedNodes() != opened)
        std::abort();

    for (int row = 0; row < wizard.table()->rowCount(); ++row) {
        // Bit n toggles row n: a first byte of 5 flips rows 0 and 2, devices 1 and 4. With four
        // rows the upper four bits have no effect.
        if (!(toggles & (1u << row)))
            continue;
        QTableWidgetItem *box = wizard.table()->item(row, 1);
        box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    wizard.okButton()->click();
    const QString closed = wizard.selectedNodes();
    // Still compared with the original value, because the entries that are no ids come from there
    // and not from the ticks.
    nodeSelectionCheck(value, closed);
    QStringList ticked;
    for (int row = 0; row < wizard.table()->rowCount(); ++row)
        if (wizard.table()->item(row, 1)->checkState() == Qt::Checked)
            ticked.append(wizard.table()->item(row, 0)->text());
    QStringList idsGiven;
    for (const QString &part : closed.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (nodeSelectionDevices().contains(part))
            idsGiven.append(part);
    // Compares order as well as content, so the ids in the result must follow the ticked rows from
    // top to bottom.
    if (idsGiven != ticked)
        std::abort();
    return 0;
}
