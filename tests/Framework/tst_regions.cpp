/*
 * Tests the collapsible side regions of the main window, from single tab bars up to whole windows
 * whose content changes with the active application mode. Most slots build a bar, region, splitter
 * or window on the stack, drive it by simulated clicks or direct calls, and compare geometry,
 * signals and state. The tests of modes work on the framework's own window instead, which
 * initTestCase() creates and m_window points to, so they depend on that slot having succeeded. The
 * last test stands apart and checks how names become paths in the user's folder.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFCustomSplitter.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFIdealTabBar.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSimpleBox.h"
#include "Framework/BUFUIFramework.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/BorvaleManagerApp.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTimeLine>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// A mode whose GUI comes from the description text given to the constructor, so a test can state
// its pages inline. It is declared in a source file with Q_OBJECT, which is why the moc output is
// included at the end.
class RegionMode : public BUFApplication
{
    Q_OBJECT
public:
    RegionMode(const QString &description, bool isMain = false)
        : BUFApplication(isMain)
        , m_description(description)
    {
    }
    // Returns the constructor's text unchanged, so the pages a test expects are the ones it wrote
    // itself.
    QString loadGuiDescription() override { return m_description; }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/Test"); }
    // This and the three callbacks after it report success, so the mode itself gives no reason to
    // stop a registration or a switch.
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &name, QWidget *parent) override
    {
        // Only names starting with "W." get a widget; another name yields null. The label shows
        // its own name and belongs to the parent passed in, so nobody here has to delete it.
        return name.startsWith(QLatin1String("W.")) ? new QLabel(name, parent) : nullptr;
    }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }

private:
    QString m_description;
};

// Pages named <prefix><alignment><n> in the four switched regions.
QString regionDescription(const QString &prefix)
{
    // With prefix "A", the first page on the left is named "Aleft1", labelled "A left 1" and holds
    // the widget "W.Aleft1". The prefix keeps the names of two modes apart.
    QString text = QStringLiteral("<gui name=\"%1\"><workspace/>").arg(prefix);
    // The region with index 0, "lleft", gets no pages from this description.
    for (const char *alignment : {"left", "right", "top", "bottom"}) {
        text += QStringLiteral("<collapsible alignment=\"%1\">").arg(QLatin1String(alignment));
        // The first arg() call fills %1 and %2 together, and the second one fills the %3 that is
        // left with the page number, which counts from 1.
        for (int n = 1; n <= 2; ++n)
            text += QStringLiteral("<page name=\"%1%2%3\" label=\"%1 %2 %3\"><vbox><widget name=\"W.%1%2%3\"/></vbox></page>")
                        .arg(prefix, QLatin1String(alignment))
                        .arg(n);
        text += QStringLiteral("</collapsible>");
    }
    return text + QStringLiteral("</gui>");
}

// Gives a click position in the bar's own coordinates. It holds only while the tabs before the
// index have the minimum length and the bar is not scrolled: index 1 gives 25 + 12 = 37 along the
// bar.
QPoint tabCentre(BUFIdealTabBar *bar, int index)
{
    // Style 3 tabs of short labels are 25 long.
    const int along = index * 25 + 12;
    // The distance runs down a vertical bar and across a horizontal one; the other coordinate is
    // the middle of the bar's thickness.
    return bar->orientation() == Qt::Vertical ? QPoint(bar->width() / 2, along) : QPoint(along, bar->height() / 2);
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with initTestCase() first. A
// slot ending in _data is not a test of its own: it fills the table for the slot of the same name,
// which then runs once per row.
class TestRegions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowGeometry();
    void regionsExistOnDemand();
    void regionTable_data();
    void regionTable();
    void regionSizeLimits();
    void tabClicksExpandRaiseAndCollapse();
    void hidingLastPageHidesRegion();
    void topKeepsSizeOnExpand();
    void tabLengths();
    void scrollButtons();
    void blinking();
    void blinkingSharedTimeLine();
    void unknownTabIdIsIgnored();
    void gripOfLLeftRegion();
    void splitterWorkspaceAlone();
    void splitterDragRules();
    void pageServicesOfModes();
    void modeSwitchRestoresRegions();
    void userFilePath_data();
    void userFilePath();

private:
    // A member, so it is constructed with the test object and already in place when initTestCase()
    // starts the framework.
    KelioTest::TemporaryHome m_home;
    // The framework's window, null until initTestCase() has run. It is only borrowed, and the test
    // never deletes it.
    BUFMainWindow *m_window = nullptr;
};

void TestRegions::initTestCase()
{
    // Set before the framework is first touched, so that whatever is looked up under the
    // installation during the start resolves to the staged tree.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // Stays in scope to the end of the slot and so covers the whole of init().
    KelioTest::BoxRecorder boxes;
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    m_window = framework->mainWindow();
    QVERIFY(m_window);
    // The framework's window must also be the one that instance() reports; the next test relies on
    // this to see whether a second window takes its place.
    QCOMPARE(m_window, BUFMainWindow::instance());
}

void TestRegions::mainWindowGeometry()
{
    BUFMainWindow window;
    const QSize screen = window.screen()->geometry().size();
    // Two thirds of the screen, rounded to the nearest pixel: a 1366 x 768 screen gives 911 x 512,
    // where cutting off the fraction would give 910.
    QCOMPARE(window.size(), QSize(int(std::lround(screen.width() * 2.0 / 3)), int(std::lround(screen.height() * 2.0 / 3))));
    QVERIFY(window.statusBar());
    // A second window must not replace the registered one. The tests below create windows on the
    // stack, and instance() would otherwise lead to an object that is gone when the slot ends.
    QCOMPARE(BUFMainWindow::instance(), m_window);
}

// A region comes into being when collapsibleRegion() is first called for it, while hasRegion()
// only asks and creates nothing.
void TestRegions::regionsExistOnDemand()
{
    BUFMainWindow window;
    for (int i = 0; i < 5; ++i)
        QVERIFY(!window.hasRegion(i));
    // Index 5 counts as present from the start, yet it is no collapsible region, so
    // collapsibleRegion() returns null for it, as it does for a negative index.
    QVERIFY(window.hasRegion(5));
    QVERIFY(!window.collapsibleRegion(5));
    QVERIFY(!window.collapsibleRegion(-1));
    BUFCollapsibleRegion *right = window.collapsibleRegion(BUFRegion::Right);
    QVERIFY(right);
    // The second call must return the region made by the first, not build another one.
    QCOMPARE(window.collapsibleRegion(BUFRegion::Right), right);
    QVERIFY(window.hasRegion(BUFRegion::Right));
    // Creating one region leaves the others uncreated.
    QVERIFY(!window.hasRegion(BUFRegion::Left));
    // Reaching a region keeps the help viewer above the window.
    QVERIFY(BHCAdvancedHelpDialog::existingInstance());
    // existingInstance() does not create the dialog, so these checks cannot bring about what they
    // test. The dialog exists at this point but has not been shown.
    QVERIFY(!BHCAdvancedHelpDialog::existingInstance()->isVisible());
}

// Ties each region index to its collapse direction, its place in the splitter and the side of the
// content on which its tab strip lies.
void TestRegions::regionTable_data()
{
    // Index and place are two different numberings: the right region has index 3 and place 2, the
    // bottom one index 4 and place 5. Place 3 belongs to none of the five regions.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("stripEdge");

    // This is the one region whose strip lies on the opposite side to its name: it is a left
    // region with the strip to the right of its content.
    QTest::newRow("lleft") << 0 << int(BUFCollapsiblePane::LLeft) << 0 << "right";
    QTest::newRow("left") << 1 << int(BUFCollapsiblePane::Left) << 1 << "left";
    QTest::newRow("top") << 2 << int(BUFCollapsiblePane::Top) << 4 << "top";
    QTest::newRow("right") << 3 << int(BUFCollapsiblePane::Right) << 2 << "right";
    QTest::newRow("bottom") << 4 << int(BUFCollapsiblePane::Bottom) << 5 << "bottom";
}

void TestRegions::regionTable()
{
    QFETCH(int, index);
    QFETCH(int, direction);
    QFETCH(int, place);
    QFETCH(QString, stripEdge);

    BUFMainWindow window;
    window.show();
    BUFCollapsibleRegion *region = window.collapsibleRegion(index);
    // The page is added before the window is exposed, so that strip and content both take part in
    // the first layout.
    region->addPage(new QLabel(QStringLiteral("page")), QStringLiteral("Page"));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Computes the pending layout at once; the rectangles read below could otherwise still be the
    // old ones.
    region->layout()->activate();

    QCOMPARE(int(region->collapseDirection()), direction);
    QCOMPARE(window.centralSplitter()->widgetAt(place), region);
    BUFIdealTabBar *bar = region->tabBar();
    QVERIFY(bar);
    const QRect strip = bar->geometry();
    const QRect content = region->content()->geometry();
    // The comparisons are strict, so strip and content may touch but not overlap. QRect::right()
    // is the last column inside the rectangle: a strip 25 wide at x = 0 ends at 24, and the
    // content may begin at 25.
    if (stripEdge == QLatin1String("left"))
        QVERIFY(strip.right() < content.left());
    else if (stripEdge == QLatin1String("right"))
        QVERIFY(strip.left() > content.right());
    else if (stripEdge == QLatin1String("top"))
        QVERIFY(strip.bottom() < content.top());
    else
        QVERIFY(strip.top() > content.bottom());
    // Indexes 2 and 4 are top and bottom, whose tabs run across; the other three have tabs running
    // down.
    QCOMPARE(bar->orientation(), (index == 2 || index == 4) ? Qt::Horizontal : Qt::Vertical);
    QCOMPARE(bar->tabStyle(), index == 0 ? 0 : 3);
    // The first region has no row of ordinary tabs but a narrow strip with a grip, which
    // gripOfLLeftRegion() clicks on.
    if (index == 0) {
        QCOMPARE(bar->width(), 7);
        QCOMPARE(region->palette().color(QPalette::Button), QColor(216, 232, 255, 120));
    }
}

// Regions start at a fixed extent and have an upper limit that depends on their side.
void TestRegions::regionSizeLimits()
{
    BUFMainWindow window;
    BUFCollapsibleRegion *right = window.collapsibleRegion(BUFRegion::Right);
    BUFCollapsibleRegion *left = window.collapsibleRegion(BUFRegion::Left);
    BUFCollapsibleRegion *bottom = window.collapsibleRegion(BUFRegion::Bottom);
    QCOMPARE(bottom->height(), 200);
    QCOMPARE(left->width(), 200);
    // QWidget::resize() keeps to the widget's maximum size, so asking for 600 shows the limit: the
    // right region takes all of it, the left one stops at 500 and the bottom one at 400.
    right->resize(600, 300);
    left->resize(600, 300);
    bottom->resize(300, 600);
    QCOMPARE(right->width(), 600);
    QCOMPARE(left->width(), 500);
    QCOMPARE(bottom->height(), 400);
}

// Follows one tab through both meanings of a click: on a tab that is not current it expands the
// region and raises the page, on the current tab it collapses the region.
void TestRegions::tabClicksExpandRaiseAndCollapse()
{
    BUFCollapsibleRegion region(nullptr, QStringLiteral("r"));
    region.setCollapseDirection(BUFCollapsiblePane::Left);
    auto *one = new QLabel(QStringLiteral("one"));
    auto *two = new QLabel(QStringLiteral("two"));
    region.addPage(one, QStringLiteral("A"));
    region.addPage(two, QStringLiteral("B"));
    region.resize(300, 300);
    region.show();
    BUFIdealTabBar *bar = region.tabBar();
    // The first page added becomes the current one without being asked for.
    QCOMPARE(bar->currentTab(), 0);

    region.collapse();
    QVERIFY(region.isCollapsed());
    // While collapsed, the bar has no current tab. That is what makes the next click on any tab a
    // request to expand.
    QCOMPARE(bar->currentTab(), -1);

    // The spies are attached after the collapse above, so they count only what the clicks cause.
    QSignalSpy expandRequests(bar, &BUFIdealTabBar::expandRequest);
    QSignalSpy raised(&region, &BUFCollapsibleRegion::raised);
    // Clicks "B" although "A" was open before the collapse: the region must open on the page that
    // was clicked, not on the one it showed last.
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCentre(bar, 1));
    QCOMPARE(expandRequests.size(), 1);
    QVERIFY(!region.isCollapsed());
    QCOMPARE(region.visiblePage(), two);
    // Looks at the last emission, since the signal may come more than once on the way; what
    // matters is where it ends.
    QCOMPARE(raised.last().at(0).value<QWidget *>(), two);

    QSignalSpy collapseRequests(bar, &BUFIdealTabBar::collapseRequest);
    // The same click at the same point now has the opposite effect, because "B" has become the
    // current tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCentre(bar, 1));
    QCOMPARE(collapseRequests.size(), 1);
    QVERIFY(region.isCollapsed());
    QCOMPARE(bar->currentTab(), -1);

    // A press past the last tab hits nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCentre(bar, 5));
    // The two tabs end at 50 and index 5 aims at 137. Had the click been taken for a tab, the
    // collapsed region would have expanded.
    QVERIFY(region.isCollapsed());
}

// Pages can be hidden by label or by widget. When none is left to show, the region collapses, its
// handle is disabled and the region itself is hidden.
void TestRegions::hidingLastPageHidesRegion()
{
    BUFCollapsibleRegion region(nullptr, QStringLiteral("r"));
    region.setCollapseDirection(BUFCollapsiblePane::Bottom);
    auto *one = new QLabel(QStringLiteral("one"));
    auto *two = new QLabel(QStringLiteral("two"));
    region.addPage(one, QStringLiteral("A"));
    region.addPage(two, QStringLiteral("B"));
    region.show();
    QVERIFY(!region.isHidden());

    // A label that matches no page changes nothing, so both tabs remain visible.
    region.hidePage(QStringLiteral("no such label"));
    QCOMPARE(region.tabBar()->visibleTabCount(), 2);
    // Hides one page through each overload; only the second call empties the region.
    region.hidePage(QStringLiteral("A"));
    region.hidePage(two);
    QVERIFY(region.isCollapsed());
    QVERIFY(!region.handle()->isEnabled());
    QVERIFY(region.isHidden());

    // Showing one page undoes all three effects at once and also raises that page, so the caller
    // need not expand the region first.
    region.showPage(two);
    QVERIFY(!region.isCollapsed());
    QVERIFY(region.handle()->isEnabled());
    QVERIFY(!region.isHidden());
    QCOMPARE(region.visiblePage(), two);
}

// Both directions go through the same steps: 300 x 300, collapse, resize to 120 x 120 while
// collapsed, expand. The left region takes back the 300 x 300 from before the collapse, whereas
// the top region keeps the 120 x 120 it has.
void TestRegions::topKeepsSizeOnExpand()
{
    for (auto direction : {BUFCollapsiblePane::Top, BUFCollapsiblePane::Left}) {
        BUFCollapsibleRegion region(nullptr, QStringLiteral("r"));
        region.setCollapseDirection(direction);
        region.addPage(new QLabel(QStringLiteral("x")), QStringLiteral("A"));
        region.show();
        region.resizeTo(QSize(300, 300));
        region.collapse();
        region.resize(120, 120);
        region.expand();
        QCOMPARE(region.size(), direction == BUFCollapsiblePane::Top ? QSize(120, 120) : QSize(300, 300));
    }
}

void TestRegions::tabLengths()
{
    BUFIdealTabBar bar(Qt::Vertical, nullptr);
    bar.setTabStyle(3);
    const QString longLabel = QStringLiteral("A considerably longer label");
    // A short label gets the 25 passed as the last argument. A longer one gets the width of its
    // text with an underscore at each end, plus 4: if that text measures 200, the tab is 204 long.
    QCOMPARE(bar.tabLength(QStringLiteral("A"), QPixmap(), false, 25), 25);
    QCOMPARE(bar.tabLength(longLabel, QPixmap(), false, 25),
             QFontMetrics(bar.font()).horizontalAdvance(QLatin1Char('_') + longLabel + QLatin1Char('_')) + 4);
    // The expected length above is measured with the bar's own font, which is bold; measuring with
    // a regular font would not match.
    QVERIFY(bar.font().bold());
    bar.addTab(QStringLiteral("A"));
    bar.addTab(longLabel);
    // The strip is the plain sum of its tabs, with no gaps between them.
    QCOMPARE(bar.stripLength(), 25 + bar.tabLength(longLabel, QPixmap(), false, 25));
    // Tabs without an icon keep the built-in one.
    QVERIFY(!bar.tabIcon(0).isNull());
}

void TestRegions::scrollButtons()
{
    BUFIdealTabBar bar(Qt::Vertical, nullptr);
    bar.setTabStyle(3);
    for (int i = 0; i < 10; ++i)
        bar.addTab(QString::number(i));
    // Ten tabs of 25 each. The bar is made only 100 long below, so most of them do not fit and the
    // buttons appear.
    QCOMPARE(bar.stripLength(), 250);
    bar.resize(25, 100);
    bar.show();
    QVERIFY(bar.incrementButton());
    // Both buttons sit at the far end of the bar, 20 long each: decrement covers 60 to 80,
    // increment the last 20.
    QCOMPARE(bar.incrementButton()->geometry(), QRect(0, 80, 25, 20));
    QCOMPARE(bar.decrementButton()->geometry(), QRect(0, 60, 25, 20));
    // The tabs exceed the bar by 150, and another 40 is added for the two buttons, so that the
    // last tab can be scrolled out from under them: 190 in all.
    QCOMPARE(bar.maximumScrollOffset(), 250 - 100 + 40);
    bar.incrementButton()->click();
    QCOMPARE(bar.scrollOffset(), 10);
    // One click has moved the strip by 10. Thirty more steps would reach 310, but the offset stops
    // at the maximum of 190.
    for (int i = 0; i < 30; ++i)
        bar.incrementScroll();
    QCOMPARE(bar.scrollOffset(), 190);
    bar.decrementScroll();
    QCOMPARE(bar.scrollOffset(), 180);
    // At 300 the whole strip of 250 fits. The buttons go away, and the offset must return to 0
    // with them, or the first tabs would stay out of reach.
    bar.resize(25, 300);
    QVERIFY(!bar.incrementButton());
    QCOMPARE(bar.scrollOffset(), 0);
}

void TestRegions::blinking()
{
    BUFIdealTabBar bar(Qt::Horizontal, nullptr);
    bar.setTabStyle(3);
    bar.addTab(QStringLiteral("A"));
    bar.addTab(QStringLiteral("B"));
    QSignalSpy stopped(&bar, &BUFIdealTabBar::blinkingStopped);

    // Tab 0 is current because it was added first.
    bar.slotStartBlinking(0, QStringLiteral("#CA2E32")); // current: nothing
    QVERIFY(!bar.isTabBlinking(0));
    bar.slotStartBlinking(1, QStringLiteral("#CA2E32"));
    QVERIFY(bar.isTabBlinking(1));
    QTimeLine *line = bar.blinkTimeLine();
    QVERIFY(line);
    QCOMPARE(line->duration(), 8000);
    QCOMPARE(line->state(), QTimeLine::Running);

    // A pixel inside the second tab's shading, in normal and blink phases.
    const auto shade = [&] { return bar.stripPixmap().toImage().pixelColor(25 + 12, 3); };
    const QColor normal = shade();
    // Pausing stops the clock, so the phases are set by hand below and the result does not depend
    // on how fast the test runs.
    line->setPaused(true);
    QList<QColor> seen;
    // Ten samples, 800 ms apart. Index 0 is at 800 ms in the blink shading, index 1 at 1600 ms in
    // the normal one, and so on in turn; index 7 is 6400 ms and index 8 is 7200 ms.
    for (int ms = 800; ms <= 8000; ms += 800) {
        line->setCurrentTime(ms);
        seen << shade();
    }
    QVERIFY(seen.at(0) != normal);
    QVERIFY(seen.at(0).red() > seen.at(0).green() + 40); // the red of "#CA2E32"
    QCOMPARE(seen.at(1), normal);
    QCOMPARE(seen.at(2), seen.at(0));
    QCOMPARE(seen.at(7), normal);
    QCOMPARE(seen.at(8), seen.at(0));
    // By the alternation, the sample at 8000 ms would be normal. The blink shading is kept there
    // instead, so the tab stays marked after the time has run out.
    QCOMPARE(seen.last(), seen.at(0)); // left in the blink shading at the end

    // Making the tab current ends its blinking and announces it. The time line stops as well,
    // because no other tab needs it.
    bar.setCurrentTab(1);
    QVERIFY(!bar.isTabBlinking(1));
    QVERIFY(!stopped.isEmpty());
    QCOMPARE(line->state(), QTimeLine::NotRunning);
}

// The tabs of a bar share one time line, which must run until the last blinking tab is stopped,
// not just the first.
void TestRegions::blinkingSharedTimeLine()
{
    BUFIdealTabBar bar(Qt::Vertical, nullptr);
    bar.setTabStyle(3);
    for (const char *label : {"A", "B", "C"})
        bar.addTab(QLatin1String(label));
    bar.slotStartBlinking(1, QStringLiteral("#EEC900"));
    bar.slotStartBlinking(2, QStringLiteral("#EEC900"));
    // Tab 2 is still blinking here; stopping the time line now would freeze it.
    bar.slotStopBlinking(1);
    QCOMPARE(bar.blinkTimeLine()->state(), QTimeLine::Running);
    bar.slotStopBlinking(2);
    QCOMPARE(bar.blinkTimeLine()->state(), QTimeLine::NotRunning);
}

void TestRegions::unknownTabIdIsIgnored()
{
    BUFIdealTabBar bar(Qt::Vertical, nullptr);
    bar.addTab(QStringLiteral("A"));
    bar.addTab(QStringLiteral("B"));
    QSignalSpy selected(&bar, &BUFIdealTabBar::selected);
    // The bar has only the ids 0 and 1. An unknown id keeps the current tab and emits nothing.
    bar.setCurrentTab(7);
    QCOMPARE(bar.currentTab(), 0);
    QVERIFY(selected.isEmpty());
    // Hiding the current tab leaves no tab current; the bar does not move on to "B" by itself.
    bar.hideTab(0);
    QCOMPARE(bar.currentTab(), -1);
    bar.showTab(0);
    QCOMPARE(bar.currentTab(), -1); // shown again, not current
    bar.setCurrentTab(1);
    // The count covers the whole test, so neither the unknown id nor hiding and showing a tab has
    // emitted selected().
    QCOMPARE(selected.size(), 1);
}

void TestRegions::gripOfLLeftRegion()
{
    BUFCollapsibleRegion region(nullptr, QStringLiteral("ll"));
    region.setCollapseDirection(BUFCollapsiblePane::LLeft);
    region.addPage(new QLabel(QStringLiteral("x")), QStringLiteral("A"));
    region.resize(200, 200);
    region.show();
    BUFIdealTabBar *bar = region.tabBar();
    // The strip is drawn as a single grip, 7 wide and 40 high, in place of tabs.
    QCOMPARE(bar->stripPixmap().size(), QSize(7, 40));
    // In a bar 200 high, the middle at y = 100 falls on the grip while y = 10 misses it. Only the
    // grip reacts to a click.
    bar->resize(7, 200);
    QSignalSpy collapse(bar, &BUFIdealTabBar::collapseRequest);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, 10)); // above the grip
    QVERIFY(collapse.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, 100));
    QCOMPARE(collapse.size(), 1);
    QVERIFY(region.isCollapsed());
    // Collapsed, the region asks for the width of its strip alone.
    QCOMPARE(region.sizeHint().width(), 7);
}

void TestRegions::splitterWorkspaceAlone()
{
    BUFCustomSplitter splitter(nullptr);
    auto *workspace = new QWidget;
    splitter.setWidget(BUFCustomSplitter::Workspace, workspace);
    splitter.resize(400, 300);
    splitter.show();
    // With no region set, the workspace gets the whole area and no space is kept for handles.
    QCOMPARE(workspace->geometry(), QRect(0, 0, 400, 300));
    // No position has a handle, not even the workspace's own.
    for (int position = 0; position < 6; ++position)
        QVERIFY(!splitter.handle(position));
}

// A region follows its size hint until its handle is moved. From then on it keeps a stored size,
// held between a floor of 210 and the region's own maximum.
void TestRegions::splitterDragRules()
{
    BUFMainWindow window;
    window.resize(1000, 800);
    BUFCustomSplitter *splitter = window.centralSplitter();
    BUFCollapsibleRegion *left = window.collapsibleRegion(BUFRegion::Left);
    BUFCollapsibleRegion *bottom = window.collapsibleRegion(BUFRegion::Bottom);
    left->addPage(new QLabel(QStringLiteral("l")), QStringLiteral("L"));
    bottom->addPage(new QLabel(QStringLiteral("b")), QStringLiteral("B"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Brings the layout up to date, so that the sizes compared next are not left over from before
    // the window was shown.
    splitter->updateLayout();
    QCOMPARE(left->width(), left->sizeHint().width());

    // The left handle released 150 to the left: never below 210.
    BUFSplitterHandle *leftHandle = splitter->handle(BUFCustomSplitter::LeftRegion);
    QVERIFY(leftHandle);
    QSignalSpy started(splitter, &BUFCustomSplitter::dragStarted);
    QSignalSpy finished(splitter, &BUFCustomSplitter::dragFinished);
    // moveBy() moves the handle without mouse events, which is why no drag signals are expected
    // below. Negative is to the left here, and upwards for the bottom handle.
    leftHandle->moveBy(-150);
    QVERIFY(!splitter->leftFollowsHint());
    QCOMPARE(left->width(), 210);
    QCOMPARE(splitter->storedLeftWidth(), 210);
    QVERIFY(started.isEmpty() && finished.isEmpty());

    // A real drag of the bottom handle upwards, then the same below 210.
    BUFSplitterHandle *bottomHandle = splitter->handle(BUFCustomSplitter::BottomRegion);
    const int before = bottom->height();
    // Sends one mouse event at the given vertical distance from a fixed point on the handle. As Qt
    // defines it, a move names no button but has the left one held, and a release names the left
    // button with none held any more.
    const auto send = [&](QEvent::Type type, int dy) {
        const QPointF local(5, 3 + dy);
        QMouseEvent e(type, local, bottomHandle->mapToGlobal(QPointF(5, 3)) + QPointF(0, dy),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(bottomHandle, &e);
    };
    // Remembered before the drag, since the handle moves along with the mouse and mapping the same
    // local point later gives another position.
    const QPointF pressedAt = bottomHandle->mapToGlobal(QPointF(5, 3));
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseMove, -100);
    QCOMPARE(bottomHandle->mapToGlobal(QPointF(5, 3)).y(), pressedAt.y() - 100); // the handle follows
    {
        // Built by hand because send() maps from where the handle is now: after the move of 100 it
        // would place the release 200 above the press. The global position is therefore taken from
        // the remembered point.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, -97), pressedAt + QPointF(0, -100), Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(bottomHandle, &release);
    }
    QCOMPARE(started.size(), 1);
    QCOMPARE(finished.size(), 1);
    // Dragging up enlarges the bottom region by the distance, but not past its maximum of 400: 200
    // becomes 300, while 350 would stop at 400.
    QCOMPARE(bottom->height(), std::min(before + 100, 400));
    QVERIFY(!splitter->bottomFollowsHint());
    // Moving down by 300 would leave nothing of at most 400 but 100, so the floor of 210 applies.
    bottomHandle->moveBy(300);
    QCOMPARE(bottom->height(), 210);

    // Collapsed: follows its hint; expanded again: the stored size.
    bottom->collapse();
    QCOMPARE(bottom->height(), bottom->sizeHint().height());
    // A collapsed bottom region is just its tab strip, as high as one row of tabs.
    QCOMPARE(bottom->height(), 25);
    const QRect collapsedGeometry = bottom->geometry();
    // The release is far above the press and would resize an expanded region. Beside a collapsed
    // one, it must change nothing.
    QTest::mousePress(bottomHandle, Qt::LeftButton, {}, QPoint(5, 3));
    QTest::mouseRelease(bottomHandle, Qt::LeftButton, {}, QPoint(5, -200));
    QCOMPARE(bottom->geometry(), collapsedGeometry); // inert beside a collapsed region
    // The size stored by the last move comes back, not the hint and not the collapsed height.
    bottom->expand();
    QCOMPARE(bottom->height(), 210);
}

// The services take any widget inside a page and find the page around it, so callers need not know
// how a mode lays out its pages.
void TestRegions::pageServicesOfModes()
{
    // The pages are p elements here and page elements in regionDescription(); the layout makes
    // collapsible pages of both.
    auto *mode = new RegionMode(QStringLiteral("<gui name=\"S\"><collapsible alignment=\"bottom\">"
                                               "<p name=\"P1\" label=\"One\"><vbox><widget name=\"W.S1\"/></vbox></p>"
                                               "<p name=\"P2\" label=\"Two\"><vbox><widget name=\"W.S2\"/></vbox></p>"
                                               "</collapsible></gui>"));
    mode->registerApp();
    BUFGUILayout *layout = mode->guiLayout();
    QWidget *inner = layout->widget(QStringLiteral("W.S2"));
    // Starts at a value that is no region, so that a match below proves the call has written it.
    int alignment = -1;
    QCOMPARE(mode->findCollapsiblePage(inner, &alignment), layout->collapsiblePages(BUFRegion::Bottom).at(1));
    QCOMPARE(alignment, int(BUFRegion::Bottom));

    // This label lies in no page of the mode. Both services report false for it rather than
    // raising or marking something else.
    QLabel stranger;
    QVERIFY(!mode->raisePage(&stranger));
    QVERIFY(!mode->startBlinkingPage(&stranger, QStringLiteral("#CA2E32")));

    // The mode puts its pages into the framework's window, so the region has to come from
    // m_window.
    BUFCollapsibleRegion *region = m_window->collapsibleRegion(BUFRegion::Bottom);
    // Raising the second page also leaves the first one not current, which it must be for its tab
    // to blink at all.
    QVERIFY(mode->raisePage(inner));
    QCOMPARE(region->visiblePage(), layout->collapsiblePages(BUFRegion::Bottom).at(1));
    QWidget *first = layout->widget(QStringLiteral("W.S1"));
    QVERIFY(mode->startBlinkingPage(first, QStringLiteral("#CA2E32")));
    // The page stack and the tab bar use the same ids, so an id taken from one is valid in the
    // other.
    const int id = region->pageStack()->pageId(layout->collapsiblePages(BUFRegion::Bottom).at(0));
    QVERIFY(region->tabBar()->isTabBlinking(id));
    QCOMPARE(region->tabBar()->blinkColor, QColor(QStringLiteral("#CA2E32")));

    // The bar's signal is passed on by the main window, so a listener need not know the single
    // regions. Selecting the tab is what ends the blinking.
    QSignalSpy stopped(m_window, &BUFMainWindow::tabBlinkingStopped);
    region->tabBar()->setCurrentTab(id);
    QVERIFY(!stopped.isEmpty());
}

// Each mode remembers per region which page was open and whether it was collapsed. The test
// changes these for A, switches to B and changes them there, then returns to A and expects A's
// arrangement, untouched by B's.
void TestRegions::modeSwitchRestoresRegions()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    // The main application is added only if the framework has none yet, and before startup() is
    // called.
    if (!framework->mainApp()) {
        auto *main = new RegionMode(QStringLiteral("<gui name=\"Main\"/>"), true);
        main->registerApp();
    }
    framework->startup();

    auto *a = new RegionMode(regionDescription(QStringLiteral("A")));
    a->registerApp();
    BUFCollapsibleState *stateA = a->guiLayout()->collapsibleState();
    // A newly registered mode starts with each region recorded as collapsed, including the one for
    // which it has no pages.
    for (int region = 0; region < BUFRegion::Count; ++region)
        QVERIFY(stateA->isCollapsed(region));

    // The user raises A's second page on the left and right, collapses
    // "top" and leaves "bottom" expanded on its first page.
    const auto page = [](BUFApplication *mode, int region, int n) {
        return mode->guiLayout()->collapsiblePages(region).at(n);
    };
    // The left region goes through tabSelected() and the right one through raisePage(), so both
    // ways of changing a page have to reach the recorded state. The page numbers count from 0: 1
    // means the page named "Aleft2".
    m_window->collapsibleRegion(BUFRegion::Left)->tabSelected(
        m_window->collapsibleRegion(BUFRegion::Left)->pageStack()->pageId(page(a, BUFRegion::Left, 1)));
    m_window->collapsibleRegion(BUFRegion::Right)->raisePage(page(a, BUFRegion::Right, 1));
    // Raised first so that the region is expanded; the collapse that follows is then a real
    // change.
    m_window->collapsibleRegion(BUFRegion::Top)->raisePage(page(a, BUFRegion::Top, 0));
    m_window->collapsibleRegion(BUFRegion::Top)->collapse();
    m_window->collapsibleRegion(BUFRegion::Bottom)->raisePage(page(a, BUFRegion::Bottom, 0));
    // The state is up to date at once and does not wait for the mode to be left.
    QCOMPARE(stateA->currentPage(BUFRegion::Left), page(a, BUFRegion::Left, 1));
    QVERIFY(stateA->isCollapsed(BUFRegion::Top));
    QVERIFY(!stateA->isCollapsed(BUFRegion::Bottom));

    auto *b = new RegionMode(regionDescription(QStringLiteral("B")));
    b->registerApp();
    // Registering a mode also makes it the active one, so no separate activateApp(b) is needed.
    QCOMPARE(framework->activeApp(), b);
    // A's pages in the switched regions are hidden.
    QVERIFY(m_window->collapsibleRegion(BUFRegion::Left)->tabBar()->isTabHidden(
        m_window->collapsibleRegion(BUFRegion::Left)->pageStack()->pageId(page(a, BUFRegion::Left, 1))));
    m_window->collapsibleRegion(BUFRegion::Left)->raisePage(page(b, BUFRegion::Left, 0));
    // B changes the same regions in the opposite sense to A, so a state shared between the modes
    // would show up after the switch.
    m_window->collapsibleRegion(BUFRegion::Bottom)->collapse();

    framework->activateApp(a);
    QCOMPARE(m_window->collapsibleRegion(BUFRegion::Left)->visiblePage(), page(a, BUFRegion::Left, 1));
    QCOMPARE(m_window->collapsibleRegion(BUFRegion::Right)->visiblePage(), page(a, BUFRegion::Right, 1));
    QVERIFY(!m_window->collapsibleRegion(BUFRegion::Left)->isCollapsed());
    QVERIFY(m_window->collapsibleRegion(BUFRegion::Top)->isCollapsed());
    // The bottom region is expanded again although B collapsed it just before.
    QVERIFY(!m_window->collapsibleRegion(BUFRegion::Bottom)->isCollapsed());
    QCOMPARE(m_window->collapsibleRegion(BUFRegion::Bottom)->visiblePage(), page(a, BUFRegion::Bottom, 0));
    // The window shows A's arrangement by now, yet B's own record keeps the collapse.
    QVERIFY(b->guiLayout()->collapsibleState()->isCollapsed(BUFRegion::Bottom));

    // A destroyed page reads as null.
    QWidget *doomed = page(a, BUFRegion::Right, 1);
    // Deletes the page without telling the state. The state has to notice by itself, or it would
    // hold a pointer to a destroyed widget.
    delete doomed;
    QCOMPARE(stateA->currentPage(BUFRegion::Right), nullptr);
}

void TestRegions::userFilePath_data()
{
    // Two results are told apart: refused means that no path is returned, while fileExpected says
    // whether a file lies at the path afterwards. A name can be accepted without a file being
    // made.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("fileExpected");
    QTest::addColumn<bool>("refused");

    QTest::newRow("new file") << "preferences.ini" << QByteArray() << true << false;
    // A file that is already there must keep its content; the call may only create what is
    // missing.
    QTest::newRow("existing kept") << "3DRecentFiles.txt" << QByteArray("a\nb\n") << true << false;
    QTest::newRow("empty name") << "" << QByteArray() << false << false;
    QTest::newRow("the folder itself") << "." << QByteArray() << false << false;
    // The slash at the end names a folder. It is not created, and neither is the missing one in
    // the next row.
    QTest::newRow("missing folder") << "Toolsets/" << QByteArray() << false << false;
    QTest::newRow("missing subfolder") << "nosuch/file.txt" << QByteArray() << false << false;
    // An absolute name is read as a name inside the folder.
    QTest::newRow("absolute name") << "/escape.txt" << QByteArray() << true << false;
    // The name climbs out of the folder and returns to it. What counts is where the path ends, not
    // whether it contains "..".
    QTest::newRow("out and back in") << "../kelio_5_1/back.txt" << QByteArray() << true << false;
    // A caller given such a path would write beside the folder.
    QTest::newRow("climbing out") << "../../escape.txt" << QByteArray() << false << true;
    QTest::newRow("the folder above") << ".." << QByteArray() << false << true;
    // The path goes down one level and up three, which ends in the home folder, the same place as
    // "../../escape.txt". Testing only the start of the name would miss it.
    QTest::newRow("down, then out") << "sub/../../../escape.txt" << QByteArray() << false << true;
    // Cleaned, this stays inside; opened, it ends at the NUL in the home
    // folder.
    QTest::newRow("NUL ending the name early")
        << QStringLiteral("../../escape.txt") + QChar(u'\0') + QStringLiteral("/../.kelioUserDir/kelio_5_1/a")
        << QByteArray() << false << true;
}

void TestRegions::userFilePath()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(bool, fileExpected);
    QFETCH(bool, refused);

    // A home of its own for each row, so a file made by one row cannot affect the count of entries
    // in the next.
    KelioTest::TemporaryHome home;
    const QString folder = home.path() + QLatin1String("/.kelioUserDir/kelio_5_1");
    // A null array means that no file is prepared. The folder is then left uncreated too, and
    // making it is up to the call under test.
    if (!existing.isNull()) {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".kelioUserDir/kelio_5_1")));
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existing);
    }
    const QString path = BorvaleManagerApp::userFilePath(name);
    // The path is the folder, a slash and the name exactly as given, without cleaning:
    // "../kelio_5_1/back.txt" keeps its dots in the result.
    QCOMPARE(path, refused ? QString() : folder + u'/' + name);
    // The folder exists afterwards in each row, also when the name was refused.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFileInfo(path).isFile(), fileExpected);
    if (fileExpected) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), existing.isNull() ? QByteArray() : existing);
    }
    // This is the place where the names that climb two levels would end.
    QVERIFY(!QFileInfo::exists(home.path() + QLatin1String("/escape.txt")));
    // Shows that nothing else was created on the way, such as a subfolder for a name with a slash.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), fileExpected ? 1 : 0);
}

// Supplies a main() with the QApplication that widgets need. The moc include must stay, since the
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestRegions)
#include "tst_regions.moc"
