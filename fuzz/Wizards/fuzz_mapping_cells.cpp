// Arbitrary texts in the mapping table's cells, then a live Apply: every
// command sent is the key, an action digit and two addresses, each one
// word; a refused Apply sends nothing.

#include "Manager/SMessageBox.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Wizards/SKelioEmulationData.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Each input refills the table of one long-lived dialog, applies it with run mode 0, then switches
// the same scenario to mode 3, sends and applies again, and checks the commands caught in between.
// Dialog, scenario and command list outlive the call, so whatever an input changes in them has to
// be reset by the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_mapping_cells";
    static char *argv[] = {name, nullptr};
    static QStringList sent;
    static S3DVisualizerScenario *scenario = nullptr;
    // The lambda runs once, on the first input. The environment is set before the application and
    // the scenario are created.
    static SKelioVirtualNodeMappingWidget *dialog = [] {
        // Never deleted, because the destructor of QTemporaryDir would remove the directory that
        // HOME points to.
        auto *home = new QTemporaryDir;
        qputenv("HOME", home->path().toUtf8());
        qputenv("KELIO_HOME", home->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        SVisualizerApp *app = SVisualizerApp::instance();
        scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        SNode3D *previous = nullptr;
        for (int id = 1; id <= 4; ++id) {
            auto *node = new SNode3D(id, root);
            scenario->addNode(node);
            if (previous) {
                // Links join neighbours in a chain: 1-2, 2-3 and 3-4.
                auto *link = new SLink3D(previous, node, SComponentKind::NoLink, true);
                if (scenario->subnetAddressManager()->assignLinkAddress(link)) {
                    scenario->addLink(link, false);
                    link->setHierarchy(root);
                } else {
                    // Without an address the link was never added to the scenario, so it is freed
                    // here.
                    delete link;
                }
            }
            previous = node;
        }
        // Every command text the receiver signals lands in the static list, which the lambda can
        // use without a capture.
        QObject::connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
                         [](SEventReceiver::SCommandType, const QString &text) { sent.append(text); });
        return new SKelioVirtualNodeMappingWidget;
    }();
    // Both stores are emptied before loadDialog, so mappings of the previous input do not carry
    // over.
    scenario->virtualNodeData()->clear();
    scenario->committedVirtualNodeData()->clear();
    // The previous input may have left the mode at 3.
    scenario->eventProcessor()->setRunMode(0);
    if (!dialog->loadDialog(scenario))
        return 0;
    // Cells from the input: texts separated by 0xff, two a row; the first
    // byte of an interface text may pick one of the offered entries.
    const QStringList entries = dialog->interfaceEntries();
    QTableWidget *table = dialog->mappingTable();
    // The byte 0xff never occurs in valid UTF-8, so the separator cannot cut a valid character in
    // two.
    QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split(char(0xff));
    {
        // Holds back the model's signals until the block ends, so its listeners do not react to
        // half-filled rows.
        const QSignalBlocker blocker(table->model());
        // An odd last part has no partner and is dropped; the limit of 40 parts allows at most 20
        // new rows.
        for (qsizetype i = 0; i + 1 < parts.size() && i < 40; i += 2) {
            const int row = table->rowCount();
            table->insertRow(row);
            const QByteArray &cell = parts.at(i);
            // A first byte below 0x20 picks an entry by modulo and the rest of the cell is
            // ignored: byte 5 with 3 entries picks entry 2. Other cells are taken as typed.
            const QString interface = !cell.isEmpty() && uchar(cell.at(0)) < 0x20
                                          ? entries.at(uchar(cell.at(0)) % entries.size())
                                          : QString::fromUtf8(cell);
            table->setItem(row, 0, new QTableWidgetItem(interface));
            table->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(parts.at(i + 1))));
        }
    }
    // Whatever was stored outside the run, then the same table live.
    if (!dialog->applyMappings())
        return 0;
    scenario->eventProcessor()->setRunMode(3);
    scenario->eventProcessor()->setStepState(0);
    // Cleared after the first apply and the mode switch, so only commands of the live part are
    // checked.
    sent.clear();
    dialog->sendMappings(scenario, true);
    const bool applied = dialog->applyMappings();
    for (const QString &command : std::as_const(sent)) {
        // Empty pieces are kept by this split, so a doubled blank or one inside an address breaks
        // the count of four or leaves an empty word, and traps.
        const QStringList words = command.split(QLatin1Char(' '));
        if (words.size() != 4 || words.at(0) != QLatin1String("KELIO-EXTERNAL-NODE")
            || (words.at(1) != QLatin1String("0") && words.at(1) != QLatin1String("1")) || words.at(2).isEmpty()
            || words.at(3).isEmpty())
            __builtin_trap();
    }
    // The same table was accepted just before the switch, so a refusal now counts as a failure.
    if (!applied)
        __builtin_trap();
    return 0;
}
