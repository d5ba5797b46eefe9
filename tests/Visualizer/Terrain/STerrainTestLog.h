#pragma once

// What the terrain code said in the visualizer's error log since a mark.

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QStringList>

inline qsizetype terrainLogSize()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages().size() : 0;
}

inline QStringList terrainLogSince(qsizetype mark)
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages().mid(mark) : QStringList();
}
