#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SWeather3D;

// The weather pattern editor ("Weather Properties"): lists the weather
// patterns of the current scenario and shows the one whose list text is the
// label it was opened with. It runs modally within its construction. Editing
// the patterns' values and waypoints and reading ".weather" files are not
// part of it yet: those controls are off and say so.
class SWeatherWizard : public QDialog
{
    Q_OBJECT
public:
    // patternLabel: the name of the pattern to show, or its list text
    // ("Weather%1"); empty for none.
    SWeatherWizard(QWidget *parent, const QString &patternLabel);
    ~SWeatherWizard() override;

    QString patternLabel() const { return m_patternLabel; }
    QListWidget *listWidget() const { return m_list; }
    // The pattern of the current list row, or null.
    SWeather3D *currentPattern() const;

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SWeatherWizard *)>;
    static void setRunner(Runner runner);

public slots:
    void slotOnWeatherListItemClicked(QListWidgetItem *item);

private:
    void loadFromScenario();

    QString m_patternLabel;
    QLineEdit *m_fileLineEdit;
    QListWidget *m_list;
    QLineEdit *m_heightLineEdit;
    QLineEdit *m_intensityLineEdit;
    QLineEdit *m_polarizationLineEdit;
    QList<QPointer<SWeather3D>> m_patterns;
};
