// Bytes build a small scenario (application ends, node lists, fault and
// traffic values, waypoint times, positions that may be NaN or infinite,
// weather polygons, BGP and GSM values, an annotation) that is saved into a
// temporary folder. No crash or hang, and no value splits a side file's
// record: every line starts as the file's grammar says, with no NUL or CR.

#include "Manager/SMessageBox.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the first eight bytes as the bits of a double, which is how NaN and infinity get in. A
// shorter field is filled up with zero bytes, so an empty one gives 0.0; of a longer one the rest
// is ignored. Copying with memcpy avoids reading through a misaligned or wrongly typed pointer.
double fuzzSideFilesNumber(const QByteArray &bytes)
{
    double value = 0.0;
    std::memcpy(&value, bytes.leftJustified(sizeof(double), '\0').constData(), sizeof(double));
    return value;
}

} // namespace

// Each input goes through three stages: build a scenario from the fields, save it to a new folder,
// then read the side files back and check the start of each line. Fixed values around the fuzzed
// ones give the writer complete elements to save.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_writer_side_files";
    static char *argv[] = {name, nullptr};
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *app = new QApplication(argc, argv);
        SFileIOHandler::setStatusSink([](const QString &) {});
        // No box may wait for an answer.
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        return app;
    }();
    Q_UNUSED(application);

    // The separator is byte 1, so no field can contain it, while NUL, CR and LF can all occur
    // inside a field and reach the writer.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\x01');
    // A missing field reads as empty text, so even an empty input builds the whole scenario.
    auto field = [&parts](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };

    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->rootHierarchy()->addVariable(QStringLiteral("AS"), QStringLiteral("1"), 0);
    auto *a = new SNode3D(0, scenario->rootHierarchy());
    auto *b = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(a);
    scenario->addNode(b);
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    scenario->subnetAddressManager()->assignLinkAddress(link);
    // The link is complete and registered before the flow, fault and traffic that depend on its
    // nodes or hang on it are added.
    scenario->addLink(link);

    auto *flow = new SApplicationLink(a, b, QString());
    flow->setPropertyType(QStringLiteral("CBR"));
    flow->addVariable(QStringLiteral("SOURCE"), field(1), 0);
    flow->addVariable(QStringLiteral("DESTINATION"), field(2), 0);
    flow->addVariable(QStringLiteral("ITEMS-TO-SEND"), field(3), 0);
    scenario->addApplicationLink(flow);

    // Only this node is placed by FILE, and the rule for .nodes below accepts only lines that open
    // with its id.
    a->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
    a->addVariable(QStringLiteral("AZIMUTH"), field(4), 0);
    auto *waypoint = new SWayPoint(0, 0, 0, 0, 0, 0, field(5), QStringLiteral("S"));
    waypoint->setTimeText(field(5));
    a->addWaypoint(waypoint);
    // QList::value returns an empty array past the end, which becomes 0.0. Position and azimuth
    // are set after the waypoint has joined the node, so the odd numbers reach it directly.
    waypoint->setPosition(fuzzSideFilesNumber(parts.value(6)), 0, 0);
    waypoint->setAzimuth(fuzzSideFilesNumber(parts.value(7)));

    auto *fault = new SFaults;
    fault->addVariable(QStringLiteral("START-TIME"), field(8), 0);
    // Appended straight to the link's own list, as is the traffic below.
    link->faults().append(fault);
    auto *traffic = new SBackgroundTraffic;
    traffic->addVariable(QStringLiteral("START-TIME"), field(9), 0);
    link->backgroundTraffic().append(traffic);

    auto *pattern = new SWeather3D;
    pattern->setPolarization(field(10));
    pattern->setHeight(fuzzSideFilesNumber(parts.value(11)));
    pattern->addPoint(fuzzSideFilesNumber(parts.value(12)), 1, 0);
    scenario->addWeatherPattern(pattern);

    auto *neighbour = new SBgpNeighbor;
    neighbour->setNeighbor(field(13));
    neighbour->addVariable(QStringLiteral("WEIGHT"), field(14), 0);
    a->addBgpNeighbor(neighbour);

    b->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0);
    // The link may have no interface at this end; the cell value is then left out.
    if (SInterface *cell = link->destinationInterface())
        cell->addVariable(QStringLiteral("DUMMY-GSM-LAC"), field(15), 0);

    auto *note = new SAnnotation(scenario->rootHierarchy());
    note->setText(field(16));
    scenario->addAnnotation(note);

    // A new folder for each input, removed on return, so the check below cannot pick up a side
    // file saved for an earlier one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.config"));
    {
        // The inner scope destroys the writer before the files are read back.
        SFileOutputHandler writer(path, path, scenario);
        writer.writeConfigurationFile();
    }
    // Every line of a side file starts as its grammar says: a value whose
    // line break leaked would start a line of its own.
    const QList<QPair<QString, QStringList>> grammar = {
        {QStringLiteral(".fault"), {QStringLiteral("INTERFACE-FAULT ")}},
        {QStringLiteral(".bgtraffic"), {QStringLiteral("[")}},
        {QStringLiteral(".weather"), {QStringLiteral("WEATHER-PATTERN["), QStringLiteral("0 ")}},
        {QStringLiteral(".bgp"),
         {QStringLiteral("ROUTER "), QStringLiteral("NETWORK "), QStringLiteral("NEIGHBOR "),
          QStringLiteral("NO SYNCHRONIZATION"), QStringLiteral("DEFAULT-")}},
        {QStringLiteral(".gsm"), {QStringLiteral("GSM-"), QStringLiteral("# GSM-")}},
        {QStringLiteral(".nodes"), {QString::number(a->id()) + QLatin1Char(' ')}},
    };
    // For example, a START-TIME of "5", a line break and "X" that reached .fault unescaped would
    // leave a line "X". It lacks the prefix "INTERFACE-FAULT ", so the run aborts.
    for (const auto &rule : grammar) {
        QFile in(dir.filePath(QStringLiteral("fuzz") + rule.first));
        // A side file that is absent or cannot be opened is skipped, not counted as a failure.
        // Without the Text flag Qt leaves line ends alone, so a stray CR is still there for the
        // test below.
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(in.readAll());
        if (text.contains(QChar(0)) || text.contains(QLatin1Char('\r')))
            std::abort();
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Splitting leaves an empty piece after the last line break, and blank lines are
            // allowed.
            if (line.isEmpty())
                continue;
            bool known = false;
            // One matching prefix is enough; the rest of the line is not examined.
            for (const QString &prefix : rule.second)
                known = known || line.startsWith(prefix);
            if (!known)
                std::abort();
        }
    }
    // The application object outlives this input, so the scenario must be taken out before the
    // next one is added.
    app->removeScenario(scenario);
    return 0;
}
