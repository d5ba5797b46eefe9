#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QCheckBox;

// Edits a "TickBox" parameter, a flag stored as "YES" or "NO".
class SSDCustomTickBoxPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomTickBoxPropEditor();
    ~SSDCustomTickBoxPropEditor() override;

    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QCheckBox *checkBox() const { return m_checkBox; }

public slots:
    void slotCheckBoxStateChanged(int state);

private:
    QCheckBox *m_checkBox = nullptr;
};
