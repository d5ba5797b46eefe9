#pragma once

// A canvas to press, drag and type on: a new scenario whose root spans
// (0, 0) to (200, 200), its scene, and one flat view of 200 x 200 pixels
// whose box is the pixel grid, so a widget pixel (px, py) is the scene
// point (px - 100, 100 - py) and the scenario point (px, 200 - py).
// Element icons draw as 20 x 20 squares, so picks land where they are.

#include "STestOrthoView.h"
#include "support/TestSupport.h"

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QTest>
#include <QWidget>

#include <GL/gl.h>

#include <memory>

namespace CanvasTest {

class Square : public S3DResource
{
public:
    Square(int kind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(kind <= 16 ? kind : 5);
    }
    void draw(int, double) override
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glBegin(GL_QUADS);
        glVertex3d(-10, -10, 0);
        glVertex3d(10, -10, 0);
        glVertex3d(10, 10, 0);
        glVertex3d(-10, 10, 0);
        glEnd();
        glPopAttrib();
    }
    void setAttribute(const QString &text) override { setText(text); }
};

inline const QList<int> &squareKinds()
{
    static const QList<int> kinds{5, 6, 7, 17, 22};
    return kinds;
}

inline void registerSquares()
{
    for (int kind : squareKinds())
        S3DResourceManager::registerKind(kind, [kind](int s, int i, const QString &t) {
            return new Square(kind, s, i, t);
        });
}

inline void unregisterSquares()
{
    for (int kind : squareKinds())
        S3DResourceManager::registerKind(kind, {});
}

constexpr int kSize = 200;

struct Canvas
{
    S3DVisualizerScenario *scenario = nullptr;
    // Owned by the root hierarchy.
    QPointer<S3DScene> scene;
    std::unique_ptr<STestOrthoView> view;
    std::unique_ptr<QWidget> rootWindow;

    bool open(int viewType = 0)
    {
        scenario = KelioTest::openScenario();
        if (!scenario)
            return false;
        scenario->rootHierarchy()->setBounds(0, 0, kSize, kSize);
        // A scenario with views is one whose changes count as modifications.
        rootWindow = std::make_unique<QWidget>();
        scenario->rootHierarchy()->setSplitView(rootWindow.get());
        // The hierarchy's own scene, so that clearing every selection of
        // the scenario reaches it; emptied, so the tests' objects are the
        // only ones and their indices known.
        scenario->rootHierarchy()->createScene();
        scene = scenario->rootHierarchy()->scene();
        if (!scene)
            return false;
        while (scene->objectCount() > 0)
            scene->removeObjectAt(0);
        view = std::make_unique<STestOrthoView>(viewType);
        view->resize(kSize, kSize);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        view->setScene(scene.data());
        view->grabFramebuffer(); // one paint stores the matrices
        SGuiStates *states = scenario->guiStates();
        states->setShowNodeIds(false);
        states->setShowHostNames(false);
        states->clearToolModes();
        states->setSelectionMode(true);
        states->setCurrentTool(QStringLiteral("Select"));
        states->setRunState(1);
        return true;
    }

    void close()
    {
        view.reset();
        scene = nullptr;
        KelioTest::closeAll();
        rootWindow.reset();
        scenario = nullptr;
    }

    SGuiStates *states() const { return scenario->guiStates(); }

    // A device at a scene point with its square icon.
    SNode3D *addNode(const SVector3 &at, int resourceKind = 5)
    {
        SNode3D *node = KelioTest::addDevice(scenario);
        node->setDisplayPosition(at.x, at.y, at.z);
        addObject(node, resourceKind, node->id());
        return node;
    }

    S3DModelObject *addObject(SAbstractComponent *element, int resourceKind, int id)
    {
        auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::green, true, 8,
                                          resourceKind, id, QStringLiteral("model-%1").arg(id));
        scene->appendObject(object);
        object->setComponent(element);
        view->acquireObjectResource(scene->objectCount() - 1);
        return object;
    }

    // The widget pixel of a scene point.
    static QPoint pixel(double x, double y) { return QPoint(int(100 + x), int(100 - y)); }

    QStringList entries() const
    {
        QStringList names;
        for (const S3DScene::SViewEntryCall &call : scene->viewEntryCalls())
            names.append(call.name);
        return names;
    }
};

} // namespace CanvasTest
