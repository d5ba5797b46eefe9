#pragma once

#include <QString>
#include <QtXml/QDomDocument>

class BUFGUILayout;
class QMenu;
class QWidget;

// The contract between a mode and the framework. The order of the virtual
// operations is part of the contract: modes and the framework are built
// against it, so new operations go at the end.
class BUFAppInterface
{
public:
    virtual ~BUFAppInterface() = default;

    virtual QString name() const = 0;
    virtual QString version() const = 0;
    virtual QString title() const = 0;
    virtual QString appResourceDirectory() const = 0;
    virtual QString shortName() const = 0;
    virtual bool isMain() const = 0;
    virtual BUFGUILayout *guiLayout() = 0;
    virtual BUFGUILayout *guiLayout() const = 0;
    virtual QDomDocument guiDocument() = 0;
    virtual bool init() = 0;
    virtual bool close() = 0;
    virtual bool activate() = 0;
    virtual bool deactivate() = 0;
    virtual QWidget *fetchWidget(const QString &name, QWidget *parent) = 0;
    virtual void updateDynamicMenu(const QString &menuName, QMenu *menu) = 0;
    virtual void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) = 0;
    virtual QString errMsg() const = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isActive() const = 0;
};
