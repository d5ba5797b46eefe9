/*
 * Edits the user's toolsets, each an XML file of toolbars with tools, in memory and writes them
 * out at Apply. Loading makes one record per file plus a reference set, Standard, extended with
 * the open scenario's device models and the platforms; the move buttons copy tools from the
 * reference into the chosen toolbar. Toolset rows, combo entries and m_toolsets share one order,
 * and so do toolbar rows, selectedComboBox and a toolset's toolbars, because many slots find a
 * record by its row. The enabled Apply button doubles as the mark for unsaved changes, which Ok
 * reads.
 */
#include "Wizards/SCustomizeToolsetWizard.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SListWidgetForCustomisedEvents.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SSDToolSetWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>

namespace {

const QString kToolsetEditorTitle = QStringLiteral("Kelio");
// This text and the next are compared with toolbar names read from Standard.xml, so they must keep
// its spelling and stay untranslated.
const QString kToolsetEditorDevices = QStringLiteral("Devices");
const QString kToolsetEditorComponents = QStringLiteral("Network Components");
const QString kToolsetEditorUnknown = QStringLiteral("Unknown Device Category");

// A function-local static is created on first use, so a runner can be set before any dialog
// exists.
SCustomizeToolsetWizard::Runner &toolsetEditorRunner()
{
    static SCustomizeToolsetWizard::Runner runner;
    return runner;
}

void toolsetEditorLog(const QString &message)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->writeToErrorLog(message, false);
    else
        qWarning("%s", qPrintable(message));
}

// The result may be null and both users test it: addDeviceModelTools() then adds nothing, and
// slotOnApplyClicked() refuses to write.
S3DVisualizerScenario *toolsetEditorScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

QListWidgetItem *toolsetEditorItem(const QString &text)
{
    // Flags before the item joins its list: a change after would already
    // count as a rename.
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return item;
}

// The standard toolset already offers most models and platforms: a tool
// added for one again would be listed twice.
bool toolsetEditorHasTool(const SToolbarInfo *toolbar, const QString &name)
{
    for (const SToolInfo *tool : toolbar->tools())
        if (tool->name == name)
            return true;
    return false;
}

bool toolsetEditorIsXml(const QString &fileName)
{
    // The length test turns away a file called just ".xml", which would give a toolset with an
    // empty name once its last four characters are cut off.
    return fileName.size() > 4 && fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

} // namespace

// Builds the lists, connects the slots, loads the toolsets and then, unless withoutShowing is set,
// runs the dialog before returning. The caller of a shown dialog therefore gets the object back
// only when the user has finished with it.
SCustomizeToolsetWizard::SCustomizeToolsetWizard(QWidget *parent, bool withoutShowing)
    : QDialog(parent), m_reference(QStringLiteral("Standard"), QString()), m_withoutShowing(withoutShowing)
{
    // Has to come first: the container frames, buttons and combos used below are created here.
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));

    m_toolsetList = new SListWidgetForCustomisedEvents(toolsetListContainerFrame);
    m_toolsetList->setObjectName(QStringLiteral("toolsetListWidget"));
    m_toolsetList->setToolTip(QStringLiteral("List of available toolsets"));
    auto *toolsetGrid = new QGridLayout(toolsetListContainerFrame);
    toolsetGrid->setContentsMargins(0, 0, 0, 0);
    toolsetGrid->addWidget(m_toolsetList, 0, 0);
    m_toolbarList = new SListWidgetForCustomisedEvents(toolsetDataListContainerFrame);
    m_toolbarList->setObjectName(QStringLiteral("toolbarListWidget"));
    m_toolbarList->setToolTip(QStringLiteral("List of available toolbars for selected toolset"));
    auto *toolbarGrid = new QGridLayout(toolsetDataListContainerFrame);
    toolbarGrid->setContentsMargins(0, 0, 0, 0);
    toolbarGrid->addWidget(m_toolbarList, 0, 0);
    // The remove and move slots act on the one current item, so a wider selection would mark more
    // rows than get handled.
    for (QListWidget *list : {static_cast<QListWidget *>(m_toolsetList), static_cast<QListWidget *>(m_toolbarList),
                              availableListWidget, selectedListWidget})
        list->setSelectionMode(QAbstractItemView::SingleSelection);

    const QString home = qEnvironmentVariable("KELIO_HOME");
    const QIcon add(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png"));
    const QIcon remove(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png"));
    addToolsetButton->setIcon(add);
    addToolbarButton->setIcon(add);
    removeToolsetButton->setIcon(remove);
    removeToolbarButton->setIcon(remove);

    connect(applyButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnApplyClicked);
    connect(okButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(addToolsetButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnAddToolset);
    connect(removeToolsetButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnRemoveToolset);
    connect(m_toolsetList, &QListWidget::itemSelectionChanged, this, &SCustomizeToolsetWizard::slotOnToolsetItemSelectionChanged);
    // Made through a helper, unlike the other connections, because slotOnToolsetNameChanged() cuts
    // it while a name is validated.
    connectToolsetNameSlot(true);
    connect(addToolbarButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnAddToolbar);
    connect(removeToolbarButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnRemoveToolbar);
    connect(m_toolbarList, &QListWidget::itemSelectionChanged, this, &SCustomizeToolsetWizard::slotOnToolbarItemSelectionChanged);
    connect(m_toolbarList, &QListWidget::itemClicked, this, &SCustomizeToolsetWizard::slotOnToolbarListItemClicked);
    connect(m_toolbarList, &QListWidget::itemChanged, this, &SCustomizeToolsetWizard::slotOnToolbarNameChanged);
    // By index and item text: renaming an entry in place must not run the
    // slot again.
    connect(toolsetNameCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { slotOnToolsetNameComboChanged(toolsetNameCombo->itemText(index)); });
    connect(availableComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { slotOnAvailableComboChanged(availableComboBox->itemText(index)); });
    connect(selectedComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { slotOnSelectedComboChanged(selectedComboBox->itemText(index)); });
    connect(moveAllRightButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnMoveAllRight);
    connect(moveOneRightButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnMoveOneRight);
    connect(moveOneLeftButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnOneLeftButton);
    connect(moveAllLeftButton, &QPushButton::clicked, this, &SCustomizeToolsetWizard::slotOnMoveAllLeft);
    connect(m_toolsetList, &SListWidgetForCustomisedEvents::sigItemTextModified, this, &SCustomizeToolsetWizard::slotItemTextModified);
    connect(m_toolbarList, &SListWidgetForCustomisedEvents::sigItemTextModified, this, &SCustomizeToolsetWizard::slotItemTextModified);

    // Must follow the connections: selecting the first row in there fills the remaining lists
    // through the slots.
    loadToolsets();

    if (!withoutShowing) {
        if (toolsetEditorRunner())
            toolsetEditorRunner()(*this);
        else
            exec();
    }
}

SCustomizeToolsetWizard::~SCustomizeToolsetWizard()
{
    // The records are owned here as plain pointers; m_origins merely uses the same pointers as
    // keys.
    qDeleteAll(m_toolsets);
}

// The runner is shared by all dialogs created afterwards and takes the place of exec(). Setting an
// empty one brings exec() back.
void SCustomizeToolsetWizard::setRunner(Runner runner)
{
    toolsetEditorRunner() = std::move(runner);
}

// Hides QWidget::palette(), so within this class the name means the tool palette and not the
// colours. The result is null without an application or a GUI, and loadToolsets() and
// slotOnApplyClicked() both handle that.
SSDToolSetWidget *SCustomizeToolsetWizard::palette() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    return gui ? gui->toolSetWidget() : nullptr;
}

// The connection handle is stored so that this single slot can be cut while the list's other
// connections stay in place.
void SCustomizeToolsetWizard::connectToolsetNameSlot(bool on)
{
    if (on)
        m_toolsetNameConnection = connect(m_toolsetList, &QListWidget::itemChanged, this,
                                          &SCustomizeToolsetWizard::slotOnToolsetNameChanged);
    else
        disconnect(m_toolsetNameConnection);
}

// Tells the user about an empty KELIO_HOME but still returns the text as it is; the caller is not
// stopped.
QString SCustomizeToolsetWizard::installationFolder()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty()) {
        SMessageBox::critical(this, kToolsetEditorTitle, tr("Incorrect %1_HOME! Please check %1_HOME").arg(QStringLiteral("KELIO")),
                              QMessageBox::Ok);
    }
    return home;
}

// Adds the device-model filter and the reporting of errors to the global function of the same
// name, which is why the call inside needs the leading colons. A false result does not remove the
// record.
bool SCustomizeToolsetWizard::readToolsetFile(SToolsetInfo &toolset)
{
    QString message;
    if (::readToolsetFile(toolset, m_filter, &message))
        return true;
    // The reader's text is matched word for word, so a new wording there would also have to be
    // made here for the translation to be found.
    if (message == QLatin1String("Cannot Parse XML DOM Tree"))
        message = tr("Cannot Parse XML DOM Tree");
    // A dialog that is not shown collects its failures, and slotOnApplyClicked() reports them
    // together. The path is added unless the message already contains it.
    if (m_withoutShowing)
        m_unnamedReadFailures.append(message.contains(toolset.filePath()) ? message
                                                                           : message + QStringLiteral(": ") + toolset.filePath());
    else
        SMessageBox::warning(this, kToolsetEditorTitle, message, QMessageBox::Ok);
    return false;
}

// The order of the steps matters. The filter is taken before any file is read, the records exist
// before a row is selected, and the reference set is complete before that selection fills
// availableComboBox from it.
void SCustomizeToolsetWizard::loadToolsets()
{
    m_filter = toolsetModelFilterOfCurrentScenario();
    if (SSDToolSetWidget *tools = palette()) {
        m_paletteTable = tools->toolsetTable();
    } else {
        // Without a palette (no designer window) the user's folder is what
        // an Apply must cover.
        const QString folder = userToolsetFolder();
        // Hidden files count here as they do in the clean-up of slotOnApplyClicked(), so both look
        // at the same set of files. Radio.xml becomes the entry Radio, with its last four
        // characters cut off.
        for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (toolsetEditorIsXml(file))
                m_paletteTable.insert(file.chopped(4), folder + file);
    }
    if (m_paletteTable.isEmpty())
        removeToolsetButton->setEnabled(false);
    {
        // The toolset shown first is chosen below, once every record exists.
        const QSignalBlocker blockCombo(toolsetNameCombo);
        const QSignalBlocker blockList(m_toolsetList);
        // One pass in key order fills the rows, the combo and m_toolsets, which gives a toolset
        // the same position in all three.
        for (auto it = m_paletteTable.cbegin(); it != m_paletteTable.cend(); ++it) {
            m_toolsetList->addItem(toolsetEditorItem(it.key()));
            if (toolsetNameCombo->findText(it.key(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                toolsetNameCombo->addItem(it.key());
            auto *toolset = new SToolsetInfo(it.key(), it.value());
            // Keeps the name and path as loaded. A rename changes both in the record, yet Apply
            // must still find the old file of a toolset that could not be read.
            m_origins.insert(toolset, SToolsetOrigin{it.key(), it.value()});
            // The result is not used: a toolset that failed to load keeps its record, otherwise
            // the rows and m_toolsets would shift against each other.
            readToolsetFile(*toolset);
            m_toolsets.append(toolset);
        }
    }
    // The reference set only supplies tools to copy. It is not put into m_toolsets, so Apply does
    // not write it.
    m_reference.setFilePath(installationFolder() + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    readToolsetFile(m_reference);
    addDeviceModelTools(m_reference);
    // Comes after the device models: platforms skip names already present in Network Components,
    // so a device model added there wins over a platform of the same name.
    addPlatformTools(m_reference);

    // The blockers are gone by now, so this runs slotOnToolsetItemSelectionChanged(), which shows
    // the toolbars and tools of the first toolset.
    if (m_toolsetList->count() > 0)
        m_toolsetList->setCurrentRow(0);
    if (m_toolbarList->selectedItems().isEmpty())
        removeToolbarButton->setEnabled(false);
    // Ok takes an enabled button for unsaved changes, and loading is not a change.
    applyButton->setEnabled(false);
}

// Turns each router model of the open scenario into a tool and picks its toolbar by the model's
// type entry. Known types go into existing toolbars only: if the reference set lacks the toolbar,
// the model is not offered.
void SCustomizeToolsetWizard::addDeviceModelTools(SToolsetInfo &reference)
{
    S3DVisualizerScenario *scenario = toolsetEditorScenario();
    if (!scenario)
        return;
    const QString home = installationFolder();
    for (const SRouterModel *model : scenario->routerModelLibrary()->models()) {
        if (!model)
            continue;
        SToolInfo tool;
        for (const SModVariableEntry *entry : model->variables()) {
            if (entry->keyword == QLatin1String("ROUTER-MODEL")) {
                // The property type set here is provisional, since each branch below overwrites
                // it. Name, tooltip and user model keep the model's name.
                tool.name = tool.tooltip = tool.propertyType = tool.userModel = entry->value;
            } else if (entry->keyword == QLatin1String("#%TYPE")) {
                tool.type = entry->value;
            } else if (entry->keyword == QLatin1String("NODE-ICON") || entry->keyword == QLatin1String("GUI-NODE-2D-ICON")) {
                // Either keyword sets the icon, so when a model has both, the later entry wins.
                tool.icon = home + QLatin1Char('/') + entry->value;
            }
        }
        QString toolbarName;
        // For example, SATELLITE gives the property type Satellite and the toolbar Network
        // Components, while SWITCH gives Switch and the toolbar Devices. The comparison is exact,
        // so other spellings end in the last branch.
        if (tool.type == QLatin1String("SWITCH")) {
            tool.propertyType = QStringLiteral("Switch");
            tool.categoryType = toolbarName = kToolsetEditorDevices;
        } else if (tool.type == QLatin1String("DEVICE")) {
            tool.propertyType = QStringLiteral("Device");
            tool.categoryType = toolbarName = kToolsetEditorDevices;
        } else if (tool.type == QLatin1String("SATELLITE")) {
            tool.propertyType = QStringLiteral("Satellite");
            tool.categoryType = toolbarName = kToolsetEditorComponents;
        } else if (tool.type == QLatin1String("WIRED-SUBNET")) {
            tool.propertyType = QStringLiteral("WiredSubnet");
            tool.categoryType = toolbarName = kToolsetEditorComponents;
        } else if (tool.type == QLatin1String("WIRELESS-SUBNET")) {
            tool.propertyType = QStringLiteral("WirelessSubnet");
            tool.categoryType = toolbarName = kToolsetEditorComponents;
        } else {
            // The tool keeps the model's name as its user model: with
            // "Device" there the reader would drop it at the next load.
            tool.propertyType = QStringLiteral("Device");
            tool.categoryType = kToolsetEditorUnknown;
            auto *toolbar = new SToolbarInfo(kToolsetEditorUnknown);
            toolbar->addTool(new SToolInfo(tool));
            reference.addToolbar(toolbar);
            // The tool already has its toolbar and toolbarName is empty, so the search below is
            // skipped.
            continue;
        }
        // The local record ends with this round, so each matching toolbar gets a tool object of
        // its own.
        for (SToolbarInfo *toolbar : reference.toolbars())
            if (toolbar->name() == toolbarName && !toolsetEditorHasTool(toolbar, tool.name))
                toolbar->addTool(new SToolInfo(tool));
    }
}

// Platforms go into the first toolbar called Network Components; without such a toolbar none is
// offered.
void SCustomizeToolsetWizard::addPlatformTools(SToolsetInfo &reference)
{
    SToolbarInfo *components = nullptr;
    for (SToolbarInfo *toolbar : reference.toolbars()) {
        if (toolbar->name() == kToolsetEditorComponents) {
            components = toolbar;
            break;
        }
    }
    if (!components)
        return;
    for (const SPlatform *platform : SPlatformLibrary::instance()->platforms()) {
        if (!platform || toolsetEditorHasTool(components, platform->name))
            continue;
        auto *tool = new SToolInfo;
        tool->name = tool->tooltip = tool->userModel = platform->name;
        // Unlike the icons of device models, this one is stored without the installation folder in
        // front.
        tool->icon = platform->iconfile.isEmpty() ? QStringLiteral("hierarchy.png") : platform->iconfile;
        tool->propertyType = platform->propertytype;
        tool->categoryType = kToolsetEditorComponents;
        components->addTool(tool);
    }
}

// Reads Standard.xml afresh instead of copying m_reference, which also holds the scenario's device
// models and the platforms. The set read here is a local, so its toolbars and tools are copied
// before it ends, and the copies carry no user model.
void SCustomizeToolsetWizard::copyStandardToolbars(SToolsetInfo &toolset)
{
    SToolsetInfo standard(QStringLiteral("Standard"), installationFolder() + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    readToolsetFile(standard);
    for (const SToolbarInfo *source : standard.toolbars()) {
        auto *toolbar = new SToolbarInfo(source->name());
        for (const SToolInfo *tool : source->tools()) {
            auto *copy = new SToolInfo(*tool);
            copy->userModel.clear();
            toolbar->addTool(copy);
        }
        toolset.addToolbar(toolbar);
    }
}

// Matches the exact name, letter case included, and gives null when no record has it; the callers
// test for that.
SToolsetInfo *SCustomizeToolsetWizard::toolsetNamed(const QString &name) const
{
    for (SToolsetInfo *toolset : m_toolsets)
        if (toolset->name() == name)
            return toolset;
    return nullptr;
}

// ---- showing ---------------------------------------------------------------------

void SCustomizeToolsetWizard::slotOnListItemClicked(QListWidgetItem *item)
{
    // A null item comes from slotOnApplyClicked() when the list has no current row, for instance
    // after the last toolset was removed.
    if (!item)
        return;
    const QString name = item->text();
    const int entry = toolsetNameCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A changed index runs slotOnToolsetNameComboChanged(), which selects this row again and fills
    // the lists. The two slots do not go round in circles, because selecting what is already
    // current emits nothing. The lists are cleared afterwards, so no toolbar shows twice.
    if (entry >= 0)
        toolsetNameCombo->setCurrentIndex(entry);
    m_toolbarList->clear();
    toolsetDataFrame->setEnabled(true);
    for (SToolsetInfo *toolset : std::as_const(m_toolsets)) {
        if (toolset->name() != name)
            continue;
        m_currentToolset = toolset;
        showToolbarsOf(toolset);
        removeToolbarButton->setEnabled(false);
    }
    // Refilling moves the combo from index -1 to 0, and that signal fills availableListWidget. It
    // has to follow showToolbarsOf(), because the copy buttons are switched on there only if
    // selectedComboBox already has entries.
    availableComboBox->clear();
    fillToolCategoryCombo();
}

// Fills the toolbar rows and selectedComboBox side by side, so an index in either one is the
// toolbar's position in the record. The caller must have emptied m_toolbarList and set
// m_currentToolset first: the first combo entry already fires slotOnSelectedComboChanged(), which
// reads the tools from that toolset.
void SCustomizeToolsetWizard::showToolbarsOf(SToolsetInfo *toolset)
{
    selectedComboBox->clear();
    if (!toolset)
        return;
    for (const SToolbarInfo *toolbar : toolset->toolbars()) {
        m_toolbarList->addItem(toolsetEditorItem(toolbar->name()));
        selectedComboBox->addItem(toolbar->name());
    }
    const bool any = !toolset->toolbars().isEmpty();
    if (!any)
        removeToolbarButton->setEnabled(false);
    availableFrame->setEnabled(any);
    selectedFrame->setEnabled(any);
}

// Only appends, so the caller has to clear availableComboBox first; sourceToolbar() relies on an
// entry's index being the toolbar's position.
void SCustomizeToolsetWizard::fillToolCategoryCombo()
{
    if (m_reference.toolbars().isEmpty())
        setCopyButtonsEnabled(false);
    for (const SToolbarInfo *toolbar : m_reference.toolbars())
        availableComboBox->addItem(toolbar->name());
}

void SCustomizeToolsetWizard::slotOnToolsetItemSelectionChanged()
{
    QListWidgetItem *item = m_toolsetList->currentItem();
    if (m_toolsetList->currentRow() < 0 || !item) {
        removeToolsetButton->setEnabled(false);
        return;
    }
    removeToolsetButton->setEnabled(true);
    // Taken at selection, before an edit can begin, because validateToolsetName() puts this text
    // back when it refuses a new name.
    m_rememberedToolsetName = item->text();
    slotOnListItemClicked(item);
}

// Leads from the combo to the list. If the row was not current yet, selecting it already fills the
// lists through the selection slot. If it was, no signal comes, and the filling below does the
// work.
void SCustomizeToolsetWizard::slotOnToolsetNameComboChanged(const QString &text)
{
    for (int row = 0; row < m_toolsetList->count(); ++row) {
        if (m_toolsetList->item(row)->text() != text)
            continue;
        m_toolsetList->setCurrentRow(row);
        m_toolbarList->clear();
        toolsetDataFrame->setEnabled(true);
        for (SToolsetInfo *toolset : std::as_const(m_toolsets)) {
            if (toolset->name() == text) {
                m_currentToolset = toolset;
                showToolbarsOf(toolset);
            }
        }
        availableComboBox->clear();
        fillToolCategoryCombo();
    }
}

// ---- names ----------------------------------------------------------------------

QString SCustomizeToolsetWizard::validateToolsetName(QListWidgetItem *item)
{
    // Carries the verdict to slotOnToolsetNameChanged(), since the returned text is a usable name
    // whether or not the new one was accepted.
    m_nameAccepted = true;
    // Trimming comes first, so a name made of blanks counts as empty and " Radio " is kept as
    // "Radio".
    const QString name = item->text().trimmed();
    auto refuse = [&](const QString &text) {
        SMessageBox::critical(this, kToolsetEditorTitle, text, QMessageBox::Ok);
        item->setText(m_rememberedToolsetName);
        m_nameAccepted = false;
    };
    // The name also becomes the file name. With a slash in it, for example, the path would point
    // into another folder.
    static const QString forbidden = QStringLiteral("?\\*</|\">:&");
    if (name.isEmpty()) {
        refuse(tr("Toolset name can not be empty."));
        return m_rememberedToolsetName;
    }
    for (const QChar c : forbidden) {
        if (name.contains(c)) {
            refuse(tr("Toolset name cannot contain following characters:\n *,\\,<,>,?,|,:,&,\",/"));
            return m_rememberedToolsetName;
        }
    }
    // Letter case is ignored because Radio.xml and radio.xml are one file on file systems that do
    // not tell them apart. The edited row is left out, as it would clash with itself.
    for (int row = 0; row < m_toolsetList->count(); ++row) {
        QListWidgetItem *other = m_toolsetList->item(row);
        if (other != item && other->text().compare(name, Qt::CaseInsensitive) == 0) {
            refuse(tr("A toolset with this name already exists.\nPlease use a different name."));
            break;
        }
    }
    if (m_nameAccepted)
        item->setText(name);
    // Accepted names and duplicates both get here. For a duplicate the item shows the old name
    // again, so reading the item back is right in both cases.
    m_rememberedToolsetName = item->text();
    return m_rememberedToolsetName;
}

QString SCustomizeToolsetWizard::validateToolbarName(QListWidgetItem *item)
{
    // Texts put back here are known to be valid: no second round.
    const QSignalBlocker block(m_toolbarList);
    // Unlike for toolsets, no characters are refused, since no file name is built from a toolbar
    // name.
    const QString name = item->text().trimmed();
    if (name.isEmpty()) {
        SMessageBox::critical(this, kToolsetEditorTitle, QStringLiteral("Invalid toolbar name! Toolbar name can not be empty"),
                              QMessageBox::Ok);
        item->setText(m_rememberedToolbarName);
        return m_rememberedToolbarName;
    }
    bool accepted = true;
    for (int row = 0; row < m_toolbarList->count(); ++row) {
        QListWidgetItem *other = m_toolbarList->item(row);
        if (other != item && other->text().compare(name, Qt::CaseInsensitive) == 0) {
            SMessageBox::critical(this, kToolsetEditorTitle, tr("Toolbar should not be repeated"), QMessageBox::Ok);
            item->setText(m_rememberedToolbarName);
            accepted = false;
            break;
        }
    }
    if (accepted)
        item->setText(name);
    // Whatever the item shows now, new or restored, is the text to fall back to at the next
    // refusal.
    m_rememberedToolbarName = item->text();
    return m_rememberedToolbarName;
}

// ---- toolsets -----------------------------------------------------------------

void SCustomizeToolsetWizard::slotOnAddToolset()
{
    m_toolbarList->clear();
    selectedListWidget->clear();
    toolsetDataFrame->setEnabled(true);

    // Counting starts at 0 each time, so the lowest free number is taken: with Toolset0 and
    // Toolset2 in the list, the new one is Toolset1.
    m_toolsetCounter = 0;
    QString name = QStringLiteral("Toolset%1").arg(m_toolsetCounter);
    // Ignores letter case as validateToolsetName() does, so the search passes over names that the
    // rename check would call duplicates.
    auto taken = [this](const QString &candidate) {
        for (int row = 0; row < m_toolsetList->count(); ++row)
            if (m_toolsetList->item(row)->text().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (taken(name) && m_toolsetCounter < 0xffff)
        name = QStringLiteral("Toolset%1").arg(++m_toolsetCounter);

    if (toolsetNameCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        toolsetNameCombo->addItem(name);
    m_toolsetList->addItem(toolsetEditorItem(name));
    // Runs the selection slots while the new toolset has no record yet, so m_currentToolset still
    // points to the earlier one. That is why it is set further down and the toolbars are then
    // shown by a direct call.
    m_toolsetList->setCurrentRow(m_toolsetList->count() - 1);

    auto *toolset = new SToolsetInfo(name, userToolsetFolder() + name + QStringLiteral(".xml"));
    m_addedToolsetNames.append(name);
    // Appended at the end like the row and the combo entry, which keeps the three in step.
    m_toolsets.append(toolset);
    // The record must have its toolbars before showToolbarsOf() reads them.
    copyStandardToolbars(*toolset);
    removeToolsetButton->setEnabled(true);
    addToolbarButton->setEnabled(true);
    m_currentToolset = toolset;
    m_toolbarList->clear();
    showToolbarsOf(toolset);
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnRemoveToolset()
{
    const int row = m_toolsetList->currentRow();
    if (row < 0 || !m_toolsetList->currentItem())
        return;
    // The row is the record's index. Only the record goes now; its file stays until Apply removes
    // what no remaining toolset claims, so a Cancel loses nothing.
    if (row < m_toolsets.size()) {
        SToolsetInfo *toolset = m_toolsets.takeAt(row);
        if (m_currentToolset == toolset) {
            // Both pointers are dropped before the record is deleted, because later slots would
            // otherwise go through them.
            m_currentToolset = nullptr;
            m_currentToolbar = nullptr;
        }
        m_addedToolsetNames.removeAll(toolset->name());
        // The map is keyed by address. A leftover entry could be taken for a later record that
        // happens to get the same address.
        m_origins.remove(toolset);
        delete toolset;
    }
    {
        // No slot may run between the two removals, while rows, combo entries and records are out
        // of step. The selection is brought up to date by hand below.
        const QSignalBlocker blockCombo(toolsetNameCombo);
        const QSignalBlocker blockList(m_toolsetList);
        delete m_toolsetList->takeItem(row);
        toolsetNameCombo->removeItem(row);
    }
    // With the signals blocked nothing has emptied the dependent lists, so everything that showed
    // the last toolset is cleared and switched off here.
    if (m_toolsetList->count() == 0) {
        removeToolsetButton->setEnabled(false);
        addToolbarButton->setEnabled(false);
        removeToolbarButton->setEnabled(false);
        toolsetNameCombo->clear();
        selectedComboBox->clear();
        availableComboBox->clear();
        m_toolbarList->clear();
        selectedListWidget->clear();
        availableListWidget->clear();
        availableFrame->setEnabled(false);
        selectedFrame->setEnabled(false);
        setCopyButtonsEnabled(false);
        setRemoveToolButtonsEnabled(false);
    } else {
        // Removing the row moved the current row unheard. If it already is the last one, selecting
        // it again would emit nothing, so the slot is called directly. With two rows left, a
        // current row 1 gets the direct call, while a current row 0 moves to 1 and the signal does
        // the rest.
        const int last = m_toolsetList->count() - 1;
        if (m_toolsetList->currentRow() == last)
            slotOnToolsetItemSelectionChanged();
        else
            m_toolsetList->setCurrentRow(last);
    }
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnToolsetNameChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = m_toolsetList->row(item);
    if (row < 0 || row >= m_toolsets.size())
        return;
    SToolsetInfo *toolset = m_toolsets.at(row);
    // Read before validation, while the record still has the old name; comparing with it tells a
    // real rename from an edit that ended in the same text.
    const QString oldName = toolset->name();
    // Validation writes the item's text, trimmed or restored, and each write that changes it would
    // call this slot again.
    connectToolsetNameSlot(false);
    const QString name = validateToolsetName(item);
    connectToolsetNameSlot(true);
    if (!m_nameAccepted || name == oldName)
        return;
    // The palette and the files learn of the new name at Apply: a Cancel
    // leaves both as they were.
    toolset->setName(name);
    // The path follows the name. At Apply the toolset is written under the new name, and the old
    // file goes as one that no toolset claims.
    toolset->setFilePath(userToolsetFolder() + name + QStringLiteral(".xml"));
    const int added = m_addedToolsetNames.indexOf(oldName);
    if (added >= 0)
        m_addedToolsetNames[added] = name;
    // The toolset's row is also its index in the combo.
    toolsetNameCombo->setItemText(row, name);
    applyButton->setEnabled(true);
}

// ---- toolbars -------------------------------------------------------------------

void SCustomizeToolsetWizard::slotOnToolbarItemSelectionChanged()
{
    if (m_toolbarList->selectedItems().isEmpty()) {
        removeToolbarButton->setEnabled(false);
        return;
    }
    removeToolbarButton->setEnabled(true);
    // Kept for validateToolbarName(), which puts this text back when it refuses a rename.
    if (QListWidgetItem *item = m_toolbarList->currentItem())
        m_rememberedToolbarName = item->text();
}

void SCustomizeToolsetWizard::slotOnToolbarListItemClicked(QListWidgetItem *item)
{
    if (!item || item->text().isEmpty())
        return;
    m_currentToolset = toolsetNamed(toolsetNameCombo->currentText());
    const int row = m_toolbarList->row(item);
    // The toolbar is found by its row and not by its text; value() gives null for a row outside
    // the list.
    m_currentToolbar = m_currentToolset ? m_currentToolset->toolbars().value(row) : nullptr;
}

void SCustomizeToolsetWizard::slotOnAddToolbar()
{
    SToolsetInfo *toolset = toolsetNamed(toolsetNameCombo->currentText());
    if (!toolset)
        return;
    // The counter is not reset here, unlike the one for toolsets, so numbers below the last one
    // reached are not tried again.
    QString name = QStringLiteral("Toolbar%1").arg(m_toolbarCounter);
    // Each clash raises the number and restarts at row 0, because an earlier row may hold the new
    // name. With the counter at 0 and the rows Toolbar1 and Toolbar0, the second row clashes, then
    // Toolbar1 clashes with the first, and Toolbar2 is free.
    for (int row = 0; row < m_toolbarList->count() && m_toolbarCounter < 0xffff; ++row) {
        if (m_toolbarList->item(row)->text() == name) {
            name = QStringLiteral("Toolbar%1").arg(++m_toolbarCounter);
            row = -1;
        }
    }
    auto *toolbar = new SToolbarInfo(name);
    // The record comes before the combo entry: a first entry fires slotOnSelectedComboChanged(),
    // which looks into the toolset's toolbars.
    toolset->addToolbar(toolbar);
    m_currentToolset = toolset;
    m_currentToolbar = toolbar;
    QListWidgetItem *item = toolsetEditorItem(name);
    m_toolbarList->addItem(item);
    selectedComboBox->addItem(name);
    if (m_toolbarList->count() == 1)
        removeToolbarButton->setEnabled(true);
    availableFrame->setEnabled(true);
    selectedFrame->setEnabled(true);
    if (availableListWidget->count() > 0)
        setCopyButtonsEnabled(true);
    // Selecting the row also remembers its name for a refused rename. Tools are still copied to
    // the toolbar shown in selectedComboBox, not to the row selected here.
    m_toolbarList->setCurrentItem(item);
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnRemoveToolbar()
{
    QListWidgetItem *item = m_toolbarList->currentItem();
    if (!item)
        return;
    SToolsetInfo *toolset = toolsetNamed(toolsetNameCombo->currentText());
    const QString name = item->text();
    if (toolset) {
        m_currentToolset = toolset;
        // Checked before removeToolbar(), so m_currentToolbar is not left pointing to a toolbar
        // that has been taken out.
        for (const SToolbarInfo *toolbar : toolset->toolbars())
            if (toolbar->name() == name && toolbar == m_currentToolbar)
                m_currentToolbar = nullptr;
        toolset->removeToolbar(name);
    }
    // Every namesake went from the record, so every namesake row goes too:
    // rows and combo entries stay in step with the toolbars.
    for (int row = m_toolbarList->count() - 1; row >= 0; --row)
        if (m_toolbarList->item(row)->text() == name)
            delete m_toolbarList->takeItem(row);
    // Going backwards keeps the indexes still to be visited valid. Removing the entry on show
    // moves the combo on, and its slot then refills selectedListWidget.
    for (int index = selectedComboBox->count() - 1; index >= 0; --index)
        if (selectedComboBox->itemText(index) == name)
            selectedComboBox->removeItem(index);
    // Without a toolbar there is no target for copies and nothing to remove from. The frames stay
    // off until slotOnAddToolbar() or showToolbarsOf() switches them on again.
    if (!toolset || toolset->toolbars().isEmpty()) {
        removeToolbarButton->setEnabled(false);
        availableFrame->setEnabled(false);
        selectedFrame->setEnabled(false);
        setCopyButtonsEnabled(false);
        selectedListWidget->clear();
        setRemoveToolButtonsEnabled(false);
    }
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnToolbarNameChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    // Validation blocks the list's signals itself, so the text it writes does not bring this slot
    // up again.
    const QString name = validateToolbarName(item);
    if (!m_currentToolset)
        return;
    const int row = m_toolbarList->row(item);
    SToolbarInfo *toolbar = m_currentToolset->toolbars().value(row);
    if (!toolbar)
        return;
    // Has to be compared before setName(), after which the two names would be equal.
    if (toolbar->name() != name)
        applyButton->setEnabled(true);
    toolbar->setName(name);
    m_currentToolbar = toolbar;
    if (row < selectedComboBox->count())
        selectedComboBox->setItemText(row, name);
}

void SCustomizeToolsetWizard::slotItemTextModified(const QString &)
{
    applyButton->setEnabled(true);
}

// ---- tools ----------------------------------------------------------------------

void SCustomizeToolsetWizard::setCopyButtonsEnabled(bool on)
{
    moveAllRightButton->setEnabled(on);
    moveOneRightButton->setEnabled(on);
}

void SCustomizeToolsetWizard::setRemoveToolButtonsEnabled(bool on)
{
    moveOneLeftButton->setEnabled(on);
    moveAllLeftButton->setEnabled(on);
}

// The combo was filled in toolbar order, so its index is the position in the reference set. An
// empty combo has index -1, for which value() gives null.
SToolbarInfo *SCustomizeToolsetWizard::sourceToolbar() const
{
    return m_reference.toolbars().value(availableComboBox->currentIndex());
}

// Relies on selectedComboBox showing the toolbars of m_currentToolset in their order; the result
// is null without a toolset or without an entry.
SToolbarInfo *SCustomizeToolsetWizard::targetToolbar() const
{
    return m_currentToolset ? m_currentToolset->toolbars().value(selectedComboBox->currentIndex()) : nullptr;
}

// Lists the tools of the reference toolbars with the chosen name. Clearing the combo also leads
// here, with index -1 and an empty text, and normally leaves the list empty and the copy buttons
// off.
void SCustomizeToolsetWizard::slotOnAvailableComboChanged(const QString &text)
{
    availableListWidget->clear();
    for (const SToolbarInfo *toolbar : m_reference.toolbars())
        if (toolbar->name() == text)
            for (const SToolInfo *tool : toolbar->tools())
                availableListWidget->addItem(tool->name);
    if (availableListWidget->count() == 0) {
        setCopyButtonsEnabled(false);
    } else if (selectedComboBox->count() > 0) {
        // Copying needs a tool on the left and a toolbar on the right, so both are required before
        // the buttons come on.
        setCopyButtonsEnabled(true);
        availableListWidget->setCurrentRow(0);
    }
}

void SCustomizeToolsetWizard::slotOnSelectedComboChanged(const QString &text)
{
    // Emptied here because showToolsOfToolbar() only appends.
    selectedListWidget->clear();
    showToolsOfToolbar(text);
}

// Adds rows in the order of the toolbar's tools. slotOnOneLeftButton() depends on this when it
// deletes a row by the tool's position.
void SCustomizeToolsetWizard::showToolsOfToolbar(const QString &name)
{
    if (!m_currentToolset)
        return;
    if (name.isEmpty()) {
        setCopyButtonsEnabled(false);
    } else {
        for (const SToolbarInfo *toolbar : m_currentToolset->toolbars())
            if (toolbar->name() == name)
                for (const SToolInfo *tool : toolbar->tools())
                    selectedListWidget->addItem(tool->name);
        if (availableListWidget->count() > 0)
            setCopyButtonsEnabled(true);
    }
    showAfterRemovingTools();
}

// Serves refills and copies as well as removals: it matches the remove buttons to the list and
// selects row 0, so that they have a current item to work on.
void SCustomizeToolsetWizard::showAfterRemovingTools()
{
    const bool any = selectedListWidget->count() > 0;
    setRemoveToolButtonsEnabled(any);
    if (any)
        selectedListWidget->setCurrentRow(0);
}

bool SCustomizeToolsetWizard::askOverwrite(const QString &text, const QString &acceptText)
{
    SMessageBox box(QMessageBox::Question, kToolsetEditorTitle, text, QMessageBox::NoButton, this);
    QPushButton *overwrite = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("QObject", "Cancel"), QMessageBox::RejectRole);
    // Ties Escape to Cancel explicitly, as the box has custom buttons only.
    box.setEscapeButton(cancel);
    SMessageBox::run(box);
    // Closing the box any other way counts as Cancel.
    return box.clickedButton() == overwrite;
}

// Copies the selected tool, so the reference set keeps its own and can supply the same tool to
// several toolbars. When the target already holds the name the user is asked, and an accepted
// overwrite adds no row because the name is listed already.
void SCustomizeToolsetWizard::slotOnMoveOneRight()
{
    SToolbarInfo *source = sourceToolbar();
    SToolbarInfo *target = targetToolbar();
    QListWidgetItem *item = availableListWidget->currentItem();
    if (source && target && item) {
        const SToolInfo *found = nullptr;
        for (const SToolInfo *tool : source->tools()) {
            if (tool->name == item->text()) {
                found = tool;
                break;
            }
        }
        if (found) {
            bool held = false;
            for (const SToolInfo *tool : target->tools())
                held = held || tool->name == found->name;
            if (held) {
                if (askOverwrite(tr("Do you want to Overwrite the existing duplicate Name tool in the toolbar ?"),
                                 QCoreApplication::translate("QObject", "Overwrite"))) {
                    target->addTool(new SToolInfo(*found), true);
                    applyButton->setEnabled(true);
                }
            } else {
                target->addTool(new SToolInfo(*found));
                selectedListWidget->addItem(found->name);
                applyButton->setEnabled(true);
            }
        }
    }
    if (selectedListWidget->count() > 0)
        showAfterRemovingTools();
}

// Works in two passes: the first only looks for a clash, so the question comes at most once, and
// the second copies. A refusal skips the clashing tools alone: with A and B on the left and B on
// the right, Cancel keeps the old B and still adds A.
void SCustomizeToolsetWizard::slotOnMoveAllRight()
{
    SToolbarInfo *source = sourceToolbar();
    SToolbarInfo *target = targetToolbar();
    if (source && target) {
        auto firstNamed = [](const SToolbarInfo *toolbar, const QString &name) -> const SToolInfo * {
            for (const SToolInfo *tool : toolbar->tools())
                if (tool->name == name)
                    return tool;
            return nullptr;
        };
        bool clash = false;
        for (int row = 0; row < availableListWidget->count() && !clash; ++row) {
            const QString name = availableListWidget->item(row)->text();
            clash = firstNamed(source, name) && firstNamed(target, name);
        }
        const bool overwrite = clash
                               && askOverwrite(tr("Do you want to Overwrite All the existing duplicate Name tools in the toolbar ?"),
                                               QCoreApplication::translate("QObject", "Overwrite All"));
        for (int row = 0; row < availableListWidget->count(); ++row) {
            const SToolInfo *tool = firstNamed(source, availableListWidget->item(row)->text());
            if (!tool)
                continue;
            // Tested against the target as it grows, so a name listed twice on the left gets one
            // row on the right.
            if (firstNamed(target, tool->name)) {
                if (overwrite)
                    target->addTool(new SToolInfo(*tool), true);
            } else {
                target->addTool(new SToolInfo(*tool));
                selectedListWidget->addItem(tool->name);
            }
        }
    }
    if (selectedListWidget->count() > 0)
        showAfterRemovingTools();
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnOneLeftButton()
{
    SToolbarInfo *target = targetToolbar();
    QListWidgetItem *item = selectedListWidget->currentItem();
    if (!item || item->text().isEmpty())
        return;
    if (target) {
        // Searches by index, because the position of the tool is also the row to delete.
        for (qsizetype i = 0; i < target->tools().size(); ++i) {
            if (target->tools().at(i)->name != item->text())
                continue;
            target->removeTool(item->text());
            if (i < selectedListWidget->count())
                delete selectedListWidget->takeItem(int(i));
            // The loop has to end here: the tool list has changed under it, and item may be the
            // row just deleted.
            break;
        }
    }
    if (selectedListWidget->count() == 0)
        setRemoveToolButtonsEnabled(false);
    applyButton->setEnabled(true);
}

void SCustomizeToolsetWizard::slotOnMoveAllLeft()
{
    SToolbarInfo *target = targetToolbar();
    while (selectedListWidget->count() > 0) {
        if (target && !target->tools().isEmpty())
            target->removeTool(selectedListWidget->item(0)->text());
        // Taking a row in each round ends the loop for certain, whether or not the toolbar held
        // that name.
        delete selectedListWidget->takeItem(0);
    }
    setRemoveToolButtonsEnabled(false);
    applyButton->setEnabled(true);
}

// ---- Apply ----------------------------------------------------------------------

void SCustomizeToolsetWizard::slotOnApplyClicked()
{
    // Device-model tools are judged against the open scenario's library:
    // without one nothing can be rewritten safely.
    if (!toolsetEditorScenario()) {
        // Returning with the Apply button still enabled is what makes slotOnOkClicked() keep the
        // dialog open.
        toolsetEditorLog(QStringLiteral("Toolsets were not applied: no scenario is open"));
        if (!m_withoutShowing)
            SMessageBox::information(this, kToolsetEditorTitle,
                                     tr("Toolsets are applied against the device models of an open scenario.\n"
                                        "Open or create a scenario, then press Apply."),
                                     QMessageBox::Ok);
        return;
    }
    const QString folder = userToolsetFolder();
    // The user's folder may not exist before the first Apply; mkpath() accepts one that does.
    QDir().mkpath(folder);

    // Everything is written before anything is removed, so a failed write
    // leaves every file the palette knows in place.
    QSet<QString> keep;
    // Collects what the palette is to offer, name to path, while keep collects the file names that
    // the clean-up must spare.
    QMap<QString, QString> table;
    for (SToolsetInfo *toolset : std::as_const(m_toolsets)) {
        if (toolset->readFailed()) {
            // What could not be read is not rewritten: its file stays as
            // the user left it, under its old name.
            const SToolsetOrigin origin = m_origins.value(toolset, SToolsetOrigin{toolset->name(), toolset->filePath()});
            // The clean-up lists bare file names, so the folder is cut off here; the palette's
            // table needs the full path.
            keep.insert(QFileInfo(origin.path).fileName());
            table.insert(origin.name, origin.path);
            continue;
        }
        const QString path = folder + toolset->name() + QStringLiteral(".xml");
        QString error;
        // A failed write returns before the clean-up. Toolsets written so far stay written, and
        // the button stays enabled, so Apply can be repeated.
        if (!writeToolsetFile(*toolset, path, &error)) {
            SMessageBox::critical(this, kToolsetEditorTitle, error, QMessageBox::Ok);
            return;
        }
        keep.insert(toolset->name() + QStringLiteral(".xml"));
        table.insert(toolset->name(), path);
    }
    // The records take their new paths only after each write has succeeded; toolsets that could
    // not be read keep theirs.
    for (SToolsetInfo *toolset : std::as_const(m_toolsets))
        if (!toolset->readFailed())
            toolset->setFilePath(table.value(toolset->name()));

    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &file : files) {
        // After Radio was renamed to Radio2, keep holds Radio2.xml and the old Radio.xml is
        // removed here. Files of other types in the folder are left alone.
        if (!toolsetEditorIsXml(file) || keep.contains(file))
            continue;
        // A file that cannot be removed is only logged, since the toolsets themselves are already
        // written by now.
        QFile obsolete(folder + file);
        if (!obsolete.remove())
            toolsetEditorLog(QStringLiteral("Toolset file '%1' could not be removed: %2").arg(obsolete.fileName(), obsolete.errorString()));
    }

    if (SSDToolSetWidget *tools = palette()) {
        // The names are taken out as a list of their own, so the loop does not walk a table that
        // removeToolset() may be changing.
        const QStringList known = tools->toolsetTable().keys();
        for (const QString &name : known)
            if (!table.contains(name))
                tools->removeToolset(name);
        // Hands over each entry, known or not, so that a changed path reaches the palette as well.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            tools->addToolset(it.key(), it.value());
        // The file of the toolset on show may just have been rewritten, so it has to be read
        // again.
        tools->reloadCurrentToolset();
        m_paletteTable = tools->toolsetTable();
    }
    m_addedToolsetNames.clear();

    // Failures collected while loading are reported once and then cleared, so a second Apply does
    // not repeat them.
    if (!m_unnamedReadFailures.isEmpty()) {
        SMessageBox::warning(this, kToolsetEditorTitle,
                             tr("These toolset files could not be read and were left unchanged:") + QLatin1Char('\n')
                                 + m_unnamedReadFailures.join(QLatin1Char('\n')),
                             QMessageBox::Ok);
        m_unnamedReadFailures.clear();
    }
    // Shows the current toolset anew from the records. This fires several slots, so the Apply
    // button is switched off only afterwards.
    slotOnListItemClicked(m_toolsetList->currentItem());
    applyButton->setEnabled(false);
}

// Applies pending changes before closing. slotOnApplyClicked() returns no result, so success is
// read from the button, which it disables only at its very end.
void SCustomizeToolsetWizard::slotOnOkClicked()
{
    if (applyButton->isEnabled()) {
        slotOnApplyClicked();
        // A failed or refused Apply keeps the dialog, so the changes are
        // not lost.
        if (applyButton->isEnabled())
            return;
    }
    accept();
}
