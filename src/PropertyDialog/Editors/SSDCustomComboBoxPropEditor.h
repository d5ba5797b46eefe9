#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>

class QComboBox;
class QTableWidgetItem;
class SAbstractComponent;
class SSDCustomTableWidgetPropEditor;
class SSDPropertyDialogWidget;
class SVariableOption;

// Edits a "Selection" parameter: its options in a combo box. The parameters
// of the chosen option appear as rows right below the editor's row, and the
// row label's "[-] " / "[+] " marker shows or hides them.
class SSDCustomComboBoxPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomComboBoxPropEditor();
    ~SSDCustomComboBoxPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    void setTable(SSDCustomTableWidgetPropEditor *table);
    SSDCustomTableWidgetPropEditor *table() const { return m_table.data(); }
    // Refills the combo box from the options whose visibility holds, sorted.
    void loadOptions();
    // The parameter's first option of the value, case ignored; null if none.
    SVariableOption *optionByValue(const QString &value) const;

    QComboBox *comboBox() const { return m_combo; }
    QString currentOptionName() const { return m_currentOptionName; }
    bool isExpanded() const { return m_expanded; }
    int childRowCount() const { return m_childRowCount; }
    QString actualText() const { return m_actualText; }
    QIcon addIcon() const { return m_addIcon; }
    QIcon removeIcon() const { return m_removeIcon; }

public slots:
    void slotComboItemChanged(const QString &name);
    void slotExpandButtonClicked(bool fromCode);
    void slotExpandButtonClicked();
    void slotExpandButtonClicked(QTableWidgetItem *item);
    // Shows the child rows when they are hidden (the page search looks into
    // them afterwards).
    void slotExpandItem();
    void slotOffsetImages(int offset);
    void slotSetActualText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int ownRow() const;
    SSDPropertyDialogWidget *dialogWidget() const;
    void selectQuietly(int index);
    void applyAsRules(SVariableOption *option);
    void toggleRows();

    QString m_currentOptionName;
    QPointer<SSDCustomTableWidgetPropEditor> m_table;
    QHash<QString, SVariableOption *> m_optionsByName;
    QComboBox *m_combo = nullptr;
    bool m_expanded = true;
    int m_childRowCount = 0;
    QIcon m_addIcon;
    QIcon m_removeIcon;
    QString m_actualText;
    // Set while the program moves the combo box itself: that move is not a
    // choice to handle.
    bool m_quiet = false;
    // Counts the option changes handled, so that a handling that finds
    // another one run from within it leaves the result to that one.
    quint64 m_changeSerial = 0;
    // Rows are shown or hidden one at a time with the events handled between
    // them; a click on the marker meanwhile is kept and carried out after.
    bool m_toggling = false;
    int m_waitingToggles = 0;
    // Where the last mouse press on the table landed, in viewport
    // coordinates: the click that selects an item is judged by it.
    QPoint m_lastPress;
    bool m_hasPress = false;
};
