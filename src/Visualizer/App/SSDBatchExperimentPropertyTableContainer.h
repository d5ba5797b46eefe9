#pragma once

#include "Framework/SCommonCustomTableWidget.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class S3DVisualizerScenario;
class SVariable;

// One parameter assignment of one experiment.
struct SBatchExperimentEntry
{
    QPointer<SAbstractComponent> component;
    QString keyword;
    QString value;
};

// The Values cell of a batch row: the value list as text, and "..." for the
// value selector.
class SSDCustomTableCellWidget : public QWidget
{
    Q_OBJECT
public:
    SSDCustomTableCellWidget(QWidget *parent, SVariable *variable);

    // The row's position in its scenario's row list.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *button() const { return m_button; }
    SVariable *variable() const { return m_variable; }

signals:
    void signalSetNewValue(int index, const QString &text);

public slots:
    void slotSetCurrentValue(const QString &text);
    void slotButtonClicked();

private:
    int m_index = 0;
    QLineEdit *m_lineEdit;
    QPushButton *m_button;
    SVariable *m_variable;
};

// The Batch Experiments pane: the current scenario's batch rows, and the
// runner that saves and runs one scenario copy per combination of values.
class SSDBatchExperimentPropertyTableContainer : public QWidget
{
    Q_OBJECT
public:
    using Experiment = QList<SBatchExperimentEntry>;
    // More experiments than this are refused before anything is written.
    static constexpr qint64 MaxExperiments = 10000;

    explicit SSDBatchExperimentPropertyTableContainer(QWidget *parent = nullptr);
    ~SSDBatchExperimentPropertyTableContainer() override;

    SCommonCustomTableWidget *table() const { return m_table; }
    QPushButton *runButton() const { return m_runButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    // The text of a row's Component cell.
    static QString componentLabel(const SAbstractComponent *component);

    // Adds a row per (component, parameter) pair, component-major; without
    // components each parameter's own component is taken.
    void addProperty(const QList<SVariable *> &variables, const QList<SAbstractComponent *> *components = nullptr);

    // The enumerated experiments; the last one is the unfinished one.
    const QList<Experiment> &experiments() const { return m_experiments; }
    int filledCount() const { return m_filledCount; }
    int nextExperiment() const { return m_nextExperiment; }
    QString runMode() const { return m_runMode; }
    S3DVisualizerScenario *templateScenario() const;

    // Every combination of the value lists, the last row changing fastest;
    // a row without values logs its message and completes nothing. False
    // (with the count in *count) when there would be more than
    // MaxExperiments.
    static bool enumerate(const QStringList &valueLists, QList<Experiment> &out, qint64 *count = nullptr,
                          QStringList *emptyRowMessages = nullptr, const QStringList &keywords = {});

public slots:
    // Draws the table again from the current scenario's rows (the rows are
    // untouched); after the current tab changed or a component was removed.
    void slotReCreateTable();
    void slotRemoveSelectedRows();
    void slotRemoveAllRows();
    void slotItemSelectionChanged();
    void slotBatchVariableValueChanged(int index, const QString &text);
    void slotHelpButtonClicked();
    void slotRunBatchExperiment();
    void slotRunInteractivelyClicked();
    void slotRunNonInteractivelyClicked();
    void slotExecuteNextBatchExperiment();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPlaceholder();
    void setHeaderLabels();
    void appendTableRow(SAbstractComponent *component, SVariable *variable, int index, const QString &values);
    bool isParentMissing(SVariable *variable, SAbstractComponent *component);
    bool confirmRemoval();
    // Drops the list rows of the given table rows, then draws the rest.
    void removeTableRows(const QList<int> &tableRows);
    void startSeries(const QString &mode);
    bool buildExperiments();
    void prepareBatchRun();
    // Ends the series; a non-empty reason is shown as a warning.
    void endSeries(const QString &warning = QString());
    bool runExperiment(int n);
    void onLaunchFailed(const QString &reason);

    SCommonCustomTableWidget *m_table;
    QPushButton *m_runButton;
    QPushButton *m_removeButton;

    QList<Experiment> m_experiments;
    int m_filledCount = 0;
    int m_nextExperiment = 0;
    QPointer<S3DVisualizerScenario> m_templateScenario;
    QString m_runMode = QStringLiteral(" -noninteractive ");
    // The running experiment's scenario and the links to its run's end.
    QPointer<S3DVisualizerScenario> m_runningCopy;
    QList<QMetaObject::Connection> m_seriesConnections;
};
