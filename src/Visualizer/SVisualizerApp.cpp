#include "Visualizer/SVisualizerApp.h"

#include "Visualizer/S3DGui.h"

namespace {
SVisualizerApp *s_instance = nullptr;
}

SVisualizerApp *SVisualizerApp::instance()
{
    if (!s_instance)
        s_instance = new SVisualizerApp;
    return s_instance;
}

SVisualizerApp *SVisualizerApp::existingInstance()
{
    return s_instance;
}

SVisualizerApp::SVisualizerApp()
    : BUFApplication(false)
    , m_gui(new S3DGui(this))
{
}

SVisualizerApp::~SVisualizerApp()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString SVisualizerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/3Dvisualizer");
}

QString SVisualizerApp::fetchXMLFile() const
{
    return QStringLiteral("Visualizer.xml");
}

bool SVisualizerApp::init()
{
    return true;
}

bool SVisualizerApp::close()
{
    return true;
}

bool SVisualizerApp::activate()
{
    return true;
}

bool SVisualizerApp::deactivate()
{
    return true;
}

QWidget *SVisualizerApp::fetchWidget(const QString &name, QWidget *parent)
{
    Q_UNUSED(name)
    Q_UNUSED(parent)
    return nullptr;
}

void SVisualizerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void SVisualizerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString SVisualizerApp::errMsg() const
{
    return {};
}

bool SVisualizerApp::runBatchScenario()
{
    return false;
}
