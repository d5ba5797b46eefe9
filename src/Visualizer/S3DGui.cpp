#include "Visualizer/S3DGui.h"

S3DGui::S3DGui(QObject *parent)
    : QObject(parent)
{
}

S3DGui::~S3DGui() = default;
