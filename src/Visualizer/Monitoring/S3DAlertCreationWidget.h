#pragma once

#include "ui_S3DAlertCreationWidget.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class S3DVisualizerScenario;
class SSimulationAlert;

// Defines a new simulation alert or edits one: a name, a formula over the
// simulator's dynamic parameters and three thresholds. OK stores the alert
// in its scenario and tells the simulator. One instance, reused: each
// start resets it.
class S3DAlertCreationWidget : public QDialog
{
    Q_OBJECT
public:
    explicit S3DAlertCreationWidget(QWidget *parent = nullptr);
    ~S3DAlertCreationWidget() override;

    // Empty name and formula, thresholds "0"; OK adds to the current
    // scenario.
    void startAdd();
    // The alert's texts; OK writes them back into it. A null alert is
    // ignored.
    void startEdit(SSimulationAlert *alert);
    // The alert is about to be destroyed: a dialog editing it closes
    // without writing anything.
    void forgetAlert(SSimulationAlert *alert);

    // Where "the current scenario" comes from: the visualizer's current
    // view tab unless set (tests and fuzzing run without the mode).
    void setScenarioSource(std::function<S3DVisualizerScenario *()> source);

    bool isEditMode() const { return m_editMode; }
    SSimulationAlert *editedAlert() const { return m_alert; }
    const Ui::alertCreationWizard &form() const { return m_ui; }

    // The simulator splits alert commands at commas and lines at line
    // breaks, and has no quoting; the text of the warning that refuses
    // such a field, empty when the five fields can go as they are.
    static QString refusedFieldText(const QString &name, const QString &formula, const QString &high,
                                    const QString &medium, const QString &low);

public slots:
    void slotOkPressed();
    void slotCancelPressed();
    void slotPlusPressed();
    void slotMinusPressed();
    void slotMultiplyPressed();
    void slotDividePressed();
    void slotOpenParanthesisPressed();
    void slotCloseParanthesisPressed();
    // Inserts a dynamic parameter's path into the formula at the cursor;
    // the left dock's "Add to alert" calls it. Hidden, the dialog tells
    // the user where to start instead.
    void slotAddOperarand(const QString &operand);
    void slotLowValueTextChanged(const QString &text);

private:
    void insertAtCursor(const QString &text);
    void warn(const QString &text);
    void fillSwatch(QLabel *swatch, Qt::GlobalColor colour);
    // The alert being edited, or null once it or its scenario is gone.
    SSimulationAlert *liveEditedAlert() const;

    S3DVisualizerScenario *currentScenario() const;

    Ui::alertCreationWizard m_ui;
    std::function<S3DVisualizerScenario *()> m_scenarioSource;
    SSimulationAlert *m_alert = nullptr;
    // Where the edited alert lives; a closed scenario takes its alerts.
    QPointer<S3DVisualizerScenario> m_scenario;
    bool m_editMode = false;
};
