#include "Analyzer/SAnalyzerApp.h"

namespace {
SAnalyzerApp *s_instance = nullptr;
}

SAnalyzerApp *SAnalyzerApp::instance()
{
    if (!s_instance)
        s_instance = new SAnalyzerApp;
    return s_instance;
}

SAnalyzerApp *SAnalyzerApp::existingInstance()
{
    return s_instance;
}

SAnalyzerApp::SAnalyzerApp()
    : BUFApplication(false)
{
}

SAnalyzerApp::~SAnalyzerApp()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString SAnalyzerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/Analyzer/");
}

QString SAnalyzerApp::fetchXMLFile() const
{
    return QStringLiteral("analyzer.xml");
}

bool SAnalyzerApp::init()
{
    return true;
}

bool SAnalyzerApp::close()
{
    return true;
}

bool SAnalyzerApp::activate()
{
    return true;
}

bool SAnalyzerApp::deactivate()
{
    return true;
}

QWidget *SAnalyzerApp::fetchWidget(const QString &name, QWidget *parent)
{
    Q_UNUSED(name)
    Q_UNUSED(parent)
    return nullptr;
}

void SAnalyzerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void SAnalyzerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString SAnalyzerApp::errMsg() const
{
    return {};
}
