#pragma once

#include <QTableWidget>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTreeWidget;
class SSimulationAlert;

// The animation filter pane. While it builds the run toolbar's displays and
// its own command frame it registers them in the visualizer's GUI object.
class SRightAnimationFilterWidget : public QWidget
{
    Q_OBJECT
public:
    static const char *const kInitialSimulationTime;
    static const char *const kInitialRealTime;
    static constexpr int kProgressMaximum = 30;

    explicit SRightAnimationFilterWidget(QWidget *parent = nullptr);
    ~SRightAnimationFilterWidget() override;

    // Enables the frame holding the command line and its send button.
    void setRunTimeFrameEnabled(bool enabled);

private:
    QLabel *m_simulationTime;
    QLabel *m_realTime;
    QSlider *m_speedSlider;
    QProgressBar *m_progressBar;
    QFrame *m_commandFrame;
    QLineEdit *m_commandLine;
    QPushButton *m_sendButton;
};

// The property list pane: the scenario and dynamic object tree above a
// property table.
class SLeftScenarioPropertyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SLeftScenarioPropertyWidget(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QTableWidget *propertyTable() const { return m_table; }

private:
    QTreeWidget *m_tree;
    QTableWidget *m_table;
};

// The watch-variables pane.
class S3DWatchVariableTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit S3DWatchVariableTable(QWidget *parent = nullptr);
};

// The simulation alerts pane.
class S3DSimulationAlertTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit S3DSimulationAlertTable(QWidget *parent = nullptr);
    // Appends the alert's row, its value "0" at level 0, and makes the
    // value item the alert's value cell; a null alert adds nothing.
    void addAlertRow(SSimulationAlert *alert);
};
