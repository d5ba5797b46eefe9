#include "CodeView/SCodeViewApp.h"

#include "Manager/BorvaleManagerApp.h"

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTabWidget>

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

void SCodeViewApp::openFile(const QString &path)
{
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    if (!m_fileTabs) {
        m_fileTabs = new QTabWidget;
        m_fileTabs->setObjectName(QStringLiteral("CodeView.FileTabs"));
        m_fileTabs->setDocumentMode(true);
    }
    // The tabs take the workspace place of the single editor once a file is
    // shown there.
    if (m_textEditor && !m_fileTabs->parentWidget() && m_textEditor->parentWidget()) {
        QWidget *holder = m_textEditor->parentWidget();
        if (QLayout *layout = holder->layout())
            layout->addWidget(m_fileTabs);
        else
            m_fileTabs->setParent(holder);
        m_textEditor->hide();
        m_fileTabs->show();
    }
    auto *page = new QPlainTextEdit;
    page->setReadOnly(true);
    page->setLineWrapMode(QPlainTextEdit::NoWrap);
    page->setPlainText(text);
    const int index = m_fileTabs->addTab(page, QFileInfo(path).fileName());
    m_fileTabs->setTabToolTip(index, path);
    m_fileTabs->setCurrentIndex(index);
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        manager->slotOpenCodeView();
}

namespace {
bool s_syntaxHighlightOn = false;
} // namespace

bool SCodeViewApp::isSyntaxHighlightOn()
{
    return s_syntaxHighlightOn;
}

void SCodeViewApp::setSyntaxHighlightOn(bool on)
{
    s_syntaxHighlightOn = on;
}
