// The frame of a property page: tab widget, Help button and search bar.

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include "Manager/BorvaleManagerApp.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Return in the search field searches, and goes no further: the dialog
// would otherwise take it for its default button and apply the pending
// edits.
class SSDSearchLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class runs first because it emits returnPressed, which buildFrame connects to
    // slotSearchText. It also leaves Return ignored, so accept() has to come afterwards; called
    // before, it would be undone and the key would travel on to the dialog.
    void keyPressEvent(QKeyEvent *event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

// The parent passed in owns the button. Both the search bar and the Help button in the tab corner
// are built with this, so a change of style here shows in each place.
QToolButton *SSDSearchToolButton(QWidget *parent, const QString &icon, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(text);
    button->setAutoRaise(true);
    button->setArrowType(Qt::NoArrow);
    button->setIcon(QIcon(SVisualizerApp::locateResourceFile(icon)));
    return button;
}

// Changes the Base role alone, on a copy of the field's own palette, so the text and selection
// colours stay as they were.
void SSDSearchSetBackground(QLineEdit *edit, const QColor &colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

// Nothing to step through: both steps off, both options back to their
// defaults.
void SSDSearchResetControls(SSDPropertyDialogWidgetPrivate *d)
{
    // setChecked() does not emit clicked, the signal buildFrame connects for both boxes, so
    // resetting them here starts no new search.
    d->previousButton->setEnabled(false);
    d->nextButton->setEnabled(false);
    d->caseSensitiveBox->setChecked(false);
    d->wholeWordsBox->setChecked(false);
}
} // namespace

// Creates the widgets that the other methods reach through d without testing for null, so it has
// to run before any of them. The widgets are children of the page or of the search bar and are
// deleted along with it.
void SSDPropertyDialogWidget::buildFrame()
{
    d->searchWidget = new QWidget(this);
    auto *bar = new QHBoxLayout(d->searchWidget);
    bar->setContentsMargins(0, 0, 0, 0);
    d->searchLineEdit = new SSDSearchLineEdit(d->searchWidget);
    d->previousButton = SSDSearchToolButton(d->searchWidget, QStringLiteral("previous.png"), tr("Previous"));
    d->nextButton = SSDSearchToolButton(d->searchWidget, QStringLiteral("next.png"), tr("Next"));
    // Both steps stay off until applySearchResult has found something to step through.
    d->previousButton->setEnabled(false);
    d->nextButton->setEnabled(false);
    d->caseSensitiveBox = new QCheckBox(tr("Case Sensitive"), d->searchWidget);
    d->wholeWordsBox = new QCheckBox(tr("Whole Words"), d->searchWidget);
    bar->addWidget(new QLabel(tr("Search Text: "), d->searchWidget));
    bar->addWidget(d->searchLineEdit);
    bar->addWidget(d->previousButton);
    bar->addWidget(d->nextButton);
    bar->addWidget(d->caseSensitiveBox);
    bar->addWidget(d->wholeWordsBox);
    bar->addStretch(10);
    // The bar starts hidden; slotOpenSearchWidget, slotSearchWidgetButtonClicked and
    // searchParameter bring it up.
    d->searchWidget->hide();

    d->tabWidget = new SSDCustomTabWidget(this);
    // The Help button exists only when the help database is there, so other code cannot count on
    // d->helpButton being created.
    if (BorvaleManagerApp::isHelpDatabasePresent()) {
        d->helpButton = SSDSearchToolButton(this, QStringLiteral("helpBook.png"), tr("Help"));
        d->helpButton->setToolTip(tr("Launch Help"));
        connect(d->helpButton, &QToolButton::clicked, this, &SSDPropertyDialogWidget::slotHelpButtonClicked);
        d->tabWidget->setCornerWidget(d->helpButton, Qt::TopRightCorner);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->tabWidget);
    layout->addWidget(d->searchWidget);

    connect(d->nextButton, &QToolButton::clicked, this, &SSDPropertyDialogWidget::slotFindNext);
    connect(d->previousButton, &QToolButton::clicked, this, &SSDPropertyDialogWidget::slotFindPrevious);
    // Typing, Return and a click on either option all lead to the same slot, which reads the text
    // and the boxes afresh. The boxes are connected through clicked and not toggled, so that code
    // can set them without searching.
    connect(d->searchLineEdit, &QLineEdit::textChanged, this, &SSDPropertyDialogWidget::slotSearchText);
    connect(d->searchLineEdit, &QLineEdit::returnPressed, this, &SSDPropertyDialogWidget::slotSearchText);
    connect(d->caseSensitiveBox, &QCheckBox::clicked, this, &SSDPropertyDialogWidget::slotSearchText);
    connect(d->wholeWordsBox, &QCheckBox::clicked, this, &SSDPropertyDialogWidget::slotSearchText);
    resize(800, 600);
}

QWidget *SSDPropertyDialogWidget::searchWidget() const { return d->searchWidget; }
QLineEdit *SSDPropertyDialogWidget::searchLineEdit() const { return d->searchLineEdit; }
const QList<SSDSearchHit> &SSDPropertyDialogWidget::searchHits() const { return d->searchHits; }

void SSDPropertyDialogWidget::initializeSearchWidget()
{
    // Signals are blocked so that emptying the field does not reach slotSearchText or any other
    // listener of textChanged.
    d->searchLineEdit->blockSignals(true);
    d->searchLineEdit->clear();
    d->searchLineEdit->blockSignals(false);
    SSDSearchResetControls(d);
}

void SSDPropertyDialogWidget::slotOpenSearchWidget()
{
    d->searchWidget->show();
    // If the field held text, this emits textChanged, but slotSearchText returns at once on an
    // empty text, so no search is run.
    d->searchLineEdit->clear();
    d->searchLineEdit->setFocus();
}

// Toggles the bar. Hiding it keeps the text and the hits, so showing it again continues where the
// user left off.
void SSDPropertyDialogWidget::slotSearchWidgetButtonClicked()
{
    if (d->searchWidget->isHidden()) {
        d->searchWidget->show();
        d->searchLineEdit->setFocus();
    } else {
        d->searchWidget->hide();
    }
}

// Walks the tree depth first, and the order of appending is the order in which Next steps: the
// item's own label, then the parameters on its page, then its children. For an item A with child
// B, hits on A's page come before the label of B.
void SSDPropertyDialogWidget::matchTreeItem(const QString &text, int flags, int tab, QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The true marks a hit on the item's label; it has no variable, and showSearchHit then selects
    // the item without highlighting anything on its page.
    if (SSDCustomScrollArea::matches(item->text(0), text, flags))
        d->searchHits.append(SSDSearchHit{tab, item, true, nullptr});
    if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(item->treeWidget()))
        if (auto *page = qobject_cast<SSDCustomScrollArea *>(tree->pageOf(item)))
            page->findParameters(text, flags, tab, item, d->searchHits);
    for (int i = 0; i < item->childCount(); ++i)
        matchTreeItem(text, flags, tab, item->child(i));
}

// Rebuilds the hit list from nothing and goes back to the first hit, but touches neither buttons
// nor colours; applySearchResult does that. Callers that want the result shown must call both, in
// this order.
void SSDPropertyDialogWidget::runSearch(const QString &text)
{
    d->searchHits.clear();
    d->currentSearchHit = 0;
    int flags = Qt::MatchRecursive;
    flags |= d->wholeWordsBox->isChecked() ? Qt::MatchFixedString : Qt::MatchContains;
    if (d->caseSensitiveBox->isChecked())
        flags |= Qt::MatchCaseSensitive;
    for (int tab = 0; tab < d->tabWidget->count(); ++tab) {
        // A disabled tab cannot be shown to the user, so its parameters give no hits.
        if (!d->tabWidget->isTabEnabled(tab))
            continue;
        auto *box = qobject_cast<SSDCustomGroupBox *>(d->tabWidget->widget(tab));
        if (!box)
            continue;
        // A group box shows either a tree whose items lead to pages, or a single page. Hits from a
        // single page carry a null tree item, which is how showSearchHit tells the two apart.
        if (SSDCustomTreeWidgetPropEditor *tree = box->treeWidget()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                matchTreeItem(text, flags, tab, tree->topLevelItem(i));
        } else if (SSDCustomScrollArea *page = box->page()) {
            page->findParameters(text, flags, tab, nullptr, d->searchHits);
        }
    }
}

// Only collects the hits, for callers that read them through searchHits(); the page shown does not
// change.
void SSDPropertyDialogWidget::findParameterName(const QString &name)
{
    runSearch(name);
}

void SSDPropertyDialogWidget::showSearchHit(int index)
{
    // Guards against an index outside the list, including any index at all when the list is empty.
    if (index < 0 || index >= d->searchHits.size())
        return;
    const SSDSearchHit hit = d->searchHits.at(index);
    // The tab is switched first, so that the item or variable is selected on a page that is
    // already in front.
    d->tabWidget->slotCurrentTabChanged(hit.tabIndex);
    auto *box = qobject_cast<SSDCustomGroupBox *>(d->tabWidget->widget(hit.tabIndex));
    if (hit.treeItem) {
        if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(hit.treeItem->treeWidget())) {
            tree->setCurrentItem(hit.treeItem);
            if (!hit.itemMatch)
                if (auto *page = qobject_cast<SSDCustomScrollArea *>(tree->pageOf(hit.treeItem)))
                    page->highlightVariable(hit.variable);
        }
    } else if (box && box->page()) {
        box->page()->highlightVariable(hit.variable);
    }
    // Focus goes back to the search field, since selecting an item or page may have moved it and
    // the user may still be typing.
    d->searchLineEdit->setFocus();
}

void SSDPropertyDialogWidget::applySearchResult()
{
    d->previousButton->setEnabled(false);
    d->nextButton->setEnabled(false);
    if (d->searchHits.isEmpty()) {
        SSDSearchSetBackground(d->searchLineEdit, QColor(200, 10, 10));
        return;
    }
    SSDSearchSetBackground(d->searchLineEdit, QColor(255, 255, 255));
    showSearchHit(0);
    // The first hit has nothing before it, so Previous stays off, and Next is on only from two
    // hits upwards.
    d->nextButton->setEnabled(d->searchHits.size() > 1);
}

void SSDPropertyDialogWidget::slotSearchText()
{
    const QString text = d->searchLineEdit->text();
    if (text.isEmpty())
        return;
    runSearch(text);
    applySearchResult();
}

void SSDPropertyDialogWidget::slotFindNext()
{
    // An emptied field keeps the old hits, because slotSearchText ignores it; a step is then
    // refused and the controls are reset.
    if (d->searchLineEdit->text().isEmpty()) {
        SSDSearchResetControls(d);
        return;
    }
    ++d->currentSearchHit;
    d->previousButton->setEnabled(true);
    showSearchHit(d->currentSearchHit);
    // With three hits the indexes run from 0 to 2: the second Next reaches 2, and 2 + 1 >= 3 turns
    // the button off.
    if (d->currentSearchHit + 1 >= d->searchHits.size())
        d->nextButton->setEnabled(false);
}

void SSDPropertyDialogWidget::slotFindPrevious()
{
    if (d->searchLineEdit->text().isEmpty()) {
        SSDSearchResetControls(d);
        return;
    }
    --d->currentSearchHit;
    d->nextButton->setEnabled(true);
    showSearchHit(d->currentSearchHit);
    // At index 0 nothing is left before the current hit, so Previous goes off; Next was turned on
    // above because a step back leaves a hit ahead.
    if (d->currentSearchHit - 1 < 0)
        d->previousButton->setEnabled(false);
}

void SSDPropertyDialogWidget::slotHighLightParameter(const QString &name)
{
    if (name.isEmpty())
        return;
    // The box is set just for this search, because runSearch reads its flags from the boxes.
    // setChecked() emits no clicked, so neither change triggers slotSearchText.
    d->wholeWordsBox->setChecked(true);
    runSearch(name);
    applySearchResult();
    d->wholeWordsBox->setChecked(false);
}

void SSDPropertyDialogWidget::searchParameter(const QString &text)
{
    d->searchWidget->show();
    // Emptying the field first, silently, makes the setText() below a real change even when the
    // same text is searched twice; without it textChanged would not be emitted and no search would
    // run.
    d->searchLineEdit->blockSignals(true);
    d->searchLineEdit->clear();
    d->searchLineEdit->blockSignals(false);
    d->searchLineEdit->setFocus(Qt::OtherFocusReason);
    // The text change runs the search.
    d->searchLineEdit->setText(text);
}

void SSDPropertyDialogWidget::slotHelpButtonClicked()
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->slotShowAdvancedHelp(d->helpTopic, this);
}

void SSDPropertyDialogWidget::slotRefreshCurrentTable()
{
    auto *box = qobject_cast<SSDCustomGroupBox *>(d->tabWidget->currentWidget());
    if (!box)
        return;
    if (SSDCustomTreeWidgetPropEditor *tree = box->treeWidget()) {
        // Selecting the item that is already current would emit no change, so the slot is called
        // directly to rebuild its page. With no current item, selecting the first one is a change
        // in itself.
        if (QTreeWidgetItem *current = tree->currentItem())
            tree->slotCurrentItemChanged(current, nullptr);
        else if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    } else if (SSDCustomScrollArea *page = box->page()) {
        page->refreshTables();
    }
}
