/*
 * Loads the terrain record that a configuration file describes and tells the user when that fails.
 * load fills terrainData, and releaseTerrainData frees it in the destructor, before a reload and
 * after a failed read, so the pointer is either null or owns a record. Texts for the user pass
 * through showBox, which chooses the moment, and then urbanCommonShowNow, which chooses the place:
 * error log, the GUI's warning or a message box.
 */
#include "Visualizer/Terrain/SUrbanCommon.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFeatures.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QTimer>

namespace {

void urbanCommonShowNow(SUrbanCommon::BoxKind kind, const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    // Tested before either box, since a modal one would halt a run with nobody there to close it.
    if (gui && gui->isBatchMode()) {
        gui->writeToErrorLog(text);
        return;
    }
    if (kind == SUrbanCommon::WarningBox && gui) {
        gui->showWarning(text);
        return;
    }
    SMessageBox::warning(BUFMainWindow::existingInstance(),
                         kind == SUrbanCommon::ErrorBox ? QStringLiteral("Error") : QStringLiteral("Kelio"), text,
                         QMessageBox::Ok);
}

} // namespace

SUrbanCommon::SUrbanCommon(const QString &name) : fileName(name) {}

SUrbanCommon::~SUrbanCommon()
{
    releaseTerrainData();
}

void SUrbanCommon::setConfigFile(const QString &file)
{
    configFile = file;
}

bool SUrbanCommon::isOptionalName(const QString &text)
{
    return text.trimmed() == QLatin1String("[Optional]");
}

void SUrbanCommon::showBox(BoxKind kind, const QString &text)
{
    // A modal box run from inside a paint would spin the event loop from
    // it; resources are made and drawn with a view's context current.
    if (QOpenGLContext::currentContext() && QCoreApplication::instance()) {
        // Kind and text are captured by value because the lambda runs from the event loop, after
        // this call has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [kind, text] { urbanCommonShowNow(kind, text); });
        return;
    }
    urbanCommonShowNow(kind, text);
}

void SUrbanCommon::releaseTerrainData()
{
    if (!terrainData)
        return;
    // Both calls need the record, so delete comes last; the null left behind makes a second
    // release return at once.
    TERRAIN_FreeFeatures(*terrainData);
    TERRAIN_ReleaseElevationData(terrainData);
    delete terrainData;
    terrainData = nullptr;
}

bool SUrbanCommon::load()
{
    releaseTerrainData();
    NodeInput store;
    IO_ClearNodeInputCounts(&store);
    IO_InitNodeInput(&store, true);
    if (!configFile.isEmpty())
        IO_CacheConfigurationFile(&store, QFile::encodeName(configFile).constData());

    // Opened only to know that it is there.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!isOptionalName(fileName))
            showBox(ErrorBox, QStringLiteral("Cannot open file: %1").arg(fileName));
        return false;
    }
    // Assigned to the member before reading starts, so that the handler below can release a
    // half-filled record.
    terrainData = new TerrainData;
    try {
        TERRAIN_Initialize(terrainData, &store);
        TERRAIN_ReadFeatures(terrainData, &store);
    } catch (const SFileIOException &e) {
        SFileIOException(e.message(), SFileIOException::OutputWindow).handle();
        releaseTerrainData();
        return false;
    }
    return true;
}
