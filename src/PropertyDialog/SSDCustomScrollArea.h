#pragma once

#include <QDomElement>
#include <QList>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;
class SSDCustomTableWidgetPropEditor;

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

private:
    QDomElement m_element;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<QPointer<SSDCustomTableWidgetPropEditor>> m_tables;
};
