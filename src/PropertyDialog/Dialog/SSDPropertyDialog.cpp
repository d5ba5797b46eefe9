/*
 * Frames one property page with a row of buttons and decides when the edits held by the page are
 * validated, committed, reverted or forgotten. The page does the editing work; this window
 * forwards bindings, value changes and list lookups to it. Apply and OK both begin with the page's
 * validateForApply and do nothing further when it returns false, while Cancel and closing the
 * window share one path that reverts. The enabled state of the Apply button doubles as the record
 * of unapplied edits: binding turns it off, slotSetApplyButtonEnabled sets it, and OK reads it. OK
 * and Cancel both pass through releaseBinding before the dialog closes.
 */
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"

#include <QAction>
#include <QCloseEvent>
#include <QDomNode>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The button bar, owned by the dialog.
class SSDPropertyDialogButtons
{
public:
    QPushButton *apply = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *addToBatch = nullptr;
    QToolButton *find = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QFrame *frame = nullptr;
};

namespace {
// Null when there is no application object, so callers test the result before using it.
S3DVisualizerScenario *SSDDialogCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Memberships follow the node and interface parameters just applied: the
// bound element's own scenario, which need not be the current one.
void SSDDialogRefreshMulticast(SAbstractComponent *component)
{
    // The current scenario stands in when no element is bound. A bound element without a scenario
    // gets no such substitute, and the test below then ends the call.
    S3DVisualizerScenario *scenario = component ? component->owningScenario() : SSDDialogCurrentScenario();
    if (!scenario || scenario->nodes().isEmpty())
        return;
    if (SMulticast *editor = scenario->multicastEditor())
        editor->refreshAndApply();
}

// Application, main window and table view may each be missing; the refresh is then skipped.
void SSDDialogScheduleTableViewRefresh()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        if (SSDCustomTabWidgetTableView *view = app->gui()->tableView())
            view->scheduleRefresh();
}
} // namespace

SSDPropertyDialog::SSDPropertyDialog(const QDomNode &description, const QString &componentKey, QWidget *parent)
    : QDialog(parent)
    , m_componentKey(componentKey)
{
    // The page has to exist before buildButtonBar, which puts it into the layout and connects a
    // button to its tab widget.
    m_page = new SSDPropertyDialogWidget(description, componentKey, this, this);
    setWindowIcon(QIcon(QStringLiteral("%1%2").arg(QString::fromLocal8Bit(qgetenv("KELIO_HOME")),
                                                   QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
    buildButtonBar();
    // Every reject() emits this signal, including the one that ends slotCancelButtonClicked.
    connect(this, &QDialog::rejected, m_page, &SSDPropertyDialogWidget::slotToResetColor);
}

SSDPropertyDialog::~SSDPropertyDialog()
{
    // The button record is no QObject, so Qt does not free it. The widgets it points to are
    // children of the dialog and go with it.
    delete m_buttons;
}

void SSDPropertyDialog::buildButtonBar()
{
    m_buttons = new SSDPropertyDialogButtons;
    resize(800, 600);
    m_buttons->apply = new QPushButton(tr("Apply"), this);
    m_buttons->ok = new QPushButton(tr("OK"), this);
    m_buttons->cancel = new QPushButton(tr("Cancel"), this);
    m_buttons->addToBatch = new QPushButton(tr("Add To Batch"), this);
    m_buttons->find = new QToolButton(this);
    m_buttons->find->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_buttons->find->setText(tr("Find"));
    m_buttons->find->setAutoRaise(true);
    m_buttons->find->setArrowType(Qt::NoArrow);
    m_buttons->find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("search.png"))));
    m_buttons->find->setToolTip(tr("Open search widget"));

    m_buttons->frame = new QFrame(this);
    m_buttons->buttonLayout = new QHBoxLayout(m_buttons->frame);
    m_buttons->buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttons->buttonLayout->addWidget(m_buttons->find);
    // The stretch keeps Find at the left edge and pushes the other buttons to the right.
    m_buttons->buttonLayout->addStretch(10);
    m_buttons->buttonLayout->addWidget(m_buttons->apply);
    m_buttons->buttonLayout->addWidget(m_buttons->ok);
    m_buttons->buttonLayout->addWidget(m_buttons->cancel);
    m_buttons->buttonLayout->addWidget(m_buttons->addToBatch);

    m_buttons->mainLayout = new QVBoxLayout(this);
    m_buttons->mainLayout->addWidget(m_page);
    m_buttons->mainLayout->addWidget(m_buttons->frame);
    // The same call is repeated at each binding and each lending, so initializeSearchWidget must
    // bear being run more than once on one page.
    m_page->initializeSearchWidget();

    connect(m_buttons->apply, &QPushButton::clicked, this, &SSDPropertyDialog::slotApplyButtonClicked);
    connect(m_buttons->ok, &QPushButton::clicked, this, &SSDPropertyDialog::slotOkButtonClicked);
    connect(m_buttons->cancel, &QPushButton::clicked, this, &SSDPropertyDialog::slotCancelButtonClicked);
    // This button bypasses the dialog and talks to the page's tab widget directly.
    connect(m_buttons->addToBatch, &QPushButton::clicked, m_page->tabWidget(),
            &SSDCustomTabWidget::slotMovePropertyButtonClicked);
    connect(m_buttons->find, &QToolButton::clicked, this, &SSDPropertyDialog::slotSearchButtonClicked);
    m_findAction = new QAction(this);
    m_findAction->setShortcut(QKeySequence::Find);
    // The shortcut works while the focus is in this dialog or one of its children. A page lent to
    // another window is no longer a child, so the key does not reach this action from there.
    m_findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_findAction);
    connect(m_findAction, &QAction::triggered, this, &SSDPropertyDialog::slotSearchButtonClicked);
    m_buttons->apply->setEnabled(false);
}

void SSDPropertyDialog::valueChanged(SVariable *variable, SModVariableEntry *entry)
{
    m_page->valueChanged(variable, entry);
}

void SSDPropertyDialog::setComponent(SAbstractComponent *component)
{
    // Taking both widgets out and adding them again restores the order, page above buttons,
    // whatever the layout held before.
    m_buttons->mainLayout->removeWidget(m_page);
    m_buttons->mainLayout->removeWidget(m_buttons->frame);
    m_buttons->mainLayout->addWidget(m_page);
    m_buttons->mainLayout->addWidget(m_buttons->frame);
    m_page->initializeSearchWidget();
    m_page->setComponent(component);
    // Comes after the binding, so that anything that enabled the button while the page was being
    // filled is undone.
    m_buttons->apply->setEnabled(false);
}

SSDPropertyDialogWidget *SSDPropertyDialog::lendPage(QWidget *borrower)
{
    m_page->initializeSearchWidget();
    m_page->setParent(borrower);
    return m_page;
}

void SSDPropertyDialog::takeBackPage()
{
    // Reparenting takes the page out of the borrower's layouts.
    if (m_page->parentWidget() != this)
        m_page->setParent(this);
    // Removing first keeps the page from being entered twice when it never left this layout;
    // position 0 is above the button frame.
    m_buttons->mainLayout->removeWidget(m_page);
    m_buttons->mainLayout->insertWidget(0, m_page);
    if (QWidget *bar = m_page->searchWidget())
        bar->hide();
    m_page->releaseComponent();
    // Changing the parent hides a widget, hence the explicit show.
    m_page->show();
    m_buttons->apply->setEnabled(false);
}

void SSDPropertyDialog::setComponents(const QList<SAbstractComponent *> &components)
{
    m_buttons->mainLayout->removeWidget(m_page);
    m_buttons->mainLayout->removeWidget(m_buttons->frame);
    m_buttons->mainLayout->addWidget(m_page);
    m_buttons->mainLayout->addWidget(m_buttons->frame);
    m_page->initializeSearchWidget();
    m_page->setComponents(components);
    m_buttons->apply->setEnabled(false);
}

const QList<QPointer<SSDCustomTableWidgetPropEditor>> &SSDPropertyDialog::tableWidgetList() const
{
    // Asking for the list makes the page build all tables it had put off, so the first call can be
    // slow. The key lookups below do not force this.
    return m_page->tableWidgetList();
}

const SSDPropertyDialogWidget::KeyTable &SSDPropertyDialog::variablesByKey() const
{
    return m_page->variablesByKey();
}

const QList<SVariable *> *SSDPropertyDialog::variablesOfKey(const QString &key) const
{
    // Null for an unknown key. The pointer leads into the page's own key table, so do not keep it
    // across a rebinding or a removal of variables.
    return m_page->variablesOfKey(key);
}

void SSDPropertyDialog::parameterKeys(QStringList &out) const
{
    // Appends the keys; what the caller's list already holds stays.
    out.append(m_page->variablesByKey().keys());
}

QPushButton *SSDPropertyDialog::applyButton() const { return m_buttons->apply; }
QPushButton *SSDPropertyDialog::okButton() const { return m_buttons->ok; }
QPushButton *SSDPropertyDialog::cancelButton() const { return m_buttons->cancel; }
QPushButton *SSDPropertyDialog::addToBatchButton() const { return m_buttons->addToBatch; }
QToolButton *SSDPropertyDialog::findButton() const { return m_buttons->find; }
QAction *SSDPropertyDialog::findAction() const { return m_findAction; }

void SSDPropertyDialog::slotSetApplyButtonEnabled(bool enabled)
{
    m_buttons->apply->setEnabled(enabled);
}

void SSDPropertyDialog::slotApplyButtonClicked()
{
    // On failure the button stays enabled and the scenario unmarked, so the user can correct the
    // value and try again.
    if (!m_page->validateForApply())
        return;
    m_page->slotRefreshCurrentTable();
    SSDDialogScheduleTableViewRefresh();
    m_buttons->apply->setEnabled(false);
    // The window stays bound after Apply, so the temporary lists are updated here, whereas OK
    // clears them.
    m_page->updateTempFaultList();
    m_page->updateTempBackgroundTrafficList();
    if (S3DVisualizerScenario *scenario = SSDDialogCurrentScenario())
        scenario->setModified(true);
    SSDDialogRefreshMulticast(m_page->boundComponent());
}

// Call it after the page's edits were validated or reverted, because it clears the table that ties
// variables to sub-components. Reading the table list also builds tables not yet made; entries
// whose table has been destroyed are null and skipped.
void SSDPropertyDialog::releaseBinding()
{
    if (m_page->groupEditor())
        m_page->releaseGroupComponents();
    m_page->clearComponentKeyHash();
    for (const auto &table : m_page->tableWidgetList())
        if (table)
            emit table->signalIncreementProgressBar(false);
}

void SSDPropertyDialog::slotOkButtonClicked()
{
    if (!m_page->validateForApply())
        return;
    SSDDialogScheduleTableViewRefresh();
    // After an Apply with no later edit the scenario is already marked.
    if (m_buttons->apply->isEnabled())
        if (S3DVisualizerScenario *scenario = SSDDialogCurrentScenario())
            scenario->setModified(true);
    // Reads the bound element before releaseBinding lets go of the page's component data.
    SSDDialogRefreshMulticast(m_page->boundComponent());
    releaseBinding();
    m_page->clearTempFaultList();
    m_page->clearTempBackgroundTrafficList();
    // The variables serve the next binding too, so they return to their defaults once the values
    // have been taken over.
    m_page->resetVariablesToDefaults();
    accept();
}

void SSDPropertyDialog::slotCancelButtonClicked()
{
    // Reverting has to come first, while the page still has its component data; releaseBinding
    // clears it.
    m_page->revertPendingEdits();
    releaseBinding();
    m_page->clearFaultList();
    m_page->clearBackgroundTrafficList();
    reject();
}

void SSDPropertyDialog::slotSearchButtonClicked()
{
    // The button's translated text is the state: "Find" means the next click opens the search,
    // anything else that it closes it. A first click therefore changes "Find" to "Close Find", the
    // second changes it back. Other code must not alter this text for display purposes.
    if (m_buttons->find->text().compare(tr("Find"), Qt::CaseInsensitive) == 0) {
        m_buttons->find->setText(tr("Close Find"));
        m_buttons->find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("closetab.png"))));
        m_buttons->find->setToolTip(tr("Close search widget"));
    } else {
        m_buttons->find->setText(tr("Find"));
        m_buttons->find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("search.png"))));
        m_buttons->find->setToolTip(tr("Open search widget"));
    }
    m_page->slotSearchWidgetButtonClicked();
}

void SSDPropertyDialog::closeEvent(QCloseEvent *event)
{
    // The cancel path already ends in reject(), so the base class handler, which would reject
    // again, is not called.
    slotCancelButtonClicked();
    event->accept();
}
