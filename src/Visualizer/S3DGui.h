#pragma once

#include <QObject>
#include <QStringList>

// The visualizer mode's actions, toolbars, panes and logs.
class S3DGui : public QObject
{
    Q_OBJECT
public:
    explicit S3DGui(QObject *parent = nullptr);
    ~S3DGui() override;

    void setDemoMode(bool on) { m_demoMode = on; }
    bool isDemoMode() const { return m_demoMode; }
    void setBatchMode(bool on) { m_batchMode = on; }
    bool isBatchMode() const { return m_batchMode; }

    // Appends a message to the error log; in batch mode it also reaches the
    // current scenario's error log file.
    void writeToErrorLog(const QString &message, bool error = false);
    const QStringList &errorLogMessages() const { return m_errorLogMessages; }

private:
    QStringList m_errorLogMessages;
    bool m_demoMode = false;
    bool m_batchMode = false;
};
