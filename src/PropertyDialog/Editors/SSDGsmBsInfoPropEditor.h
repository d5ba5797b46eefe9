#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QStringList>

class QLineEdit;
class QPushButton;
class S3DVisualizerScenario;

// The neighbouring GSM base stations of a base station's interface: the
// button lists every other base station of the scenario by channel,
// location area code and cell id, and the ticked ones become the value.
class SSDGsmBsInfoPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDGsmBsInfoPropEditor();
    ~SSDGsmBsInfoPropEditor() override;

    // Every value set is reported, as the channel range editor does.
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // One "channel-lac-cellid" entry per other base station of the
    // scenario, in node order.
    QStringList candidates() const;
    // The value of the ticked entries: each followed by one blank.
    static QString valueOf(const QStringList &ticked);

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *button() const { return m_button; }

public slots:
    void slotGsmBsInfoButtonClicked();

private:
    S3DVisualizerScenario *scenario() const;

    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_button = nullptr;
};
