// A constrained hierarchy typed into the X or Y position box: arbitrary
// doubles as its own and its parent's bounds and as the typed value. A
// value or bound that is no finite number refuses the edit and the
// hierarchy stays where it was; any other edit leaves it at a finite place.
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Manager/SMessageBox.h"

#include <QApplication>
#include <QRectF>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Fixture
{
    S3DVisualizerScenario *scenario = nullptr;
    SHierarchy *child = nullptr;
    S3DGui *gui = nullptr;
};

Fixture &fixture()
{
    static Fixture f;
    if (f.scenario)
        return f;
    static int argc = 1;
    static char name[] = "fuzz_constrained_range";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELIO_HOME"))
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
    static QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    f.gui = visualizer->gui();
    static std::unique_ptr<QWidget> canvas(f.gui->createOpenGLCanvas(nullptr));
    f.scenario = new S3DVisualizerScenario;
    visualizer->addScenario(f.scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(f.scenario));
    f.scenario->configGlobal()->updateHierarchyBounds();
    SHierarchy *root = f.scenario->rootHierarchy();
    const QRectF inside(root->bounds().x() + 10, root->bounds().y() + 10, 100, 100);
    f.child = new SHierarchy(-1, f.scenario, root, &inside);
    f.scenario->addHierarchy(f.child);
    f.child->addVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    // The root's scene, made after the child, draws and selects it.
    f.scenario->createRootScene();
    f.scenario->setCurrentHierarchy(root);
    return f;
}

double take(const uint8_t *&data, size_t &size)
{
    double v = 0;
    if (size >= sizeof v) {
        std::memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
    }
    return v;
}

bool same(const SVector3 &a, const SVector3 &b)
{
    const auto eq = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return eq(a.x, b.x) && eq(a.y, b.y) && eq(a.z, b.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = *data++;
    --size;
    Fixture &f = fixture();
    f.scenario->configGlobal()->settings()->coordinateSystem = (flags & 1) ? 1 : 0;
    double numbers[9];
    for (double &n : numbers)
        n = take(data, size);
    SHierarchy *root = f.scenario->rootHierarchy();
    const QRectF rootBefore = root->bounds();
    root->bounds() = QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
    f.child->bounds() = QRectF(numbers[4], numbers[5], numbers[6], numbers[7]);
    // A known, finite start, whatever the last input left.
    f.child->SAbstractPoint::setDisplayPosition(0, 0, 0);
    S3DScene *scene = root->scene();
    if (scene) {
        scene->clearAllSelections();
        scene->selectComponent(f.child);
    }
    const SVector3 before = f.child->absolutePosition();
    bool finite = true;
    for (double n : numbers)
        finite = finite && std::isfinite(n);
    if (flags & 2)
        f.gui->slotYSpinBoxValueChanged(numbers[8]);
    else
        f.gui->slotXSpinBoxValueChanged(numbers[8]);
    const SVector3 after = f.child->absolutePosition();
    if (!finite && !same(before, after))
        std::abort();
    root->bounds() = rootBefore;
    f.scenario->setModified(false);
    return 0;
}
