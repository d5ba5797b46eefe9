#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The left dock's scenario tree and property table as the scenario sees
// them. The dock registers itself while it exists; without it (a test
// without the window, a tool) no tree is built.
class SScenarioTreePanel
{
public:
    static SScenarioTreePanel *instance() { return s_instance; }

    virtual QTreeWidget *scenarioTree() const = 0;
    virtual QTableWidget *scenarioPropertyTable() const = 0;
    // Set just before the scenario makes the item of an element picked on
    // the canvas current.
    virtual void setCanvasSelection(bool on) = 0;
    // Makes the item current without the dock's own reaction to the change,
    // then shows the item's properties.
    virtual void selectItemQuietly(QTreeWidgetItem *item) = 0;
    // Icon files as the application finds them.
    virtual QString locateIconFile(const QString &name) const = 0;
    virtual QString appResourceFile(const QString &name) const = 0;

    // The scenario whose items the tree holds; another scenario's rebuild
    // makes it forget them first. Guarded: a closed scenario leaves its
    // items behind without a list pointing at them.
    QObject *treeScenario() const { return m_treeScenario.data(); }
    void setTreeScenario(QObject *scenario) { m_treeScenario = scenario; }

protected:
    SScenarioTreePanel() { s_instance = this; }
    virtual ~SScenarioTreePanel()
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    static inline SScenarioTreePanel *s_instance = nullptr;
    QPointer<QObject> m_treeScenario;
};
