#include "CodeView/SCodeViewApp.h"

#include <QPlainTextEdit>

namespace {
SCodeViewApp *s_instance = nullptr;
}

SCodeViewApp *SCodeViewApp::instance()
{
    if (!s_instance)
        s_instance = new SCodeViewApp;
    return s_instance;
}

SCodeViewApp *SCodeViewApp::existingInstance()
{
    return s_instance;
}

SCodeViewApp::SCodeViewApp()
    : BUFApplication(false)
{
}

SCodeViewApp::~SCodeViewApp()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString SCodeViewApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/CodeView/");
}

QString SCodeViewApp::fetchXMLFile() const
{
    return QStringLiteral("CodeView.xml");
}

bool SCodeViewApp::init()
{
    return true;
}

bool SCodeViewApp::close()
{
    return true;
}

bool SCodeViewApp::activate()
{
    return true;
}

bool SCodeViewApp::deactivate()
{
    return true;
}

QWidget *SCodeViewApp::fetchWidget(const QString &name, QWidget *parent)
{
    if (name != QLatin1String("CodeView.WS.TextEditor"))
        return nullptr;
    if (!m_textEditor) {
        m_textEditor = new QPlainTextEdit(parent);
        m_textEditor->setReadOnly(true);
        m_textEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    return m_textEditor;
}

QPlainTextEdit *SCodeViewApp::textEditor() const
{
    return m_textEditor;
}

void SCodeViewApp::slotCreateSmartDB()
{
    // The keyword database of the source browser is built here once the
    // browser exists.
}

void SCodeViewApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void SCodeViewApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString SCodeViewApp::errMsg() const
{
    return {};
}
