// The six dynamic-object records of a live run with wild paths, applied by
// the scenario's handler while its tab is current and the run animated, so
// that the dock's items are made too. One record a line: the first byte
// picks the record (add object, remove, add link, value, execute result,
// permission), then the path, a blank and the value text. A path "*n" is a
// path n elements deep, "#" a 16 MiB one.
//
// Checked: nothing crashes or hangs; no link points at itself or into its
// own subtree; no level's path is over the limit; the lists agree; a record
// whose path is over the limit changes nothing; removing the root path
// leaves the root alone.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SScenarioTreePanel.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The dock as the scenario's tree building sees it, without the window.
class FuzzTreePanel : public SScenarioTreePanel
{
public:
    QTreeWidget *scenarioTree() const override { return m_tree.get(); }
    QTableWidget *scenarioPropertyTable() const override { return m_table.get(); }
    void setCanvasSelection(bool) override {}
    void selectItemQuietly(QTreeWidgetItem *item) override { m_tree->setCurrentItem(item); }
    QString locateIconFile(const QString &) const override { return {}; }
    QString appResourceFile(const QString &) const override { return {}; }

private:
    std::unique_ptr<QTreeWidget> m_tree = std::make_unique<QTreeWidget>();
    std::unique_ptr<QTableWidget> m_table = std::make_unique<QTableWidget>(0, 2);
};

struct Fixture
{
    Fixture()
    {
        host = new SVisualizerHost;
        panel = new FuzzTreePanel;
        scenario = new S3DVisualizerScenario;
        host->setCurrentScenario(scenario);
        scenario->eventProcessor()->setRunMode(3);
    }
    SVisualizerHost *host;
    FuzzTreePanel *panel;
    S3DVisualizerScenario *scenario;
};

Fixture &fixture()
{
    static int argc = 1;
    static char name[] = "fuzz_dynamic_records";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static auto *made = new Fixture;
    return *made;
}

QString expandPath(const QByteArray &text, bool &hugeUsed)
{
    if (text == "#" && !hugeUsed) {
        hugeUsed = true;
        return QStringLiteral("/") + QString(16 << 20, QLatin1Char('h'));
    }
    if (text.startsWith('*')) {
        const int depth = qBound(0, text.mid(1).toInt(), 5000);
        QString path;
        path.reserve(depth * 2);
        for (int i = 0; i < depth; ++i)
            path += QStringLiteral("/d");
        return path;
    }
    return QString::fromUtf8(text);
}

void check(const SDHierarchy &tree)
{
    const QList<SDLevel *> all = tree.levels();
    for (const SDLevel *level : all) {
        if (level->pathLength() > SDHierarchy::kMaxPathLength)
            std::abort();
        for (const SDLevel *child : level->children())
            if (child->parentLevel() != level)
                std::abort();
        for (const SDLevel *link : level->linksToThisLevel())
            if (link->linkTarget() != level)
                std::abort();
        if (const SDLevel *target = level->linkTarget())
            for (const SDLevel *above = target; above; above = above->parentLevel())
                if (above == level)
                    std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    Fixture &f = fixture();
    SEventProcessor *processor = f.scenario->eventProcessor();
    f.scenario->configGlobal()->clearDynamicHierarchy();
    f.scenario->configGlobal()->resetDynamicHierarchy();
    f.scenario->buildPropertyTree();

    bool hugeUsed = false;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray rest = line.mid(1);
        const qsizetype blank = rest.indexOf(' ');
        const QString path = expandPath(blank < 0 ? rest : rest.left(blank), hugeUsed);
        const QString value = blank < 0 ? QString() : expandPath(rest.mid(blank + 1), hugeUsed);
        const QStringList fields{path, value};

        SDHierarchy *before = f.scenario->configGlobal()->dynamicHierarchy();
        const int levels = before ? before->levelCount() : 0;
        const int kind = quint8(line.at(0)) % 6;
        const auto rebuiltSize = [](const QString &given) {
            return SDynamicAPIEventHandler::rebuildPath(given.split(QLatin1Char('/'))).size();
        };
        const bool overLimit = rebuiltSize(path) > SDHierarchy::kMaxPathLength ||
                               (kind == 2 && rebuiltSize(value) > SDHierarchy::kMaxPathLength);
        std::unique_ptr<SEvent> event;
        switch (kind) {
        case 0: event = std::make_unique<SDynamicAddObjectEvent>(processor, fields); break;
        case 1: event = std::make_unique<SDynamicRemoveObjectEvent>(processor, fields); break;
        case 2: event = std::make_unique<SDynamicAddLinkEvent>(processor, fields); break;
        case 3: event = std::make_unique<SDynamicObjectValueEvent>(processor, fields); break;
        case 4: event = std::make_unique<SDynamicExecuteResultEvent>(processor, fields); break;
        default: event = std::make_unique<SDynamicObjectPermissionEvent>(processor, fields); break;
        }
        event->process();

        SDHierarchy *tree = f.scenario->configGlobal()->dynamicHierarchy();
        if (!tree)
            std::abort();
        if (before && overLimit && tree->levelCount() != levels)
            std::abort();
        check(*tree);
    }

    SDHierarchy *tree = f.scenario->configGlobal()->dynamicHierarchy();
    // The tree is shown again from scratch, then emptied by its root path.
    f.scenario->buildPropertyTree();
    SDynamicRemoveObjectEvent removeAll(processor, QStringList{QStringLiteral("/"), QString()});
    removeAll.process();
    if (tree->levelCount() != 1 || !tree->root()->children().isEmpty())
        std::abort();
    return 0;
}
