#include "PacketTracer/SPacketTracerApp.h"

namespace {
SPacketTracerApp *s_instance = nullptr;
}

SPacketTracerApp *SPacketTracerApp::instance()
{
    if (!s_instance)
        s_instance = new SPacketTracerApp;
    return s_instance;
}

SPacketTracerApp *SPacketTracerApp::existingInstance()
{
    return s_instance;
}

SPacketTracerApp::SPacketTracerApp()
    : BUFApplication(false)
{
}

SPacketTracerApp::~SPacketTracerApp()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString SPacketTracerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/PacketTracer/");
}

QString SPacketTracerApp::fetchXMLFile() const
{
    return QStringLiteral("tracer.xml");
}

bool SPacketTracerApp::init()
{
    return true;
}

bool SPacketTracerApp::close()
{
    return true;
}

bool SPacketTracerApp::activate()
{
    return true;
}

bool SPacketTracerApp::deactivate()
{
    return true;
}

QWidget *SPacketTracerApp::fetchWidget(const QString &name, QWidget *parent)
{
    Q_UNUSED(name)
    Q_UNUSED(parent)
    return nullptr;
}

void SPacketTracerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void SPacketTracerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString SPacketTracerApp::errMsg() const
{
    return {};
}
