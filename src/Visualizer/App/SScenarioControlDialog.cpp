/*
 * Builds a three-page settings dialog for the active scenario and carries its values both ways
 * between the widgets and the scenario. loadValues reads the scenario's GUI states, the terrain
 * texts and the light of its current scene into the widgets, and applyDialog writes them back in a
 * fixed order of numbered steps. In between, two flags gather what the user does: the enabled
 * state of the Apply button stands for pending edits, and m_texturesChanged says that terrain
 * texts must be rebuilt. Table rows, m_texturePaths and m_changedTextures share one index, the
 * position in the scenario's terrain file list. Several slots also fire while the code itself
 * fills the widgets, so loadValues resets both flags as its last act.
 */
#include "Visualizer/App/SScenarioControlDialog.h"

#include "ui_SScenarioControlTerrain.h"

#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One check box of the "General" page. Position in the array decides the place in the grid, so
// inserting an entry shifts the boxes after it and can move them across a separator line.
struct GeneralBox
{
    const char *text;
    // Serves as the box's object name and as the key for SGuiStates::displaySwitch and
    // setDisplaySwitch, so it must be the same text in both roles.
    const char *key;
    // The state shown until loadValues replaces it; without an active scenario it stays.
    bool checked;
};

// Two to a row; a line follows rows 5 and 7.
const GeneralBox kGeneralBoxes[] = {
    {"Node ID", "showNodeIds", true},
    {"Node Name", "showHostNames", false},
    {"IP Address", "showIpAddresses", false},
    {"Hierarchy Name", "showHierarchyNames", false},
    {"Interface Name", "showInterfaceNames", false},
    {"Autonomous System ID ", "showAsIds", false},
    {"Queues", "showQueues", false},
    {"Antenna Pattern", "showPatterns", false},
    {"Node Orientation (Icon)", "nodeOrientationIcon", false},
    {"Node Orientation (Arrow)", "nodeOrientationArrow", false},
    {"Wired Link", "showWiredLinks", true},
    {"Wireless Link", "showWirelessSubnets", true},
    {"Satellite Link", "showSatelliteLinks", true},
    {"Application Link", "showAppLinks", true},
    {"Mobility Waypoint", "showWaypoint", true},
    {"Weather Pattern", "showWeather", true},
    {"Ruler", "showRuler", true},
    {"Grid", "showGrid", true},
    {"Axes", "showAxes", false},
    {"Night View", "showNightView", true},
    {"Note", "showAnnotations", true},
    {"Background Image", "showBgImages", true},
    {"Hierarchical View", "showHierarchyDisplay", true},
    {"Real-time Execution Status", "runTimeIndicator", false},
    {"Show Legend", "showLegend", true},
};

// The order in which an apply stores the "General" page: the ruler's signal
// and the filter panel see the switches before them already stored.
const char *const kStoreOrder[] = {
    "showNodeIds",         "showLegend",      "runTimeIndicator",   "showIpAddresses",    "showWiredLinks",
    "showAppLinks",        "showGrid",        "showBgImages",       "showWeather",        "showHierarchyNames",
    "showPatterns",        "showNightView",   "showHostNames",      "showInterfaceNames", "showWirelessSubnets",
    "showSatelliteLinks",  "showRuler",       "showWaypoint",       "showAnnotations",    "showAsIds",
    "showQueues",          "showAxes",        "nodeOrientationIcon", "nodeOrientationArrow",
};

// What a scenario-less dialog shows as terrain granularity: the display
// record's own default.
constexpr int kDefaultTerrainGranularity = 20;

// The trailing space separates the keyword from the file name that appendDisplaySettingsLine adds.
const QLatin1String kDisplayLinePrefix("GUI-DISPLAY-SETTINGS-FILE ");

// The scene can be missing at two levels, no scenario or no current hierarchy, and both give null.
// Callers must test the result.
S3DScene *currentScene(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return nullptr;
    SHierarchy *hierarchy = scenario->currentHierarchy();
    return hierarchy ? hierarchy->scene() : nullptr;
}

// A null widget or one of another class is skipped without notice, because qobject_cast gives null
// for both.
void repaintViews(QWidget *splitView)
{
    if (auto *view = qobject_cast<SSplitViewWidget *>(splitView))
        view->updateViews();
}

// The message is dropped when there is no application instance or it has no GUI.
void logError(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            gui->writeToErrorLog(message, true);
}

// Used to read the colour back from its value labels. A missing label also counts as 0.
int decimal(const QLabel *label)
{
    // A text that is no number reads as 0.
    return label ? label->text().toInt() : 0;
}

// Terrain texts hold booleans as lowercase words, and rebuilt texts are compared with the old ones
// as strings, so the spelling matters.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Only the widgets are created here, filled with start values; apart from the terrain granularity,
// the scenario's values arrive with loadValues. Pages are built before the buttons exist, so their
// start values are set before the matching signals are connected: those slots use m_apply.
SScenarioControlDialog::SScenarioControlDialog(QWidget *parent)
    : QDialog(parent),
      m_terrain(std::make_unique<Ui::widget4>()),
      m_textureFolder(qEnvironmentVariable("KELIO_HOME"))
{
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    setWindowTitle(tr("Display Settings"));

    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

    auto *general = new QWidget(m_tabs);
    buildGeneralPage(general);
    // The order of the addTab calls fixes the page indexes that other methods rely on:
    // slotTabChanged takes 0 for "General" and setTerrainControlsEnabled takes 2 for "Terrain".
    m_tabs->addTab(general, QStringLiteral("General"));
    auto *light = new QWidget(m_tabs);
    buildLightPage(light);
    m_tabs->addTab(light, QStringLiteral("Light"));
    auto *terrain = new QWidget(m_tabs);
    m_terrain->setupUi(terrain);
    m_tabs->addTab(terrain, QStringLiteral("Terrain"));

    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    // Set before valueChanged is connected further down, so this start value does not count as a
    // user's edit.
    m_terrain->terrainDetailSB->setValue(states ? states->terrainGranularity() : kDefaultTerrainGranularity);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_saveDefaults = new QPushButton(tr("Save as Defaults"), this);
    m_saveDefaults->setObjectName(QStringLiteral("saveDefaultsButton"));
    m_saveDefaults->setToolTip(QStringLiteral("Save current display settings as default for new scenarios"));
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    // Starts disabled because nothing has been edited; acceptDialog reads this state to decide
    // whether there is anything to apply.
    m_apply->setEnabled(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *button : {m_saveDefaults, m_apply, m_ok, m_cancel}) {
        // Enter in a spin box must not press a button behind the user's back.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    Ui::widget4 &t = *m_terrain;
    // cellChanged also fires when loadValues puts items into the table, not only when the user
    // edits an angle.
    connect(t.terrainListTW, &QTableWidget::cellChanged, this, &SScenarioControlDialog::terrainTextureAngleChanged);
    connect(t.terrainListTW, &QTableWidget::itemSelectionChanged, this, &SScenarioControlDialog::terrainItemSelected);
    connect(t.terrainPB, &QPushButton::clicked, this, &SScenarioControlDialog::terrainImageChanged);
    connect(t.detTextureCB, &QCheckBox::stateChanged, this, &SScenarioControlDialog::detTextureCB_stateChanged);
    connect(t.snowSupportCB, &QCheckBox::stateChanged, this, &SScenarioControlDialog::snowSupportCB_stateChanged);
    connect(t.fogSupportCB, &QCheckBox::stateChanged, this, &SScenarioControlDialog::fogSupportCB_stateChanged);
    for (QSpinBox *box : {t.terrainDetailSB, t.snowDepthSB, t.fogDepthSB})
        connect(box, &QSpinBox::valueChanged, this, &SScenarioControlDialog::slotCheckBoxChanged);

    // The buttons act on pressed, that is when the mouse button goes down, not when it is
    // released.
    connect(m_saveDefaults, &QPushButton::pressed, this, &SScenarioControlDialog::saveDefaults);
    connect(m_apply, &QPushButton::pressed, this, &SScenarioControlDialog::applyDialog);
    connect(m_ok, &QPushButton::pressed, this, &SScenarioControlDialog::acceptDialog);
    connect(m_cancel, &QPushButton::pressed, this, &SScenarioControlDialog::reject);
    // Connected after the pages were added: adding the first page changes the current index, and
    // slotTabChanged needs m_saveDefaults to exist.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SScenarioControlDialog::slotTabChanged);

    resize(410, layout->minimumSize().height());
}

// Defined here, where the included ui header makes Ui::widget4 a complete type, as std::unique_ptr
// needs in order to delete it.
SScenarioControlDialog::~SScenarioControlDialog() = default;

// Lays out kGeneralBoxes two to a row: even indexes go to column 0, odd ones to column 1, and the
// grid row advances after each odd index.
void SScenarioControlDialog::buildGeneralPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    int gridRow = 0;
    const int count = int(std::size(kGeneralBoxes));
    for (int i = 0; i < count; ++i) {
        const GeneralBox &entry = kGeneralBoxes[i];
        auto *box = new QCheckBox(QString::fromLatin1(entry.text), page);
        box->setObjectName(QString::fromLatin1(entry.key));
        box->setChecked(entry.checked);
        grid->addWidget(box, gridRow, i % 2);
        m_generalBoxes.append(box);
        if (QLatin1String(entry.key) == QLatin1String("showHierarchyDisplay")) {
            m_hierarchicalView = box;
            // clicked, unlike toggled, is not emitted by setChecked. Loading values therefore
            // neither opens the reload warning nor enables Apply through these boxes.
            connect(box, &QCheckBox::clicked, this, &SScenarioControlDialog::slotHierarchicalViewChanged);
        } else {
            connect(box, &QCheckBox::clicked, this, &SScenarioControlDialog::slotCheckBoxChanged);
        }
        // The box is hidden but stays in m_generalBoxes, so its switch is still loaded and stored
        // with the others and keeps its value across an apply.
        if (QLatin1String(entry.key) == QLatin1String("showLegend"))
            box->hide();
        if (i % 2 == 1) {
            ++gridRow;
            // Counts rows of boxes, while gridRow also counts the lines. Index 9 gives (9 + 1) / 2
            // = 5 and puts a line in grid row 5, so the next boxes start in grid row 6. Index 13
            // gives 7 and its line lands in grid row 8.
            const int tableRow = (i + 1) / 2;
            if (tableRow == 5 || tableRow == 7) {
                auto *line = new QFrame(page);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                line->setLineWidth(1);
                grid->addWidget(line, gridRow++, 0, 1, 2);
            }
        }
    }
}

// Builds the position and colour groups. The coordinate boxes start hidden because the "Positional
// Light" box starts unticked, and positionalLightCB_stateChanged keeps the two in step from then
// on.
void SScenarioControlDialog::buildLightPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);

    auto *position = new QGroupBox(QStringLiteral("Light Position"), page);
    position->setMaximumHeight(130);
    auto *positionLayout = new QGridLayout(position);
    m_positionalLight = new QCheckBox(QStringLiteral("Positional Light          "), position);
    m_positionalLight->setObjectName(QStringLiteral("positionalLightCB"));
    positionLayout->addWidget(m_positionalLight, 0, 0, 1, 2);
    const char *const axes[] = {"X Position (meters) :", "Y Position (meters) :", "Z Position (meters) :"};
    const char *const names[] = {"xPositionSB", "yPositionSB", "zPositionSB"};
    for (int i = 0; i < 3; ++i) {
        m_positionLabels[i] = new QLabel(QString::fromLatin1(axes[i]), position);
        m_positionBoxes[i] = new QSpinBox(position);
        m_positionBoxes[i]->setObjectName(QString::fromLatin1(names[i]));
        // loadValues clamps scene positions to this range before it fills the boxes, so a light
        // farther out than 100000 metres is shown, and on an apply stored, at the limit.
        m_positionBoxes[i]->setRange(-100000, 100000);
        m_positionBoxes[i]->setSingleStep(1);
        // Set before valueChanged is connected below, since the slot uses m_apply, which the
        // constructor creates only after this page.
        m_positionBoxes[i]->setValue(1000);
        positionLayout->addWidget(m_positionLabels[i], i + 1, 0);
        positionLayout->addWidget(m_positionBoxes[i], i + 1, 1);
        m_positionLabels[i]->hide();
        m_positionBoxes[i]->hide();
        connect(m_positionBoxes[i], &QSpinBox::valueChanged, this, &SScenarioControlDialog::slotCheckBoxChanged,
                Qt::UniqueConnection);
    }
    connect(m_positionalLight, &QCheckBox::stateChanged, this,
            &SScenarioControlDialog::positionalLightCB_stateChanged);
    layout->addWidget(position);

    auto *colour = new QGroupBox(QStringLiteral("Light Color"), page);
    colour->setMaximumHeight(100);
    auto *colourLayout = new QVBoxLayout(colour);
    const char *const channels[] = {"Red   :", "Green :", "Blue  :"};
    const char *const valueNames[] = {"redValueLabel", "greenValueLabel", "blueValueLabel"};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(channels[i]), colour));
        // The labels start at 0 to agree with the black swatch painted at the end of this method;
        // labelColour would read them as black.
        m_colourValues[i] = new QLabel(QStringLiteral("0"), colour);
        m_colourValues[i]->setObjectName(QString::fromLatin1(valueNames[i]));
        row->addWidget(m_colourValues[i]);
        if (i == 1) {
            m_swatch = new QLabel(colour);
            m_swatch->setObjectName(QStringLiteral("colourSwatch"));
            m_swatch->setFrameShape(QFrame::Box);
            m_swatch->setFrameShadow(QFrame::Plain);
            m_swatch->setMaximumSize(30, 24);
            row->addWidget(m_swatch);
            row->addSpacing(10);
            m_changeColour = new QPushButton(QStringLiteral("Change"), colour);
            m_changeColour->setObjectName(QStringLiteral("changeColourButton"));
            m_changeColour->setMinimumHeight(25);
            m_changeColour->setMaximumWidth(80);
            m_changeColour->setAutoDefault(false);
            row->addWidget(m_changeColour);
            connect(m_changeColour, &QPushButton::pressed, this, &SScenarioControlDialog::changeLightColor);
        } else {
            row->addSpacing(130);
        }
        row->addStretch();
        colourLayout->addLayout(row);
    }
    paintSwatch(Qt::black);
    layout->addWidget(colour);
}

// Looks a box up by its key, which buildGeneralPage set as the object name. An unknown key gives
// null.
QCheckBox *SScenarioControlDialog::displayBox(const QString &key) const
{
    for (QCheckBox *box : m_generalBoxes)
        if (box->objectName() == key)
            return box;
    return nullptr;
}

void SScenarioControlDialog::showColour(const QColor &colour)
{
    // The value labels are the colour's only store in the dialog.
    m_colourValues[0]->setText(QString::number(colour.red()));
    // Only red, green and blue are kept. An alpha value is lost here, and labelColour always
    // returns an opaque colour.
    m_colourValues[1]->setText(QString::number(colour.green()));
    m_colourValues[2]->setText(QString::number(colour.blue()));
    paintSwatch(colour);
}

void SScenarioControlDialog::paintSwatch(const QColor &colour)
{
    // A label that has not been laid out yet can report a size larger than its maximum. A size of
    // 100 by 30, for example, is cut to 30 by 24 here, so the pixmap does not outgrow the swatch.
    QPixmap pixmap(m_swatch->size().boundedTo(m_swatch->maximumSize()));
    pixmap.fill(colour);
    m_swatch->setPixmap(pixmap);
}

// The way back from showColour: changeLightColor uses it as the start colour and applyDialog as
// the colour to store.
QColor SScenarioControlDialog::labelColour() const
{
    return QColor(decimal(m_colourValues[0]), decimal(m_colourValues[1]), decimal(m_colourValues[2]), 255);
}

// Called with false when the scenario has no terrain files. Disabling the page as a whole also
// covers the widgets not named in the list, such as the table and the image button.
void SScenarioControlDialog::setTerrainControlsEnabled(bool on)
{
    Ui::widget4 &t = *m_terrain;
    for (QWidget *widget : std::initializer_list<QWidget *>{t.detTextureCB, t.snowSupportCB, t.fogSupportCB,
                                                            t.terrainDetailSB, t.snowDepthSB, t.fogDepthSB})
        widget->setEnabled(on);
    m_tabs->setTabEnabled(2, on);
    m_tabs->widget(2)->setEnabled(on);
}

// ---- filling ----------------------------------------------------------------

void SScenarioControlDialog::loadValues()
{
    // Fills the widgets from the active scenario; without one they keep what they show. This must
    // run before setDisplayValues, because it sizes m_texturePaths and clears m_texturesChanged.
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    Ui::widget4 &t = *m_terrain;

    for (QCheckBox *box : std::as_const(m_generalBoxes))
        box->setChecked(states->displaySwitch(box->objectName()));

    t.detTextureCB->setChecked(states->showDetailedTexture());
    t.snowSupportCB->setChecked(states->showSnow());
    t.fogSupportCB->setChecked(states->showFog());
    t.snowDepthSB->setValue(states->snowGranularity());
    t.fogDepthSB->setValue(states->fogDepth());

    t.terrDetLabel->show();
    t.terrainDetailSB->show();
    // Set here as well as in the stateChanged slots, because those run only when a tick really
    // changes. If the box already had the loaded state, no slot would bring the depth field into
    // line.
    t.snowDepthLabel->setVisible(t.snowSupportCB->isChecked());
    t.snowDepthSB->setVisible(t.snowSupportCB->isChecked());
    t.fogDepthLabel->setVisible(t.fogSupportCB->isChecked());
    t.fogDepthSB->setVisible(t.fogSupportCB->isChecked());

    const QStringList files = scenario->configGlobal()->terrainFiles();
    // One empty path per terrain file. A file for which no scene object is found keeps its empty
    // path and an empty table row.
    m_texturePaths = QStringList(files.size(), QString());
    t.terrainListTW->clearContents();
    t.terrainListTW->setRowCount(int(files.size()));

    S3DScene *scene = currentScene(scenario);
    if (scene && !files.isEmpty()) {
        const QList<S3DObject *> objects = scene->objects();
        for (S3DObject *object : objects) {
            // Kind 2 marks the objects whose text is a terrain description; the same number goes
            // to applyDisplayChange when a description is replaced.
            if (object->resourceKind() != 2)
                continue;
            const QStringList fields = object->text().split(QLatin1Char('\t'));
            // The fields read are 2, 4 and 10; a shorter text names no row.
            if (fields.size() < TerrainFieldCount)
                continue;
            const QString &name = fields.at(2);
            for (int i = 0; i < files.size(); ++i) {
                // There is no break after a match, so a file listed twice, or in two spellings
                // that differ only in case, fills each of its rows from the same object.
                if (files.at(i).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                auto *nameItem = new QTableWidgetItem(files.at(i));
                // Enabled but not editable: rebuildTerrainDescriptions finds the row again by this
                // name, so the user must not be able to change it. The angle item beside it keeps
                // the default flags and can be edited.
                nameItem->setFlags(Qt::ItemIsEnabled);
                t.terrainListTW->setItem(i, 0, nameItem);
                t.terrainListTW->setItem(i, 1, new QTableWidgetItem(fields.at(10)));
                m_texturePaths[i] = fields.at(4);
                if (i == 0)
                    t.terrainListTW->setCurrentItem(nameItem);
            }
        }
    }

    if (scene) {
        const SVector3 position = scene->lightPosition();
        const double coordinates[3] = {position.x, position.y, position.z};
        for (int i = 0; i < 3; ++i) {
            // Truncated toward zero, and held inside the box's range, so a
            // far or broken position never wraps into a wrong one.
            const double value = std::isfinite(coordinates[i]) ? std::trunc(coordinates[i]) : 0.0;
            // The clamp works on doubles, before the conversion to int, since converting a double
            // outside the int range is undefined. A coordinate of 1234.9 shows as 1234, 250000
            // shows as 100000, and a NaN shows as 0.
            m_positionBoxes[i]->setValue(int(std::clamp(value, double(m_positionBoxes[i]->minimum()),
                                                        double(m_positionBoxes[i]->maximum()))));
        }
        const bool positional = scene->lightIsPositional();
        m_positionalLight->setChecked(positional);
        for (int i = 0; i < 3; ++i) {
            // Set directly because stateChanged does not fire when the box already had this state.
            m_positionLabels[i]->setVisible(positional);
            m_positionBoxes[i]->setVisible(positional);
        }
        showColour(scene->lightColour());
    }

    // Both resets must stay last. Filling the table, the spin boxes and the terrain ticks runs
    // slots that enable Apply, and cellChanged also sets m_texturesChanged; reset earlier, a
    // freshly loaded dialog would look edited.
    m_texturesChanged = false;
    setTerrainControlsEnabled(!files.isEmpty());
    m_apply->setEnabled(false);
}

void SScenarioControlDialog::setDisplayValues(const QStringList &values)
{
    // Set even if no path is replaced below. An empty entry means "keep the present path": with
    // three terrains, a list of an empty string and "b.png" changes only the second. Entries
    // beyond the number of terrains are ignored.
    m_texturesChanged = true;
    const qsizetype rows = qMin(values.size(), m_texturePaths.size());
    for (qsizetype i = 0; i < rows; ++i)
        if (!values.at(i).isEmpty())
            m_texturePaths[i] = values.at(i);
}

// ---- applying ----------------------------------------------------------------

QString SScenarioControlDialog::terrainDescription(const QStringList &fields, const SGuiStates &states,
                                                   const QString &texture, const QString &angleText)
{
    // The angle is read in the C locale, so a point is the decimal sign whatever the user's
    // language. Text that is no number, or is infinite, becomes 0.
    bool ok = false;
    double angle = QLocale::c().toDouble(angleText.trimmed(), &ok);
    if (!ok || !std::isfinite(angle))
        angle = 0.0;
    // Fields 0 to 2 are carried over, and the rest comes from the states, the texture and the
    // angle. The states must therefore already hold the new values. The order is the one
    // loadValues reads: name at 2, texture at 4, angle at 10.
    const QStringList rebuilt{
        fields.value(0),
        fields.value(1),
        fields.value(2),
        QString::number(states.terrainGranularity()),
        texture,
        flag(states.showFog()),
        QString::number(states.fogDepth()),
        flag(states.showSnow()),
        QString::number(states.snowGranularity()),
        flag(states.showDetailedTexture()),
        QString::number(angle, 'g', 15),
    };
    return rebuilt.join(QLatin1Char('\t'));
}

// Reads the whole file, adds one line at the end and writes everything back through BUFSaveFile.
// Failures are logged and reported as false, so the caller does not record a display file that the
// configuration does not mention.
bool SScenarioControlDialog::appendDisplaySettingsLine(S3DVisualizerScenario *scenario)
{
    const QString path = scenario->fileName();
    const QFileInfo info(path);
    // completeBaseName cuts only the last suffix: "net.v2.config" gives the line
    // "GUI-DISPLAY-SETTINGS-FILE net.v2.display".
    const QString line = kDisplayLinePrefix + info.completeBaseName() + QLatin1String(".display") + u'\n';
    const auto fail = [&](const QString &why) {
        logError(QStringLiteral("The display settings line could not be added to %1: %2").arg(path, why));
        return false;
    };
    // A configuration file that is gone is not made anew with only this line.
    QFile current(path);
    if (!info.isFile())
        return fail(QStringLiteral("the file does not exist."));
    if (!current.open(QIODevice::ReadOnly))
        return fail(current.errorString());
    QByteArray bytes = current.readAll();
    current.close();
    // The line must not run on from an unterminated last line.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    // Only the new line is encoded. The existing content is kept as raw bytes and never decoded,
    // so its own encoding and line ends stay as they were.
    bytes += line.toLocal8Bit();
    BUFSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is copied first, because the calls that follow may replace the file's error
        // text.
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

// Replaces the text of each terrain object whose new description differs from the old. applyDialog
// must first have stored the terrain settings in the states, which the new text is built from, and
// sized m_changedTextures, which is written by index here.
void SScenarioControlDialog::rebuildTerrainDescriptions(S3DVisualizerScenario *scenario)
{
    S3DScene *scene = currentScene(scenario);
    if (!scene)
        return;
    const SGuiStates &states = *scenario->guiStates();
    QTableWidget *table = m_terrain->terrainListTW;
    const int rows = table->rowCount();
    // The loop runs over its own copy of the list, so it is not disturbed if a display change
    // alters the scene's list.
    const QList<S3DObject *> objects = scene->objects();
    for (S3DObject *object : objects) {
        if (object->resourceKind() != 2)
            continue;
        const QString old = object->text();
        const QStringList fields = old.split(QLatin1Char('\t'));
        if (fields.size() < TerrainFieldCount) {
            logError(QStringLiteral("A terrain description with %1 fields was left as it was: %2")
                         .arg(fields.size())
                         .arg(old.left(200)));
            continue;
        }
        int k = -1;
        // The first row whose name matches wins. Rows without a name item, which loadValues leaves
        // for files it found no object for, are passed over.
        for (int row = 0; row < rows && k < 0; ++row) {
            const QTableWidgetItem *item = table->item(row, 0);
            if (item && item->text().compare(fields.at(2), Qt::CaseInsensitive) == 0)
                k = row;
        }
        if (k < 0 || k >= m_texturePaths.size())
            continue;
        const QString &texture = m_texturePaths.at(k);
        // Only differing paths are noted, so an untouched terrain keeps its empty entry in
        // m_changedTextures.
        if (texture != fields.at(4))
            m_changedTextures[k] = texture;
        const QTableWidgetItem *angle = table->item(k, 1);
        const QString rebuilt = terrainDescription(fields, states, texture, angle ? angle->text() : QString());
        // The comparison is on text, so a mere change of notation counts too: an old angle of
        // "45.50" is rebuilt as "45.5" and the description is replaced.
        if (rebuilt != old)
            scene->applyDisplayChange(2, rebuilt, old);
    }
}

void SScenarioControlDialog::applyDialog()
{
    // Does nothing without an active scenario. The order of the steps below matters: comparisons
    // with the states come before the states are overwritten, and terrain texts are rebuilt after
    // that.
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    Ui::widget4 &t = *m_terrain;

    // 1. The hierarchical view takes effect only on reloading, so the file
    // must say from now on where its display settings are.
    if (m_hierarchicalView->isChecked() != states->showHierarchyDisplay()) {
        if (!scenario->isModified() && !scenario->hasDisplaySettingsFile()
            && !scenario->fileName().startsWith(QLatin1String("untitled_"))) {
            // The scenario is marked as having a display file only once the line is really in its
            // configuration.
            if (appendDisplaySettingsLine(scenario))
                scenario->setHasDisplaySettingsFile(true);
        }
        // The hierarchical view is stored here and not in step 3, since its key is the one missing
        // from kStoreOrder.
        states->setShowHierarchyDisplay(m_hierarchicalView->isChecked());
    }

    // 2. The flag is never cleared here: it lives as long as the dialog.
    if (t.detTextureCB->isChecked() != states->showDetailedTexture()
        || t.snowSupportCB->isChecked() != states->showSnow() || t.fogSupportCB->isChecked() != states->showFog()
        || (t.snowSupportCB->isChecked() && t.snowDepthSB->value() != states->snowGranularity())
        || (t.fogSupportCB->isChecked() && t.fogDepthSB->value() != states->fogDepth())
        || t.terrainDetailSB->value() != states->terrainGranularity())
        m_texturesChanged = true;

    // 3.
    for (const char *key : kStoreOrder) {
        const QString name = QLatin1String(key);
        // The box is used without a null test: each key in kStoreOrder also has an entry in
        // kGeneralBoxes, and a key added to the first must be added to the second as well.
        const bool on = displayBox(name)->isChecked();
        states->setDisplaySwitch(name, on);
        if (name == QLatin1String("runTimeIndicator"))
            if (SVisualizerApp *app = SVisualizerApp::existingInstance())
                if (S3DGui *gui = app->gui())
                    if (SRightAnimationFilterWidget *panel = gui->animationFilterWidget())
                        panel->slotSetRunTimeIndicatorEnabled(on);
    }

    // 4.
    scenario->writeDisplaySettings();

    // 5.
    states->setShowDetailedTexture(t.detTextureCB->isChecked());
    // These values may be stored only after step 2 has compared them with the widgets, else no
    // difference would be found. They must be stored before step 6, which builds the terrain texts
    // from them.
    states->setShowSnow(t.snowSupportCB->isChecked());
    states->setShowFog(t.fogSupportCB->isChecked());
    // Stored even when snow is unticked, although step 2 then ignores the depth. Changing only a
    // hidden depth therefore does not by itself cause the terrain texts to be rebuilt.
    states->setSnowGranularity(t.snowDepthSB->value());
    states->setFogDepth(t.fogDepthSB->value());
    states->setTerrainGranularity(t.terrainDetailSB->value());

    // 6. and 7.
    m_changedTextures = QStringList(m_texturePaths.size(), QString());
    // The list just made holds an empty string per terrain. If only the second of three textures
    // changed, it ends up as empty, new path, empty; if nothing is rebuilt, it stays empty
    // throughout.
    if (m_texturesChanged) {
        rebuildTerrainDescriptions(scenario);
        if (scenario->isLoadedFromFile())
            scenario->setModified(true);
    }

    // 8.
    if (!m_texturePaths.isEmpty())
        states->setDisplayValues(m_changedTextures);

    // 9.
    if (S3DScene *scene = currentScene(scenario)) {
        // The coordinates are passed on even if the light is not positional; the second argument
        // tells the scene which kind it is.
        scene->setLight(SVector3(m_positionBoxes[0]->value(), m_positionBoxes[1]->value(), m_positionBoxes[2]->value()),
                        m_positionalLight->isChecked());
        scene->setLightColour(labelColour());
        if (SHierarchy *hierarchy = scene->hierarchy())
            repaintViews(hierarchy->splitView());
    }

    // 10. to 12.
    m_apply->setEnabled(false);
    if (SSplitViewWidget *view = SVisualizerApp::activeSplitView())
        view->updateViews();
    // The settings hold for the whole scenario, so each hierarchy is refreshed and not just the
    // visible one. The QPointer entries become null when a hierarchy is deleted, hence the test.
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (!hierarchy)
            continue;
        if (S3DScene *scene = hierarchy->scene())
            scene->refreshLinkGroups();
        repaintViews(hierarchy->splitView());
    }
}

void SScenarioControlDialog::acceptDialog()
{
    // An enabled Apply button means unapplied edits. With none, the dialog closes without touching
    // the scenario.
    if (m_apply->isEnabled())
        applyDialog();
    done(QDialog::Accepted);
}

void SScenarioControlDialog::saveDefaults()
{
    // applyDialog disables Apply, so its state is noted here and restored at the end. Applying
    // first is needed because saveAsDefaults works on the states, not on the widgets.
    const bool applyEnabled = m_apply->isEnabled();
    applyDialog();
    if (S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario())
        if (!scenario->guiStates()->saveAsDefaults())
            logError(QStringLiteral("The display settings could not be saved as defaults."));
    m_apply->setEnabled(applyEnabled);
}

// ---- reactions ----------------------------------------------------------------

void SScenarioControlDialog::nodeSelectionChanged() {}

void SScenarioControlDialog::imposeImageEnabled(bool on)
{
    Q_UNUSED(on)
}

void SScenarioControlDialog::changeLightColor()
{
    const QColor chosen = BUFDialogSeam::colour(labelColour(), this);
    // An invalid colour means that none was chosen, so the labels and the Apply button stay as
    // they are.
    if (!chosen.isValid())
        return;
    showColour(chosen);
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::terrainItemSelected()
{
    QTableWidget *table = m_terrain->terrainListTW;
    const QTableWidgetItem *item = table->currentItem();
    const int row = item ? item->row() : -1;
    // Stays null when there is no row, no path or no readable image. Setting a null pixmap then
    // clears the preview of the row selected before.
    QPixmap preview;
    // Only the texture paths are ever read: no row, no file.
    if (row >= 0 && row < m_texturePaths.size() && !m_texturePaths.at(row).isEmpty()) {
        const QImage image(m_texturePaths.at(row));
        if (!image.isNull())
            preview = QPixmap::fromImage(image.scaled(200, 200, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    m_terrain->terrainImageLabel->setPixmap(preview);
}

void SScenarioControlDialog::terrainImageChanged()
{
    const QString chosen =
        BUFDialogSeam::openFile(this, QStringLiteral("Choose Terrain File"), m_textureFolder, QString());
    if (chosen.isEmpty())
        return;
    // The next file dialog opens in the folder of the last choice; the first opens in the folder
    // given by the environment variable read in the constructor.
    m_textureFolder = QFileInfo(chosen).absolutePath();
    const int current = m_terrain->terrainListTW->currentRow();
    // With no current row the choice goes to the first terrain. The bounds test below also covers
    // an empty list.
    const int row = current < 0 ? 0 : current;
    if (row < m_texturePaths.size())
        m_texturePaths[row] = chosen;
    m_texturesChanged = true;
    m_apply->setEnabled(true);
    // Called directly because the selection itself has not changed, so no signal would refresh the
    // preview.
    terrainItemSelected();
}

void SScenarioControlDialog::terrainTextureAngleChanged()
{
    // Both flags are needed: m_texturesChanged makes the next apply rebuild the terrain texts, and
    // the enabled button makes OK carry out that apply.
    m_texturesChanged = true;
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::slotCheckBoxChanged()
{
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::slotHierarchicalViewChanged()
{
    // The warning comes with each click on the box, in either direction, and it only informs: the
    // tick stays as the user set it.
    SMessageBox::warning(this, QStringLiteral("Kelio"),
                         QStringLiteral("Changes to the Hierarchical View option will take effect only when you "
                                        "reload the scenario."),
                         QMessageBox::Ok, QMessageBox::NoButton);
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::slotTabChanged(int index)
{
    // "Save as Defaults" can be used only from the first page, "General", though pressing it
    // applies the values of the other pages too.
    m_saveDefaults->setEnabled(index == 0);
}

void SScenarioControlDialog::positionalLightCB_stateChanged(int state)
{
    // Runs for ticks set by loadValues as well as by the user; loadValues disables Apply again
    // afterwards.
    const bool shown = state == Qt::Checked;
    for (int i = 0; i < 3; ++i) {
        m_positionLabels[i]->setVisible(shown);
        m_positionBoxes[i]->setVisible(shown);
        // The same connections were made in buildLightPage. Qt::UniqueConnection makes the
        // repeated connect fail without effect, so the slot does not pile up with each tick.
        connect(m_positionBoxes[i], &QSpinBox::valueChanged, this, &SScenarioControlDialog::slotCheckBoxChanged,
                Qt::UniqueConnection);
    }
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::detTextureCB_stateChanged(int state)
{
    Q_UNUSED(state)
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::snowSupportCB_stateChanged(int state)
{
    // Only the visibility follows the tick. The depth keeps its value while hidden and shows it
    // again when snow is ticked once more.
    m_terrain->snowDepthLabel->setVisible(state == Qt::Checked);
    m_terrain->snowDepthSB->setVisible(state == Qt::Checked);
    m_apply->setEnabled(true);
}

void SScenarioControlDialog::fogSupportCB_stateChanged(int state)
{
    // Works as for snow: the fog depth is hidden with its label but not reset, and applyDialog
    // still stores it.
    m_terrain->fogDepthLabel->setVisible(state == Qt::Checked);
    m_terrain->fogDepthSB->setVisible(state == Qt::Checked);
    m_apply->setEnabled(true);
}
