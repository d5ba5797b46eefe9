// Bytes pick edits in the waypoint table over a device and a weather
// pattern: cell texts (any bytes), unit choices, adds, deletes and owner
// switches, then Apply. The ids shown stay 0 to n - 1, errors stand only on
// existing rows, Apply writes nothing while one stands, and no value that is
// not finite reaches an element.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWaypointTableWidget.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// Checks the table's rules after an edit. The first column of each row must hold an item whose
// text is the row's own index, so a table of three rows reads 0, 1, 2 even after a row in the
// middle is deleted. A missing item fails as well as a wrong number.
void fuzzWaypointCheckTable(SWaypointTableWidget &table)
{
    QTableWidget *view = table.tableWidget();
    for (int r = 0; r < view->rowCount(); ++r)
        if (!view->item(r, 0) || view->item(r, 0)->text() != QString::number(r))
            std::abort();
    // The flag and the entry must agree both ways. An error must also sit on a row that still
    // exists, so an entry left behind by a deleted row fails here. Column 0 holds the id and is
    // outside the allowed 1 to 6.
    const std::optional<AbstractErrorMarkingWizard::ErrorEntry> first = table.firstError();
    if (table.hasErrors() != first.has_value())
        std::abort();
    if (first && (first->row < 0 || first->row >= view->rowCount() || first->column < 1 || first->column > 6))
        std::abort();
}

// Stops the run if a waypoint holds an infinity or NaN in its position or in either angle. The
// pointers are used without a null test, so the list must hold live waypoints only.
void fuzzWaypointCheckFinite(const QList<QPointer<SWayPoint>> &waypoints)
{
    for (const QPointer<SWayPoint> &waypoint : waypoints) {
        const SVector3 p = waypoint->displayPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(waypoint->azimuth())
            || !std::isfinite(waypoint->elevation()))
            std::abort();
    }
}

} // namespace

// Runs one input as a sequence of edits on a fresh scenario. Each operation byte may consume
// further bytes as its arguments, and the table is checked after each operation.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QApplication keeps a reference to argc and needs argv for as long as it lives, so these are
    // static and not locals of one call.
    static int argc = 1;
    static char name[] = "fuzz_waypoint_edits";
    static char *argv[] = {name, nullptr};
    // Must stay ahead of the application below: Qt reads the platform name when QApplication is
    // constructed, and the XML load comes after KELIO_HOME is set.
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
        SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
        ConfigLog::setSink([](const QString &, bool) {});
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        return a;
    }();
    Q_UNUSED(app)
    Q_UNUSED(home)

    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    auto *device = new SNode3D(1, scenario->rootHierarchy());
    scenario->addNode(device);
    auto *pattern = new SWeather3D(scenario->rootHierarchy());
    scenario->addWeather(pattern);
    // The pattern starts with three waypoints timed 1, 2 and 3, while none are added to the
    // device, so the edits meet both a filled and an unfilled owner.
    for (int w = 0; w < 3; ++w) {
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(pattern->hierarchy());
        pattern->addWaypoint(waypoint);
        waypoint->setTimeText(QString::number(w + 1));
    }

    {
        // The inner scope destroys the table before the scenario is removed, so the widget does
        // not outlive the device and pattern it was given.
        SWaypointTableWidget table;
        table.appendOwner(device);
        table.appendOwner(pattern);
        // Owners are numbered in the order they were appended: 0 is the device and 1 the pattern.
        // The owner switch below relies on this.
        table.showOwner(0);
        QTableWidget *view = table.tableWidget();
        static const QStringList units{"nano-seconds", "micro-seconds", "milli-seconds", "seconds",
                                       "minutes",      "hours",         "days",          "weeks"};
        size_t at = 0;
        while (at < size) {
            const uint8_t op = data[at++];
            const int rows = view->rowCount();
            // The remainder picks the operation and the quotient, op / 6, serves as a further
            // choice within it. A break leaves only the switch, so an operation cut short by the
            // end of the input still reaches the table check.
            switch (op % 6) {
            case 0:
            case 1: {
                // A cell text: the next length byte, then that many bytes.
                if (rows == 0 || at >= size)
                    break;
                // One byte gives both row and column. With three rows, byte 53 gives row 53 % 3 =
                // 2 and column 1 + 3 % 6 = 4. The id column 0 is never picked.
                const int row = data[at] % rows;
                const int column = 1 + (data[at] / 16) % 6;
                ++at;
                size_t length = 0;
                if (at < size) {
                    const size_t wanted = data[at] % 24;
                    ++at;
                    // Clipped to the bytes left, so the read stays inside the input. If the input
                    // ends before the length byte, the text is empty.
                    length = std::min<size_t>(wanted, size - at);
                }
                QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + at), qsizetype(length));
                at += length;
                // Operation 1 appends a unit to a text in column 1, while operation 0 leaves the
                // bytes as they came. Byte 13 is operation 1 with unit 13 / 6 % 8 = 2,
                // "milli-seconds".
                if (column == 1 && op % 6 == 1)
                    text += QLatin1Char(' ') + units.at(op / 6 % units.size());
                if (QTableWidgetItem *item = view->item(row, column))
                    item->setText(text);
                break;
            }
            case 2:
                table.slotOnAddWaypointClicked();
                break;
            case 3:
                if (rows > 0 && at < size) {
                    // Clearing first leaves the chosen row as the only selected one when the
                    // remove slot runs.
                    view->clearSelection();
                    const int row = data[at++] % rows;
                    view->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 6), true);
                    table.slotOnRemoveWaypointClicked();
                }
                break;
            case 4:
                // The dialogs let the user switch owners only without errors.
                if (!table.hasErrors())
                    table.showOwner(op / 6 % 2);
                break;
            case 5: {
                // Counts both owners together, as either may be the one shown. The error state is
                // read before Apply so that it describes the table Apply was given.
                const int before = int(pattern->waypoints().size()) + int(device->waypoints().size());
                const bool blocked = table.hasErrors();
                table.applyWaypoints();
                if (blocked && before != int(pattern->waypoints().size()) + int(device->waypoints().size()))
                    std::abort();
                fuzzWaypointCheckFinite(pattern->waypoints());
                fuzzWaypointCheckFinite(device->waypoints());
                const SVector3 p = device->displayPosition();
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(device->azimuth())
                    || !std::isfinite(device->elevation()))
                    std::abort();
                break;
            }
            }
            fuzzWaypointCheckTable(table);
        }
    }
    // The visualizer is a single instance shared by all runs, so each run takes out the scenario
    // it added.
    visualizer->removeScenario(scenario);
    return 0;
}
