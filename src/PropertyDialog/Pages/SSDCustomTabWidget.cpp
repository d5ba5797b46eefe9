/*
 * Shows property pages as tabs and passes selected parameters on to the batch experiment pane. A
 * tab change while the widget is visible reaches slotCurrentTabChanged, which finds the tab's
 * group box and then either goes through the box's tree, whose slot shows the page, or refreshes
 * the box's single page. The batch slot starts from the same lookup, gathers variables from the
 * page's tables and hands them over with the enclosing dialog's component list.
 */
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/App/SVisualizerApp.h"

#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"

SSDCustomTabWidget::SSDCustomTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    // Only while on screen: the dialog builder adds each tab before it
    // fills it, and a hidden page is refreshed when it is shown anyway.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible())
            slotCurrentTabChanged(index);
    });
}

void SSDCustomTabWidget::setTabEnabledForPage(QWidget *page, bool enabled)
{
    const int index = indexOf(page);
    if (index >= 0)
        setTabEnabled(index, enabled);
}

bool SSDCustomTabWidget::isTabEnabledForPage(QWidget *page) const
{
    const int index = indexOf(page);
    // A page that stands on no tab has index -1 and counts as disabled.
    return index >= 0 && isTabEnabled(index);
}

void SSDCustomTabWidget::slotCurrentTabChanged(int index)
{
    if (index < 0 || index >= count())
        return;
    // With tab 0 current and index 2, setCurrentIndex re-enters this slot through the
    // constructor's connection, and that inner call finds 2 current and does the work. While
    // hidden, the connection does nothing, so the outer call carries on.
    if (index != currentIndex()) {
        setCurrentIndex(index);
        // The change signal has shown the page already.
        if (isVisible())
            return;
    }
    SSDCustomGroupBox *box = groupBoxAt(index);
    if (!box)
        return;
    if (SSDCustomTreeWidgetPropEditor *tree = box->treeWidget()) {
        // Setting the item that is already current would emit no signal, so the slot is called
        // directly; setCurrentItem gets there through currentItemChanged.
        if (QTreeWidgetItem *current = tree->currentItem())
            tree->slotCurrentItemChanged(current, nullptr);
        else if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    } else if (SSDCustomScrollArea *page = box->page()) {
        page->refreshTables();
    }
}

SSDCustomGroupBox *SSDCustomTabWidget::groupBoxAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return qobject_cast<SSDCustomGroupBox *>(widget(index));
}

void SSDCustomTabWidget::slotMovePropertyButtonClicked()
{
    QList<SVariable *> selected;
    if (SSDCustomGroupBox *box = groupBoxAt(currentIndex())) {
        SSDCustomScrollArea *page = box->page();
        // With a tree, its current page replaces the box's own even when it is null, and the
        // selection then stays empty.
        if (SSDCustomTreeWidgetPropEditor *tree = box->treeWidget())
            page = qobject_cast<SSDCustomScrollArea *>(tree->currentPage());
        if (page)
            for (SSDCustomTableWidgetPropEditor *table : page->tables())
                table->selectedVariables(selected);
    }
    if (selected.isEmpty()) {
        SSDPropertyMessage::information(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("No property has been selected. To configure properties for "
                                                       "batch experiment, select the properties in the Property "
                                                       "column and then click the Add to Batch button."));
        return;
    }
    // The components the dialog edits together; none for a single one,
    // whose parameters name their own.
    const QList<SAbstractComponent *> *components = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<SSDPropertyDialogWidget *>(w)) {
            components = dialog->groupCompList();
            break;
        }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDBatchExperimentPropertyTableContainer *pane = gui ? gui->batchExperimentWidget() : nullptr) {
        // The copy lives only until addProperty returns, so the pointer must not be kept. Null,
        // not an empty list, stands for no component list.
        const QList<SAbstractComponent *> copy = components ? *components : QList<SAbstractComponent *>();
        pane->addProperty(selected, components ? &copy : nullptr);
    }
}
