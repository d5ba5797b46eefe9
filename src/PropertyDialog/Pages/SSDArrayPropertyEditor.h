#pragma once

#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QDialog>
#include <QDomNode>
#include <QMap>
#include <QPointer>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class SVariable;

// The single "Array Editor" dialog, which edits the elements of an array
// parameter by index: the indices on the left, the array's page on the
// right. An edit on the page goes to every selected index. Apply reaches it
// to point at an element it refuses.
class SSDArrayPropertyEditor : public QDialog
{
    Q_OBJECT

public:
    // Created on first use; a given parent becomes its parent.
    static SSDArrayPropertyEditor *instance(QWidget *parent = nullptr);
    static SSDArrayPropertyEditor *existingInstance();
    ~SSDArrayPropertyEditor() override;

    // Shows the dialog modally for one array and returns the size as of the
    // last successful Apply.
    int editArray(int size, const QDomNode &arrayElement, SVariable *sizeVariable);
    // What editArray does before it runs the dialog; false when the element
    // is no array parameter and nothing is shown.
    bool prepareArray(int size, const QDomNode &arrayElement, SVariable *sizeVariable);

    // Makes a row of the index list current; a row past the list's end is
    // made first, so that the row names the index asked for.
    void setCurrentIndexRow(int row);
    void setCurrentRow(int row) { setCurrentIndexRow(row); }
    // When off, the set of indices stays as it is (Add, Delete and
    // Duplicate disabled); the page's values stay editable.
    void setEditingEnabled(bool enabled);
    bool editingEnabled() const { return m_editingEnabled; }
    // Any edit on the page enables Apply.
    void connectApplyButton(QObject *page);

    QListWidget *indexList() const { return m_indexList; }
    QLabel *indexLabel() const { return m_indexLabel; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *addToBatchButton() const { return m_addToBatchButton; }
    QToolButton *addIndexButton() const { return m_addIndexButton; }
    QToolButton *deleteIndexButton() const { return m_deleteIndexButton; }
    QToolButton *duplicateIndexButton() const { return m_duplicateIndexButton; }
    SSDArrayPropertyDialogWidget *currentPage() const { return m_currentPage.data(); }
    SSDArrayPropertyDialogWidget *cachedPage(const QString &arrayName) const;
    int appliedSize() const { return m_appliedSize; }
    QString arrayName() const { return m_arrayName; }

    // The index an item stands for: the second word of its text.
    static int indexOfItem(const QListWidgetItem *item);
    // Whether selectedCount items whose indices sum to indexSum can be the
    // last ones of the list (by their sum only).
    bool isTailSelection(int indexSum, int selectedCount) const;

signals:
    void signalSetApplyButton(bool enabled);

public slots:
    void slotIndexChanged();
    bool slotApplyClicked();
    void slotOkClicked();
    void slotCancelClicked();
    void slotAddIndexClicked();
    void slotRemoveIndexClicked();
    void slotDuplicateIndexClicked();
    void slotAddToBatchClicked();
    void closeEvent(QCloseEvent *event) override;
    // Leaving by Cancel, Escape or the close button: the page forgets its
    // pending edits and the indices go back to the last Apply.
    void reject() override;

private:
    // One stored value that Duplicate or Delete changed since the opening or
    // the last Apply, with what the pair held before.
    struct IndexChange
    {
        QString keyword;
        int index = 0;
        QString previous;
        bool hadValue = false;
    };

    // The largest number of indices the array may have: its "max", never
    // more than array indices can count.
    int maximumSize() const;
    bool isPageKeyword(const QString &keyword) const;
    void updateAddButton();
    void setIndexCountLabel(int count);
    // Puts back every value Duplicate and Delete changed, newest first.
    void undoIndexChanges();

    explicit SSDArrayPropertyEditor(QWidget *parent);
    void buildForm();
    QString itemText(int index) const;
    void rebuildIndexList(int size);
    void refreshIndexLabels();
    void bindPage();

    QMap<QString, SSDArrayPropertyDialogWidget *> m_pageCache;
    QHBoxLayout *m_pageLayout = nullptr;
    QPointer<SSDArrayPropertyDialogWidget> m_currentPage;
    QPointer<SAbstractComponent> m_component;
    bool m_editingEnabled = true;
    QString m_arrayName;
    QString m_minimum;
    QString m_maximum;
    int m_appliedSize = 0;
    QString m_indexName;
    QDomNode m_labelNode;
    QList<IndexChange> m_indexChanges;

    QLabel *m_indexLabel = nullptr;
    QListWidget *m_indexList = nullptr;
    QToolButton *m_addIndexButton = nullptr;
    QToolButton *m_deleteIndexButton = nullptr;
    QToolButton *m_duplicateIndexButton = nullptr;
    QFrame *m_propertyFrame = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_addToBatchButton = nullptr;
};
