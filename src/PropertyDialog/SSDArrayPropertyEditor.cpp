/*
 * Keeps one dialog with an index list, reached through a guarded pointer that the static accessors
 * share. The pointer turns null when the dialog is destroyed, for instance along with its parent;
 * instance then builds a new one, while existingInstance returns null.
 */
#include "PropertyDialog/SSDArrayPropertyEditor.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<SSDArrayPropertyEditor> s_arrayEditor;
}

SSDArrayPropertyEditor::SSDArrayPropertyEditor(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ArrayEditor"));
    setWindowTitle(QStringLiteral("Array Editor"));
    m_indexList = new QListWidget(this);
    m_indexList->setObjectName(QStringLiteral("indexList"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_indexList);
}

SSDArrayPropertyEditor::~SSDArrayPropertyEditor() = default;

SSDArrayPropertyEditor *SSDArrayPropertyEditor::instance(QWidget *parent)
{
    if (!s_arrayEditor)
        s_arrayEditor = new SSDArrayPropertyEditor(parent);
    else if (parent && s_arrayEditor->parentWidget() != parent)
        s_arrayEditor->setParent(parent, s_arrayEditor->windowFlags());
    return s_arrayEditor.data();
}

SSDArrayPropertyEditor *SSDArrayPropertyEditor::existingInstance()
{
    return s_arrayEditor.data();
}

void SSDArrayPropertyEditor::setCurrentIndexRow(int row)
{
    if (row < 0)
        return;
    // Each added row is labelled with its own number: with 2 rows, asking for row 4 adds "2", "3"
    // and "4".
    while (m_indexList->count() <= row)
        m_indexList->addItem(QString::number(m_indexList->count()));
    m_indexList->setCurrentRow(row);
}
