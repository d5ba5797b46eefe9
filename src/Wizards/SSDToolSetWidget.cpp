/*
 * Builds the tool palette: a title bar with a toolset menu above a scrolling column of collapsible
 * categories, each a grid of checkable tool buttons. The constructor merges installed and user
 * toolset files into a map from name to path, but shows no tools yet. Choosing a name then loads
 * its XML file and replaces the categories. All tool buttons join one exclusive group, shared with
 * the visualizer's GUI when there is one, and a click passes the tool's category, property type
 * and user model to the view's event handler. Lookups of the application, scenario and GUI may
 * give null, so the palette also works on its own.
 */
#include "Wizards/SSDToolSetWidget.h"

#include "Framework/BUFAppInterface.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SToolsetInfo.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

SVisualizerApp *paletteApp()
{
    return SVisualizerApp::existingInstance();
}

S3DVisualizerScenario *paletteScenario()
{
    SVisualizerApp *app = paletteApp();
    return app ? app->currentScenario() : nullptr;
}

S3DGui *paletteGui()
{
    SVisualizerApp *app = paletteApp();
    return app ? app->gui() : nullptr;
}

// Toolset copying runs in the palette's constructor, where there may be no GUI log yet; the
// message then goes to Qt's warning output.
void paletteLog(const QString &message)
{
    if (S3DGui *gui = paletteGui())
        gui->writeToErrorLog(message, false);
    else
        qWarning("%s", qPrintable(message));
}

// Without the visualizer's GUI (a palette on its own) the tools still need
// one exclusive group.
QButtonGroup *paletteButtonGroup()
{
    if (S3DGui *gui = paletteGui())
        return gui->toolButtonGroup();
    // Created on first use and kept for the life of the process, so palettes without a GUI share
    // it. Buttons leave the group by themselves when they are deleted.
    static QButtonGroup *group = new QButtonGroup;
    return group;
}

QString paletteHome()
{
    return qEnvironmentVariable("KELIO_HOME");
}

// The icon file of a tool: the path itself, else under the installation,
// else under its icon folder.
QString paletteIconFile(const QString &path)
{
    // For "tank.png" this tries "tank.png", then "<home>/tank.png", then
    // "<home>/gui/icons/tank.png". If none exists the input comes back unchanged.
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    const QString home = paletteHome();
    if (QFileInfo::exists(home + QLatin1Char('/') + path))
        return home + QLatin1Char('/') + path;
    if (QFileInfo::exists(home + QStringLiteral("/gui/icons/") + path))
        return home + QStringLiteral("/gui/icons/") + path;
    return path;
}

QString paletteResource(const QString &name)
{
    return SVisualizerApp::locateResourceFile(name);
}

void paletteWarning(QWidget *parent, const QString &text)
{
    SMessageBox::warning(parent, QStringLiteral("Kelio"), text, QMessageBox::Ok);
}

// The name must have at least four characters, which holds because callers pass only names matched
// by the "*.xml" filter.
QString toolsetNameOf(const QString &fileName)
{
    // Whatever the letter case of the extension, and only the extension:
    // "a.xml.xml" names the toolset "a.xml".
    return fileName.chopped(4);
}

// One category as parsed, kept apart from the widgets until the whole file has been read without
// error.
struct PaletteCategory
{
    QString name;
    QList<QXmlStreamAttributes> tools;
};

} // namespace

// ---- tool button ---------------------------------------------------------------

SSDToolSetToolButton::SSDToolSetToolButton(QWidget *parent)
    : QToolButton(parent)
{
    // The exclusive group and setToolsChecked() both work on the checked state, so the button must
    // be checkable.
    setCheckable(true);
    connect(this, &QToolButton::clicked, this, &SSDToolSetToolButton::slotClicked);
    // The application object sees this button's events before the button does.
    if (SVisualizerApp *app = paletteApp())
        installEventFilter(app);
}

SSDToolSetToolButton::~SSDToolSetToolButton()
{
    // A button deleted under the mouse, as when another toolset is loaded, gets no leave event;
    // without this its arrow would stay on the application's cursor stack.
    if (m_overrideCursor)
        QApplication::restoreOverrideCursor();
}

void SSDToolSetToolButton::slotClicked()
{
    // Stored before the event handler is called, so the GUI states already hold this tool's icon
    // when it runs.
    if (S3DVisualizerScenario *scenario = paletteScenario())
        scenario->guiStates()->setCurrentToolsetIcon(m_iconPath);
    SViewTBEventHandler::instance()->slotComponentToolsetButtonClicked(m_categoryType, m_propertyType, m_userModel);
    if (S3DGui *gui = paletteGui())
        gui->slotSetStateOfActionsInTransformGroup(false);
    // An open help window stays in front of the main window.
    if (BHCAdvancedHelpDialog *help = BHCAdvancedHelpDialog::existingInstance()) {
        if (help->isVisible())
            help->raise();
    }
}

void SSDToolSetToolButton::enterEvent(QEnterEvent *event)
{
    // Override cursors form a stack, so each push needs exactly one pop. The flag keeps a repeated
    // enter from pushing twice.
    if (!m_overrideCursor) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_overrideCursor = true;
    }
    QToolButton::enterEvent(event);
}

void SSDToolSetToolButton::leaveEvent(QEvent *event)
{
    if (m_overrideCursor) {
        QApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
    QToolButton::leaveEvent(event);
}

// ---- scroll area and drag scrolling ---------------------------------------------

SSDToolSetScrollArea::SSDToolSetScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
}

void SSDToolSetScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (QWidget *content = widget()) {
        // Capping the content at the area's width makes tools wrap into more rows instead of
        // running out sideways.
        content->setMaximumWidth(width());
        content->resize(size());
    }
}

void SSDToolSetDragScroller::dragPress(QWidget *self, const QPoint &position)
{
    // Kept in the pressed widget's own coordinates; dragMove() relies on that.
    m_press = position;
    if (m_area && m_area->verticalScrollBar()->isVisible())
        self->setCursor(Qt::ClosedHandCursor);
}

void SSDToolSetDragScroller::dragMove(const QPoint &position)
{
    if (!m_area)
        return;
    QScrollBar *bar = m_area->verticalScrollBar();
    // The press point is not updated, because the widget moves along with the scrolling. Press at
    // y 50 and move to 30: the bar advances by 20, the content rises by 20, and the pointer is
    // over y 50 of the widget again. The scroll bar clamps values outside its range.
    bar->setValue(bar->value() + (m_press.y() - position.y()));
}

// Also called on enter: the open hand shows that the content can be dragged, which is the case
// only while the scroll bar is visible.
void SSDToolSetDragScroller::dragRelease(QWidget *self)
{
    if (m_area && m_area->verticalScrollBar()->isVisible())
        self->setCursor(Qt::OpenHandCursor);
}

void SSDToolSetDragScroller::dragLeave(QWidget *self)
{
    self->setCursor(Qt::ArrowCursor);
}

SSDToolSetHeaderLabel::SSDToolSetHeaderLabel(const QString &text, QScrollArea *area, QWidget *parent)
    : QLabel(text, parent)
    , SSDToolSetDragScroller(area)
{
    setToolTip(text);
}

void SSDToolSetHeaderLabel::mousePressEvent(QMouseEvent *event) { dragPress(this, event->position().toPoint()); }
void SSDToolSetHeaderLabel::mouseMoveEvent(QMouseEvent *event) { dragMove(event->position().toPoint()); }
void SSDToolSetHeaderLabel::mouseReleaseEvent(QMouseEvent *) { dragRelease(this); }
void SSDToolSetHeaderLabel::enterEvent(QEnterEvent *) { dragRelease(this); }
void SSDToolSetHeaderLabel::leaveEvent(QEvent *) { dragLeave(this); }

SSDToolSetCategoryHeader::SSDToolSetCategoryHeader(const QString &name, QScrollArea *area, QWidget *parent)
    : QFrame(parent)
    , m_button(new QPushButton(this))
    , m_label(new SSDToolSetHeaderLabel(name, area, this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFixedHeight(20);
    m_button->setFixedSize(16, 16);
    // The minus icon stands for an expanded category; slotHeaderClicked() in SSDToolSetCategory
    // swaps it.
    m_button->setIcon(QIcon(paletteResource(QStringLiteral("minustab.png"))));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_label);
}

// ---- category body: the tool grid -----------------------------------------------

SSDToolSetCategoryBody::SSDToolSetCategoryBody(QScrollArea *area, QWidget *parent)
    : QWidget(parent)
    , SSDToolSetDragScroller(area)
    , m_area(area)
    , m_grid(new QGridLayout(this))
{
    // Without margins and spacing, a body of n rows is exactly n * kCell high, which the fixed
    // heights below depend on.
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
}

SSDToolSetCategoryBody::~SSDToolSetCategoryBody()
{
    // Takes the buttons out while the grid still exists. A deleted child also drops off its
    // parent's list, so the QWidget destructor does not delete it again.
    for (SSDToolSetToolButton *button : std::as_const(m_buttons)) {
        m_grid->removeWidget(button);
        delete button;
    }
    m_buttons.clear();
}

// Measured on the scroll area, not on the body itself. An area three and a half cells wide gives 3
// columns. The minimum of 1 keeps the divisions in place() valid when the area is missing or very
// narrow.
int SSDToolSetCategoryBody::columns() const
{
    const int width = m_area ? m_area->width() : 0;
    return std::max(1, width / kCell);
}

void SSDToolSetCategoryBody::place(SSDToolSetToolButton *button)
{
    const int perRow = columns();
    // Fills row by row: with 4 columns and 5 tools already placed, the next one goes to row 1,
    // column 1, and the body becomes two cells high.
    const int row = m_count / perRow;
    m_grid->addWidget(button, row, m_count % perRow);
    ++m_count;
    setFixedHeight((row + 1) * kCell);
}

// The order of calls is the order on screen, since relayout() places the buttons again from the
// same list. The grid makes the button a child of this body, which deletes it.
void SSDToolSetCategoryBody::addTool(SSDToolSetToolButton *button)
{
    button->setFixedSize(kCell, kCell);
    place(button);
    m_buttons.append(button);
}

// Depends on the final tool count, so it is called after the last tool has been placed. With 3
// tools in 5 columns, column 3, the first empty one, takes the spare width. The previous stretch
// is reset first, so just one column is stretched at a time.
void SSDToolSetCategoryBody::stretchLastColumn()
{
    // The wide last column keeps the tools to the left.
    if (m_stretchedColumn >= 0)
        m_grid->setColumnStretch(m_stretchedColumn, 0);
    m_stretchedColumn = m_count % columns();
    m_grid->setColumnStretch(m_stretchedColumn, 1000);
}

void SSDToolSetCategoryBody::relayout()
{
    // Left set on return, also on the early one below; resizeEvent() clears it. Another caller
    // would have to do the same, or later resizes would be ignored.
    m_relayingOut = true;
    const int perRow = columns();
    if (perRow < 2)
        return;
    // removeWidget() only takes a button out of the grid; the button itself lives on and is placed
    // again below.
    for (SSDToolSetToolButton *button : std::as_const(m_buttons))
        m_grid->removeWidget(button);
    m_count = 0;
    for (SSDToolSetToolButton *button : std::as_const(m_buttons))
        place(button);
    // Rounds up to whole rows: 5 tools in 4 columns give (5 + 3) / 4 = 2. A body without tools
    // gets height 0, which place() could not set as it never ran.
    setFixedHeight(((m_count + perRow - 1) / perRow) * kCell);
    stretchLastColumn();
}

// Touches only buttons that are checked already, so false clears the selection and true changes
// nothing.
void SSDToolSetCategoryBody::setToolsChecked(bool state)
{
    for (SSDToolSetToolButton *button : std::as_const(m_buttons)) {
        if (button->isChecked())
            button->setChecked(state);
    }
}

void SSDToolSetCategoryBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // relayout() sets the height and so can cause further resize events. Reacting only to a new,
    // non-zero width, and not while a relayout is running, stops it from calling itself again.
    if (event->size().width() != event->oldSize().width() && event->size().width() != 0 && !m_relayingOut) {
        relayout();
        m_relayingOut = false;
    }
}

void SSDToolSetCategoryBody::mousePressEvent(QMouseEvent *event) { dragPress(this, event->position().toPoint()); }
// Qt reports moves only while a mouse button is held, unless mouse tracking is on, so passing over
// the body does not scroll it.
void SSDToolSetCategoryBody::mouseMoveEvent(QMouseEvent *event) { dragMove(event->position().toPoint()); }
void SSDToolSetCategoryBody::mouseReleaseEvent(QMouseEvent *) { dragRelease(this); }
void SSDToolSetCategoryBody::enterEvent(QEnterEvent *) { dragRelease(this); }
void SSDToolSetCategoryBody::leaveEvent(QEvent *) { dragLeave(this); }

// ---- category ---------------------------------------------------------------------

SSDToolSetCategory::SSDToolSetCategory(const QString &name, QScrollArea *area, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_header(new SSDToolSetCategoryHeader(name, area, this))
    , m_body(new SSDToolSetCategoryBody(area, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
    connect(m_header->button(), &QPushButton::clicked, this, &SSDToolSetCategory::slotHeaderClicked);
}

void SSDToolSetCategory::slotHeaderClicked()
{
    m_expanded = !m_expanded;
    // A hidden widget takes no room in the layout, so the categories below move up to this header.
    m_body->setVisible(m_expanded);
    m_header->button()->setIcon(
        QIcon(paletteResource(m_expanded ? QStringLiteral("minustab.png") : QStringLiteral("addtab.png"))));
}

// ---- palette ------------------------------------------------------------------------

SSDToolSetWidget::SSDToolSetWidget(QWidget *parent, int flags)
    : QWidget(parent, Qt::WindowFlags(flags))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *propertiesFrame = new QFrame(this);
    propertiesFrame->setFrameShape(QFrame::Box);
    auto *propertiesLayout = new QHBoxLayout(propertiesFrame);
    propertiesLayout->addWidget(new QLabel(QStringLiteral("<b><center>Scenario Properties</center></b>"), propertiesFrame));
    auto *propertiesButton = new QPushButton(propertiesFrame);
    propertiesButton->setObjectName(QStringLiteral("scenarioPropertiesButton"));
    propertiesButton->setFixedSize(22, 22);
    propertiesButton->setIcon(QIcon(paletteHome() + QStringLiteral("/gui/icons/ScenarioDesigner/icons/global_properties.png")));
    propertiesButton->setToolTip(QStringLiteral("Open scenario properties"));
    propertiesButton->setWhatsThis(QStringLiteral("Scenario Properties Editor"));
    propertiesLayout->addWidget(propertiesButton);
    // The application is looked up at click time, so the palette may be built before it exists.
    connect(propertiesButton, &QPushButton::clicked, this, [] {
        if (SVisualizerApp *app = paletteApp())
            app->slotGlobalSettings();
    });
    layout->addWidget(propertiesFrame);

    auto *titleFrame = new QFrame(this);
    titleFrame->setFrameShape(QFrame::Box);
    titleFrame->setFixedHeight(24);
    auto *titleLayout = new QHBoxLayout(titleFrame);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(titleFrame);
    titleLayout->addWidget(m_title);
    m_toolsetButton = new QToolButton(titleFrame);
    m_toolsetButton->setFixedSize(22, 22);
    m_toolsetButton->setAutoRaise(true);
    m_toolsetButton->setCheckable(true);
    m_toolsetButton->setIcon(QIcon(paletteResource(QStringLiteral("play.png"))));
    m_toolsetButton->setToolTip(QStringLiteral("Change current toolset"));
    titleLayout->addWidget(m_toolsetButton);
    // Connected to pressed rather than clicked, so the menu opens on mouse down;
    // slotOpenToolSetMenu() must then reset the button itself.
    connect(m_toolsetButton, &QToolButton::pressed, this, &SSDToolSetWidget::slotOpenToolSetMenu);
    layout->addWidget(titleFrame);

    // Must exist before buildToolsetList(), which fills it through addToolset().
    m_menu = new QMenu(this);

    m_scrollArea = new SSDToolSetScrollArea(this);
    auto *content = new QWidget;
    m_categoryLayout = new QVBoxLayout(content);
    m_categoryLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setWidget(content);
    m_scrollArea->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical {background: red;width: 4px;margin: 4px 0px 4px 0px;}QScrollBar::handle:vertical "
        "{background: qlineargradient(x1:0, y1:0, x2:1, y2:0,stop:0 white, stop:1 green);min-height: "
        "20px;}QScrollBar::add-line:vertical {border: 0px solid blue;background: green;height: "
        "5px;subcontrol-position: top;subcontrol-origin: margin;}QScrollBar::sub-line:vertical {border: 0px "
        "solid grey;background: green;height: 5px;subcontrol-position: bottom;subcontrol-origin: margin;}"));
    layout->addWidget(m_scrollArea, 1);

    // Fills the map and the menu only. Tools appear once setToolsetTitle() or
    // reloadCurrentToolset() is called.
    buildToolsetList();
}

SSDToolSetWidget::~SSDToolSetWidget() = default;

void SSDToolSetWidget::buildToolsetList()
{
    const QString installFolder = paletteHome() + QStringLiteral("/gui/settings/Toolsets/");
    const QString userFolder = userToolsetFolder();
    QDir().mkpath(userFolder);
    const QStringList filters{QStringLiteral("*.xml")};
    // Name order, so the menu and which copy wins never depend on the
    // file system's listing order.
    const QStringList userFiles = QDir(userFolder).entryList(filters, QDir::Files | QDir::Hidden, QDir::Name);
    const QStringList installFiles = QDir(installFolder).entryList(filters, QDir::Files | QDir::Hidden, QDir::Name);

    for (const QString &fileName : installFiles) {
        const QString source = installFolder + fileName;
        const QString target = userFolder + fileName;
        const bool userHasIt = userFiles.contains(fileName);
        // An equally new or newer user copy wins. An installed file changed at 10:00 replaces a
        // user copy from 09:00, but not one from 11:00.
        if (userHasIt && QFileInfo(target).lastModified() >= QFileInfo(source).lastModified())
            continue;
        // Written beside the user's copy and renamed over it, so a failure
        // leaves that copy as it was.
        QFile in(source);
        BUFSaveFile out(target);
        QString why;
        if (!in.open(QIODevice::ReadOnly))
            why = in.errorString();
        else if (!out.open(QIODevice::WriteOnly))
            why = out.errorString();
        else if (out.write(in.readAll()) < 0 || !out.commit())
            why = out.errorString();
        // An empty reason stands for success: the file was opened, written and committed.
        if (why.isEmpty()) {
            addToolset(toolsetNameOf(fileName), target);
            continue;
        }
        paletteLog(QStringLiteral("Toolset '%1' could not be copied to '%2': %3").arg(source, target, why));
        // Only an older copy that is still in use is noted here. If the user had none, the toolset
        // is simply not offered.
        if (userHasIt)
            m_keptUserCopies.append(target);
    }
    // Names registered above come round again with the same path, which changes nothing.
    for (const QString &fileName : userFiles)
        addToolset(toolsetNameOf(fileName), userFolder + fileName);
}

// A known name gets the new path, so the last call wins. The menu shows names only and needs
// rebuilding just for a new one.
void SSDToolSetWidget::addToolset(const QString &name, const QString &path)
{
    const bool known = m_toolsets.contains(name);
    m_toolsets.insert(name, path);
    if (!known)
        rebuildMenu();
}

// The tools on screen stay. If the removed toolset was the current one, the next
// reloadCurrentToolset() finds no path for it and falls back to another.
void SSDToolSetWidget::removeToolset(const QString &name)
{
    m_toolsets.remove(name);
    rebuildMenu();
}

void SSDToolSetWidget::rebuildMenu()
{
    // Also deletes the old actions, which the menu owns, so pointers to them must not be kept
    // across a rebuild.
    m_menu->clear();
    for (auto it = m_toolsets.cbegin(); it != m_toolsets.cend(); ++it) {
        QAction *action = m_menu->addAction(it.key());
        action->setCheckable(true);
        action->setChecked(it.key() == m_currentToolset && !m_currentToolset.isEmpty());
    }
}

// Choosing a checkable entry toggles its own mark only; setting every entry here leaves just the
// current toolset marked.
void SSDToolSetWidget::checkMenuEntry(const QString &name)
{
    for (QAction *action : m_menu->actions())
        action->setChecked(action->text() == name);
}

QString SSDToolSetWidget::titleText() const
{
    return m_title->text();
}

void SSDToolSetWidget::clearToolset()
{
    for (SSDToolSetCategory *category : std::as_const(m_categories)) {
        m_categoryLayout->removeWidget(category);
        delete category;
    }
    m_categories.clear();
    QWidget *content = m_scrollArea->widget();
    // The stretch added at the end of loadToolset() is not a widget and would remain. A new layout
    // starts without it, and the old one must go first because a widget holds only one layout.
    delete m_categoryLayout;
    m_categoryLayout = new QVBoxLayout(content);
    m_categoryLayout->setContentsMargins(0, 0, 0, 0);
}

// Clears the palette first, so each failure leaves it empty. True means the categories were built.
// The current name is left alone; the title changes only for an empty path.
bool SSDToolSetWidget::loadToolset(const QString &path)
{
    clearToolset();
    if (path.isEmpty()) {
        m_title->setText(QStringLiteral("<center><b>No Toolset Available</b></center>"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        paletteWarning(this, QStringLiteral("Cannot open file: ") + path);
        return false;
    }
    // Read whole before anything is shown: a broken file leaves the palette
    // empty rather than half built.
    QList<PaletteCategory> read;
    QXmlStreamReader xml(decodeLibraryFileText(file.readAll()));
    file.close();
    // Structure counts here, not tag names: the root's children are categories and their children
    // are tools.
    bool ok = xml.readNextStartElement();
    while (ok && xml.readNextStartElement()) {
        PaletteCategory category;
        category.name = xml.attributes().value(QLatin1String("name")).toString();
        while (xml.readNextStartElement()) {
            category.tools.append(xml.attributes());
            // Moves to the tool's end tag, so elements nested inside a tool are ignored and not
            // taken for further tools.
            xml.skipCurrentElement();
        }
        read.append(category);
    }
    // Reads on to the end, so that an error after the last category, such as text behind the root
    // element, also rejects the file.
    while (ok && !xml.atEnd())
        xml.readNext();
    if (!ok || xml.hasError()) {
        paletteWarning(this, QStringLiteral("Cannot Parse XML DOM Tree"));
        return false;
    }

    QButtonGroup *group = paletteButtonGroup();
    for (const PaletteCategory &entry : std::as_const(read)) {
        // A category without tools gets no header either.
        if (entry.tools.isEmpty())
            continue;
        auto *category = new SSDToolSetCategory(entry.name, m_scrollArea);
        m_categories.append(category);
        m_categoryLayout->addWidget(category);
        for (const QXmlStreamAttributes &a : entry.tools) {
            // Created without a parent; addTool() hands it to the category's body.
            auto *button = new SSDToolSetToolButton;
            button->setCategoryType(a.value(QLatin1String("categorytype")).toString());
            button->setPropertyType(a.value(QLatin1String("propertytype")).toString());
            group->addButton(button);
            // The located path is also what slotClicked() stores in the GUI states; the button's
            // own icon goes through the further search in paletteIconFile().
            button->setIconPath(paletteResource(a.value(QLatin1String("icon")).toString()));
            button->setToolName(a.value(QLatin1String("name")).toString());
            button->setIcon(QIcon(paletteIconFile(button->iconPath())));
            button->setIconSize(QSize(24, 24));
            button->setToolTip(wrapToolTip(a.value(QLatin1String("tooltip")).toString()));
            if (a.hasAttribute(QLatin1String("whatsThis")))
                button->setWhatsThis(a.value(QLatin1String("whatsThis")).toString());
            if (a.hasAttribute(QLatin1String("usermodel")))
                button->setUserModel(a.value(QLatin1String("usermodel")).toString());
            category->addTool(button);
        }
        category->stretchLastColumn();
    }
    // Takes up the spare height below, so the categories stay at the top.
    m_categoryLayout->addStretch(10);
    return true;
}

// An unknown name changes nothing. A known one becomes current even if its file cannot be loaded,
// so a later reload tries it again.
void SSDToolSetWidget::setToolsetTitle(const QString &name)
{
    if (!m_toolsets.contains(name))
        return;
    loadToolset(m_toolsets.value(name));
    m_title->setText(QStringLiteral("<center><b>") + name + QStringLiteral(" Toolset</b></center>"));
    m_currentToolset = name;
    checkMenuEntry(name);
    // Tried at each change of toolset because the view's action group may not exist when the
    // palette is built.
    followViewTools();
}

// Tries the current toolset, then "Standard", then the first by name, and at last shows the notice
// that there is none. The file is opened here only to see whether it can be read; loadToolset()
// opens it again. Title and menu mark already fit in that first case.
void SSDToolSetWidget::reloadCurrentToolset()
{
    const QString path = m_toolsets.value(m_currentToolset);
    QFile file(path);
    if (!m_currentToolset.isEmpty() && !path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        file.close();
        loadToolset(path);
    } else if (m_toolsets.contains(QStringLiteral("Standard"))) {
        setToolsetTitle(QStringLiteral("Standard"));
    } else if (!m_toolsets.isEmpty()) {
        setToolsetTitle(m_toolsets.firstKey());
    } else {
        loadToolset(QString());
    }
}

void SSDToolSetWidget::slotOpenToolSetMenu()
{
    if (m_toolsets.isEmpty()) {
        paletteWarning(this, QStringLiteral("No toolset available.\nUse Toolset Editor to add a toolset."));
    } else {
        const QPoint at = mapToGlobal(m_toolsetButton->mapTo(this, QPoint(0, 0))) + QPoint(12, 44);
        // exec() blocks until the menu closes and returns null when nothing was chosen, which
        // keeps the current toolset.
        if (QAction *chosen = m_menu->exec(at))
            setToolsetTitle(chosen->text());
    }
    // The menu took the mouse release, so the button would otherwise stay pressed and checked.
    m_toolsetButton->setChecked(false);
    m_toolsetButton->setDown(false);
}

void SSDToolSetWidget::setToolsChecked(bool state)
{
    // An exclusive group refuses to uncheck its checked button.
    QButtonGroup *group = paletteButtonGroup();
    // Must be switched on again after the loop, since the group may be the one shared with the
    // visualizer, and its tools would no longer exclude each other.
    group->setExclusive(false);
    for (SSDToolSetCategory *category : std::as_const(m_categories))
        category->body()->setToolsChecked(state);
    group->setExclusive(true);
    if (S3DVisualizerScenario *scenario = paletteScenario())
        scenario->guiStates()->setPlacingComponent(state);
}

// Appends to the caller's list without clearing it, in the order shown on screen.
void SSDToolSetWidget::toolButtonsOfCategoryType(const QString &type, QList<SSDToolSetToolButton *> &buttons) const
{
    for (const SSDToolSetCategory *category : m_categories) {
        for (SSDToolSetToolButton *button : category->body()->toolButtons()) {
            if (button->categoryType() == type)
                buttons.append(button);
        }
    }
}

void SSDToolSetWidget::followViewTools()
{
    if (m_followingViewTools)
        return;
    SVisualizerApp *app = paletteApp();
    QActionGroup *group = app ? app->guiLayout()->actionGroup(QStringLiteral("V3D.TB.transformGroup")) : nullptr;
    if (!group)
        return;
    // Set only once the group has been found, so earlier attempts can be repeated but the
    // connection is made just once.
    m_followingViewTools = true;
    // Picking a view tool ends component placement: the checked tool is released and the placing
    // state is cleared.
    connect(group, &QActionGroup::triggered, this, [this] { setToolsChecked(false); });
}

QString SSDToolSetWidget::wrapToolTip(const QString &text)
{
    QString wrapped = text;
    // Each inserted break counts towards the next position. A text of 150 characters gets breaks
    // at 70 and 140, giving lines of 70, 69 and 11 characters; one of 70 or fewer stays as it is.
    // Breaks may fall inside a word.
    for (qsizetype position = 70; position < wrapped.size(); position += 70)
        wrapped.insert(position, QLatin1Char('\n'));
    return wrapped;
}
