#pragma once

#include "PropertyDialog/Editors/SSDDialogLauncherPropEditors.h"

// Edits a "NodeRange" parameter (node ids, interface addresses and, for
// server lists, host names) as text, or in the list dialog behind "...",
// which shows the list compact and writes it back checked and expanded.
class SSDIntegerRangeEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDIntegerRangeEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override { focusNextControl(); }

    // The label of the list dialog for server lists, which may name hosts.
    static QString serverListLabel();

public slots:
    void slotRangeChanged(const QString &text);
    void slotRangeEditorButtonClicked();
};
