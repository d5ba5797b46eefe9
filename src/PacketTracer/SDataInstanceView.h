#pragma once

#include "PacketTracer/Readers/SDataInstance.h"

#include <QHash>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class SDataType;

// One row of the record detail view.
class SDataInstanceViewItem : public QTreeWidgetItem
{
public:
    SDataInstanceViewItem(QTreeWidget *view, QTreeWidgetItem *after);
    SDataInstanceViewItem(QTreeWidgetItem *parent, QTreeWidgetItem *after);
};

// Shows decoded record values as a tree of "label = value" rows. Whether a
// row is expanded is remembered per data type, so the choice carries over to
// every record, file and view that shows a value of that type.
class SDataInstanceView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SDataInstanceView(QWidget *parent = nullptr, const char *name = nullptr);
    ~SDataInstanceView() override;

    QSize sizeHint() const override;
    void setDataInstances(const QList<SDataInstance> &values);
    QTreeWidgetItem *addDataInstance(const SDataInstance &value, QTreeWidget *view, QTreeWidgetItem *parent,
                                     QTreeWidgetItem *after);

public slots:
    void slotOpenFlag(QTreeWidgetItem *item);

private:
    QHash<QTreeWidgetItem *, SDataType *> m_itemTypes;
};
