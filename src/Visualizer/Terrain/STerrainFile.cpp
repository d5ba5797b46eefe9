#include "Visualizer/Terrain/STerrainFile.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>

STerrainFile openTerrainFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    STerrainFile file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (file)
        std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
    return file;
}

void terrainLogWarning(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            gui->writeToErrorLog(text, false);
}
