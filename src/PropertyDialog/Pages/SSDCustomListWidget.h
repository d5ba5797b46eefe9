#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QListWidgetItem>
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// One entry of a fault or background-traffic list: its entry object and
// the widgets shown while it is selected (the page, then its table).
class SSDCustomListWidgetItemPropEditor : public QListWidgetItem
{
public:
    explicit SSDCustomListWidgetItemPropEditor(const QString &text);
    // A table-page entry takes its table off the page and deletes it.
    ~SSDCustomListWidgetItemPropEditor() override;

    void setEntry(SAbstractComponent *entry) { m_entry = entry; }
    SAbstractComponent *entry() const { return m_entry.data(); }
    void addWidget(QWidget *widget) { m_widgets.append(widget); }
    QList<QWidget *> widgets() const;
    void setShowTable(bool on) { m_showTable = on; }
    bool showTable() const { return m_showTable; }

private:
    QPointer<SAbstractComponent> m_entry;
    QList<QPointer<QWidget>> m_widgets;
    bool m_showTable = false;
};

// The list of fault (mode 0) or background-traffic (mode 1) entries of one
// element, standing on a page of the property dialog. Add and Delete change
// the element's own list at once; the dialog's baselines undo that on
// Cancel.
class SSDCustomListWidget : public QWidget
{
    Q_OBJECT

public:
    enum Mode { Faults = 0, BackgroundTraffic = 1 };

    explicit SSDCustomListWidget(QWidget *parent = nullptr);

    void setOwnerDialog(QWidget *owner) { m_owner = owner; }
    QWidget *ownerDialog() const { return m_owner.data(); }
    void setComponent(SAbstractComponent *component) { m_component = component; }
    SAbstractComponent *component() const { return m_component.data(); }
    void setupUi(int mode);
    int mode() const { return m_mode; }
    void setPageArea(QWidget *page) { m_pageArea = page; }
    QWidget *pageArea() const { return m_pageArea.data(); }
    // Takes the entry over and appends it at the end.
    void addItem(SSDCustomListWidgetItemPropEditor *item);
    int count() const;
    SSDCustomListWidgetItemPropEditor *item(int row) const;
    QListWidget *listWidget() const { return m_list; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }

public slots:
    void slotItemClicked(QListWidgetItem *item);
    void slotAddButtonClicked();
    void slotDeleteButtonClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The number a new entry takes: one above the last entry's.
    int nextNumber() const;

    QPointer<QWidget> m_owner;
    QPointer<SAbstractComponent> m_component;
    QPointer<QWidget> m_pageArea;
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    int m_mode = Faults;
};
