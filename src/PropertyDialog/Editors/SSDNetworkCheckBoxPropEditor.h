#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QCheckBox;

// Edits a "NetworkCheckBox" parameter: a label and a flag, stored as the
// label, a blank and "True" or "False". Each change is validated at once.
class SSDNetworkCheckBoxPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDNetworkCheckBoxPropEditor();
    ~SSDNetworkCheckBoxPropEditor() override;

    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QCheckBox *checkBox() const { return m_checkBox; }

public slots:
    void slotCheckBoxStateChanged(int state);

private:
    QCheckBox *m_checkBox = nullptr;
};
