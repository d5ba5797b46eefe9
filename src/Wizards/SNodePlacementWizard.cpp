/*
 * Runs a dialog that places new devices in a part of a scenario's terrain, by a chosen model or
 * from a position file. The model list decides whether the shared seed field holds a seed, a grid
 * unit or a file name, and the area fields are checked as the user leaves them. Apply validates
 * the form, lets the placement engine fill a position table, has the scene create the devices,
 * puts them into a group and resets the form. Between runs m_placementArea holds the whole
 * terrain, during a run the user's area, so a finished run has to end in resetForm.
 */
#include "Wizards/SNodePlacementWizard.h"

#include "ui_SNodePlacementWizard.h"

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SSDToolSetWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIntValidator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {
const QString kPlacementTitle = QStringLiteral("Kelio");
// Metres per degree on the sphere of radius 6375000 m used throughout.
constexpr double kMetresPerDegree = 111264.73981463851;
// Multiplied by kEarthRadius this gives kMetresPerDegree again (0.0174532925 * 6375000 =
// 111264.74), so the two ways areaFromFields converts degrees agree. Change the radius and
// kMetresPerDegree together.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadius = 6375000.0;
// Upper bound of the node count. The whole-number seed field shares it through countValidator.
constexpr int kMaxNodes = 5000;

// Six significant digits without trailing zeros: 150.0 shows as 150 and 0.25 as 0.25.
QString general(double v)
{
    return QString::number(v, 'g', 6);
}

// Six decimals whatever the size, so 38.5 shows as 38.500000. The last place shown equals the
// tolerance checkLatLon grants.
QString fixed6(double v)
{
    return QString::number(v, 'f', 6);
}

QValidator *anchoredValidator(const QString &pattern, QObject *parent)
{
    auto *validator =
        new QRegularExpressionValidator(QRegularExpression(QRegularExpression::anchoredPattern(pattern)), parent);
    validator->setLocale(QLocale::c());
    return validator;
}

// A number above the maximum with no more digits than it, such as 6000, still counts as an
// unfinished entry and can be typed. slotOnLineEditTxtChanged therefore cuts the node count down
// itself.
QValidator *countValidator(QObject *parent)
{
    auto *validator = new QIntValidator(0, kMaxNodes, parent);
    validator->setLocale(QLocale::c());
    return validator;
}

// Ignores case because m_placementKey is upper case for the models the combo slot knows and the
// plain entry text for others.
bool sameKey(const QString &key, const char *name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A truncated difference that stays a valid int for any terrain.
int truncatedToInt(double v)
{
    // Converting a double outside the range of int is undefined in C++, so the value is clamped
    // before the cast, and infinity or not-a-number gives 0. Cutting instead of rounding keeps a
    // limit inside the terrain: 1499.7 becomes 1499, not 1500.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

// A longitude past the meridian shown again in -180..180.
double plainLongitude(double v)
{
    // 181.5 becomes -178.5, while exactly 180 stays as it is.
    return v > 180.0 ? v - 360.0 : v;
}
} // namespace

SNodePlacementWizard::SNodePlacementWizard(QWidget *parent, S3DVisualizerScenario *scenario)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::NodePlacementWizard>())
    , m_scenario(scenario)
{
    // Read before the lists are filled: adding entries to an empty combo box selects the first
    // one, which runs the model slot, and that slot writes the seed into the form.
    if (S3DVisualizerScenario *s = this->scenario()) {
        m_scenarioSeed = s->configGlobal()->seed();
        m_scenarioGridUnit = s->configGlobal()->gridUnit();
    }
    m_ui->setupUi(this);
    setAreaLabelsAndValidator();
    m_ui->numNodesLineEdit->setValidator(countValidator(this));
    setWindowIcon(
        QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));

    // Node groups are made in the group manager; this form never offers them.
    const QList<QWidget *> groupControls{m_ui->CretNewGrpcheckBox, m_ui->groupNameLabel, m_ui->groupNameLineEdit,
                                         m_ui->specifyMobCheckBox, m_ui->setMobilityParamPushButton};
    for (QWidget *w : groupControls)
        w->hide();
    m_ui->groupNameLabel->setEnabled(false);
    m_ui->groupNameLineEdit->setEnabled(false);
    m_ui->specifyMobCheckBox->setEnabled(false);
    m_ui->setMobilityParamPushButton->setEnabled(false);

    // textChanged also fires when the code sets a text, so each setText on these fields enables
    // Apply. Code that wants Apply disabled has to do so after its last setText.
    for (QLineEdit *field : {m_ui->numNodesLineEdit, m_ui->seedLineEdit, m_ui->XfieldOriginLineEdit,
                             m_ui->YfieldOriginLineEdit, m_ui->XfieldDimLineEdit, m_ui->YfieldDimLineEdit})
        connect(field, &QLineEdit::textChanged, this, &SNodePlacementWizard::slotOnLineEditTxtChanged);
    for (AreaField f : {AreaField::XOrigin, AreaField::YOrigin, AreaField::XDim, AreaField::YDim})
        connectAreaCheck(f, true);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SNodePlacementWizard::slotOnApplyClicked);
    // A button emits pressed before clicked, which gives slotApplyUpdate the chance to cancel the
    // click. The OK button works the same way through slotOkUpdate.
    connect(m_ui->applyButton, &QPushButton::pressed, this, &SNodePlacementWizard::slotApplyUpdate);
    connect(m_ui->okButton, &QPushButton::pressed, this, &SNodePlacementWizard::slotOkUpdate);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SNodePlacementWizard::slotOnOkClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->selectPlacementTypeCombo, &QComboBox::currentIndexChanged, this,
            &SNodePlacementWizard::slotSetNodePlacementComboData);
    connect(m_ui->selectDeviceCombo, &QComboBox::currentIndexChanged, this,
            &SNodePlacementWizard::slotSetDeviceTypeData);
    connect(m_ui->fileToolButton, &QToolButton::clicked, this, &SNodePlacementWizard::slotOnFileSelectClicked);
    connect(m_ui->useAltFrmTerFile, &QCheckBox::stateChanged, this,
            &SNodePlacementWizard::slotOnuseAltFrmTerFClicked);
    m_ui->applyButton->setEnabled(false);

    // The connections are already made, so filling the lists runs the slots that set up the seed
    // row and enable Apply. resetForm comes last to fill the area and disable Apply again.
    fillDeviceTypes();
    fillPlacementModels();
    resetForm();
}

// Defined here, where the Ui class is complete, because the unique_ptr needs the full type to
// delete it.
SNodePlacementWizard::~SNodePlacementWizard() = default;

// The scenario passed to the constructor wins; without one the application's current scenario is
// looked up afresh at each call, so the answer can change while the dialog is open. It is null
// when there is no application object either.
S3DVisualizerScenario *SNodePlacementWizard::scenario() const
{
    if (m_scenario)
        return m_scenario.data();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// ---- the lists ---------------------------------------------------------------

void SNodePlacementWizard::fillDeviceTypes()
{
    QList<SSDToolSetToolButton *> buttons;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (SSDToolSetWidget *palette = app && app->gui() ? app->gui()->toolSetWidget() : nullptr)
        palette->toolButtonsOfCategoryType(QStringLiteral("Devices"), buttons);
    // Without a palette the list still gets one entry. Its name then matches no tool button when
    // Apply looks for one, and the devices are created with the kind "Device".
    if (buttons.isEmpty()) {
        m_ui->selectDeviceCombo->addItem(QStringLiteral("Default"));
        return;
    }
    for (const SSDToolSetToolButton *button : std::as_const(buttons))
        m_ui->selectDeviceCombo->addItem(button->toolName());
}

void SNodePlacementWizard::fillPlacementModels()
{
    m_ui->selectPlacementTypeCombo->addItems(nodePlacementModels());
    m_ui->numNodesLineEdit->setFocus();
}

// ---- reset ---------------------------------------------------------------------

void SNodePlacementWizard::resetForm()
{
    // Runs at construction and after each completed placement. The press guard and the ids
    // excluded by the last position file belong to the finished run and must not reach the next
    // one.
    m_ui->numNodesLineEdit->setText(QStringLiteral("0"));
    m_pressGuard = false;
    m_excludedNodeIds.clear();
    // computeNodePositions overwrites both members with whatever the seed field held, so they are
    // read back from the scenario before the form shows them again.
    if (S3DVisualizerScenario *s = scenario()) {
        m_scenarioSeed = s->configGlobal()->seed();
        m_scenarioGridUnit = s->configGlobal()->gridUnit();
    }
    // Puts the whole terrain back into m_placementArea, which a placement replaced by the user's
    // area. The area checks take their limits from it, so without this a second placement would be
    // confined to the first one's area.
    setAreaFromScenario();
    m_ui->selectDeviceCombo->setCurrentIndex(0);
    QComboBox *models = m_ui->selectPlacementTypeCombo;
    const int random = models->findText(QStringLiteral("Random"));
    if (random >= 0)
        models->setCurrentIndex(random);
    else if (models->currentIndex() >= 0)
        models->setItemText(models->currentIndex(), QStringLiteral("Random"));
    // Selecting a model that is already current emits no signal, so the model slot may not have
    // run and the seed is written here in any case.
    m_ui->seedLineEdit->setText(QString::number(m_scenarioSeed));
    m_ui->CretNewGrpcheckBox->setChecked(false);
    // Has to stay last, since the texts set above enable the button through
    // slotOnLineEditTxtChanged.
    m_ui->applyButton->setEnabled(false);
}

// Coordinate system 0 is metres with an origin and dimensions, 1 is latitude and longitude with
// two corners. In system 1 the X fields hold latitudes and the Y fields longitudes, which the rest
// of the class relies on. Any other system leaves labels and validators alone.
void SNodePlacementWizard::setAreaLabelsAndValidator()
{
    S3DVisualizerScenario *s = scenario();
    const int system = s ? s->configGlobal()->settings()->coordinateSystem : 0;
    if (system == 0) {
        m_ui->OriginLabel->setText(QStringLiteral("Origin :"));
        m_ui->DimensionLabel->setText(QStringLiteral("Dimensions (meters) :"));
        // Digits only, so no sign or decimal point can be typed. An empty field passes as well,
        // which is why the Cartesian checks still test the conversion.
        m_areaValidator = anchoredValidator(QStringLiteral("\\d*\\d*"), this);
    } else if (system == 1) {
        m_ui->OriginLabel->setText(QStringLiteral("SW Corner :"));
        m_ui->DimensionLabel->setText(QStringLiteral("NE Corner :"));
        m_ui->XfieldOriginLabel->setText(QStringLiteral("Latitude"));
        m_ui->YfieldOriginLabel->setText(QStringLiteral("Longitude"));
        m_ui->XfieldDimLabel->setText(QStringLiteral("Latitude"));
        m_ui->YfieldDimLabel->setText(QStringLiteral("Longitude"));
        // Each part is optional, so a lone minus sign or point is accepted while typing.
        // checkLatLon catches those when the field is left.
        m_areaValidator = anchoredValidator(QStringLiteral("\\-?\\d*\\.?\\d*"), this);
    } else {
        return;
    }
    for (AreaField f : {AreaField::XOrigin, AreaField::YOrigin, AreaField::XDim, AreaField::YDim})
        areaField(f)->setValidator(m_areaValidator);
}

void SNodePlacementWizard::setAreaFromScenario()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const SScenarioSettings *settings = s->configGlobal()->settings();
    // The area checks choose between the metre rules and the degree rules by this copy of the
    // coordinate system, not by the scenario's setting.
    m_placementArea.coordinateSystem = settings->coordinateSystem;
    if (settings->coordinateSystem == 0) {
        m_placementArea.origin = Coordinates();
        m_placementArea.dimensions = Coordinates();
        const double tx = settings->terrainDimensions[0];
        const double ty = settings->terrainDimensions[1];
        m_placementArea.dimensions.common.c1 = tx;
        m_placementArea.dimensions.common.c2 = ty;
        m_ui->XfieldOriginLineEdit->setText(general(0));
        m_ui->YfieldOriginLineEdit->setText(general(0));
        // The field holds whole metres while m_placementArea keeps the exact size, so a terrain of
        // 1499.7 m shows 1499.
        m_ui->XfieldDimLineEdit->setText(QString::number(truncatedToInt(tx)));
        m_ui->YfieldDimLineEdit->setText(QString::number(truncatedToInt(ty)));
        const QString xRange = QStringLiteral("(range 0 - %1)").arg(general(tx));
        const QString yRange = QStringLiteral("(range 0 - %1)").arg(general(ty));
        m_ui->XfieldOriginLineEdit->setToolTip(QStringLiteral("Enter X coordinate of origin") + xRange);
        m_ui->YfieldOriginLineEdit->setToolTip(QStringLiteral("Enter Y coordinate of origin") + yRange);
        m_ui->XfieldDimLineEdit->setToolTip(QStringLiteral("Enter X coordinate of dimension") + xRange);
        m_ui->YfieldDimLineEdit->setToolTip(QStringLiteral("Enter y coordinate of dimension") + yRange);
    } else if (settings->coordinateSystem == 1) {
        const double swLat = settings->southWestCorner[0];
        const double swLon = settings->southWestCorner[1];
        const double neLat = settings->northEastCorner[0];
        const double neLon = settings->northEastCorner[1];
        // A north-east longitude below the south-west one means that the terrain crosses the 180th
        // meridian: from 179 to -179 the difference is -358, and adding 360 gives the true span of
        // 2 degrees.
        double lonSpan = neLon - swLon;
        if (lonSpan < 0)
            lonSpan += 360.0;
        m_placementArea.origin = Coordinates();
        m_placementArea.origin.common.c1 = swLat;
        m_placementArea.origin.common.c2 = swLon;
        m_placementArea.dimensions = Coordinates();
        // Dimensions are kept in metres in both coordinate systems. Longitude uses the same factor
        // as latitude, with no correction for the distance from the equator, so dividing by
        // kMetresPerDegree gives back exactly the span in degrees. checkLatLon depends on that.
        m_placementArea.dimensions.common.c1 = (neLat - swLat) * kMetresPerDegree;
        m_placementArea.dimensions.common.c2 = lonSpan * kMetresPerDegree;
        const double latMax = swLat + m_placementArea.dimensions.common.c1 / kMetresPerDegree;
        const double lonMax = swLon + m_placementArea.dimensions.common.c2 / kMetresPerDegree;
        m_ui->XfieldOriginLineEdit->setText(fixed6(swLat));
        m_ui->YfieldOriginLineEdit->setText(fixed6(swLon));
        m_ui->XfieldDimLineEdit->setText(fixed6(neLat));
        m_ui->YfieldDimLineEdit->setText(fixed6(neLon));
        const QString latRange = QStringLiteral("(range %1 - %2)").arg(fixed6(swLat), fixed6(latMax));
        const QString lonRange = QStringLiteral("(range %1 - %2)").arg(fixed6(swLon), fixed6(lonMax));
        m_ui->XfieldOriginLineEdit->setToolTip(QStringLiteral("Enter latitude of SW Corner") + latRange);
        m_ui->YfieldOriginLineEdit->setToolTip(QStringLiteral("Enter longitude of SW Corner") + lonRange);
        m_ui->XfieldDimLineEdit->setToolTip(QStringLiteral("Enter latitude of NE Corner") + latRange);
        m_ui->YfieldDimLineEdit->setToolTip(QStringLiteral("Enter longitude of NE Corner") + lonRange);
    }
}

// ---- the model switch and the small slots ------------------------------------------

void SNodePlacementWizard::slotSetNodePlacementComboData()
{
    // First sets the state the models share, then each branch below changes what its model needs.
    // Undoing the previous model's changes is the job of this common part, so a widget a branch
    // alters should be restored here or by the other branches.
    const QString entry = m_ui->selectPlacementTypeCombo->currentText();
    m_placementKey = entry;
    m_ui->numNodesLineEdit->setEnabled(true);
    m_ui->seedLabel->setEnabled(true);
    m_ui->seedLineEdit->setEnabled(true);
    m_ui->groupBoxPlacementData->setEnabled(true);
    m_ui->fileToolButton->hide();
    m_ui->seedLabel->setText(QStringLiteral("Seed"));
    // The field gets its new validator before the old one is deleted. Deleting at once matters
    // because this slot runs at each change of model, and the dialog would otherwise collect a
    // validator each time.
    QValidator *previous = m_seedValidator;
    m_seedValidator = countValidator(this);
    m_ui->seedLineEdit->setValidator(m_seedValidator);
    delete previous;
    m_ui->seedLineEdit->setText(QString::number(m_scenarioSeed));
    m_ui->seedLineEdit->setToolTip(QStringLiteral("Enter seed for node placement"));
    m_ui->CretNewGrpcheckBox->setChecked(false);

    const auto enableButtonsAndArea = [this] {
        m_ui->okButton->setEnabled(true);
        m_ui->applyButton->setEnabled(true);
        m_ui->groupBoxPlacementData->setEnabled(true);
    };
    const auto showSeedRow = [this] {
        m_ui->seedLabel->show();
        m_ui->seedLineEdit->show();
    };
    if (entry == QLatin1String("Random") || entry == QLatin1String("Uniform")) {
        m_placementKey = entry.toUpper();
        showSeedRow();
        m_ui->seedLabel->setText(QStringLiteral("Seed     "));
        enableButtonsAndArea();
    }
    if (entry == QLatin1String("Grid")) {
        m_placementKey = QStringLiteral("GRID");
        showSeedRow();
        // For this model the seed field carries the grid unit: metres in system 0, where the
        // whole-number validator from above stays in place, and degrees in system 1.
        m_ui->seedLineEdit->setToolTip(QStringLiteral("Enter grid unit of grid placement"));
        S3DVisualizerScenario *s = scenario();
        const int system = s ? s->configGlobal()->settings()->coordinateSystem : 0;
        if (system == 0) {
            m_ui->seedLabel->setText(QStringLiteral("Grid Unit (meters)"));
            m_ui->seedLineEdit->setText(QStringLiteral("150"));
        } else if (system == 1) {
            // Degrees are seldom whole: the field takes one decimal point.
            previous = m_seedValidator;
            m_seedValidator = anchoredValidator(QStringLiteral("\\d*\\.?\\d*"), this);
            m_ui->seedLineEdit->setValidator(m_seedValidator);
            delete previous;
            m_ui->seedLabel->setText(QStringLiteral("Grid Unit (degrees)"));
            m_ui->seedLineEdit->setText(general(m_scenarioGridUnit));
        }
        enableButtonsAndArea();
    }
    if (entry == QLatin1String("File")) {
        m_placementKey = QStringLiteral("FILE");
        showSeedRow();
        m_ui->seedLabel->setEnabled(true);
        m_ui->seedLineEdit->setEnabled(true);
        m_ui->seedLabel->setText(QStringLiteral("Node Placement File to Import"));
        // The whole-number validator would refuse a path. The pointer is cleared after the delete
        // because the next change of model deletes m_seedValidator again.
        m_ui->seedLineEdit->setValidator(nullptr);
        delete m_seedValidator;
        m_seedValidator = nullptr;
        m_ui->seedLineEdit->clear();
        m_ui->seedLineEdit->setToolTip(QStringLiteral("Enter the file name"));
        m_ui->fileToolButton->show();
        // The count comes from the file, through importNodePositionFile. The 0 is there so that
        // Apply, which converts this field before it looks at the file, does not stop at an
        // invalid number.
        m_ui->numNodesLineEdit->setText(QStringLiteral("0"));
        m_ui->numNodesLineEdit->setEnabled(false);
        m_ui->okButton->setEnabled(true);
        m_ui->applyButton->setEnabled(true);
    }
    if (sameKey(entry, "External")) {
        m_ui->seedLabel->hide();
        m_ui->seedLineEdit->hide();
    }
    if (entry == QLatin1String("Pedestrian")) {
        m_placementKey = QStringLiteral("PEDESTRIAN");
        m_ui->seedLabel->setEnabled(false);
        m_ui->seedLineEdit->setEnabled(false);
        m_ui->okButton->setEnabled(true);
        m_ui->applyButton->setEnabled(true);
        m_ui->groupBoxPlacementData->setEnabled(false);
        // Must stay the last step: a failed check selects the first entry, which runs this slot
        // again from inside the call. Anything done afterwards would overwrite what that inner run
        // set up for the other model.
        if (!pedestrianCheck())
            m_ui->selectPlacementTypeCombo->setCurrentIndex(0);
    }
}

// Needs at least one terrain feature file and at least one station. The file test comes first, so
// without a scenario the method ends before stationCount builds an engine on it.
bool SNodePlacementWizard::pedestrianCheck()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || s->configGlobal()->terrainFeatureFiles().isEmpty()) {
        warn(QStringLiteral("Load Terrain feature file before placing the nodes using Pedestrian placement."));
        return false;
    }
    if (stationCount() == 0) {
        warn(QStringLiteral("There are no stations to place the nodes using Pedestrian placement."));
        return false;
    }
    return true;
}

// Stations handed to the dialog replace the engine's own search, even when the list is empty: the
// count is then 0 and the pedestrian model is refused.
int SNodePlacementWizard::stationCount() const
{
    if (m_stationsGiven)
        return int(m_stations.size());
    SNodePlacementEngine engine(scenario());
    return int(engine.pedestrianStations().size());
}

void SNodePlacementWizard::slotSetDeviceTypeData()
{
    m_ui->applyButton->setEnabled(true);
}

void SNodePlacementWizard::slotOnuseAltFrmTerFClicked(int)
{
    m_ui->applyButton->setEnabled(true);
}

// Serves the count, seed and area fields alike, yet corrects the count alone. Setting the text
// runs the slot once more from inside the call, and that ends there because 5000 is no longer
// above the maximum.
void SNodePlacementWizard::slotOnLineEditTxtChanged()
{
    bool ok = false;
    const int count = m_ui->numNodesLineEdit->text().toInt(&ok);
    if (ok && count > kMaxNodes)
        m_ui->numNodesLineEdit->setText(QString::number(kMaxNodes));
    m_ui->applyButton->setEnabled(true);
}

QString SNodePlacementWizard::installationHome()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty()) {
        SMessageBox::critical(this, kPlacementTitle, QStringLiteral("Incorrect %1_HOME! Please check %1_HOME")
                                                .arg(QStringLiteral("KELIO")));
        return QString();
    }
    return home;
}

void SNodePlacementWizard::slotOnFileSelectClicked()
{
    QString start = installationHome() + QStringLiteral("/scenarios");
    const QString current = m_ui->seedLineEdit->text();
    // Opens the file dialog at the file already entered if that was a full path: "/data/a.nodes"
    // contains its folder "/data". A bare "a.nodes" resolves to the working directory, which the
    // text does not contain, so the scenarios folder stays the start.
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (current.contains(info.absolutePath()))
            start = info.absoluteFilePath();
    }
    const QString chosen = SSDFileDialogSeam::openFile(nullptr, QStringLiteral("Open Nodes File"), start,
                                                       QStringLiteral("Node File (*.nodes)"));
    if (!chosen.isEmpty())
        m_ui->seedLineEdit->setText(chosen);
}

// ---- the press guard --------------------------------------------------------------

// The press took the focus from an area field whose check complained: the
// user has not seen the corrected value yet, so this press must not place.
void SNodePlacementWizard::slotApplyUpdate()
{
    if (!m_pressGuard)
        return;
    // A button that is no longer down emits no clicked on release, so slotOnApplyClicked does not
    // run for this press. Clearing the guard lets the next press through.
    m_ui->applyButton->setDown(false);
    m_pressGuard = false;
}

void SNodePlacementWizard::slotOkUpdate()
{
    if (!m_pressGuard)
        return;
    m_ui->okButton->setDown(false);
    m_pressGuard = false;
}

// ---- the area checks ---------------------------------------------------------------

QLineEdit *SNodePlacementWizard::areaField(AreaField field) const
{
    switch (field) {
    case AreaField::XOrigin:
        return m_ui->XfieldOriginLineEdit;
    case AreaField::YOrigin:
        return m_ui->YfieldOriginLineEdit;
    case AreaField::XDim:
        return m_ui->XfieldDimLineEdit;
    case AreaField::YDim:
        // Leaves the switch so that the function ends in a return for whatever value it is given.
        break;
    }
    return m_ui->YfieldDimLineEdit;
}

// Keeps one connection per field, indexed by the enum value, so that a check can be silenced and
// restored. Asking for a connection that exists does nothing; a second one would run the check,
// and show its warning, twice.
void SNodePlacementWizard::connectAreaCheck(AreaField field, bool on)
{
    QMetaObject::Connection &connection = m_areaChecks[int(field)];
    if (!on) {
        disconnect(connection);
        connection = {};
        return;
    }
    if (connection)
        return;
    void (SNodePlacementWizard::*slot)() = nullptr;
    switch (field) {
    case AreaField::XOrigin:
        slot = &SNodePlacementWizard::slotOnXfieldOriginLineEdit;
        break;
    case AreaField::YOrigin:
        slot = &SNodePlacementWizard::slotOnYfieldOriginLineEdit;
        break;
    case AreaField::XDim:
        slot = &SNodePlacementWizard::slotOnXfieldDimLineEdit;
        break;
    case AreaField::YDim:
        slot = &SNodePlacementWizard::slotOnYfieldDimLineEdit;
        break;
    }
    connection = connect(areaField(field), &QLineEdit::editingFinished, this, slot);
}

void SNodePlacementWizard::warn(const QString &text)
{
    SMessageBox::warning(this, kPlacementTitle, text, QMessageBox::Ok);
}

// The guard is set before the box opens, because the box runs its own event loop and the button
// press that moved the focus is handled only after the field's check. It stays set until the next
// area check or the next press of Apply or OK.
void SNodePlacementWizard::warnField(const QString &text)
{
    m_pressGuard = true;
    warn(text);
}

// Leaving a field for Cancel, or for another window, is no request to
// check it.
bool SNodePlacementWizard::skipAreaCheck() const
{
    return m_ui->cancelButton->hasFocus() || !isActiveWindow();
}

void SNodePlacementWizard::slotOnXfieldOriginLineEdit()
{
    // Each of the four area slots clears the guard first. A complaint about an earlier value must
    // not swallow a press once the field has been corrected.
    m_pressGuard = false;
    if (skipAreaCheck())
        return;
    if (m_placementArea.coordinateSystem == 0)
        checkCartesianOrigin(true);
    else
        checkLatLon(AreaField::XOrigin);
}

void SNodePlacementWizard::slotOnYfieldOriginLineEdit()
{
    m_pressGuard = false;
    if (skipAreaCheck())
        return;
    if (m_placementArea.coordinateSystem == 0)
        checkCartesianOrigin(false);
    else
        checkLatLon(AreaField::YOrigin);
}

void SNodePlacementWizard::slotOnXfieldDimLineEdit()
{
    m_pressGuard = false;
    if (skipAreaCheck())
        return;
    if (m_placementArea.coordinateSystem == 0)
        checkCartesianDimension(true);
    else
        checkLatLon(AreaField::XDim);
}

void SNodePlacementWizard::slotOnYfieldDimLineEdit()
{
    m_pressGuard = false;
    if (skipAreaCheck())
        return;
    if (m_placementArea.coordinateSystem == 0)
        checkCartesianDimension(false);
    else
        checkLatLon(AreaField::YDim);
}

// Checks the origin against the terrain, then cuts the dimension to what is left. On a terrain of
// 1000 an origin of 400 leaves 600, so a dimension of 800 becomes 600. An origin of 1200 becomes
// 1000 with dimension 0.
void SNodePlacementWizard::checkCartesianOrigin(bool xAxis)
{
    const QString axis = xAxis ? QStringLiteral("X") : QStringLiteral("Y");
    QLineEdit *origin = areaField(xAxis ? AreaField::XOrigin : AreaField::YOrigin);
    const AreaField dimensionField = xAxis ? AreaField::XDim : AreaField::YDim;
    QLineEdit *dimension = areaField(dimensionField);
    const double terrain = xAxis ? m_placementArea.dimensions.common.c1 : m_placementArea.dimensions.common.c2;
    bool ok = false;
    const int value = origin->text().toInt(&ok);
    if (!ok) {
        warnField(QStringLiteral("The value Origin:%1 Axis is invalid.").arg(axis));
        origin->setText(general(xAxis ? m_placementArea.origin.common.c1 : m_placementArea.origin.common.c2));
        return;
    }
    if (value > terrain) {
        // The focus may already be in the dimension field, and the warning box takes it away
        // again, which would start that field's own check inside this one. It is disconnected
        // until both texts are consistent.
        connectAreaCheck(dimensionField, false);
        warnField(QStringLiteral("The value Origin:%1 Axis must be less than %2 and \nDimension:%1 Axis must not be "
                                 "greater than 0.")
                      .arg(axis, general(terrain)));
        origin->setText(general(terrain));
        dimension->setText(QStringLiteral("0"));
        connectAreaCheck(dimensionField, true);
    }
    origin->setToolTip(QStringLiteral("Enter %1 coordinate of origin(range 0 - %2)").arg(axis, general(terrain)));
    // The origin is read back from the field, not from value, because the step above may have
    // replaced it.
    const int max = truncatedToInt(terrain - origin->text().toInt());
    if (dimension->text().toInt() > max) {
        connectAreaCheck(dimensionField, false);
        warnField(QStringLiteral("The value Dimension:%1 Axis must not be greater than %2.").arg(axis).arg(max));
        dimension->setText(QString::number(max));
        connectAreaCheck(dimensionField, true);
    }
    dimension->setToolTip(QStringLiteral("Enter %1 coordinate of dimension(range 0 - %2)").arg(axis).arg(max));
    m_ui->applyButton->setEnabled(true);
}

// The counterpart of checkCartesianOrigin: the origin is taken as given and the dimension alone is
// corrected. Unreadable text becomes the largest dimension that still fits, so with a terrain of
// 1000 and an origin of 400 it turns into 600.
void SNodePlacementWizard::checkCartesianDimension(bool xAxis)
{
    const QString axis = xAxis ? QStringLiteral("X") : QStringLiteral("Y");
    const AreaField originField = xAxis ? AreaField::XOrigin : AreaField::YOrigin;
    QLineEdit *origin = areaField(originField);
    QLineEdit *dimension = areaField(xAxis ? AreaField::XDim : AreaField::YDim);
    const double terrain = xAxis ? m_placementArea.dimensions.common.c1 : m_placementArea.dimensions.common.c2;
    bool ok = false;
    const int value = dimension->text().toInt(&ok);
    const int max = truncatedToInt(terrain - origin->text().toInt());
    if (!ok) {
        warnField(QStringLiteral("The value Dimension:%1 Axis is invalid.").arg(axis));
        dimension->setText(QString::number(max));
        return;
    }
    if (value > max) {
        connectAreaCheck(originField, false);
        warnField(QStringLiteral("The value Dimension:%1 Axis must not be greater than %2.").arg(axis).arg(max));
        dimension->setText(QString::number(max));
        connectAreaCheck(originField, true);
    }
    dimension->setToolTip(QStringLiteral("Enter %1 coordinate of dimension(range 0 - %2)").arg(axis).arg(max));
    m_ui->applyButton->setEnabled(true);
}

void SNodePlacementWizard::checkLatLon(AreaField field)
{
    // Each case sets the bounds, the name for the messages and the fallback; the shared part below
    // compares and corrects. The south-west corner is limited by the terrain, the north-east
    // corner by the south-west fields and the terrain's own north-east corner.
    S3DVisualizerScenario *s = scenario();
    const SScenarioSettings *settings = s ? s->configGlobal()->settings() : nullptr;
    // A terrain across the 180th meridian: longitudes east of it count
    // plus 360, as the area's span does.
    const bool acrossMeridian = settings && settings->northEastCorner[1] < settings->southWestCorner[1];
    QLineEdit *edit = areaField(field);
    double lo = 0.0;
    double hi = 0.0;
    QString name;
    bool strict = false;
    bool isLongitude = false;
    // Says which bound replaces unreadable text: the low one for the south-west corner and the
    // high one for the north-east corner, so the area falls back to its widest extent on that
    // side.
    bool resetsToLow = true;
    switch (field) {
    case AreaField::XOrigin:
        name = QStringLiteral("SW Corner:latitude");
        lo = m_placementArea.origin.common.c1;
        hi = lo + m_placementArea.dimensions.common.c1 / kMetresPerDegree;
        strict = true;
        break;
    case AreaField::YOrigin:
        name = QStringLiteral("SW Corner:longitude");
        lo = m_placementArea.origin.common.c2;
        hi = lo + m_placementArea.dimensions.common.c2 / kMetresPerDegree;
        isLongitude = true;
        break;
    case AreaField::XDim:
        name = QStringLiteral("NE Corner:latitude");
        // Taken from the field and not from the terrain, so the north-east latitude cannot end up
        // below the south-west latitude the user has entered.
        lo = m_ui->XfieldOriginLineEdit->text().toDouble();
        hi = settings ? settings->northEastCorner[0] : 0.0;
        resetsToLow = false;
        break;
    case AreaField::YDim:
        name = QStringLiteral("NE Corner:longitude");
        lo = m_ui->YfieldOriginLineEdit->text().toDouble();
        hi = settings ? settings->northEastCorner[1] : 0.0;
        // Puts the bound on the same scale as the rest: for a terrain from 170 to -170 the high
        // bound becomes 190.
        if (acrossMeridian)
            hi += 360.0;
        isLongitude = true;
        resetsToLow = false;
        break;
    }
    const auto shown = [isLongitude](double v) { return fixed6(isLongitude ? plainLongitude(v) : v); };
    bool ok = false;
    double value = edit->text().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        warnField(QStringLiteral("The value %1 is invalid.").arg(name));
        edit->setText(shown(resetsToLow ? lo : hi));
        return;
    }
    // West of the low bound may be east of the meridian: taken so when it
    // then fits, or misses the high bound by less than it misses the low.
    if (isLongitude && acrossMeridian && value < lo) {
        // With bounds 170 and 190, -175 becomes 185 and fits. -165 becomes 195, 5 too high instead
        // of 335 too low, so it is reported against the high bound. 165 stays as it is and is
        // reported as too low. The field keeps the user's own text unless a bound replaces it.
        const double east = value + 360.0;
        if (east <= hi || east - hi < lo - value)
            value = east;
    }
    // The south-west latitude alone may miss a bound by one unit of the sixth decimal. Its high
    // bound is computed back from metres, while the field shows a value rounded to six places.
    const double tolerance = strict ? 0.000001 : 0.0;
    const bool above = value - hi > tolerance;
    if (above) {
        warnField(QStringLiteral("The value %1 must be less than %2.").arg(name, shown(hi)));
        edit->setText(shown(hi));
    }
    // The south-west longitude is tested against its low bound only when it
    // was not too high.
    if (!(field == AreaField::YOrigin && above) && lo - value > tolerance) {
        warnField(QStringLiteral("The value %1 must be greater than %2.").arg(name, shown(lo)));
        edit->setText(shown(lo));
    }
    m_ui->applyButton->setEnabled(true);
}

// ---- Apply ------------------------------------------------------------------------------

void SNodePlacementWizard::failApply(const QString &text, QLineEdit *focus)
{
    // This is what keeps the dialog open after OK, as slotOnOkClicked closes it only when the flag
    // is still set.
    m_applySucceeded = false;
    warn(text);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void SNodePlacementWizard::slotOnOkClicked()
{
    slotOnApplyClicked();
    if (m_applySucceeded)
        accept();
}

void SNodePlacementWizard::slotOnApplyClicked()
{
    S3DVisualizerScenario *s = scenario();
    bool ok = false;
    m_nodeCount = m_ui->numNodesLineEdit->text().toInt(&ok);
    // Assumed until a step clears it, through failApply or in importNodePositionFile. A new early
    // return has to clear it too, or OK would close the dialog with nothing placed.
    m_applySucceeded = true;
    if (!ok) {
        failApply(QStringLiteral("The Number of Nodes field has an invalid value."), m_ui->numNodesLineEdit);
        return;
    }
    QLineEdit *seedField = m_ui->seedLineEdit;
    // Both readings are taken because the meaning of the field depends on the model: Random and
    // Uniform need a whole number, while Grid also takes a decimal such as 0.5.
    bool seedOk = false;
    seedField->text().toInt(&seedOk);
    bool unitOk = false;
    seedField->text().toDouble(&unitOk);
    if (!seedOk && (sameKey(m_placementKey, "Random") || sameKey(m_placementKey, "Uniform"))) {
        seedField->setText(QString::number(m_scenarioSeed));
        failApply(QStringLiteral("The Seed has an invalid value."), seedField);
        return;
    }
    if (!seedOk && !unitOk && sameKey(m_placementKey, "Grid")) {
        seedField->setText(general(m_scenarioGridUnit));
        failApply(QStringLiteral("The Grid Unit has an invalid value."), seedField);
        return;
    }
    const bool fromFile = sameKey(m_placementKey, "File");
    m_importedIds.clear();
    if (fromFile) {
        if (seedField->text().isEmpty()) {
            failApply(QStringLiteral("Please specify the file name."), seedField);
            return;
        }
        // The import reports its own problems and clears the success flag, so no second message is
        // shown here. On success it also replaces m_nodeCount, which held the 0 of the disabled
        // field.
        if (!importNodePositionFile(seedField->text())) {
            m_excludedNodeIds.clear();
            return;
        }
        if (m_importedIds.isEmpty()) {
            failApply(QStringLiteral("File does not have nodes to import."), nullptr);
            return;
        }
    }

    // Kept because computeNodePositions replaces m_placementArea with the form's area. If the grid
    // turns out too large the form is not reset, and the area checks need the terrain's limits
    // back.
    const TerrainData before = m_placementArea;
    computeNodePositions();
    const double unitMetres =
        m_placementArea.coordinateSystem == 1 ? m_scenarioGridUnit * kMetresPerDegree : m_scenarioGridUnit;
    if (m_ui->selectPlacementTypeCombo->currentText() == QLatin1String("Grid")) {
        // The grid is taken as square: 10 nodes need 4 per side, as the root 3.16 is rounded up,
        // which makes 3 gaps. At 150 m that is 450 m and has to fit both dimensions; an exact fit
        // passes. The unit and the area come from computeNodePositions, so this test cannot move
        // ahead of it.
        const double span = (std::ceil(std::sqrt(double(m_nodeCount))) - 1.0) * unitMetres;
        if (span > m_placementArea.dimensions.common.c1 || span > m_placementArea.dimensions.common.c2) {
            m_placementArea = before;
            seedField->setText(general(m_scenarioGridUnit));
            failApply(tr("Grid unit is too large to fit in the specified terrain dimensions."), nullptr);
            return;
        }
    }

    QString kind = QStringLiteral("Device");
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDToolSetWidget *palette = gui ? gui->toolSetWidget() : nullptr) {
        QList<SSDToolSetToolButton *> buttons;
        palette->toolButtonsOfCategoryType(QStringLiteral("Devices"), buttons);
        for (SSDToolSetToolButton *button : std::as_const(buttons)) {
            if (button->toolName() != m_deviceTypeName)
                continue;
            // A click on a toggle button that is already checked would release it, so the checked
            // state is set explicitly afterwards.
            button->click();
            button->setChecked(true);
            kind = button->propertyType();
            break;
        }
    }

    // Only what the engine placed may become a device: an entry it left
    // out holds no position.
    std::vector<NodePlacementRecord> compacted;
    const NodePlacementRecord *entries = m_positionTable.data();
    int count = int(m_positionTable.size());
    // Equal sizes mean that every entry was placed and the table is passed on without a copy.
    // Otherwise the placed entries are gathered: a table of 5 with indices 0, 1 and 4 gives 3
    // records. entries then points into compacted, which must not change before the devices are
    // created.
    if (m_placedIndices.size() != m_positionTable.size()) {
        compacted.reserve(m_placedIndices.size());
        for (int index : m_placedIndices)
            if (index >= 0 && size_t(index) < m_positionTable.size())
                compacted.push_back(m_positionTable[size_t(index)]);
        entries = compacted.data();
        count = int(compacted.size());
    }
    const bool ground = m_ui->useAltFrmTerFile->isChecked();
    QList<int> created;
    // A function set in m_services takes the place of the scene. With neither a function nor a
    // scene, created stays empty and joinPlacementGroup returns without doing anything.
    if (m_services.applyNodePlacement) {
        created = m_services.applyNodePlacement(entries, count, kind, false, ground, false);
    } else if (s && s->currentHierarchy() && s->currentHierarchy()->scene()) {
        created = s->currentHierarchy()->scene()->applyNodePlacement(entries, count, kind, false, ground, false);
    }
    // This and the file details must come before resetForm: they read the placement key and the
    // file name, and both change when the form goes back to Random.
    joinPlacementGroup(created);
    if (fromFile)
        applyNodePositionFileDetails(seedField->text(), created);
    if (SSplitViewWidget *split = gui ? gui->currentSplitView() : nullptr)
        split->updateViews();
    resetForm();
    if (app && app->currentScenario())
        app->slotSelection();
}

TerrainData SNodePlacementWizard::areaFromFields() const
{
    // The validators keep words out while typing; a text set otherwise may
    // still read as infinity or not-a-number, which places nothing sound.
    const auto number = [](const QLineEdit *edit) {
        const double v = edit->text().toDouble();
        return std::isfinite(v) ? v : 0.0;
    };
    // Starts from a copy so that the coordinate system carries over, and leaves the member
    // untouched. importNodePositionFile can thus use the form's area before computeNodePositions
    // stores it.
    TerrainData area = m_placementArea;
    area.origin = Coordinates();
    area.origin.common.c1 = number(m_ui->XfieldOriginLineEdit);
    area.origin.common.c2 = number(m_ui->YfieldOriginLineEdit);
    if (area.coordinateSystem == 0) {
        area.dimensions = Coordinates();
        area.dimensions.common.c1 = m_ui->XfieldDimLineEdit->text().toInt();
        area.dimensions.common.c2 = m_ui->YfieldDimLineEdit->text().toInt();
    } else if (area.coordinateSystem == 1) {
        // The two corners become an origin in degrees and dimensions in metres. From 10, 20 to 11,
        // 22 the result is about 111265 by 222529 m. A negative longitude span is taken as
        // crossing the 180th meridian, as in setAreaFromScenario.
        const double neLat = number(m_ui->XfieldDimLineEdit);
        double lonSpan = number(m_ui->YfieldDimLineEdit) - area.origin.common.c2;
        if (lonSpan < 0)
            lonSpan += 360.0;
        area.dimensions = Coordinates();
        area.dimensions.common.c1 = (neLat - area.origin.common.c1) * kRadiansPerDegree * kEarthRadius;
        area.dimensions.common.c2 = lonSpan * kMetresPerDegree;
    }
    return area;
}

// Copies the form into the members, then lets the engine fill m_positionTable. Because seed, grid
// unit and area are overwritten, the caller has to restore them afterwards, through resetForm or
// by hand.
void SNodePlacementWizard::computeNodePositions()
{
    m_deviceTypeName = m_ui->selectDeviceCombo->currentText();
    // The same text is read as seed and as grid unit, and a reading that fails gives 0: "0.5" is
    // seed 0 and unit 0.5, and a file name gives 0 for both.
    m_scenarioSeed = m_ui->seedLineEdit->text().toInt();
    m_scenarioGridUnit = m_ui->seedLineEdit->text().toDouble();
    if (!std::isfinite(m_scenarioGridUnit))
        m_scenarioGridUnit = 0.0;
    m_placementArea = areaFromFields();

    SNodePlacementEngine engine(scenario());
    // The file name, the excluded ids and the given stations are settings of this one engine
    // object, so they have to be in place before placeNodes runs.
    if (sameKey(m_placementKey, "File"))
        engine.setNodePositionFile(m_ui->seedLineEdit->text());
    if (!m_excludedNodeIds.isEmpty())
        engine.setExcludedNodeIds(m_excludedNodeIds);
    if (m_stationsGiven)
        engine.setPedestrianStations(m_stations);
    // The engine takes the grid unit in metres; a latitude/longitude form
    // gives it in degrees.
    double unit =
        m_placementArea.coordinateSystem == 1 ? m_scenarioGridUnit * kMetresPerDegree : m_scenarioGridUnit;
    int count = m_nodeCount;
    int seed = m_scenarioSeed;
    // The engine's keys are upper case; External keeps its entry text here.
    engine.placeNodes(count, m_deviceTypeName, seed, m_placementKey.toUpper(), unit, m_positionTable,
                      &m_placementArea, 0, QString());
    // Positions in m_positionTable, valid for the table of this run; Apply uses the two together
    // to pick the records that become devices.
    m_placedIndices = engine.placedIndices();
}

// Devices join the scenario's default group, the first of its list, except for pedestrian
// placement, which gets a placement record of its own. Without a scenario, new devices or a
// default group nothing is changed.
void SNodePlacementWizard::joinPlacementGroup(const QList<int> &ids)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || ids.isEmpty())
        return;
    if (!sameKey(m_placementKey, "PEDESTRIAN")) {
        const QList<SGroupData *> groups = s->groups();
        if (groups.isEmpty())
            return;
        SGroupData *defaultGroup = groups.first();
        defaultGroup->memberIds().reserve(defaultGroup->memberIds().size() + ids.size());
        for (int id : ids)
            defaultGroup->addMember(id);
        return;
    }
    // The record gets its members and settings before addGroup, since it may be merged into
    // another record there and is then deleted here.
    auto *record = new SGroupData;
    for (int id : ids)
        record->addMember(id);
    record->setGroupNumber(-1);
    record->setGroupIndex(0);
    record->setPlacementType(5);
    record->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("PEDESTRIAN"), 0);
    // Merged into an existing pedestrian record, it is left to us.
    if (!s->addGroup(record))
        delete record;
}

// ---- position files ------------------------------------------------------------------

bool SNodePlacementWizard::importNodePositionFile(const QString &fileName)
{
    // Lets the import talk to the user without knowing the dialog. A plain notice returns false; a
    // question returns true for Yes and false for any other way of closing the box.
    const SNodePositionFile::Ask ask = [this](const QString &text, bool question) {
        if (!question) {
            SMessageBox::warning(this, kPlacementTitle, text, QMessageBox::Ok);
            return false;
        }
        return SMessageBox::warning(this, kPlacementTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            == QMessageBox::Yes;
    };
    const TerrainData area = areaFromFields();
    const SNodePositionFile::ImportResult result = m_services.importPass
        ? m_services.importPass(fileName, scenario(), area, ask)
        : SNodePositionFile::importPass(fileName, scenario(), area, ask);
    if (!result.ok) {
        m_applySucceeded = false;
        // A missing file empties the name and leaves Apply disabled until something in the form
        // changes. Other failures empty the name only when the import asks for it, so the user can
        // otherwise try the same file again.
        if (result.fileMissing) {
            m_ui->seedLineEdit->clear();
            m_ui->seedLineEdit->setFocus(Qt::OtherFocusReason);
            // After the clear: its text change enables Apply.
            m_ui->applyButton->setEnabled(false);
        } else if (result.clearFileName) {
            m_ui->seedLineEdit->clear();
        }
        return false;
    }
    // The excluded ids go to the engine in computeNodePositions, and the ids to place set the node
    // count and tell Apply whether the file had anything to import.
    m_excludedNodeIds.append(result.excluded);
    m_importedIds = result.toPlace;
    m_nodeCount = int(result.toPlace.size());
    return true;
}

// Takes the ids of the devices just created, so it can run only after the placement. As with the
// import, a function set in m_services replaces the standard one.
void SNodePlacementWizard::applyNodePositionFileDetails(const QString &fileName, const QList<int> &placedIds)
{
    if (m_services.applyDetails)
        m_services.applyDetails(fileName, placedIds, scenario());
    else
        SNodePositionFile::applyDetails(fileName, placedIds, scenario());
}
