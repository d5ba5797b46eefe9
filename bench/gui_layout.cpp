// A mode's GUI description read and built into the main window, and look-ups
// in the registry it fills.
//
// Build: generated descriptions of 600 and 6,000 actions, every action in a
// menu and a toolbar; the larger should take at most 12 times as long. The
// whole description grows with the actions: every block of 20 has its menu,
// submenu, toolbar and exclusive item group, a workspace widget, and every
// tenth block a collapsible page, so no part of the format is a fixed cost
// that flatters the ratio.
//
// Look-ups: finding every action of a registry of 600 by name should cost at
// most 5 times the same look-ups in a plain QHash<QString, QObject *>.

#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFGUILoader.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QHash>
#include <QLabel>

#include <memory>

namespace {

constexpr int kBlock = 20;
constexpr int kGroupSize = 4;
constexpr int kBlocksPerPage = 10;

class BenchMode : public BUFApplication
{
    Q_OBJECT
public:
    BenchMode()
        : BUFApplication(false)
    {
    }

    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/3Dvisualizer"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &name, QWidget *parent) override { return new QLabel(name, parent); }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }

public slots:
    void slotAct() {}
    void slotToggle(bool) {}
    void slotGroup(QAction *) {}
};

void benchApplication()
{
    static int argc = 1;
    static char name[] = "bench_gui_layout";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("KELIO_HOME", KELIO_STAGE_DIR);
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
}

QString actionName(int block, int i)
{
    return QStringLiteral("A.%1.%2").arg(block).arg(i);
}

// Icons are the visualizer's own pictures, so each action loads a real one.
QStringList icons()
{
    const QDir folder(QStringLiteral(KELIO_STAGE_DIR "/gui/icons/3Dvisualizer"));
    return folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

QByteArray description(int actions)
{
    const QStringList pictures = icons();
    const int blocks = actions / kBlock;
    QString declarations;
    QString contents;
    QString workspace;
    QString pages[4];
    for (int b = 0; b < blocks; ++b) {
        const int plain = kBlock - kGroupSize;
        for (int i = 0; i < plain; ++i) {
            const int n = b * kBlock + i;
            declarations += QStringLiteral("<item name=\"%1\" menuText=\"&amp;Action_%2\" statusTip=\"Runs action %2\" "
                                           "icon=\"%3\" actSlot=\"slotAct()\"")
                                .arg(actionName(b, i))
                                .arg(n)
                                .arg(pictures.isEmpty() ? QString() : pictures.at(n % pictures.size()));
            if (i == 0)
                declarations += QStringLiteral(" accel=\"Ctrl+Alt+F%1\"").arg(b % 12 + 1);
            if (i == 1)
                declarations += QStringLiteral(" isToggle=\"true\" toggleSlot=\"slotToggle(bool)\"");
            declarations += QStringLiteral("/>");
        }
        declarations += QStringLiteral("<itemGroup name=\"G.%1\" isExclusive=\"true\" menuText=\"slotGroup(QAction*)\">")
                            .arg(b);
        for (int i = plain; i < kBlock; ++i)
            declarations += QStringLiteral("<item name=\"%1\" menuText=\"Choice_%2\" isToggle=\"true\"/>")
                                .arg(actionName(b, i))
                                .arg(i);
        declarations += QStringLiteral("</itemGroup>"
                                       "<menu name=\"M.%1\" label=\"Menu_%1\"/>"
                                       "<menu name=\"S.%1\" label=\"More\"/>"
                                       "<toolbar name=\"T.%1\" title=\"Tools %1\"/>")
                            .arg(b);

        QString menu = QStringLiteral("<M.%1>").arg(b);
        QString toolBar = QStringLiteral("<T.%1>").arg(b);
        const int inSubmenu = plain / 4;
        for (int i = 0; i < plain - inSubmenu; ++i)
            menu += QStringLiteral("<%1/>").arg(actionName(b, i));
        menu += QStringLiteral("<S.%1>").arg(b);
        for (int i = plain - inSubmenu; i < plain; ++i)
            menu += QStringLiteral("<%1/>").arg(actionName(b, i));
        menu += QStringLiteral("</S.%1><separator/><G.%1/></M.%1>").arg(b);
        for (int i = 0; i < plain; ++i)
            toolBar += QStringLiteral("<%1/>").arg(actionName(b, i));
        toolBar += QStringLiteral("<separator/><G.%1/></T.%1>").arg(b);
        contents += menu + toolBar;

        workspace += QStringLiteral("<widget name=\"W.%1\"/>").arg(b);
        if (b % kBlocksPerPage == 0) {
            pages[(b / kBlocksPerPage) % 4] += QStringLiteral("<page%1 name=\"P.%1\" label=\"Page %1\">"
                                                              "<vbox><widget name=\"PW.%1\"/></vbox></page%1>")
                                                   .arg(b);
        }
    }

    QString text = QStringLiteral("<gui name=\"Bench\" version=\"1\"><actions>") + declarations + contents
                   + QStringLiteral("</actions><workspace><vbox useSplitter=\"true\"><hbox>") + workspace
                   + QStringLiteral("</hbox></vbox></workspace>");
    const char *alignments[4] = {"left", "right", "bottom", "top"};
    for (int r = 0; r < 4; ++r) {
        if (!pages[r].isEmpty())
            text += QStringLiteral("<collapsible alignment=\"%1\">%2</collapsible>")
                        .arg(QLatin1String(alignments[r]), pages[r]);
    }
    text += QStringLiteral("</gui>");
    return text.toUtf8();
}

// What the build posted goes the way the event loop would take it, and the
// window with every object of the build is deleted, so each run starts from
// an empty main window as a mode's first registration does.
void tearDown(std::unique_ptr<BenchMode> &mode)
{
    mode.reset();
    delete BUFMainWindow::existingInstance();
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_BuildDescription(benchmark::State &state)
{
    benchApplication();
    const int actions = int(state.range(0));
    const QByteArray text = description(actions);
    BUFUIFramework::instance();
    qsizetype built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = std::make_unique<BenchMode>();
        BUFMainWindow::instance();
        QDomDocument document;
        state.ResumeTiming();

        document.setContent(text);
        buildGuiFromDescription(mode.get(), document);

        state.PauseTiming();
        built = mode->guiLayout()->actions().size();
        document.clear();
        tearDown(mode);
        state.ResumeTiming();
    }
    if (built != actions)
        state.SkipWithError("the description did not build every action");
    state.SetItemsProcessed(state.iterations() * actions);
}
// The warm-up builds untimed at both sizes alike, so pictures, fonts and the
// allocator settle before either size is timed.
BENCHMARK(BM_BuildDescription)->Arg(600)->Arg(6000)->MinWarmUpTime(1.0)->MinTime(3.0)->Unit(benchmark::kMillisecond);

QStringList registeredNames(int actions)
{
    QStringList names;
    for (int b = 0; b < actions / kBlock; ++b) {
        for (int i = 0; i < kBlock; ++i)
            names << actionName(b, i);
    }
    return names;
}

// A mode with a GUI built from a description of `actions` actions.
std::unique_ptr<BenchMode> builtMode(int actions)
{
    benchApplication();
    BUFUIFramework::instance();
    auto mode = std::make_unique<BenchMode>();
    QDomDocument document;
    document.setContent(description(actions));
    buildGuiFromDescription(mode.get(), document);
    return mode;
}

void BM_RegistryLookUp(benchmark::State &state)
{
    const int actions = int(state.range(0));
    auto mode = builtMode(actions);
    BUFGUILayout *layout = mode->guiLayout();
    const QStringList names = registeredNames(actions);
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(layout->action(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    tearDown(mode);
}
BENCHMARK(BM_RegistryLookUp)->Arg(600)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// The same names in a plain hash of the same objects: the floor the
// registry's index is measured against.
void BM_HashLookUp(benchmark::State &state)
{
    const int actions = int(state.range(0));
    auto mode = builtMode(actions);
    QHash<QString, QObject *> hash;
    for (QAction *action : mode->guiLayout()->actions())
        hash.insert(action->objectName(), action);
    const QStringList names = registeredNames(actions);
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(hash.value(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    tearDown(mode);
}
BENCHMARK(BM_HashLookUp)->Arg(600)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

#include "gui_layout.moc"
