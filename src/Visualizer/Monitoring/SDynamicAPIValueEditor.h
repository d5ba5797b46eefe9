#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class S3DVisualizerScenario;
class SDLevel;

// The value cell of a dynamic object's "New Value" or "Execute String" row:
// a line edit and a button that sends its text to the simulator.
class SDynamicAPIValueEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SDynamicAPIValueEditor(QWidget *parent = nullptr);
    ~SDynamicAPIValueEditor() override;

    // kind is "Write" or "Execute".
    void setTarget(SDLevel *level, const QString &kind);
    SDLevel *level() const;
    QString kind() const { return m_kind; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *sendButton() const { return m_sendButton; }

    // A dynamic-object command (types 10 to 14) through the scenario's
    // outlet to the simulator; nothing without a scenario.
    static void sendCommand(S3DVisualizerScenario *scenario, int type, const QString &text);

public slots:
    void slotSendNewValue();

private:
    // Guarded: the simulator may remove the object while its row shows.
    QPointer<SDLevel> m_level;
    QString m_kind;
    QLineEdit *m_lineEdit;
    QPushButton *m_sendButton;
};
