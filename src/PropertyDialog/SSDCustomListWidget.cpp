/*
 * Shows a list under a heading that depends on the mode, with items that can also refer to
 * widgets.
 */
#include "PropertyDialog/SSDCustomListWidget.h"

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

SSDCustomListWidgetItemPropEditor::SSDCustomListWidgetItemPropEditor(const QString &text)
    : QListWidgetItem(text)
{
}

QList<QWidget *> SSDCustomListWidgetItemPropEditor::widgets() const
{
    QList<QWidget *> out;
    // Widgets that are gone are skipped, so the result may be shorter than m_widgets.
    for (const auto &widget : m_widgets)
        if (widget)
            out.append(widget.data());
    return out;
}

SSDCustomListWidget::SSDCustomListWidget(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
}

void SSDCustomListWidget::setupUi(int mode)
{
    m_mode = mode;
    // Any mode other than BackgroundTraffic gets the "Faults" heading.
    m_title->setText(mode == BackgroundTraffic ? tr("Background Traffic") : tr("Faults"));
}

void SSDCustomListWidget::addItem(SSDCustomListWidgetItemPropEditor *item)
{
    // The list widget takes ownership of the item.
    m_list->addItem(item);
}

int SSDCustomListWidget::count() const
{
    return m_list->count();
}

SSDCustomListWidgetItemPropEditor *SSDCustomListWidget::item(int row) const
{
    // The cast holds because items enter through addItem; a row out of range gives null.
    return static_cast<SSDCustomListWidgetItemPropEditor *>(m_list->item(row));
}
