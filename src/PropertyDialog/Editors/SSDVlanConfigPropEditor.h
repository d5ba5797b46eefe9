#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QPushButton;

// The VLANs of a switch: only a button that opens the VLAN Editor on the
// switch the parameter belongs to. The VLANs live on the switch, so the
// parameter's own text is never shown or changed here.
class SSDVlanConfigPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDVlanConfigPropEditor();
    ~SSDVlanConfigPropEditor() override;

    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QPushButton *button() const { return m_button; }

public slots:
    void slotVLanButtonClicked();

private:
    QPushButton *m_button = nullptr;
};
