// The simulator's dynamic-object tree from typed lines: "o path" announces
// an object, "p path" a plain level, "l target link" a link, "s a b" makes
// a a link to b directly, "r path" removes, "d n" announces a path n levels
// deep. Link chains end (cycles included), look-ups end, and neither the
// tree nor its items recurse over the depth; at the end removing the root
// leaves the root alone.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

S3DVisualizerScenario *fuzzScenario()
{
    static int argc = 1;
    static char name[] = "fuzz_dynamic_tree";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static auto *scenario = new S3DVisualizerScenario;
    return scenario;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    S3DVisualizerScenario *scenario = fuzzScenario();
    SDHierarchy tree;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray first = words.value(1);
        const QByteArray second = words.value(2);
        switch (line.isEmpty() ? 0 : line.at(0)) {
        case 'o':
            tree.ensurePath(first, false);
            break;
        case 'p':
            tree.ensurePath(first, true);
            break;
        case 'l':
            tree.addLink(first, second);
            break;
        case 's':
            if (SDLevel *a = tree.findLevel(first, false))
                a->setLink(tree.findLevel(second, false));
            break;
        case 'r':
            tree.removeLevel(tree.findLevel(first, true));
            break;
        case 'd': {
            const int depth = qBound(0, first.toInt(), 20000);
            QByteArray path;
            for (int i = 0; i < depth; ++i)
                path += "/d";
            tree.ensurePath(path, false);
            break;
        }
        default:
            break;
        }
    }
    // Every chain ends; a level's own path leads back into the tree (a
    // sample of them: each look-up costs the depth).
    const QList<SDLevel *> levels = tree.levels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (!levels.at(i)->finalTarget())
            std::abort();
        if (i % 97 == 0 && !tree.findLevel(levels.at(i)->pathBytes(), true))
            std::abort();
    }
    {
        SConfigTreeItem root;
        scenario->addDynamicTree(&root, &tree);
        for (SDLevel *level : tree.root()->children())
            if (!level->treeItem())
                std::abort();
        tree.dropTreeItems();
        scenario->addDynamicTree(&root, &tree);
        // The root item goes first here: the levels keep their items.
        root.takeChildren();
    }
    tree.removeLevel(tree.root());
    if (tree.levelCount() != 1 || !tree.root()->children().isEmpty())
        std::abort();
    return 0;
}
