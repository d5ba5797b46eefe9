#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SAbstractComponent;
class SWaypointTableWidget;

namespace Ui {
class waypointWiz;
}

// The Mobility Waypoint Editor: lists the devices, then the weather
// patterns of the current scenario and edits the waypoints of the one
// chosen in the waypoint table. It works on copies: nothing reaches the
// scenario before Apply or OK. It runs modally within its construction; the
// caller destroys it afterwards.
class SWaypointWizard : public QDialog
{
    Q_OBJECT
public:
    // element: a device, a weather pattern, a waypoint (its owner counts) or
    // null.
    SWaypointWizard(SAbstractComponent *element, QWidget *parent);
    ~SWaypointWizard() override;

    // The listed elements, in list order; entries may have gone since.
    const QList<QPointer<SAbstractComponent>> &listedElements() const { return m_elements; }
    // The element it was opened on (a waypoint's owner for a waypoint), or
    // null.
    SAbstractComponent *openedOn() const { return m_openedOn.data(); }
    // The element of the current list row, or null.
    SAbstractComponent *currentElement() const;
    QListWidget *listWidget() const;
    SWaypointTableWidget *waypointTable() const;
    QPushButton *applyButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QLabel *errorLabel() const;

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SWaypointWizard *)>;
    static void setRunner(Runner runner);

public slots:
    void slotReAdjustColumnWidth();
    void slotOnOkClicked();
    void slotOnApplyClicked();
    void slotOnListItemSelected(QListWidgetItem *item);
    void slotOnApplyToggled(bool on);
    void slotOnOkToggled(bool on);
    void slotSetErrorMessage(const QString &message);
    void slotListWidgetEnabled(bool on);

private:
    void fillList(SAbstractComponent *element);

    std::unique_ptr<Ui::waypointWiz> m_ui;
    QPointer<SWaypointTableWidget> m_table;
    QList<QPointer<SAbstractComponent>> m_elements;
    QPointer<SAbstractComponent> m_openedOn;
};
