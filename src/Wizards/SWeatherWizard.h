#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class S3DScene;
class S3DVisualizerScenario;
class SWaypointTableWidget;
class SWeather3D;

namespace Ui {
class weather;
}

// The weather pattern editor ("Weather Properties"): edits the height,
// intensity, polarization and waypoints of the current scenario's weather
// patterns and imports ".weather" files into the scenario, beside its
// patterns or in their place. Edits stay in the dialog until Apply; imports
// change the scenario at once, and Cancel (or closing) puts the patterns
// back as they were at opening or the last Apply. It runs modally within
// its construction.
class SWeatherWizard : public QDialog
{
    Q_OBJECT
public:
    // patternLabel: the name of the pattern to show, or its list text
    // ("Weather%1"); empty for none.
    SWeatherWizard(QWidget *parent, const QString &patternLabel);
    ~SWeatherWizard() override;

    QString patternLabel() const { return m_patternLabel; }
    QListWidget *listWidget() const;
    // The pattern of the current list row, or null.
    SWeather3D *currentPattern() const;
    SWaypointTableWidget *waypointTable() const;
    QLineEdit *fileLineEdit() const;
    QLineEdit *heightLineEdit() const;
    QLineEdit *intensityLineEdit() const;
    QPushButton *applyButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QPushButton *browseButton() const;
    QLabel *errorLabel() const;

    // Reads a ".weather" file into the current scenario; the number of
    // patterns made. Problems go to the error log.
    int readWeatherFile(const QString &fileName);

    // What reading a file's bytes gave: the patterns made and the error log
    // lines, in order.
    struct ImportResult
    {
        int created = 0;
        QStringList log;
    };
    // The reading itself, on any scenario: patterns are numbered after the
    // scenario's largest number; a line that cannot be read is skipped and
    // named, the rest loads.
    static ImportResult importWeatherBytes(S3DVisualizerScenario *scenario, const QByteArray &bytes,
                                           const QString &fileName);

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SWeatherWizard *)>;
    static void setRunner(Runner runner);

public slots:
    void slotOnOkClicked();
    void slotOnApplyClicked();
    void slotOnMobilityChecked(int state);
    void slotOnBrowseButtonClicked();
    void slotOnPolarizationChanged(int index);
    void slotValidateHeight(const QString &text);
    void slotValidateIntensity(const QString &text);
    void slotOnWeatherListItemSelectionChanged();
    void slotOnWeatherListItemClicked(QListWidgetItem *item);
    void slotReAdjustColumnWidth();
    void slotSetErrorMessage(const QString &message);
    void slotOnApplyToggled(bool on);
    void slotOnOkToggled(bool on);
    void slotListWidgetEnabled(bool on);
    void slotOnCancelButtonClicked();
    void reject() override;

private:
    // One listed pattern: the pattern, its edited values and its mobility
    // flag. Row i of the list, owner entry i of the table and this entry i
    // stand for the same pattern.
    struct PatternRow
    {
        QPointer<SWeather3D> pattern;
        double height = 0.0;
        double intensity = 0.0;
        QString polarization;
        int mobility = 0;
    };

    S3DVisualizerScenario *scenario() const;
    void loadFromScenario();
    void importWeatherFile(const QString &fileName);
    void replaceByWeatherFile(const QString &fileName);
    void showRow(int row);
    void takeSnapshot();
    bool restoreSnapshot();
    void drawPattern(SWeather3D *pattern);
    void undrawPattern(SWeather3D *pattern);
    QList<S3DScene *> scenesFor(SWeather3D *pattern) const;
    void repaintViews();
    void setEnabledApply(bool on);

    std::unique_ptr<Ui::weather> m_ui;
    QPointer<SWaypointTableWidget> m_table;
    QString m_patternLabel;
    int m_currentRow = -1;
    bool m_propertiesEdited = false;
    int m_importStart = 0;
    // Set while the dialog fills its fields itself.
    bool m_showing = false;
    QList<PatternRow> m_rows;
    // The scenario's patterns at opening or the last Apply, and those of
    // them an overwrite took out (owned until Apply or Cancel).
    QPointer<S3DVisualizerScenario> m_scenario;
    QList<QPointer<SWeather3D>> m_snapshot;
    QList<SWeather3D *> m_held;
    bool m_snapshotModified = false;
    bool m_patternsChanged = false;
};
