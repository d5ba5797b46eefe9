/*
 * Builds a scenario in the application object, makes it the current one, and gives its root scene
 * one environment object per text. The scenario leaves the application again when the helper is
 * destroyed, so each fuzz run can start with its own. The line splitter turns raw input into the
 * texts.
 */
#pragma once

// A current scenario whose root scene holds terrain objects with the given
// texts, for the "Display Settings" dialog to fill from and apply to.

#include "../ScenarioIO/fuzz_canvas_load.h"

#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

namespace fuzzdisplay {

class TerrainScenario
{
public:
    TerrainScenario(const QStringList &terrainFiles, const QStringList &objectTexts)
    {
        fuzzcanvas::folder();
        m_scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(m_scenario);
        // The index can be looked up only once the scenario has been added.
        app->setCurrentIndex(app->indexOfScenario(m_scenario));
        for (const QString &file : terrainFiles)
            m_scenario->configGlobal()->addTerrainFile(file);
        SHierarchy *root = m_scenario->rootHierarchy();
        // The scene has to exist before the loop below appends to it.
        root->createScene();
        const SVector3 zero(0, 0, 0), one(1, 1, 1);
        for (const QString &text : objectTexts) {
            auto *object = new SEnvironmentObject(zero, zero, one, Qt::white, true, 8, 2, text);
            root->scene()->appendObject(object);
            // Kept in the order of the texts, as plain pointers that the destructor does not
            // delete.
            m_objects.append(object);
        }
    }
    ~TerrainScenario() { SVisualizerApp::instance()->removeScenario(m_scenario); }
    // A copy would remove the same scenario a second time.
    TerrainScenario(const TerrainScenario &) = delete;
    TerrainScenario &operator=(const TerrainScenario &) = delete;

    S3DVisualizerScenario *scenario() const { return m_scenario; }
    const QList<S3DObject *> &objects() const { return m_objects; }

private:
    S3DVisualizerScenario *m_scenario = nullptr;
    QList<S3DObject *> m_objects;
};

// Empty lines are kept, so empty input gives one empty text rather than an empty list.
inline QStringList lines(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
}

} // namespace fuzzdisplay
