/*
 * Forwards the framework's slot calls to the mode's own methods and supplies defaults that a mode
 * can override, such as a close that asks no questions. registerApp() hands the mode to the shared
 * BUFUIFramework instance. The GUI description is fetched through readGuiDescription(), which
 * leads to the overridable loadGuiDescription().
 */
#include "Framework/BUFApplication.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"

#include <QFile>

BUFApplication::BUFApplication(bool isMain)
    : QObject(nullptr)
    , BUFAppService(isMain)
{
    setGuiLayout(new BUFGUILayout(this));
}

BUFApplication::~BUFApplication()
{
    // The registry refers to this mode; it must go while the mode is whole.
    setGuiLayout(nullptr);
}

QString BUFApplication::loadGuiDescription()
{
    QFile file(BUFUIFramework::instance()->appResourcePath(this, fetchXMLFile()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each byte becomes one character, so text outside Latin-1 has to stand in the XML as
    // character references.
    return QString::fromLatin1(file.readAll());
}

QString BUFApplication::fetchXMLFile() const
{
    return QStringLiteral("gui.xml");
}

bool BUFApplication::isClosed() const
{
    return true;
}

bool BUFApplication::confirmClose()
{
    return true;
}

void BUFApplication::closeCancelled()
{
}

void BUFApplication::setTitleText(const QString &text)
{
    setTitleTextValue(text);
    BUFUIFramework::instance()->updateMainWindowTitle();
}

QString BUFApplication::readGuiDescription()
{
    return loadGuiDescription();
}

void BUFApplication::registerApp()
{
    BUFUIFramework::instance()->registerApp(this, isMain());
}

void BUFApplication::slotInit()
{
    if (!isInitialized()) {
        init();
        // The flag is set after init() returns, so code run from init() does not yet see the mode
        // as initialized.
        setInitialized(true);
    }
}

void BUFApplication::slotClose()
{
    close();
}

void BUFApplication::slotActivate()
{
    activate();
}

void BUFApplication::slotDeactivate()
{
    deactivate();
}

void BUFApplication::slotUpdateDynamicMenu(QString menuName, QMenu *menu)
{
    updateDynamicMenu(menuName, menu);
}

void BUFApplication::slotProcessDynamicMenuChoice(QString menuName, int id, QString text)
{
    processDynamicMenuChoice(menuName, id, text);
}
