#pragma once

#include <QDialog>

class QListWidget;

// The single "Array Editor" dialog, which edits the elements of an array
// parameter by index. Apply reaches it to point at an element it refuses.
class SSDArrayPropertyEditor : public QDialog
{
    Q_OBJECT

public:
    // Created on first use; a given parent becomes its parent.
    static SSDArrayPropertyEditor *instance(QWidget *parent = nullptr);
    static SSDArrayPropertyEditor *existingInstance();
    ~SSDArrayPropertyEditor() override;

    // Makes a row of the index list current; a row past the list's end is
    // made first, so that the row names the index asked for.
    void setCurrentIndexRow(int row);
    QListWidget *indexList() const { return m_indexList; }

signals:
    void signalSetApplyButton(bool enabled);

private:
    explicit SSDArrayPropertyEditor(QWidget *parent);

    QListWidget *m_indexList = nullptr;
};
