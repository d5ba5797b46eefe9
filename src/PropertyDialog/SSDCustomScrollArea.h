#pragma once

#include <QDomElement>
#include <QList>
#include <QPointer>
#include <QScrollArea>

class QTreeWidgetItem;
class QVBoxLayout;
class SSDCustomTableWidgetPropEditor;
class SVariable;
struct SSDSearchHit;

// A page of property tables, each under its title label.
class SSDCustomScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit SSDCustomScrollArea(QWidget *parent = nullptr);

    void setDomNode(const QDomNode &node);
    QDomElement domNode() const { return m_element; }
    void addTable(SSDCustomTableWidgetPropEditor *table);
    QList<SSDCustomTableWidgetPropEditor *> tables() const;
    // The widgets of the page in layout order; the first is the title label
    // of the first table.
    QWidget *firstWidget() const;
    void refreshTables();
    // Appends a hit (tab, item, no item match, variable) for every parameter
    // label that matches the text, in row order, descending into the
    // parameters of chosen options. Flags are Qt::MatchFlags.
    void findParameters(const QString &text, int flags, int tab, QTreeWidgetItem *item, QList<SSDSearchHit> &hits);
    // Clears every table's selection and selects the variable's row.
    void selectParameter(SVariable *variable);
    // The page search's matching rule.
    static bool matches(const QString &label, const QString &text, int flags);

private:
    QDomElement m_element;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<QPointer<SSDCustomTableWidgetPropEditor>> m_tables;
};
