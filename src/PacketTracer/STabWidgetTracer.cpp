#include "PacketTracer/STabWidgetTracer.h"

bool STabWidgetTracer::abortFileLoad = false;

STabWidgetTracer::STabWidgetTracer(QWidget *parent)
    : QTabWidget(parent)
{
}

STabWidgetTracer::~STabWidgetTracer() = default;
