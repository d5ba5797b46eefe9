#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class S3DVisualizerScenario;
struct NodeInput;

// The writer of one save: writes a scenario's ".config" file and its side
// files to the new path.
class SFileOutputHandler : public QObject
{
    Q_OBJECT

public:
    SFileOutputHandler(const QString &newPath, const QString &oldPath, S3DVisualizerScenario *scenario,
                       QObject *parent = nullptr);
    ~SFileOutputHandler() override;

    // True when the file was written. Reports its own failures.
    virtual bool writeConfigurationFile();

    const QString &newPath() const { return m_newPath; }
    const QString &oldPath() const { return m_oldPath; }
    S3DVisualizerScenario *scenario() const;

private:
    QString m_newPath;
    QString m_oldPath;
    QPointer<S3DVisualizerScenario> m_scenario;
    NodeInput *m_nodeInput = nullptr;
};
