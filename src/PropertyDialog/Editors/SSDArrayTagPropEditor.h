#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QDomNode>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

class QIntValidator;
class QTableWidgetItem;
class SSDCustomLineEditPropEditor;
class SSDCustomTableWidgetPropEditor;

// Edits an "Array" parameter whose elements are shown in the same table: the
// value is the element count, and each element's fields get rows of their
// own right below the array's row. The row label's "[-] " / "[+] " marker
// folds them.
class SSDArrayTagPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    // Element indices are 16-bit in the files: a count above this is refused
    // when the catalogue gives no "max".
    static constexpr int kLargestCount = 65536;

    explicit SSDArrayTagPropEditor(QWidget *parent = nullptr);
    ~SSDArrayTagPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    void setTable(SSDCustomTableWidgetPropEditor *table);
    SSDCustomTableWidgetPropEditor *table() const { return m_table.data(); }
    // The array's catalogue element: its "variable" children are the fields
    // of one element.
    void setDescriptionNode(const QDomNode &node);
    void setArrayElement(const QDomNode &node) { setDescriptionNode(node); }
    QDomNode descriptionNode() const { return m_description; }

    SSDCustomLineEditPropEditor *countField() const { return m_countField; }
    const QIntValidator *validator() const { return m_validator; }
    QProgressDialog *progressDialog() const { return m_progress.data(); }
    bool isExpanded() const { return m_expanded; }
    int elementRowCount() const { return m_elementRowCount; }
    QString rowName() const { return m_rowName; }

    // Drops the element variables and their rows.
    void removeElements();
    // Makes the element variables for a count and their rows below the
    // array's row.
    void buildElements(const QString &count);

public slots:
    void slotSetActualText(const QString &text);
    void slotLineTextChanged(const QString &text);
    void slotTextChanged(const QString &text);
    void slotEditingFinished();
    void slotExpandButtonClicked(bool fromProgram);
    void slotExpandButtonClicked();
    void slotExpandButtonClicked(QTableWidgetItem *item);
    // Shows the element rows when they are folded (the page search looks
    // into them afterwards).
    void slotExpandItem();
    void slotIncreementProgressBar(bool step);
    void slotIncreementProgressBar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int ownRow() const;
    // Whether the text is a count the editor may build: an integer within
    // the validator's range.
    bool isCount(const QString &text, int *count = nullptr) const;
    SSDAbstractPropEditorWidgetContainer *page() const;

    SSDCustomLineEditPropEditor *m_countField = nullptr;
    QIntValidator *m_validator = nullptr;
    QPointer<QProgressDialog> m_progress;
    QDomNode m_description;
    QPointer<SSDCustomTableWidgetPropEditor> m_table;
    QList<QPointer<SVariable>> m_elements;
    // Count changes that arrive while a rebuild runs (it lets events through)
    // wait here and are applied in order after it.
    bool m_busy = false;
    QStringList m_pending;
    bool m_expanded = true;
    int m_elementRowCount = 0;
    QString m_rowName;
    // Where the last mouse press on the table landed, in viewport
    // coordinates: the click that selects an item is judged by it.
    QPoint m_lastPress;
    bool m_hasPress = false;
};
