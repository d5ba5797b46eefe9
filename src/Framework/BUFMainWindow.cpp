/*
 * Builds the application window around a splitter, with a stack of workspaces in the middle and up
 * to five pane regions that are created when first asked for. Each new region reports its
 * expanding and collapsing to the splitter layout and, if the framework already exists, to the
 * framework as well. The framework in turn uses the page and region methods here to show, hide and
 * restore a mode's panes. Closing the window asks the user first and then leaves the decision to
 * the framework's cleanup.
 */
#include "Framework/BUFMainWindow.h"

#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFCustomSplitter.h"
#include "Framework/BUFUIFramework.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SMessageBox.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>

#include <cmath>

namespace {
// The pointer clears itself when the window is destroyed, so existingInstance() then returns null
// and instance() builds a new window.
QPointer<BUFMainWindow> s_window;

// Ties one region index to its collapse direction, its place in the splitter and its object name,
// so the table order must match the indices used for m_regions.
struct RegionSpec
{
    BUFCollapsiblePane::CollapseDirection direction;
    int place;
    const char *name;
};

// Index as BUFRegion: lleft, left, top, right, bottom.
constexpr RegionSpec kRegions[5] = {
    {BUFCollapsiblePane::LLeft, BUFCustomSplitter::LLeftRegion, "lleft"},
    {BUFCollapsiblePane::Left, BUFCustomSplitter::LeftRegion, "left"},
    {BUFCollapsiblePane::Top, BUFCustomSplitter::TopRegion, "top"},
    {BUFCollapsiblePane::Right, BUFCustomSplitter::RightRegion, "right"},
    {BUFCollapsiblePane::Bottom, BUFCustomSplitter::BottomRegion, "bottom"},
};
// Extent in pixels across a new region; its other dimension is taken from the window at that
// moment.
constexpr int kInitialThickness = 200;
} // namespace

BUFWorkspaceRegion::BUFWorkspaceRegion(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WorkspaceStack"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
}

BUFWorkspaceRegion::~BUFWorkspaceRegion()
{
    // Boxes are deleted after this part of the object; they must not call back.
    for (QWidget *box : std::as_const(m_boxes))
        disconnect(box, nullptr, this, nullptr);
}

// Ids count up from 0 and are not reused: after boxes 0 and 1, destroying box 1 still gives the
// next one id 2. A null box is not stored and yields -1.
int BUFWorkspaceRegion::addBox(QWidget *box)
{
    const int existing = boxId(box);
    if (existing >= 0 || !box)
        return existing;
    const int id = m_nextId++;
    m_boxes.insert(id, box);
    addWidget(box);
    // Dropping the entry when the box dies keeps box() from returning a dangling pointer. The
    // handler captures the id, so it never has to touch the dying widget.
    connect(box, &QObject::destroyed, this, [this, id] { m_boxes.remove(id); });
    return id;
}

// Searches by pointer value; -1 means the box is not held.
int BUFWorkspaceRegion::boxId(QWidget *box) const
{
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        if (it.value() == box)
            return it.key();
    }
    return -1;
}

QWidget *BUFWorkspaceRegion::box(int id) const
{
    return m_boxes.value(id);
}

// ---------------------------------------------------------------------------

BUFMainWindow::BUFMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_splitter(new BUFCustomSplitter(this, QStringLiteral("CentralSplitter")))
    , m_workspaces(new BUFWorkspaceRegion(m_splitter))
{
    // The first window built takes the shared slot even when it was not made through instance();
    // later ones do not replace it.
    if (!s_window)
        s_window = this;
    setObjectName(QStringLiteral("MainWindow"));
    setCentralWidget(m_splitter);
    m_splitter->setWidget(BUFCustomSplitter::Workspace, m_workspaces);
    // Starts at two thirds of the screen each way, so 1920 x 1080 gives 1280 x 720. Without a
    // screen the default size stays.
    if (const QScreen *s = screen()) {
        const QSize available = s->geometry().size();
        resize(int(std::lround(available.width() * 2.0 / 3.0)), int(std::lround(available.height() * 2.0 / 3.0)));
    }
    // Called for its side effect: QMainWindow creates the status bar on the first request.
    statusBar();
}

BUFMainWindow::~BUFMainWindow() = default;

BUFMainWindow *BUFMainWindow::instance()
{
    if (!s_window) {
        s_window = new BUFMainWindow;
        s_window->setContextMenuPolicy(Qt::NoContextMenu);
    }
    return s_window;
}

BUFMainWindow *BUFMainWindow::existingInstance()
{
    return s_window;
}

QMenuBar *BUFMainWindow::mainMenuBar()
{
    if (!m_menuBar)
        m_menuBar = menuBar();
    return m_menuBar;
}

void BUFMainWindow::keepHelpAbove()
{
    // The help viewer does the stacking itself each time it is reached.
    BHCAdvancedHelpDialog::instance();
}

// The reference below points into m_regions, so assigning it fills the slot and the setup runs
// once for each region. Use hasRegion() to test for a region without creating it.
BUFCollapsibleRegion *BUFMainWindow::collapsibleRegion(int index)
{
    if (index < 0 || index > 4)
        return nullptr;
    BUFCollapsibleRegion *&region = m_regions[index];
    if (!region) {
        const RegionSpec &spec = kRegions[index];
        region = new BUFCollapsibleRegion(m_splitter, QLatin1String(spec.name));
        region->setCollapseDirection(spec.direction);
        m_splitter->setWidget(spec.place, region);
        if (index == 0 || index == 1)
            region->setMaximumWidth(500);
        else if (index == 4)
            region->setMaximumHeight(400);
        connect(region, &BUFCollapsiblePane::expanded, this, &BUFMainWindow::updateLayout);
        connect(region, &BUFCollapsiblePane::collapsed, this, &BUFMainWindow::updateLayout);
        // Top and bottom run along the window's width, the others along its height: in a 1280 x
        // 720 window they start as 1280 x 200 and 200 x 720.
        const bool horizontalStrip = index == 2 || index == 4;
        region->resizeTo(horizontalStrip ? QSize(width(), kInitialThickness) : QSize(kInitialThickness, height()));
        // Asking exists() first avoids creating the framework, and running its folder checks, from
        // here. The framework has to exist before a region is first requested, because these
        // connections are made only at creation.
        if (BUFUIFramework::exists()) {
            BUFUIFramework *framework = BUFUIFramework::instance();
            connect(region, &BUFCollapsibleRegion::raised, framework, &BUFUIFramework::colRegionPageRaised);
            connect(region, &BUFCollapsiblePane::collapsed, framework,
                    &BUFUIFramework::colRegionCollapseStatusChanged);
            connect(region, &BUFCollapsiblePane::expanded, framework,
                    &BUFUIFramework::colRegionCollapseStatusChanged);
        }
        connect(region, &BUFCollapsibleRegion::blinkingStopped, this, &BUFMainWindow::tabBlinkingStopped);
    }
    keepHelpAbove();
    return region;
}

bool BUFMainWindow::hasRegion(int index) const
{
    if (index >= 0 && index < 5)
        return m_regions[index] != nullptr;
    return index == 5 && m_workspaces;
}

void BUFMainWindow::addWorkspace(QWidget *workspace)
{
    if (workspace)
        m_workspaces->addBox(workspace);
}

// The box is added first because a stacked widget can only make current what it already holds;
// adding a known box again changes nothing.
void BUFMainWindow::raiseWorkspace(QWidget *workspace)
{
    addWorkspace(workspace);
    if (workspace)
        m_workspaces->setCurrentWidget(workspace);
}

void BUFMainWindow::updateLayout()
{
    m_splitter->updateLayout();
}

void BUFMainWindow::enterEvent(QEnterEvent *event)
{
    Q_UNUSED(event)
}

void BUFMainWindow::mousePressEvent(QMouseEvent *event)
{
    QMainWindow::mousePressEvent(event);
    keepHelpAbove();
}

// The window closes only if the user agrees and no mode other than the main one is still open
// after cleanup(). cleanup() may stop halfway when a mode refuses, and allAppsClosed() is how that
// shows here.
void BUFMainWindow::closeEvent(QCloseEvent *event)
{
    const auto answer = SMessageBox::question(this, QStringLiteral("Kelio"),
                                              tr("Are you sure you want to exit?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->cleanup();
    if (framework->allAppsClosed())
        event->accept();
    else
        event->ignore();
}

// Empty slots are skipped before comparing, so a null argument gives -1 instead of matching a
// region not created yet.
int BUFMainWindow::regionIndexOf(const QObject *region) const
{
    for (int i = 0; i < 5; ++i) {
        if (m_regions[i] && m_regions[i] == region)
            return i;
    }
    return -1;
}

// hasRegion() also accepts 5 for the workspace, which has no slot in m_regions; the extra bound
// keeps the index inside the array.
bool BUFMainWindow::isRegionCollapsed(int region) const
{
    return hasRegion(region) && region < 5 && m_regions[region]->isCollapsed();
}

// Does nothing for a region that was never created. When showing, every page is handed back to the
// region but only the recorded one is made visible itself; when hiding, every page is hidden.
void BUFMainWindow::setPagesShown(const QList<QWidget *> &pages, int region, bool shown, QWidget *recordedPage)
{
    if (region < 0 || region > 4 || !m_regions[region])
        return;
    BUFCollapsibleRegion *r = m_regions[region];
    for (QWidget *page : pages) {
        if (shown) {
            r->showPage(page);
            if (page == recordedPage)
                page->show();
        } else {
            r->hidePage(page);
            page->hide();
        }
    }
}

// The page is raised before the collapse state is applied, so the stored state has the last word.
// A null page leaves the region's current page alone.
void BUFMainWindow::restoreRegion(int region, QWidget *page, bool collapsed)
{
    if (region < 0 || region > 4 || !m_regions[region])
        return;
    BUFCollapsibleRegion *r = m_regions[region];
    if (page)
        r->raisePage(page);
    if (collapsed)
        r->collapse();
    else
        r->expand();
}

// Regions are tried in index order and the first holder wins. raisePage() and startBlinkingPage()
// do nothing when this returns null.
BUFCollapsibleRegion *BUFMainWindow::regionHolding(QWidget *page) const
{
    for (BUFCollapsibleRegion *r : m_regions) {
        if (r && r->holdsPage(page))
            return r;
    }
    return nullptr;
}

void BUFMainWindow::raisePage(QWidget *page)
{
    if (BUFCollapsibleRegion *r = regionHolding(page))
        r->raisePage(page);
}

void BUFMainWindow::startBlinkingPage(QWidget *page, const QString &colorName)
{
    if (BUFCollapsibleRegion *r = regionHolding(page))
        r->startBlinkingPagePane(page, colorName);
}
