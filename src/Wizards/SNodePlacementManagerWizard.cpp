/*
 * Edits the node groups of a scenario: how each group is placed, in which area, whether it moves,
 * and which nodes belong to it. The three group tables hold one row per entry of the scenario's
 * group list, so a row number doubles as a group position, with row 0 as the default group.
 * loadGroupTables builds those rows and also hands out the numbers and indices that the placement
 * and key functions rely on, so it has to run after the list changes. Placement settings travel
 * from the group's keys into the form and back, because applyGroupPlacement reads the form and not
 * the group. Membership moves stay in m_workingGroups, one list per row, until Apply or OK writes
 * them.
 */
#include "Wizards/SNodePlacementManagerWizard.h"

#include "ui_SNodePlacementManagerWizard.h"

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SNodePositionFile.h"

#include <QDomDocument>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QIntValidator>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Metres per degree of the placement area (6375000 m earth radius).
constexpr double metresPerDegree = 111264.73981463851;
const QString productTitle = QStringLiteral("Kelio");

// The chooser lives in a function-local static, built on first use and shared by all dialogs in
// the process. While it is empty, slotDeleteGroupButtonClicked asks through QInputDialog.
SNodePlacementManagerWizard::ItemChooser &itemChooser()
{
    static SNodePlacementManagerWizard::ItemChooser chooser;
    return chooser;
}

// While this is empty the mobility property dialog runs through its own exec(); once set, the
// runner gets the dialog pointer instead.
SNodePlacementManagerWizard::DialogRunner &dialogRunner()
{
    static SNodePlacementManagerWizard::DialogRunner runner;
    return runner;
}

// A runner set here stands in for the application's placement slot when a group is added.
SNodePlacementManagerWizard::PlacementRunner &placementRunner()
{
    static SNodePlacementManagerWizard::PlacementRunner runner;
    return runner;
}

// A number read as a double, truncated toward zero, in decimal.
QString wholeText(double v)
{
    // Converting an infinite value or a nan to an integer is undefined, so both become 0 first.
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // The clamp keeps the value inside the 64-bit range (about 9.22e18), as a larger double could
    // not be converted. 12.9 gives 12, and -0.5 gives 0 without a minus sign.
    return QString::number(qint64(std::trunc(std::clamp(v, -9.0e18, 9.0e18))));
}

// Fixed notation keeps exponents out of the text, which the decimal validator of the origin fields
// would not take. 12.5 becomes 12.500000, and a value that is not finite becomes 0.000000.
QString sixDecimals(double v)
{
    return QString::number(std::isfinite(v) ? v : 0.0, 'f', 6);
}

// Not a number counts as 0.
double numberOf(const QLineEdit *field)
{
    bool ok = false;
    // The C locale makes the decimal sign a point whatever the user's language, matching the text
    // that wholeText and sixDecimals write.
    const double v = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Empty text, a decimal such as 12.5 and a number past the int range all read as 0. numberOf
// differs here: it keeps the fraction and the larger values.
int integerOf(const QLineEdit *field)
{
    bool ok = false;
    const int v = QLocale::c().toInt(field->text().trimmed(), &ok);
    return ok ? v : 0;
}

// The result of getVariable is not looked at; callers take empty text to mean that the group has
// no such key. The lookup uses the group's current index, the same one setGroupKey writes under.
QString groupKey(SGroupData *group, const QString &keyword)
{
    QString value;
    group->getVariable(keyword, group->groupIndex(), value);
    return value;
}

// The key is stored under the index the group has at this moment. If groupIndex changes later,
// groupKey looks elsewhere, so a group must have its index before its keys are written.
void setGroupKey(SGroupData *group, const QString &keyword, const QString &value)
{
    group->setVariable(new SModVariableEntry(keyword, value, group->groupIndex()));
}

void setParameter(SAbstractComponent *element, const QString &keyword, const QString &value, int index)
{
    element->setVariable(new SModVariableEntry(keyword, value, index));
}

// The two numbers of a stored "(a, b)"; false for anything else.
bool readPair(const QString &text, double &a, double &b)
{
    // Brackets are stripped wherever they stand, so "(10, 20)" and "10,20" give the same two
    // numbers.
    QString body = text;
    body.remove(QLatin1Char('('));
    body.remove(QLatin1Char(')'));
    const QStringList parts = body.split(QLatin1Char(','));
    // "(1, 2, 3)" splits into three parts and is refused instead of losing its last number.
    if (parts.size() != 2)
        return false;
    bool okA = false;
    bool okB = false;
    a = QLocale::c().toDouble(parts.at(0).trimmed(), &okA);
    b = QLocale::c().toDouble(parts.at(1).trimmed(), &okB);
    // Both outputs have been written by now even if this is false, so a caller must test the
    // result before using them.
    return okA && okB && std::isfinite(a) && std::isfinite(b);
}

// Every node and every switch with the id, each once.
// The switches by id, in the scenario's order, read once for a walk over
// many ids rather than a walk of every switch per id.
QHash<int, QList<SSwitch3D *>> switchesById(S3DVisualizerScenario *s)
{
    // The value is a list because several switches may carry the same id.
    QHash<int, QList<SSwitch3D *>> byId;
    for (SSwitch3D *sw : s->switches())
        if (sw)
            byId[sw->id()].append(sw);
    return byId;
}

// The node lookup comes first and the switches follow. An id without switches yields an empty list
// from value(), and nothing is inserted into the hash.
QList<SAbstractComponent *> elementsWithId(S3DVisualizerScenario *s, int id,
                                           const QHash<int, QList<SSwitch3D *>> &switches)
{
    QList<SAbstractComponent *> found;
    if (SAbstractComponent *first = s->getNodeById(id))
        found.append(first);
    // getNodeById may already have returned one of these switches; the check keeps it from being
    // handled twice.
    for (SSwitch3D *sw : switches.value(id))
        if (!found.contains(sw))
            found.append(sw);
    return found;
}
} // namespace

// The chooser is replaced for the whole process, not for one dialog. It gets the title, label and
// choices, and must set the bool it is given to true for its answer to count.
void SNodePlacementManagerWizard::setItemChooser(ItemChooser chooser)
{
    itemChooser() = std::move(chooser);
}

void SNodePlacementManagerWizard::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void SNodePlacementManagerWizard::setPlacementRunner(PlacementRunner runner)
{
    placementRunner() = std::move(runner);
}

// Copies the seed, grid unit and terrain area out of the scenario once; the slots work from these
// copies, so later changes to the global settings do not reach an open dialog. Without a scenario
// the members keep their initial values and the tables stay empty.
SNodePlacementManagerWizard::SNodePlacementManagerWizard(QWidget *parent, S3DVisualizerScenario *scenario)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::NodePlacementManagerWizard>())
    , m_scenario(scenario)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Node Group Manager"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    const QString addHome = installationHome();
    if (!addHome.isEmpty())
        m_ui->AddGroupButton->setIcon(QIcon(addHome + QStringLiteral("/gui/icons/3Dvisualizer/icons/addButton.png")));
    const QString removeHome = installationHome();
    if (!removeHome.isEmpty())
        m_ui->DeleteGroupButton->setIcon(
            QIcon(removeHome + QStringLiteral("/gui/icons/3Dvisualizer/icons/removeButton.png")));

    m_membershipEdited = false;
    SConfigGlobal *global = nullptr;
    if (S3DVisualizerScenario *s = this->scenario()) {
        global = s->configGlobal();
        m_scenarioSeed = global->seed();
        const double unit = global->gridUnit();
        // The unit is shown as a whole number, so 30.7 becomes 30. The range test comes before the
        // cast because a double outside the int range cannot be converted.
        m_scenarioGridUnit = std::isfinite(unit) && std::fabs(unit) < 2147483647.0 ? int(unit) : 0;
    }

    // One validator serves three fields. It limits typing only: QLineEdit::setText does not
    // validate, so a stored seed above 5000 is still shown as it is.
    auto *counts = new QIntValidator(0, 5000, this);
    counts->setLocale(QLocale::c());
    m_ui->lineEditNodes->setValidator(counts);
    // The count is derived from the group's member list and is shown for information, so it cannot
    // be typed.
    m_ui->lineEditNodes->setReadOnly(true);
    m_ui->lineEditSeed->setValidator(counts);
    m_ui->lineEditGridUnit->setValidator(counts);
    m_ui->lineEditSeed->setText(QString::number(m_scenarioSeed));
    m_ui->lineEditGridUnit->setText(QString::number(m_scenarioGridUnit));

    // Digits alone, or nothing, are accepted: no sign and no decimal point. Text put into these
    // fields by code therefore goes through wholeText where it comes from a double.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*\\d*")), this);
    digits->setLocale(QLocale::c());
    m_ui->XfieldDimLineEdit->setValidator(digits);
    m_ui->YfieldDimLineEdit->setValidator(digits);

    if (global) {
        const SScenarioSettings *settings = global->settings();
        // Any setting other than 1 is treated as the flat system in metres; 1 means latitude and
        // longitude.
        m_coordinateSystem = settings->coordinateSystem == 1 ? 1 : 0;
        if (m_coordinateSystem == 0) {
            m_extentX = settings->terrainDimensions[0];
            m_extentY = settings->terrainDimensions[1];
        } else {
            m_originX = settings->southWestCorner[0];
            m_originY = settings->southWestCorner[1];
            // Degrees are turned into radians and multiplied by the earth radius, the same factor
            // as metresPerDegree. Half a degree of latitude gives about 55632 m. The slots divide
            // by that constant to get degrees back, so the two must stay equal.
            m_extentX = (settings->northEastCorner[0] - settings->southWestCorner[0]) * 0.017453292519943295 * 6375000;
            double span = settings->northEastCorner[1] - settings->southWestCorner[1];
            // An area across the 180th meridian.
            if (span < 0)
                span += 360;
            // With the west edge at 179 and the east edge at -179 the span is -358, which becomes
            // 2 degrees and an extent of about 222529 m. Longitude uses the same factor at any
            // latitude, and longitudeOffset and the Y slots undo it with that factor.
            m_extentY = span * metresPerDegree;
        }
    }
    if (m_coordinateSystem == 0) {
        m_ui->XfieldLineEdit->setValidator(digits);
        m_ui->YfieldLineEdit->setValidator(digits);
    } else {
        m_ui->XfieldLabel->setText(tr("Latitude"));
        m_ui->XfieldDimLabel->setText(tr("Latitude"));
        m_ui->YfieldLabel->setText(tr("Longitude"));
        m_ui->YfieldDimLabel->setText(tr("Longitude"));
        // A lone minus sign or point also matches and is read as 0 by numberOf. The range is not
        // part of the pattern; the editingFinished slots bring the value back into the area.
        auto *signedDecimal =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\-?\\d*\\.?\\d*")), this);
        signedDecimal->setLocale(QLocale::c());
        m_ui->XfieldLineEdit->setValidator(signedDecimal);
        m_ui->YfieldLineEdit->setValidator(signedDecimal);
        m_ui->XfieldLineEdit->setToolTip(tr("Latitude of Origin"));
        m_ui->YfieldLineEdit->setToolTip(tr("Longitude of Origin"));
        m_ui->XfieldDimLineEdit->setToolTip(tr("Dimension along latitude in meters"));
        m_ui->YfieldDimLineEdit->setToolTip(tr("Dimension along longitude in meters"));
    }

    connect(m_ui->GroupMobilitycheckBox, &QCheckBox::stateChanged, this,
            &SNodePlacementManagerWizard::slotGroupMobCheckBoxChanged);
    connect(m_ui->pushButtonModifyMobilityParams, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotModifyMobilityParamsButtonClicked);
    connect(m_ui->placementType, &QComboBox::currentIndexChanged, this,
            &SNodePlacementManagerWizard::slotComboDataChanged);
    // editingFinished comes when the user leaves the field or presses Return, so a half-typed
    // number is not corrected. setText does not emit it, which lets the slots rewrite their own
    // field without calling themselves.
    connect(m_ui->XfieldLineEdit, &QLineEdit::editingFinished, this, &SNodePlacementManagerWizard::slotOnXfieldLineEdit);
    connect(m_ui->YfieldLineEdit, &QLineEdit::editingFinished, this, &SNodePlacementManagerWizard::slotOnYfieldLineEdit);
    connect(m_ui->XfieldDimLineEdit, &QLineEdit::editingFinished, this,
            &SNodePlacementManagerWizard::slotOnXfieldDimLineEditChanged);
    connect(m_ui->YfieldDimLineEdit, &QLineEdit::editingFinished, this,
            &SNodePlacementManagerWizard::slotOnYfieldDimLineEditChanged);
    connect(m_ui->AddGroupButton, &QPushButton::clicked, this, &SNodePlacementManagerWizard::slotAddGroupButtonClicked);
    connect(m_ui->DeleteGroupButton, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotDeleteGroupButtonClicked);
    connect(m_ui->GroupsTableWidget, &QTableWidget::itemSelectionChanged, this,
            &SNodePlacementManagerWizard::slotUpdateNodePlacementWizard);
    connect(m_ui->GroupsLeftTableWidget, &QTableWidget::itemSelectionChanged, this,
            &SNodePlacementManagerWizard::slotSelectGroupFromLeftTable);
    connect(m_ui->GroupsRightTableWidget, &QTableWidget::itemSelectionChanged, this,
            &SNodePlacementManagerWizard::slotSelectGroupFromRightTable);
    connect(m_ui->MoveSingleToRightButton, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotMoveOneNodeToRightGroup);
    connect(m_ui->MoveSingleToLeftButton, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotMoveOneNodeToLeftGroup);
    connect(m_ui->MoveAllToRightButton, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotMoveAllNodesToRightGroup);
    connect(m_ui->MoveAllToLefttButton, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotMoveAllNodesToLeftGroup);
    connect(m_ui->pushButtonOk, &QPushButton::clicked, this, &SNodePlacementManagerWizard::slotPushButtonOkClicked);
    connect(m_ui->pushButtonApply, &QPushButton::clicked, this,
            &SNodePlacementManagerWizard::slotPushButtonApplyClicked);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &SNodePlacementManagerWizard::slotTabSelectionChanged);

    // The strategies are added after the connections, so a selection made while the list fills
    // already runs slotComboDataChanged and sets which fields are enabled.
    fillPlacementModels();
    loadGroupTables();
}

// Defined here because std::unique_ptr needs the complete Ui type to delete it, and the generated
// header is included in this file.
SNodePlacementManagerWizard::~SNodePlacementManagerWizard() = default;

// The scenario given to the constructor wins; otherwise the host's current one is looked up afresh
// on each call. The result can be null, and the callers test for that before touching groups.
S3DVisualizerScenario *SNodePlacementManagerWizard::scenario() const
{
    if (m_scenario)
        return m_scenario.data();
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

// An empty variable is reported to the user and then returned as it is, so the caller must test
// the result before building a path from it.
QString SNodePlacementManagerWizard::installationHome()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty()) {
        const QString product = QStringLiteral("KELIO");
        SMessageBox::critical(this, productTitle, tr("Incorrect %1_HOME! Please check %1_HOME").arg(product),
                              QMessageBox::Ok);
    }
    return home;
}

// ---- construction: strategies and group tables ------------------------------------------

void SNodePlacementManagerWizard::fillPlacementModels()
{
    m_ui->placementType->addItems(nodePlacementModels());
}

// Rebuilds the three group tables and, on the way, renumbers the groups. With four groups of which
// two are position groups, row 1 gets index 0 and number 1, row 2 gets index 1 and number 2, and
// row 3 gets index 0 and number -1. applyGroupPlacement, applyMembership and the key functions
// depend on these values.
void SNodePlacementManagerWizard::loadGroupTables()
{
    S3DVisualizerScenario *s = scenario();
    const QList<SGroupData *> groups = s ? s->groups() : QList<SGroupData *>();
    // Rows 1 up to this count are position groups; the rows after them are placement records,
    // which have no number of their own.
    const int positionGroups = s ? s->mobilityGroupCount() : 0;
    // The selected group stays selected where the reload puts it; the form
    // already shows it.
    SGroupData *selected = nullptr;
    // The pointer is read before the tables are cleared, since clearing deletes the items that
    // hold it. It is later compared but not followed, because the group may be gone from the
    // scenario.
    const int current = m_ui->GroupsTableWidget->currentRow();
    if (current >= 0 && current < m_ui->GroupsTableWidget->rowCount())
        selected = static_cast<SGroupData *>(m_ui->GroupsTableWidget->item(current, 0)->data(Qt::UserRole).value<void *>());

    QStringList names;
    for (qsizetype row = 0; row < groups.size(); ++row) {
        SGroupData *group = groups.at(row);
        QString name;
        if (row == 0) {
            name = QStringLiteral("default");
        } else if (row <= positionGroups) {
            if (group) {
                group->setGroupIndex(int(row) - 1);
                group->setGroupNumber(int(row));
                name = group->groupName();
            }
        } else if (group) {
            // A record is listed under its kind of placement instead of a group name. A type not
            // listed here leaves the row's text empty.
            switch (group->placementType()) {
            case 2: name = QStringLiteral("Random"); break;
            case 0: name = QStringLiteral("Uniform"); break;
            case 1: name = QStringLiteral("Grid"); break;
            case 5: name = QStringLiteral("Pedestrian"); break;
            default: break;
            }
            // Records share index 0, and the number -1 tells applyGroupPlacement and
            // pedestrianCheck that this is not a position group.
            group->setGroupIndex(0);
            group->setGroupNumber(-1);
        }
        // A null group still gets a row, with empty text, so that table rows keep matching
        // positions in the scenario's list.
        names.append(name);
    }

    int selectedRow = -1;
    for (QTableWidget *table : {m_ui->GroupsTableWidget, m_ui->GroupsLeftTableWidget, m_ui->GroupsRightTableWidget}) {
        // Without the blocker, clearing and refilling would emit selection changes, and the
        // connected slots would overwrite what the user has typed but not applied.
        const QSignalBlocker blocker(table);
        table->clear();
        table->setColumnCount(1);
        table->setShowGrid(false);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setRowCount(int(names.size()));
        for (int row = 0; row < names.size(); ++row) {
            auto *item = new QTableWidgetItem(names.at(row));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The group is stored as a plain void pointer, so QVariant needs no registered type.
            // Whoever reads it must cast it back to SGroupData.
            item->setData(Qt::UserRole, QVariant::fromValue<void *>(groups.at(row)));
            table->setItem(row, 0, item);
            table->setRowHeight(row, 15);
            if (table == m_ui->GroupsTableWidget && selected && groups.at(row) == selected)
                selectedRow = row;
        }
    }
    if (selectedRow >= 0) {
        // The form already shows this group, so restoring the selection must not run
        // slotUpdateNodePlacementWizard and reload stored values over it.
        const QSignalBlocker blocker(m_ui->GroupsTableWidget);
        m_ui->GroupsTableWidget->setCurrentCell(selectedRow, 0);
    }
}

int SNodePlacementManagerWizard::currentGroupRow() const
{
    return m_ui->GroupsTableWidget->currentRow();
}

// The tab is recognised by its title and not by its position, so tabs may be reordered but the
// title has to keep these words.
bool SNodePlacementManagerWizard::isMembershipTabCurrent() const
{
    return m_ui->tabWidget->tabText(m_ui->tabWidget->currentIndex())
        .contains(QLatin1String("Group Membership"), Qt::CaseInsensitive);
}

// ---- the properties tab ------------------------------------------------------------

void SNodePlacementManagerWizard::selectPlacementContaining(const QString &value)
{
    QComboBox *combo = m_ui->placementType;
    // The first entry containing the value wins, whatever the case, so a stored RANDOM finds
    // Random. An empty value is contained in any text and so picks the first entry.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).contains(value, Qt::CaseInsensitive)) {
            // A change of index runs slotComboDataChanged at once, which puts the scenario's seed
            // and grid unit into the form. Stored values must therefore be written after this
            // call.
            combo->setCurrentIndex(i);
            return;
        }
    }
    // With nothing selected currentText() is empty, which applyGroupPlacement logs as a missing
    // strategy.
    combo->setCurrentIndex(-1);
}

bool SNodePlacementManagerWizard::isKnownPlacement(const QString &value) const
{
    // Empty text is contained in any entry and would count as known, so it is refused before the
    // search.
    if (value.trimmed().isEmpty())
        return false;
    QComboBox *combo = m_ui->placementType;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).contains(value, Qt::CaseInsensitive))
            return true;
    return false;
}

// Fills the four area fields with the whole terrain area. Origins in degrees keep six decimals;
// lengths, and origins in metres, are cut to whole numbers because their fields take digits alone.
void SNodePlacementManagerWizard::showTerrainArea()
{
    const bool latLon = m_coordinateSystem == 1;
    m_ui->XfieldLineEdit->setText(latLon ? sixDecimals(m_originX) : wholeText(m_originX));
    m_ui->YfieldLineEdit->setText(latLon ? sixDecimals(m_originY) : wholeText(m_originY));
    m_ui->XfieldDimLineEdit->setText(wholeText(m_extentX));
    m_ui->YfieldDimLineEdit->setText(wholeText(m_extentY));
}

// Leaves both fields untouched when it returns false. Callers therefore fill in a default first
// and let a usable stored pair replace it.
bool SNodePlacementManagerWizard::showStoredPair(SGroupData *group, const QString &keyword, QLineEdit *first,
                                                 QLineEdit *second, bool wholeNumbers)
{
    const QString stored = groupKey(group, keyword);
    if (stored.isEmpty())
        return false;
    double a = 0;
    double b = 0;
    if (!readPair(stored, a, b)) {
        SVisualizerHost::log(tr("%1 of node group \"%2\" is not two numbers (\"%3\"); the terrain area is shown instead.")
                                 .arg(keyword, group->groupName(), stored));
        return false;
    }
    // For an origin in metres "(12.7, 30.2)" is shown as 12 and 30. In the other case the stored
    // text is copied, so its decimals are not rounded or padded.
    if (wholeNumbers) {
        first->setText(wholeText(a));
        second->setText(wholeText(b));
    } else {
        QString body = stored;
        body.remove(QLatin1Char('('));
        body.remove(QLatin1Char(')'));
        // readPair has accepted this text, so the split gives exactly two parts and both at()
        // calls are in range.
        const QStringList parts = body.split(QLatin1Char(','));
        first->setText(parts.at(0).trimmed());
        second->setText(parts.at(1).trimmed());
    }
    return true;
}

// Loads the selected group into the properties form in one of three ways: the default group is
// shown locked, a group with a stored strategy is shown for editing, and a record without one is
// shown with the kind taken from its type. It also runs after the mobility dialog is accepted,
// since that dialog may have changed the keys.
void SNodePlacementManagerWizard::slotUpdateNodePlacementWizard()
{
    const int row = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    if (row < 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group)
        return;
    Ui::NodePlacementManagerWizard &ui = *m_ui;
    ui.PlacementStrategygroupBox->setEnabled(true);
    ui.PlacementDataGroupBox->setEnabled(true);
    ui.lineEditNodes->setText(QString::number(group->memberIds().size()));

    if (row == 0) {
        ui.GroupMobilitycheckBox->setChecked(false);
        ui.GroupMobilitycheckBox->setEnabled(false);
        ui.pushButtonModifyMobilityParams->setEnabled(false);
        const int file = ui.placementType->findText(QStringLiteral("File"));
        if (file >= 0)
            ui.placementType->setCurrentIndex(file);
        else if (ui.placementType->currentIndex() >= 0)
            ui.placementType->setItemText(ui.placementType->currentIndex(), QStringLiteral("File"));
        ui.lineEditSeed->setText(QString::number(m_scenarioSeed));
        ui.lineEditGridUnit->setText(QString::number(m_scenarioGridUnit));
        // This has to follow the change of strategy above, because slotComboDataChanged enables
        // the box when File becomes the current entry.
        ui.PlacementDataGroupBox->setEnabled(false);
        showTerrainArea();
        ui.placementType->setEnabled(false);
        ui.labelPlacementType->setEnabled(false);
        return;
    }

    ui.DeleteGroupButton->setEnabled(true);
    ui.GroupMobilitycheckBox->setEnabled(true);
    // Type 0 is no mobility, 3 is group mobility and 4 is pedestrian mobility. For 4 the button is
    // switched off directly, since slotGroupMobCheckBoxChanged returns early for such a group and
    // would leave it as it was.
    switch (group->mobilityType()) {
    case 0:
        ui.GroupMobilitycheckBox->setChecked(false);
        break;
    case 3:
        ui.GroupMobilitycheckBox->setChecked(true);
        break;
    case 4:
        ui.GroupMobilitycheckBox->setChecked(false);
        ui.GroupMobilitycheckBox->setEnabled(false);
        ui.pushButtonModifyMobilityParams->setEnabled(false);
        break;
    default:
        break;
    }

    // The presence of this key decides whether the form can be edited: a record that has not been
    // turned into a group is shown without it.
    const QString placement = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
    if (!placement.isEmpty()) {
        selectPlacementContaining(placement);
        // Members placed from a file have no area to edit. The test comes after the selection,
        // whose slot may just have enabled the box.
        if (placement.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0)
            ui.PlacementDataGroupBox->setEnabled(false);
        // Called after the strategy is selected, because the selection resets the seed and grid
        // unit that are filled in here.
        showStoredStrategy(group, placement);
        ui.placementType->setEnabled(true);
        ui.labelPlacementType->setEnabled(true);
    } else {
        showTerrainArea();
        QString kind;
        switch (group->placementType()) {
        case 2: kind = QStringLiteral("RANDOM"); break;
        case 0: kind = QStringLiteral("UNIFORM"); break;
        case 1: kind = QStringLiteral("GRID"); break;
        case 5: kind = QStringLiteral("PEDESTRIAN"); break;
        default: break;
        }
        selectPlacementContaining(kind);
        // Only the two strategy boxes are locked; the mobility box stays usable, and ticking it
        // and applying is what turns the record into a position group.
        ui.PlacementStrategygroupBox->setEnabled(false);
        ui.PlacementDataGroupBox->setEnabled(false);
    }
}

// Shows a group's stored seed, grid unit and area, but keeps a stored value only where its
// strategy uses it: the seed for Random and Uniform, the grid unit for Grid. A Grid group with a
// stored unit of 50 shows 50 beside the scenario's seed.
void SNodePlacementManagerWizard::showStoredStrategy(SGroupData *group, const QString &placement)
{
    Ui::NodePlacementManagerWizard &ui = *m_ui;
    ui.lineEditSeed->setText(groupKey(group, QStringLiteral("GROUP-SEED")));
    ui.lineEditGridUnit->setText(groupKey(group, QStringLiteral("GROUP-GRID-UNIT")));
    if (placement.compare(QLatin1String("Random"), Qt::CaseInsensitive) == 0
        || placement.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0) {
        ui.lineEditGridUnit->setText(QString::number(m_scenarioGridUnit));
    } else if (placement.compare(QLatin1String("Grid"), Qt::CaseInsensitive) == 0) {
        ui.lineEditSeed->setText(QString::number(m_scenarioSeed));
    } else {
        ui.lineEditSeed->setText(QString::number(m_scenarioSeed));
        ui.lineEditGridUnit->setText(QString::number(m_scenarioGridUnit));
    }
    // Without a stored area (or with one that is not two numbers) the
    // terrain's, never the area of the group loaded before.
    showTerrainArea();
    // Origin and dimension are replaced independently, so a group that stores just an origin keeps
    // the terrain's dimensions on screen.
    showStoredPair(group, QStringLiteral("GROUP-AREA-ORIGIN"), ui.XfieldLineEdit, ui.YfieldLineEdit,
                   m_coordinateSystem == 0);
    showStoredPair(group, QStringLiteral("GROUP-AREA-DIMENSION"), ui.XfieldDimLineEdit, ui.YfieldDimLineEdit, false);
}

// Puts one group's stored settings into the form without changing the table selection.
// applyMembership relies on it before each placement, as applyGroupPlacement takes its values from
// the form. A negative or too large row leaves the form alone.
void SNodePlacementManagerWizard::loadGroupSettings(int row)
{
    S3DVisualizerScenario *s = scenario();
    if (row < 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group)
        return;
    // A load puts stored settings back; the pedestrian warnings belong to
    // the user's own choice of strategy.
    const bool wasLoading = m_inPedestrianCheck;
    m_inPedestrianCheck = true;
    Ui::NodePlacementManagerWizard &ui = *m_ui;
    ui.lineEditNodes->setText(QString::number(group->memberIds().size()));
    const QString placement = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
    selectPlacementContaining(placement);
    showStoredStrategy(group, placement);
    // The earlier value is put back instead of false, so a load running inside a guarded section
    // does not end that guard.
    m_inPedestrianCheck = wasLoading;
}

// Starts from everything disabled and the scenario's own seed and grid unit, then enables what the
// chosen strategy takes. A seed typed for one strategy is thus discarded when another is picked.
// An empty selection enables nothing.
void SNodePlacementManagerWizard::slotComboDataChanged()
{
    Ui::NodePlacementManagerWizard &ui = *m_ui;
    for (QWidget *w : {static_cast<QWidget *>(ui.gridLabel), static_cast<QWidget *>(ui.lineEditGridUnit),
                       static_cast<QWidget *>(ui.seedLabel), static_cast<QWidget *>(ui.lineEditSeed)})
        w->setEnabled(false);
    ui.lineEditGridUnit->setText(QString::number(m_scenarioGridUnit));
    ui.lineEditSeed->setText(QString::number(m_scenarioSeed));
    const QString text = ui.placementType->currentText();
    if (text == QLatin1String("Random") || text == QLatin1String("Uniform")) {
        ui.seedLabel->setEnabled(true);
        ui.lineEditSeed->setEnabled(true);
        ui.PlacementDataGroupBox->setEnabled(true);
    } else if (text == QLatin1String("Grid")) {
        ui.gridLabel->setEnabled(true);
        ui.lineEditGridUnit->setEnabled(true);
        ui.PlacementDataGroupBox->setEnabled(true);
    } else if (text == QLatin1String("Pedestrian")) {
        ui.PlacementDataGroupBox->setEnabled(false);
        // The check may select another strategy and so run this slot again before it returns. Code
        // placed after it could no longer assume that Pedestrian is selected.
        pedestrianCheck();
    } else if (text == QLatin1String("File")) {
        ui.PlacementDataGroupBox->setEnabled(true);
    }
}

// Pedestrian placement needs a terrain feature file and at least one station. If either is
// lacking, the user is warned and the list goes back to the strategy stored in the group. The
// scenario itself is not changed here.
void SNodePlacementManagerWizard::pedestrianCheck()
{
    if (m_inPedestrianCheck)
        return;
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const int row = currentGroupRow();
    QString remembered;
    if (row > 0 && row < s->groups().size()) {
        if (SGroupData *group = s->groupAt(row)) {
            // Position groups lose the group mobility tick. applyProperties tests that box first
            // and reaches its pedestrian branch only when the box is clear.
            if (group->groupNumber() != -1) {
                m_ui->GroupMobilitycheckBox->setEnabled(false);
                m_ui->GroupMobilitycheckBox->setChecked(false);
            }
            remembered = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
        }
    }
    QString warning;
    if (s->configGlobal()->terrainFeatureFiles().isEmpty()) {
        warning = tr("Load Terrain feature file before placing the nodes using Pedestrian placement.");
    } else {
        // The engine is created only after a feature file is known to exist, as the stations are
        // looked up through it.
        SNodePlacementEngine engine(s);
        if (engine.pedestrianStations().isEmpty())
            warning = tr("There are no stations to place the nodes using Pedestrian placement.");
    }
    if (warning.isEmpty())
        return;
    SMessageBox::warning(this, productTitle, warning, QMessageBox::Ok);
    // Selecting the stored strategy runs slotComboDataChanged again, and the flag stops that from
    // starting a second check and a second warning.
    m_inPedestrianCheck = true;
    selectPlacementContaining(remembered);
    m_inPedestrianCheck = false;
}

// Gives the degrees east of the area's west edge. With the edge at 179 and a span of 2 degrees,
// -179.5 gives -358.5 and then 1.5. If the area does not cross the meridian, a negative result is
// kept and means a point west of it.
double SNodePlacementManagerWizard::longitudeOffset(double v) const
{
    double offset = v - m_originY;
    // East of the 180th meridian lies "below" the west edge in degrees.
    if (offset < 0 && m_originY + m_extentY / metresPerDegree > 180.0)
        offset += 360.0;
    return offset;
}

void SNodePlacementManagerWizard::slotOnXfieldLineEdit()
{
    QLineEdit *field = m_ui->XfieldLineEdit;
    if (m_coordinateSystem == 1) {
        const double v = numberOf(field);
        const double low = m_originX;
        // The extent is turned back into degrees: a south edge at 10 with about 222529 m reaches
        // 12. An entry of 13 then becomes 12.000000 and one of 9 becomes 10.000000.
        const double high = low + m_extentX / metresPerDegree;
        if (v > high)
            field->setText(sixDecimals(high));
        else if (v < low)
            field->setText(sixDecimals(low));
        field->setToolTip(tr("Latitude of origin(range %1 - %2)").arg(sixDecimals(low), sixDecimals(high)));
    } else {
        // Compared as a number, so that digits past the integer range are
        // caught too; shown in whole metres, as the digits-only field takes.
        if (numberOf(field) > m_extentX)
            field->setText(wholeText(m_extentX));
        field->setToolTip(tr("X coordinate of origin(range 0 - %1)").arg(wholeText(m_extentX)));
    }
    // Moving the origin changes how much room is left before the far edge, so the dimension is
    // limited again against the new origin.
    slotOnXfieldDimLineEditChanged();
}

void SNodePlacementManagerWizard::slotOnYfieldLineEdit()
{
    QLineEdit *field = m_ui->YfieldLineEdit;
    if (m_coordinateSystem == 1) {
        const double v = numberOf(field);
        const double low = m_originY;
        const double span = m_extentY / metresPerDegree;
        double high = low + span;
        // West edge 179 and span 2 serve as example. Entering -170 gives offset 11, which is 9
        // past the east edge and 349 short of the west one, so the field becomes -179. Entering
        // 170 gives 351, which is 9 from the west edge, so it becomes 179.
        const double offset = longitudeOffset(v);
        // An edge past the meridian is written the usual way, so 181 becomes -179. From then on
        // high below low marks an area that crosses it, which the choice of the nearer edge tests.
        if (high > 180.0)
            high -= 360.0;
        // Across the meridian every longitude has an offset in [0, 360): one
        // outside the area goes to the nearer edge.
        if (offset > span && (high >= low || offset - span <= 360.0 - offset))
            field->setText(sixDecimals(high));
        else if (offset < 0 || offset > span)
            field->setText(sixDecimals(low));
        field->setToolTip(tr("Longitude of origin(range %1 - %2)").arg(sixDecimals(low), sixDecimals(high)));
    } else {
        if (numberOf(field) > m_extentY)
            field->setText(wholeText(m_extentY));
        field->setToolTip(tr("Y coordinate of origin(range 0 - %1)").arg(wholeText(m_extentY)));
    }
    slotOnYfieldDimLineEditChanged();
}

// Limits the X dimension to the room between the chosen origin and the far edge. In metres, an
// extent of 1000 with the origin at 300 leaves 700. In degrees, the origin's distance from the
// south edge is first turned into metres.
void SNodePlacementManagerWizard::slotOnXfieldDimLineEditChanged()
{
    double largest = 0;
    if (m_coordinateSystem == 1)
        largest = m_extentX - (numberOf(m_ui->XfieldLineEdit) - m_originX) * metresPerDegree;
    else
        largest = m_extentX - integerOf(m_ui->XfieldLineEdit);
    const QString m = wholeText(largest);
    // The comparison uses the truncated limit because the field shows whole metres. With 111264.7
    // m left, 111264 is accepted and 111265 is replaced by 111264.
    if (numberOf(m_ui->XfieldDimLineEdit) > std::trunc(largest))
        m_ui->XfieldDimLineEdit->setText(m);
    m_ui->XfieldDimLineEdit->setToolTip(m_coordinateSystem == 1
                                            ? tr("Dimension along latitude in meters(range 0 - %1)").arg(m)
                                            : tr("X coordinate of dimension(range 0 - %1)").arg(m));
}

void SNodePlacementManagerWizard::slotOnYfieldDimLineEditChanged()
{
    double largest = 0;
    // The offset handles an area across the meridian: with the west edge at 179, an origin of
    // -179.5 lies 1.5 degrees in, which leaves about 55632 m of a 222529 m extent.
    if (m_coordinateSystem == 1)
        largest = m_extentY - longitudeOffset(numberOf(m_ui->YfieldLineEdit)) * metresPerDegree;
    else
        largest = m_extentY - integerOf(m_ui->YfieldLineEdit);
    const QString m = wholeText(largest);
    if (numberOf(m_ui->YfieldDimLineEdit) > std::trunc(largest))
        m_ui->YfieldDimLineEdit->setText(m);
    m_ui->YfieldDimLineEdit->setToolTip(m_coordinateSystem == 1
                                            ? tr("Dimension along longitude in meters(range 0 - %1)").arg(m)
                                            : tr("Y coordinate of dimension(range 0 - %1)").arg(m));
}

// Ticking the box only makes the parameter button available. Groups of placement type 5 or
// mobility type 4 are left out, since their mobility is not chosen with this box.
void SNodePlacementManagerWizard::slotGroupMobCheckBoxChanged()
{
    const int row = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    if (row <= 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group || group->placementType() == 5 || group->mobilityType() == 4)
        return;
    m_ui->pushButtonModifyMobilityParams->setEnabled(m_ui->GroupMobilitycheckBox->isChecked());
}

void SNodePlacementManagerWizard::slotModifyMobilityParamsButtonClicked()
{
    const int row = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    if (row <= 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group)
        return;
    // The group's mobility kind is written by Apply or OK, with the box.
    QWidget holder;
    holder.setWindowIcon(windowIcon());
    SDomDocumentHolder *catalogue = SDomDocumentHolder::existingInstance();
    if (!catalogue)
        catalogue = SDomDocumentHolder::instance();
    QDomDocument *description = catalogue ? catalogue->getComponentDocument(QStringLiteral("GroupLevel")) : nullptr;
    if (!description) {
        SMessageBox::critical(&holder, productTitle,
                              tr("Incorrect/Corrupted settings file, please check error log for more information"),
                              QMessageBox::Ok);
        return;
    }
    // The holder on the stack is the dialog's parent, so the dialog is deleted when this function
    // returns. A runner must not keep the pointer beyond its call.
    auto *dialog = new SSDPropertyDialog(*description, QStringLiteral("GroupLevel"), &holder);
    // Accepting the dialog reloads the form from the group's keys, which also discards form
    // entries that were not applied.
    connect(dialog, &QDialog::accepted, this, &SNodePlacementManagerWizard::slotUpdateNodePlacementWizard);
    dialog->setComponent(group);
    dialog->resize(800, 600);
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog->exec();
}

// Pending lists are matched to groups by row alone. Once a group is added or removed, or members
// change elsewhere, applying them would write old lists into the wrong groups, so they are
// discarded and the user is told.
void SNodePlacementManagerWizard::dropPendingMoves()
{
    if (!m_membershipEdited)
        return;
    // The state is cleared before the message box opens, because the box runs its own event loop
    // and other slots may be called meanwhile.
    m_membershipEdited = false;
    m_workingGroups.clear();
    SMessageBox::information(this, productTitle,
                             tr("The node groups changed, so the membership changes not yet applied were dropped."),
                             QMessageBox::Ok);
}

// Runs the placement wizard and turns what it added into a group. The group list and member lists
// are copied beforehand; the comparison afterwards finds the new devices and shows whether pending
// membership moves still match.
void SNodePlacementManagerWizard::slotAddGroupButtonClicked()
{
    const int remembered = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    // What the placement may change, to tell whether pending moves still fit.
    QList<SGroupData *> groupsBefore;
    QList<QList<int>> membersBefore;
    if (s) {
        groupsBefore = s->groups();
        for (SGroupData *group : std::as_const(groupsBefore))
            membersBefore.append(group ? group->memberIds() : QList<int>());
    }
    if (placementRunner()) {
        placementRunner()();
    } else if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        // The slot is called by name, so a missing one shows up as a false result and is logged.
        // In the same thread the call is direct, and the code below sees what the placement did.
        if (!QMetaObject::invokeMethod(app, "slotNodePlacement"))
            SVisualizerHost::log(tr("The node placement wizard is not available."), true);
    }
    // The default group has to be the same object as before the placement; otherwise its earlier
    // member list says nothing about which devices are new.
    SGroupData *created = nullptr;
    if (s) {
        // "+" makes a group: what the wizard put into the default group
        // forms a new position group (a pedestrian placement already has
        // its record).
        if (!groupsBefore.isEmpty() && s->groups().value(0) == groupsBefore.first())
            created = groupOfPlacedDevices(membersBefore.first());
        bool changed = !s || s->groups() != groupsBefore;
        // The loop runs only if the list of groups is unchanged, which also means that the
        // pointers copied earlier still belong to the scenario and can be followed.
        for (qsizetype i = 0; !changed && i < groupsBefore.size(); ++i)
            changed = groupsBefore.at(i) && groupsBefore.at(i)->memberIds() != membersBefore.at(i);
        if (changed)
            dropPendingMoves();
    }
    loadGroupTables();
    // The position is looked up after the reload, because the scenario decides where addGroup puts
    // the new group. Selecting that row then loads its settings into the form.
    const int createdRow = created && s ? int(s->groups().indexOf(created)) : -1;
    if (createdRow > 0)
        m_ui->GroupsTableWidget->setCurrentCell(createdRow, 0);
    else
        loadGroupSettings(remembered);
}

// Row 0 is refused, so the default group cannot be removed. The answer is compared with the same
// translated texts that were offered, so both must come from one set of strings.
void SNodePlacementManagerWizard::slotDeleteGroupButtonClicked()
{
    const int row = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    if (row <= 0 || !s || row >= s->groups().size())
        return;
    const QString moveChoice = tr("Move nodes to default group");
    const QString deleteChoice = tr("Delete permanently");
    const QStringList items{moveChoice, deleteChoice};
    const QString title = tr("Delete group");
    const QString label = tr("Specify action to be taken with group nodes:") + QStringLiteral("    ");
    bool ok = false;
    QString choice;
    if (itemChooser())
        choice = itemChooser()(this, title, label, items, &ok);
    else
        choice = QInputDialog::getItem(this, title, label, items, 0, false, &ok);

    // The pending moves go before the group does, since removal shifts the rows that they refer
    // to.
    if (ok && choice == deleteChoice) {
        dropPendingMoves();
        s->removeGroup(row);
    } else if (ok && choice == moveChoice) {
        SGroupData *group = s->groupAt(row);
        SGroupData *defaultGroup = s->groupAt(0);
        if (group && defaultGroup && group != defaultGroup) {
            dropPendingMoves();
            // The members are appended to the default group before the source list is cleared, as
            // the clearing would lose them. Only the members move here; removeGroup is not called
            // in this branch.
            defaultGroup->memberIds().append(group->memberIds());
            group->memberIds().clear();
            // Member lists are kept in ascending order, as in moveNodes. applyMembership compares
            // lists element by element, so a different order alone would count as a change.
            std::sort(defaultGroup->memberIds().begin(), defaultGroup->memberIds().end());
            // For the default group this turns the members' NODE-PLACEMENT from GROUP to FILE, so
            // they no longer refer to the group they left.
            applyGroupPlacement(defaultGroup);
            writeMobilityGroupList(group);
            m_ui->lineEditNodes->setText(QStringLiteral("0"));
        }
    }
    loadGroupTables();
}

// ---- the membership tab --------------------------------------------------------

void SNodePlacementManagerWizard::slotTabSelectionChanged()
{
    // Moves that are still pending survive a visit to the other tab: the working lists are not
    // copied again until they have been applied or dropped.
    if (!isMembershipTabCurrent() || m_membershipEdited)
        return;
    // A null group adds an empty list, so the position in m_workingGroups stays equal to the row
    // in the group tables.
    m_workingGroups.clear();
    if (S3DVisualizerScenario *s = scenario())
        for (SGroupData *group : s->groups())
            m_workingGroups.append(group ? group->memberIds() : QList<int>());
    refreshMemberTables();
}

// Without a selected group the node table is left as it is. Otherwise it is rebuilt, and an empty
// group gives a table without rows or columns.
void SNodePlacementManagerWizard::showGroupMembers(QTableWidget *groupTable, QTableWidget *nodeTable)
{
    const int row = groupTable->currentRow();
    if (row < 0)
        return;
    // The ids come from the working lists and not from the scenario, so moves that are not yet
    // applied are visible.
    const QList<int> ids = row < m_workingGroups.size() ? m_workingGroups.at(row) : QList<int>();
    nodeTable->clear();
    nodeTable->setShowGrid(false);
    nodeTable->horizontalHeader()->hide();
    nodeTable->verticalHeader()->hide();
    if (ids.isEmpty()) {
        nodeTable->setRowCount(0);
        nodeTable->setColumnCount(0);
        return;
    }
    nodeTable->setColumnCount(1);
    nodeTable->setRowCount(int(ids.size()));
    nodeTable->verticalHeader()->setDefaultSectionSize(15);
    // Node rows follow the order of the list, because moveNodes uses the selected row as an index
    // into that same list.
    for (int i = 0; i < ids.size(); ++i) {
        auto *item = new QTableWidgetItem(QString::number(ids.at(i)));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        nodeTable->setItem(i, 0, item);
    }
}

void SNodePlacementManagerWizard::refreshMemberTables()
{
    showGroupMembers(m_ui->GroupsLeftTableWidget, m_ui->NodesLeftTable);
    showGroupMembers(m_ui->GroupsRightTableWidget, m_ui->NodesRightTable);
}

void SNodePlacementManagerWizard::slotSelectGroupFromLeftTable()
{
    showGroupMembers(m_ui->GroupsLeftTableWidget, m_ui->NodesLeftTable);
}

void SNodePlacementManagerWizard::slotSelectGroupFromRightTable()
{
    showGroupMembers(m_ui->GroupsRightTableWidget, m_ui->NodesRightTable);
}

// Moves one node or a whole list between the two selected groups, within the working lists. With
// 3, 7, 9 on one side and 5 on the other, moving row 1 leaves 3, 9 and gives 5, 7. The scenario
// changes later, in applyMembership.
void SNodePlacementManagerWizard::moveNodes(bool toRight, bool all)
{
    m_membershipEdited = true;
    const int left = m_ui->GroupsLeftTableWidget->currentRow();
    const int right = m_ui->GroupsRightTableWidget->currentRow();
    // The same group on both sides is refused: source and target would be one list, and clearing
    // the source after the append would empty the group.
    if (left < 0 || right < 0 || left == right || left >= m_workingGroups.size() || right >= m_workingGroups.size())
        return;
    // These are references into m_workingGroups, so nothing may add or remove groups there while
    // they are in use.
    QList<int> &from = m_workingGroups[toRight ? left : right];
    QList<int> &to = m_workingGroups[toRight ? right : left];
    if (all) {
        to.append(from);
        from.clear();
    } else {
        const int n = (toRight ? m_ui->NodesLeftTable : m_ui->NodesRightTable)->currentRow();
        if (n < 0 || n >= from.size())
            return;
        to.append(from.takeAt(n));
    }
    // Both lists are sorted before the tables are rebuilt, which keeps rows and list positions in
    // step.
    std::sort(from.begin(), from.end());
    std::sort(to.begin(), to.end());
    refreshMemberTables();
}

void SNodePlacementManagerWizard::slotMoveOneNodeToRightGroup()
{
    moveNodes(true, false);
}

void SNodePlacementManagerWizard::slotMoveOneNodeToLeftGroup()
{
    moveNodes(false, false);
}

void SNodePlacementManagerWizard::slotMoveAllNodesToRightGroup()
{
    moveNodes(true, true);
}

void SNodePlacementManagerWizard::slotMoveAllNodesToLeftGroup()
{
    moveNodes(false, true);
}

// ---- Apply and OK ----------------------------------------------------------------

void SNodePlacementManagerWizard::slotPushButtonApplyClicked()
{
    // Apply works on the tab in view. On the membership tab without pending moves it still applies
    // the properties of the selected group.
    if (m_membershipEdited && isMembershipTabCurrent())
        applyMembership();
    else
        applyProperties();
}

void SNodePlacementManagerWizard::slotPushButtonOkClicked()
{
    // If the membership tab was in view, this call has applied the moves and cleared the flag, so
    // they are not applied a second time below.
    slotPushButtonApplyClicked();
    // Moves made on the other tab are the user's too: OK keeps them.
    if (m_membershipEdited)
        applyMembership();
    accept();
}

// Writes the working lists into the groups and places them again. Each group's settings are loaded
// into the form just before its placement, because applyGroupPlacement reads the form; without
// that, a group would be given the settings of the one before it.
void SNodePlacementManagerWizard::applyMembership()
{
    m_membershipEdited = false;
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<SGroupData *> groups = s->groups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        SGroupData *group = groups.at(i);
        if (!group)
            continue;
        bool changed = false;
        // Groups with an unchanged list are still placed again further down; the flag only decides
        // whether their stored member list is rewritten. A group beyond the working lists keeps
        // its members.
        if (i < m_workingGroups.size() && group->memberIds() != m_workingGroups.at(i)) {
            group->memberIds() = m_workingGroups.at(i);
            changed = true;
        }
        // For position groups the number equals the row, as set by loadGroupTables. Records carry
        // -1, for which the load returns without touching the form.
        loadGroupSettings(group->groupNumber());
        if (group->groupNumber() > 0) {
            const QString placement = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
            // A group without a stored strategy would have loaded the first entry of the list, so
            // placing it would use a strategy nobody chose for it.
            if (!isKnownPlacement(placement))
                SVisualizerHost::log(tr("Node group \"%1\" has no known placement strategy (\"%2\"); its members were "
                                        "not placed.")
                                         .arg(group->groupName(), placement));
            else
                applyGroupPlacement(group);
            if (changed)
                writeMobilityGroupList(group);
        } else {
            // The default group has its members' NODE-PLACEMENT brought up to date here, while a
            // record gets no more than a table refresh.
            applyGroupPlacement(group);
        }
    }
    // The loop leaves the form showing the last group it loaded, so the selected group's settings
    // are put back.
    loadGroupSettings(currentGroupRow());
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            if (SSplitViewWidget *view = gui->currentSplitView())
                view->updateViews();
}

// Writes the form into the selected group: first the mobility type, then the members' MOBILITY,
// then the placement, and last the tables are reloaded. The default group is left out, as its form
// is locked.
void SNodePlacementManagerWizard::applyProperties()
{
    const int row = currentGroupRow();
    S3DVisualizerScenario *s = scenario();
    if (row <= 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group)
        return;
    if (m_ui->GroupMobilitycheckBox->isChecked()) {
        if (group->placementType() == 5)
            group->setMobilityType(4);
        else if (group->mobilityType() != 4)
            group->setMobilityType(3);
        // The group's mobility type has to be set first, because applyMemberMobility derives the
        // members' value from it.
        applyMemberMobility(group, true);
        // Type 3 marks a position group, as groupOfPlacedDevices sets it. Any other type is a
        // placement record, which must become a group before it can move as one.
        if (group->placementType() != 3) {
            // The returned pointer must replace the old one, since the record has been removed
            // from the scenario by then.
            group = turnRecordIntoGroup(group);
            // The selection follows the group to where the reload lists it.
            if (QTableWidgetItem *item = m_ui->GroupsTableWidget->item(row, 0))
                item->setData(Qt::UserRole, QVariant::fromValue<void *>(group));
        }
    } else if (m_ui->placementType->currentText().compare(QLatin1String("PEDESTRIAN"), Qt::CaseInsensitive) == 0) {
        group->setMobilityType(4);
        applyMemberMobility(group, true);
    } else if (group->mobilityType() != 4) {
        // The type is reset before the members' MOBILITY entries are removed. A group with type 4
        // does not get here: its box is clear because it was locked, not because the user switched
        // mobility off.
        group->setMobilityType(0);
        applyMemberMobility(group, false);
    }
    // A group converted just above still has number -1, so for it this call only refreshes the
    // table; loadGroupTables then gives it its number.
    applyGroupPlacement(group);
    loadGroupTables();
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            if (SSplitViewWidget *view = gui->currentSplitView())
                view->updateViews();
}

// Returns the record itself if there is no scenario, if the record is not in the list or if it is
// the default group. Otherwise a new group takes over its name, mobility, keys and members, and
// the caller must go on with the returned pointer.
SGroupData *SNodePlacementManagerWizard::turnRecordIntoGroup(SGroupData *record)
{
    S3DVisualizerScenario *s = scenario();
    const qsizetype position = s ? s->groups().indexOf(record) : -1;
    if (position <= 0)
        return record;
    // Read now because the record is gone from the scenario by the time its kind is needed to
    // write the strategy keys.
    const int kind = record->placementType();
    // The record is taken over by a new position group that the scenario
    // places, and numbers, as it places every new one; the record's own
    // keys follow it to the new index, so every later read finds them.
    auto *group = new SGroupData;
    group->setName(record->groupName());
    group->setMobilityType(record->mobilityType());
    s->addGroup(group);
    // Entries stored under the record's own index move to the new one, while others keep theirs.
    // With old index 0 and new index 2, an entry at 0 goes to 2 and an entry at 5 stays at 5.
    const int oldIndex = record->groupIndex();
    for (const SModVariableEntry *entry : record->variables())
        if (entry)
            group->addVariable(entry->keyword, entry->value, entry->index == oldIndex ? group->groupIndex() : entry->index);
    // The members are copied and the record's list emptied before the removal, so that removeGroup
    // is handed a record without members.
    group->memberIds() = record->memberIds();
    record->memberIds().clear();
    s->removeGroup(int(s->groups().indexOf(record)));
    // Numbered by the next reload of the tables; nothing is placed before.
    group->setGroupNumber(-1);
    // The kind known from the record's type becomes a stored strategy, which is what makes the
    // form editable for this group. Seed and grid unit start at 1, and these keys are written
    // after the record's own were copied.
    switch (kind) {
    case 2:
        setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("RANDOM"));
        setGroupKey(group, QStringLiteral("GROUP-SEED"), QStringLiteral("1"));
        break;
    case 0:
        setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("UNIFORM"));
        setGroupKey(group, QStringLiteral("GROUP-SEED"), QStringLiteral("1"));
        break;
    case 1:
        setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("GRID"));
        setGroupKey(group, QStringLiteral("GROUP-GRID-UNIT"), QStringLiteral("1"));
        break;
    case 5:
        setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("PEDESTRIAN"));
        break;
    default:
        break;
    }
    writeMobilityGroupList(group);
    writeTerrainArea(group);
    for (int id : std::as_const(group->memberIds()))
        if (SAbstractComponent *member = s->getNodeById(id))
            setParameter(member, QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"), 0);
    return group;
}

// Stores the whole terrain as the group's area, in the bracketed form that readPair reads: "(0,
// 0)" with "(1500, 1500)" in metres, or an origin such as "(10.000000, 179.000000)" in degrees.
void SNodePlacementManagerWizard::writeTerrainArea(SGroupData *group)
{
    const bool latLon = m_coordinateSystem == 1;
    setGroupKey(group, QStringLiteral("GROUP-AREA-ORIGIN"),
                QStringLiteral("(%1, %2)")
                    .arg(latLon ? sixDecimals(m_originX) : wholeText(m_originX),
                         latLon ? sixDecimals(m_originY) : wholeText(m_originY)));
    setGroupKey(group, QStringLiteral("GROUP-AREA-DIMENSION"),
                QStringLiteral("(%1, %2)").arg(wholeText(m_extentX), wholeText(m_extentY)));
}

// Makes a group of the devices that joined the default group since the given list was taken. With
// 1, 2 before and 1, 2, 5, 6 now, the new group gets 5 and 6. Returns null if nothing was added or
// there is no default group.
SGroupData *SNodePlacementManagerWizard::groupOfPlacedDevices(const QList<int> &defaultMembersBefore)
{
    S3DVisualizerScenario *s = scenario();
    SGroupData *defaultGroup = s && !s->groups().isEmpty() ? s->groups().first() : nullptr;
    if (!defaultGroup)
        return nullptr;
    QList<int> placed;
    QList<int> kept;
    for (int id : std::as_const(defaultGroup->memberIds()))
        (defaultMembersBefore.contains(id) ? kept : placed).append(id);
    if (placed.isEmpty())
        return nullptr;
    // The new devices leave the default list before they are given to the new group, so that no
    // device is listed in both.
    defaultGroup->memberIds() = kept;
    auto *group = new SGroupData;
    group->setPlacementType(3);
    group->memberIds() = placed;
    // The group is added before its keys are written, because setGroupKey files them under the
    // index the group has at that moment.
    s->addGroup(group);
    // The placement wizard already put them where the user asked.
    setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("FILE"));
    writeTerrainArea(group);
    writeMobilityGroupList(group);
    for (int id : std::as_const(placed))
        if (SAbstractComponent *member = s->getNodeById(id))
            setParameter(member, QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"), 0);
    scheduleTableRefresh();
    return group;
}

void SNodePlacementManagerWizard::scheduleTableRefresh()
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            if (SSDCustomTabWidgetTableView *table = gui->tableView())
                table->scheduleRefresh();
}

// Places a group again and rewrites its stored member list, the latter even if the placement is
// skipped. applyGroupPlacement takes strategy and area from the form, so the form must be showing
// this group's settings when this is called.
void SNodePlacementManagerWizard::reapplyGroup(SGroupData *group)
{
    if (!group)
        return;
    const QString placement = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
    if (group->groupNumber() > 0 && !isKnownPlacement(placement)) {
        SVisualizerHost::log(
            tr("Node group \"%1\" has no known placement strategy (\"%2\"); its members were not placed.")
                .arg(group->groupName(), placement));
    } else {
        applyGroupPlacement(group);
    }
    writeMobilityGroupList(group);
}

// The group number selects one of three paths: 0 is the default group, whose members are marked as
// placed from a file; a negative number is a record, which is not placed; a positive one is a
// position group, which gets the form's settings and has its members moved by the engine.
void SNodePlacementManagerWizard::applyGroupPlacement(SGroupData *group)
{
    S3DVisualizerScenario *s = scenario();
    if (!group || !s)
        return;
    const int number = group->groupNumber();
    if (number == 0) {
        // Devices placed otherwise (an external source, say) keep their kind.
        for (int id : std::as_const(group->memberIds())) {
            SAbstractComponent *member = s->getNodeById(id);
            if (!member)
                continue;
            // A member with no stored kind, or one still marked GROUP, becomes FILE. Any other
            // kind is kept.
            QString placement;
            if (!member->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement)
                || placement.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0)
                setParameter(member, QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
        }
        scheduleTableRefresh();
        return;
    }
    if (number < 0) {
        scheduleTableRefresh();
        return;
    }

    const Ui::NodePlacementManagerWizard &ui = *m_ui;
    const double originX = numberOf(ui.XfieldLineEdit);
    const double originY = numberOf(ui.YfieldLineEdit);
    // Dimensions are whole metres, so text that is not a whole number counts as 0.
    const int dimensionX = integerOf(ui.XfieldDimLineEdit);
    const int dimensionY = integerOf(ui.YfieldDimLineEdit);
    const bool latLon = m_coordinateSystem == 1;
    setGroupKey(group, QStringLiteral("GROUP-AREA-ORIGIN"),
                QStringLiteral("(%1, %2)")
                    .arg(latLon ? sixDecimals(originX) : wholeText(originX),
                         latLon ? sixDecimals(originY) : wholeText(originY)));
    setGroupKey(group, QStringLiteral("GROUP-AREA-DIMENSION"), QStringLiteral("(%1, %2)").arg(dimensionX).arg(dimensionY));
    // Keys are stored in capitals, so Random becomes RANDOM; the functions that read the key back
    // compare without regard to case.
    const QString strategy = ui.placementType->currentText().toUpper();
    setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), strategy);
    // With FILE the members stay where they are: the area and strategy have been stored, and the
    // engine is not asked.
    if (strategy == QLatin1String("FILE"))
        return;
    // This happens when nothing is selected in the list, for example after
    // selectPlacementContaining found no match.
    if (strategy.isEmpty()) {
        SVisualizerHost::log(
            tr("Node group \"%1\" has no placement strategy; its members were not placed.").arg(group->groupName()));
        scheduleTableRefresh();
        return;
    }
    // Seed and grid unit are both stored whatever the strategy; showStoredStrategy later shows the
    // one that the strategy uses.
    setGroupKey(group, QStringLiteral("GROUP-SEED"), ui.lineEditSeed->text());
    setGroupKey(group, QStringLiteral("GROUP-GRID-UNIT"), ui.lineEditGridUnit->text());

    // A copy: moving a member may reach the group's list again.
    const QList<int> members = group->memberIds();
    // Record i belongs to members.at(i), and placed holds the positions in that list for which the
    // engine found a place.
    std::vector<NodePlacementRecord> records;
    std::vector<int> placed;
    {
        TerrainData area;
        area.coordinateSystem = m_coordinateSystem;
        area.origin.common = {originX, originY, 0};
        area.dimensions.common = {double(dimensionX), double(dimensionY), 0};
        int count = int(members.size());
        int seed = integerOf(ui.lineEditSeed);
        double gridUnit = numberOf(ui.lineEditGridUnit);
        // The engine lives only inside this block, so the list of placed indices is copied out
        // before it ends.
        SNodePlacementEngine engine(s);
        engine.placeNodes(count, QString(), seed, strategy, gridUnit, records, &area, number, QString());
        placed = engine.placedIndices();
    }
    // Only what the engine placed moves; it logged why the rest was not.
    int moved = 0;
    for (int index : placed) {
        // An index is checked against both lists before it is used. With members 4, 7, 9 and
        // placed indices 0 and 2, nodes 4 and 9 move, 7 stays, and the log reports 1 of 3 as not
        // placed.
        if (index < 0 || index >= members.size() || size_t(index) >= records.size())
            continue;
        auto *member = qobject_cast<SAbstractPoint *>(s->getNodeById(members.at(index)));
        if (!member)
            continue;
        const Coordinates &p = records[size_t(index)].mobility.current.position;
        if (SHierarchy *h = member->hierarchy()) {
            // Display positions are relative to the member's hierarchy, so the engine's
            // coordinates are converted first. A member without a hierarchy keeps its position but
            // still gets its NODE-PLACEMENT entry.
            const SVector3 d = h->toLocalCoordinates(p.common.c1, p.common.c2, p.common.c3);
            if (auto *node = qobject_cast<SNode3D *>(member))
                node->setPlacedDisplayPosition(d.x, d.y, d.z);
            else
                member->setDisplayPosition(d.x, d.y, d.z);
        }
        setParameter(member, QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"), group->groupIndex());
        ++moved;
    }
    if (qsizetype(placed.size()) < members.size())
        SVisualizerHost::log(tr("Node group \"%1\": %2 of its %3 members were not placed and keep their positions.")
                                 .arg(group->groupName())
                                 .arg(members.size() - qsizetype(placed.size()))
                                 .arg(members.size()));
    Q_UNUSED(moved)
    scheduleTableRefresh();
}

// Switches mobility on or off for the nodes and switches behind the group's member ids. The value
// written follows the group's mobility type, so the caller has to set that type first.
void SNodePlacementManagerWizard::applyMemberMobility(SGroupData *group, bool on)
{
    S3DVisualizerScenario *s = scenario();
    if (!group || !s)
        return;
    QString value;
    if (group->mobilityType() == 3)
        value = QStringLiteral("GROUP-MOBILITY");
    else if (group->mobilityType() == 4)
        value = QStringLiteral("PEDESTRIAN-MOBILITY");
    // A group whose type is neither 3 nor 4 has no value to write. Switching off needs none and
    // goes on.
    if (on && value.isEmpty())
        return;
    // Collected once before the loop, so the scenario's switches are not searched again for each
    // member.
    const QHash<int, QList<SSwitch3D *>> switches = switchesById(s);
    for (int id : std::as_const(group->memberIds())) {
        for (SAbstractComponent *element : elementsWithId(s, id, switches)) {
            if (on) {
                setParameter(element, QStringLiteral("MOBILITY"), value, 0);
                continue;
            }
            // The matching entries are noted first and removed afterwards, because removing one
            // while walking over the element's variables would change the list being read.
            // MOBILITY is removed at whatever index it is stored.
            QList<QPair<QString, int>> mobility;
            for (const SModVariableEntry *entry : element->variables())
                if (entry && entry->keyword.compare(QLatin1String("MOBILITY"), Qt::CaseInsensitive) == 0)
                    mobility.append({entry->keyword, entry->index});
            for (const auto &entry : std::as_const(mobility))
                element->removeVariable(entry.first, entry.second);
        }
    }
}

QString SNodePlacementManagerWizard::mobilityGroupListText(const QList<int> &ids)
{
    return SGroupData::memberListText(ids);
}

// MOBILITY-GROUP holds the member ids as text, a second copy of memberIds(). It has to be written
// again after the members change and once the group has its index, or the stored list no longer
// matches the group.
void SNodePlacementManagerWizard::writeMobilityGroupList(SGroupData *group)
{
    if (group)
        setGroupKey(group, QStringLiteral("MOBILITY-GROUP"), mobilityGroupListText(group->memberIds()));
}
