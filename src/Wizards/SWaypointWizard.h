#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SAbstractComponent;

// The Mobility Waypoint Editor: lists the devices and weather patterns of
// the current scenario, with the element it was opened on current. It runs
// modally within its construction; the caller destroys it afterwards. The
// waypoint table that edits the listed elements' waypoints is not part of
// it yet, so Apply stays off and nothing reaches the scenario.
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
    QListWidget *listWidget() const { return m_list; }

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SWaypointWizard *)>;
    static void setRunner(Runner runner);

public slots:
    void slotOnListItemSelected(QListWidgetItem *item);

private:
    void fillList(SAbstractComponent *element);

    QListWidget *m_list;
    QLabel *m_ownerLabel;
    QLabel *m_errorLabel;
    QPushButton *m_applyButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QList<QPointer<SAbstractComponent>> m_elements;
    QPointer<SAbstractComponent> m_openedOn;
};
