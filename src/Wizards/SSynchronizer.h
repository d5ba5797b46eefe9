#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
namespace Ui {
class synchronizerNewScenario;
class SynchronizerMerge;
} // namespace Ui

// The field checks both synchronizer wizards share: each gives the message
// of a refused text (empty when accepted) and the text the field goes back to.
namespace SSynchronizerFields {
struct Check
{
    QString message;
    QString resetText;
};
Check scenarioName(const QString &text, bool withReset);
Check fedFileName(const QString &text);
Check federationName(const QString &text);
Check initialNodeId(const QString &text);
Check classANetwork(const QString &text);
Check timeout(const QString &text);
// The tool's paths: KELIO_HOME/bin/rprsynch for creating, and under
// BORVALE_HOME, or KELIO_HOME while that is unset, for merging. Empty when
// the variable is, never "/bin/...".
QString createProgram();
QString mergeProgram();
// Where merging looks for its FED file and starts its choosers.
QString mergeHome();
// The folder a new scenario goes to: the installation's user scenarios
// when writable, else the user's own.
QString defaultFolder();
// Tool text for the output window and boxes: escaped, never markup.
QString toolTextAsHtml(const QString &text);
} // namespace SSynchronizerFields

// Collects what the tool needs to create a scenario from a federation.
class SSynchronizerNewScenWizard : public QDialog
{
    Q_OBJECT
public:
    explicit SSynchronizerNewScenWizard(QWidget *parent = nullptr);
    ~SSynchronizerNewScenWizard() override;

    QString folderText() const;
    QString scenarioNameText() const;
    QStringList arguments() const { return m_arguments; }
    QString program() const { return SSynchronizerFields::createProgram(); }
    Ui::synchronizerNewScenario *form() const { return m_ui.get(); }

public slots:
    void slotGetFolder();
    void slotGetFedFile();
    void validateFolderName();
    void validateScenarioName();
    void validateFedFileName();
    void validateFederationName();
    void validateInitialNodeId();
    void validateClassANetwork();
    void validateTimeout();
    void setDataForNewSynchronizerScenario();

private:
    void refuse(QLineEdit *field, const SSynchronizerFields::Check &check);

    std::unique_ptr<Ui::synchronizerNewScenario> m_ui;
    bool m_converted = false;
    QStringList m_arguments;
};

// One create run: the wizard, the tool and its progress window.
class SRPRSynchProcess : public QDialog
{
    Q_OBJECT
public:
    explicit SRPRSynchProcess(QWidget *parent = nullptr);
    ~SRPRSynchProcess() override;

    void run();
    SSynchronizerNewScenWizard *wizard() { return &m_wizard; }
    QProcess *process() const { return m_process; }
    QLabel *elapsedLabel() const { return m_elapsedLabel; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // "Elapsed Time : " text of a run that has lasted this long.
    static QString elapsedText(qint64 milliseconds);

public slots:
    void slotKillRPRSynchProcess();
    void slotTick();
    void slotOpenScenario(int exitCode, QProcess::ExitStatus exitStatus);
    void slotUpdateTimerDisplay();

private:
    void slotProcessError(QProcess::ProcessError error);

    QProcess *m_process = nullptr;
    QProgressBar *m_bar;
    QLabel *m_waitLabel;
    QPushButton *m_cancelButton;
    QLabel *m_elapsedLabel;
    QVBoxLayout *m_layout;
    SSynchronizerNewScenWizard m_wizard;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_killed = false;
    bool m_ended = false;
};

// The base through which a merge's progress reports a cancel.
class SSynchronizerWizard : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    bool isKilled() const { return m_killed; }

public slots:
    virtual void rprsynchKilled() { m_killed = true; }

protected:
    bool m_killed = false;
};

// The progress of one merge run: a bar that counts the timeout down in
// tenths of a second and gives the tool more time whenever it reports.
class SSynchronizerMergeProgress : public QProgressDialog
{
    Q_OBJECT
public:
    SSynchronizerMergeProgress(QProcess *process, SSynchronizerWizard *owner);
    ~SSynchronizerMergeProgress() override;

    void start(int timeoutSeconds);
    int count() const { return m_count; }
    bool isTicking() const { return m_timer->isActive(); }

public slots:
    void tick();
    void cancel();

private:
    QPointer<QProcess> m_process;
    QPointer<SSynchronizerWizard> m_owner;
    QTimer *m_timer;
    int m_count = 0;
};

// Merges a federation's entities into an existing scenario file. Runs
// modally from its constructor; frees itself once nothing runs any more.
class SSynchronizerMerge : public SSynchronizerWizard
{
    Q_OBJECT
public:
    explicit SSynchronizerMerge(QWidget *parent = nullptr);
    ~SSynchronizerMerge() override;

    Ui::SynchronizerMerge *form() const { return m_ui.get(); }
    QProcess *process() const { return m_process; }
    SSynchronizerMergeProgress *progress() const { return m_progress; }
    QStringList arguments() const;

public slots:
    void slotGetScenario();
    void slotGetFedFile();
    void validateFolderName();
    void validateScenarioName();
    void validateFedFileName();
    void validateFederationName();
    void validateInitialNodeId();
    void validateClassANetwork();
    void validateTimeout();
    void setDataForMergeSynchronizerScenario();
    void rprsynchKilled() override;
    void openScenario(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void refuse(QLineEdit *field, const SSynchronizerFields::Check &check);
    void onProcessError(QProcess::ProcessError error);
    void killTool();

    std::unique_ptr<Ui::SynchronizerMerge> m_ui;
    QProcess *m_process = nullptr;
    SSynchronizerMergeProgress *m_progress = nullptr;
    bool m_converted = false;
};
