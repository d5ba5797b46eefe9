#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QComboBox;

// Edits a yes/no flag ("CheckBox" parameters) as a box of "Yes" and "No",
// stored as the configuration file's "YES" and "NO".
class SSDCustomCheckBoxPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomCheckBoxPropEditor();
    ~SSDCustomCheckBoxPropEditor() override;

    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QComboBox *box() const { return m_box; }

public slots:
    void slotComboSelectionChanged(const QString &itemText);

private:
    QComboBox *m_box = nullptr;
};
