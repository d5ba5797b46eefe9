// A non-interactive batch series of 5 and 25 experiments over a scenario of
// 200 devices, run against the simulator stand-in as the window runs it:
// each experiment saves its copy, opens it in a tab and runs it live, the
// next one starting at the end of the one before. Reports the wall time
// per experiment and the resident memory before and after the series and
// at its peak (target: 5x the experiments in at most 7.5x the time). Run
// under Xvfb or offscreen; one iteration each.

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SBatchRunModeSelectorDialog.h"
#include "Wizards/SModalRunner.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBatchSeriesDevices = 200;

// VmRSS or VmHWM of this process, in KiB.
qint64 batchSeriesStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The template: 200 devices on one subnet, a short run each.
QString batchSeriesTemplate(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("net.config"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArrayLiteral("VERSION 5.1\nEXPERIMENT-NAME net\nSIMULATION-TIME 2S\nSEED 1\n"
                                     "COORDINATE-SYSTEM CARTESIAN\nTERRAIN-DIMENSIONS (1500, 1500)\n"
                                     "NODE-PLACEMENT UNIFORM\nSUBNET N8-192.168.0.0 { 1 thru ")
                   + QByteArray::number(kBatchSeriesDevices) + " }\n");
    return path;
}

void BM_BatchSeries(benchmark::State &state)
{
    const int experiments = int(state.range(0));
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    SSDBatchExperimentPropertyTableContainer *batch = app ? app->gui()->batchExperimentWidget() : nullptr;
    if (!batch) {
        state.SkipWithError("no batch pane");
        return;
    }
    QStringList values;
    for (int i = 0; i < experiments; ++i)
        values << QString::number(1000 + i);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        SFileMenuEventHandler::instance()->loadScenarioFile(batchSeriesTemplate(work.path()));
        S3DVisualizerScenario *templ = app->currentScenario();
        SNode3D *device = templ ? templ->nodes().value(0) : nullptr;
        if (!device || templ->nodes().size() != kBatchSeriesDevices) {
            state.SkipWithError("the template did not load");
            return;
        }
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("variable"));
        e.setAttribute(QStringLiteral("key"), QStringLiteral("FRAGMENT-SIZE"));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
        doc.appendChild(e);
        SVariable fragment;
        fragment.setDescription(e);
        fragment.setName(QStringLiteral("Fragment Size"));
        fragment.setValue(QStringLiteral("2048"));
        fragment.setComponent(device);
        batch->addProperty({&fragment});
        auto *cell = qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(0, 2));
        if (!cell) {
            state.SkipWithError("no value cell");
            return;
        }
        cell->lineEdit()->setText(values.join(QStringLiteral(", ")));
        const qint64 rssBefore = batchSeriesStatusKiB("VmRSS:");
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        batch->runButton()->click();
        // The series ends by itself: the last copy's run ends it.
        const bool ended = QTest::qWaitFor([app] { return !app->isBatchExperimentRunning(); }, 30 * 60 * 1000);
        const double seconds = double(clock.elapsed()) / 1000.0;

        state.PauseTiming();
        const qint64 rssAfter = batchSeriesStatusKiB("VmRSS:");
        const bool last = QFileInfo::exists(
            work.filePath(QStringLiteral("BatchRun/Experiment-%1/Experiment-%1.config").arg(experiments)));
        if (!ended || !last) {
            state.SkipWithError("the series did not run to its end");
            return;
        }
        state.counters["s_per_experiment"] = seconds / experiments;
        state.counters["rss_before_KiB"] = double(rssBefore);
        state.counters["rss_after_KiB"] = double(rssAfter);
        state.counters["rss_growth_per_experiment_KiB"] = double(rssAfter - rssBefore) / experiments;
        state.counters["rss_peak_KiB"] = double(batchSeriesStatusKiB("VmHWM:"));
        // The series left the process in the template's folder, which goes
        // with this iteration; the template and its copies' tabs go too.
        QDir::setCurrent(QDir::homePath());
        while (!app->scenarios().isEmpty())
            app->removeScenario(app->scenarios().last());
        batch->slotReCreateTable();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BatchSeries)->Arg(5)->Arg(25)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        QSettings prefs(QDir(home.path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), int(probe.serverPort()));
    }
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    SModalRunner::set([](QDialog *d) {
        if (auto *mode = qobject_cast<SBatchRunModeSelectorDialog *>(d))
            mode->okButton()->click();
        return d->result();
    });
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    auto *manager = new BorvaleManagerApp;
    manager->registerApp();
    framework->startup();
    manager->slotOpen3DVisualizer();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SModalRunner::set({});
    SMessageBox::setResponder({});
    delete SSocketHandler::existingInstance();
    return 0;
}
