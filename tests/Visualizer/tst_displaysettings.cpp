// "Display Settings": the form and its reactions, filling from the current
// scenario, applying to its display state, scene, terrain and files, the
// user's defaults, and the remembered textures a scenario comes back with.
#include "support/TestSupport.h"
#include "support/Conditions.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SScenarioControlDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SCentralTabWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Compared as a whole string by hierarchyWarnings(), so any change of wording in the dialog has to
// be made here too.
const QString kHierarchyWarning =
    QStringLiteral("Changes to the Hierarchical View option will take effect only when you reload the scenario.");

QString fixtureFolder()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/displaysettings");
}

// Searches all descendants, not just direct children, and returns null when none has both the name
// and the type.
template<typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

QPushButton *button(SScenarioControlDialog &dialog, const char *name)
{
    return child<QPushButton>(&dialog, name);
}

// Picks the scene's objects of resource kind 2, in scene order. The tests use that order as the
// row order of the terrain table. No scenario or no scene gives an empty list, and the objects
// still belong to the scene.
QList<S3DObject *> terrainObjects(S3DVisualizerScenario *scenario)
{
    QList<S3DObject *> found;
    S3DScene *scene = scenario ? scenario->currentHierarchy()->scene() : nullptr;
    if (!scene)
        return found;
    for (S3DObject *object : scene->objects())
        if (object->resourceKind() == 2)
            found << object;
    return found;
}

// Splits a description at its tabs, keeping empty fields so that positions do not shift. Counting
// from 0, the tests use field 2 for the terrain name, 4 for the texture and 10 for the angle.
QStringList fields(const S3DObject *object)
{
    return object->text().split(QLatin1Char('\t'));
}

// A file that cannot be opened reads as empty, so a removed file compares equal before and after
// an apply.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test opens a scenario from a fresh copy of the fixtures, drives a dialog by its widgets'
// object names, and then reads the scenario, its scene or its files. Message boxes are collected
// in m_boxes, while file and colour choosers are answered from m_answers, so nothing waits for a
// user. m_home is declared first and is therefore destroyed after the other members.
class TestDisplaySettings : public QObject
{
    Q_OBJECT

    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    std::unique_ptr<QTemporaryDir> m_work;
    SVisualizerApp *m_app = nullptr;
    // The chooser requests since init(), oldest first, so last() is the one just made.
    QList<BUFDialogSeam::Request> m_asked;
    // Answers waiting for future choosers, used in the order they were queued. When the list is
    // empty a default answer is given, which the tests use as a cancelled chooser.
    QList<BUFDialogSeam::Answer> m_answers;

    // Counts over all boxes since init() cleared the recorder, so the number grows through a test:
    // 1 after the first click, 2 after the second.
    int hierarchyWarnings() const
    {
        int count = 0;
        for (const KelioTest::ShownBox &box : m_boxes->boxes())
            count += box.text == kHierarchyWarning ? 1 : 0;
        return count;
    }

    QString work(const QString &name) const { return m_work->filePath(name); }

    // Opens a fresh copy of a fixture scenario as the user does.
    S3DVisualizerScenario *open(const QString &name)
    {
        SFileMenuEventHandler::instance()->loadScenarioFile(work(name));
        S3DVisualizerScenario *scenario = m_app->currentScenario();
        // Comparing the file name catches a load that failed and left another scenario current.
        // The caller then gets null and not the wrong scenario.
        if (!scenario || QFileInfo(scenario->fileName()).fileName() != name)
            return nullptr;
        return scenario;
    }

    void closeAllTabs()
    {
        SCentralTabWidget *tabs = m_app->gui()->centralTabWidget();
        while (tabs->count() > 0) {
            // The edit flag is dropped first, so each scenario is closed as an unmodified one,
            // whatever the test did to it.
            if (S3DVisualizerScenario *scenario = m_app->currentScenario())
                scenario->setModified(false);
            // Stops when a tab refuses to close, since the count would then not fall and the loop
            // would not end.
            if (!tabs->removeCurrentView(true))
                break;
        }
        KelioTest::closeAll();
    }

    // Has to be called before the click that opens the chooser, because the request is answered on
    // the spot. One queued answer serves one request.
    void answerWith(const BUFDialogSeam::Answer &answer) { m_answers << answer; }

private slots:
    void initTestCase()
    {
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        // The recorder exists before the visualizer starts, so boxes shown during start-up are
        // caught as well.
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        KelioTest::startVisualizer();
        m_app = SVisualizerApp::existingInstance();
        QVERIFY(m_app);
        // The function captures this object and uses its lists, so cleanupTestCase() has to take
        // it out again before the object goes away.
        BUFDialogSeam::setAnswerer([this](const BUFDialogSeam::Request &request) {
            m_asked << request;
            return m_answers.isEmpty() ? BUFDialogSeam::Answer{} : m_answers.takeFirst();
        });
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        const QDir from(fixtureFolder());
        // Tests work on copies because applying a dialog can append a line to the config and write
        // a ".display" file next to it. The fixtures stay the same for every row.
        for (const QString &name : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(name), work(name)));
        m_boxes->clear();
        m_asked.clear();
        m_answers.clear();
    }

    // Qt Test calls this even after a failed check, so a test that returns early leaves no open
    // scenario to the next one.
    void cleanup() { closeAllTabs(); }

    void cleanupTestCase()
    {
        BUFDialogSeam::setAnswerer({});
        closeAllTabs();
        // Released last, so that boxes shown while the tabs close still have a recorder.
        m_boxes.reset();
    }

    // Built while no scenario is open: the form, its first states and the
    // granularity fallback; filling then does nothing.
    void formWithoutScenario()
    {
        // Makes the starting point certain, whatever start-up or an earlier test left open.
        closeAllTabs();
        QVERIFY(!m_app->currentScenario());
        SScenarioControlDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Display Settings"));
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Light"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Terrain"));
        QVERIFY(!button(dialog, "applyButton")->isEnabled());
        QCOMPARE(button(dialog, "saveDefaultsButton")->toolTip(),
                 QStringLiteral("Save current display settings as default for new scenarios"));

        // The keys whose boxes start checked. The loop below demands that any other display key
        // starts unchecked.
        const QStringList checked{"showNodeIds",   "showWiredLinks", "showWirelessSubnets", "showSatelliteLinks",
                                  "showAppLinks",  "showWaypoint",   "showWeather",         "showRuler",
                                  "showGrid",      "showNightView",  "showAnnotations",     "showBgImages",
                                  "showHierarchyDisplay", "showLegend"};
        int boxes = 0;
        for (const QString &key : SGuiStates::displayKeys()) {
            QCheckBox *box = dialog.displayBox(key);
            QVERIFY2(box, qPrintable(key));
            QCOMPARE(box->isChecked(), checked.contains(key));
            ++boxes;
        }
        // The loop alone would also pass with a shortened key list, so the number of keys is fixed
        // here. A new display key needs this number raised and, if it starts checked, an entry in
        // the list above.
        QCOMPARE(boxes, 25);
        QCOMPARE(dialog.displayBox(QStringLiteral("showAsIds"))->text(), QStringLiteral("Autonomous System ID "));
        // isHidden() tells whether the box itself was hidden. isVisible() would be false for every
        // box here, as the dialog is not shown.
        QVERIFY(dialog.displayBox(QStringLiteral("showLegend"))->isHidden());

        // The terrain page is the designer form with its object names.
        QWidget *page = tabs->widget(2);
        QCOMPARE(page->objectName(), QStringLiteral("widget4"));
        const QList<QPair<const char *, const char *>> named{
            {"terrainLabel1", "QLabel"},     {"terrainListTW", "QTableWidget"}, {"terrainLabel2", "QLabel"},
            {"terrainImageLabel", "QLabel"}, {"terrainPB", "QPushButton"},      {"groupBox", "QGroupBox"},
            {"detTextureCB", "QCheckBox"},   {"terrDetLabel", "QLabel"},        {"terrainDetailSB", "QSpinBox"},
            {"snowSupportCB", "QCheckBox"},  {"snowDepthLabel", "QLabel"},      {"snowDepthSB", "QSpinBox"},
            {"fogSupportCB", "QCheckBox"},   {"fogDepthLabel", "QLabel"},       {"fogDepthSB", "QSpinBox"},
        };
        for (const auto &[name, kind] : named) {
            // Searched from the page and not from the dialog, so a widget moved to another tab
            // fails the test.
            QObject *found = page->findChild<QObject *>(QLatin1String(name));
            QVERIFY2(found && found->inherits(kind), name);
        }
        auto *table = child<QTableWidget>(page, "terrainListTW");
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Terrrain Name"));
        QCOMPARE(child<QSpinBox>(page, "terrainDetailSB")->value(), 20);
        QCOMPARE(child<QSpinBox>(page, "snowDepthSB")->value(), 120);
        QCOMPARE(child<QSpinBox>(page, "fogDepthSB")->value(), 80);

        // With no scenario to read from, filling has to leave the form as built, and applying has
        // to return without storing a texture path.
        dialog.loadValues();
        QCOMPARE(child<QSpinBox>(page, "terrainDetailSB")->value(), 20);
        dialog.applyDialog();
        QVERIFY(dialog.texturePaths().isEmpty());
    }

    // The slots that answer the user.
    void reactions()
    {
        QVERIFY(open(QStringLiteral("one.config")));
        SScenarioControlDialog dialog;
        dialog.loadValues();
        QPushButton *apply = button(dialog, "applyButton");
        // Filling sets many widgets, but that must not count as a change by the user.
        QVERIFY(!apply->isEnabled());

        // One warning per click, checked or not at the end.
        QCheckBox *hierarchical = dialog.displayBox(QStringLiteral("showHierarchyDisplay"));
        // click() acts like the user and emits clicked(), which setChecked() does not.
        hierarchical->click();
        QCOMPARE(hierarchyWarnings(), 1);
        QVERIFY(apply->isEnabled());
        hierarchical->click();
        QCOMPARE(hierarchyWarnings(), 2);
        QCOMPARE(m_boxes->boxes().last().icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->boxes().last().title, QStringLiteral("Kelio"));

        // "Save as Defaults" only on "General".
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        tabs->setCurrentIndex(1);
        QVERIFY(!button(dialog, "saveDefaultsButton")->isEnabled());
        tabs->setCurrentIndex(0);
        QVERIFY(button(dialog, "saveDefaultsButton")->isEnabled());

        // Snow and fog rows follow their boxes; so do the light's positions.
        for (const auto &[boxName, rowNames] :
             QList<QPair<const char *, QList<const char *>>>{{"snowSupportCB", {"snowDepthLabel", "snowDepthSB"}},
                                                            {"fogSupportCB", {"fogDepthLabel", "fogDepthSB"}},
                                                            {"positionalLightCB", {"xPositionSB", "zPositionSB"}}}) {
            auto *box = child<QCheckBox>(&dialog, boxName);
            // On comes before off, so each row is seen both appearing and disappearing, whatever
            // state the box started in.
            for (bool on : {true, false}) {
                box->setChecked(on);
                for (const char *row : rowNames)
                    QVERIFY2(child<QWidget>(&dialog, row)->isHidden() == !on, row);
            }
        }

        // A cancelled colour chooser changes nothing, Apply included.
        apply->setEnabled(false);
        auto *red = child<QLabel>(&dialog, "redValueLabel");
        const QString redBefore = red->text();
        // Rebuilt from the three labels, to check further down that the chooser is offered the
        // colour on display.
        const QColor shown(redBefore.toInt(), child<QLabel>(&dialog, "greenValueLabel")->text().toInt(),
                           child<QLabel>(&dialog, "blueValueLabel")->text().toInt());
        // Emitting pressed() runs the connected slot directly. No answer is queued, so this
        // chooser counts as cancelled.
        button(dialog, "changeColourButton")->pressed();
        QCOMPARE(m_asked.last().kind, BUFDialogSeam::Kind::Colour);
        QCOMPARE(red->text(), redBefore);
        QVERIFY(!apply->isEnabled());
        BUFDialogSeam::Answer colour;
        colour.accepted = true;
        colour.colour = QColor(10, 20, 30);
        answerWith(colour);
        button(dialog, "changeColourButton")->pressed();
        // The second request still offers the old colour, which also shows that the cancelled one
        // left nothing behind.
        QCOMPARE(m_asked.last().colour, shown);
        QCOMPARE(red->text(), QStringLiteral("10"));
        QCOMPARE(child<QLabel>(&dialog, "blueValueLabel")->text(), QStringLiteral("30"));
        QCOMPARE(child<QLabel>(&dialog, "colourSwatch")->pixmap().toImage().pixelColor(0, 0), QColor(10, 20, 30));
        QVERIFY(apply->isEnabled());

        // A texture chosen with no row current goes to row 0.
        apply->setEnabled(false);
        auto *table = child<QTableWidget>(&dialog, "terrainListTW");
        // Filling makes the first cell current, so the current item has to be cleared to reach the
        // case without one.
        table->setCurrentItem(nullptr);
        BUFDialogSeam::Answer file;
        file.accepted = true;
        file.paths = QStringList{work(QStringLiteral("blue.ppm"))};
        answerWith(file);
        child<QPushButton>(&dialog, "terrainPB")->click();
        QCOMPARE(m_asked.last().caption, QStringLiteral("Choose Terrain File"));
        // The first chooser starts in KELIO_HOME. Once a file is accepted, textureFolder() becomes
        // that file's folder.
        QCOMPARE(m_asked.last().folder, qEnvironmentVariable("KELIO_HOME"));
        QCOMPARE(dialog.texturePaths().value(0), work(QStringLiteral("blue.ppm")));
        QCOMPARE(dialog.textureFolder(), QFileInfo(work(QStringLiteral("blue.ppm"))).absolutePath());
        QVERIFY(dialog.texturesChanged());
        QVERIFY(apply->isEnabled());
        // A cancelled chooser keeps the path.
        child<QPushButton>(&dialog, "terrainPB")->click();
        QCOMPARE(dialog.texturePaths().value(0), work(QStringLiteral("blue.ppm")));

        // Editing an angle marks the terrain for rebuilding.
        SScenarioControlDialog second;
        second.loadValues();
        QVERIFY(!second.texturesChanged());
        child<QTableWidget>(&second, "terrainListTW")->item(0, 1)->setText(QStringLiteral("30"));
        QVERIFY(second.texturesChanged());
        QVERIFY(button(second, "applyButton")->isEnabled());
    }

    // Filling from scenarios with zero, one and two terrain files; rows are
    // matched ignoring case, a row without terrain object stays empty.
    void fill_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("sceneNames"); // field 2 given to the terrain objects, in order
        QTest::addColumn<QStringList>("rowNames");   // name cells after filling ("" none)
        QTest::newRow("no terrain") << "zero.config" << QStringList{} << QStringList{};
        QTest::newRow("one") << "one.config" << QStringList{"hills.grid"} << QStringList{"hills.grid"};
        // The cells show the names as the scenario spells them, not as the scene objects do:
        // "HILLS.GRID" in the scene still gives "hills.grid" in the row.
        QTest::newRow("two, other case") << "two.config" << QStringList{"HILLS.GRID", "vale.GRID"}
                                         << QStringList{"hills.grid", "Vale.grid"};
        // The second file matches no object, so its row is kept but stays empty. Later rows would
        // otherwise move up and no longer line up with their files.
        QTest::newRow("two, one unmatched") << "two.config" << QStringList{"hills.grid", "other.grid"}
                                            << QStringList{"hills.grid", ""};
    }

    void fill()
    {
        QFETCH(QString, config);
        QFETCH(QStringList, sceneNames);
        QFETCH(QStringList, rowNames);
        S3DVisualizerScenario *scenario = open(config);
        QVERIFY(scenario);
        const QList<S3DObject *> terrains = terrainObjects(scenario);
        QCOMPARE(terrains.size(), sceneNames.size());
        for (int i = 0; i < terrains.size(); ++i) {
            // The scene is altered before the dialog is filled, as loadValues() reads the
            // descriptions. Texture names numbered by object show which object a row was matched
            // with.
            QStringList f = fields(terrains.at(i));
            f[2] = sceneNames.at(i);
            f[4] = QStringLiteral("texture%1.ppm").arg(i);
            terrains.at(i)->setAttribute(f.join(u'\t'));
        }

        SScenarioControlDialog dialog;
        dialog.loadValues();
        auto *table = child<QTableWidget>(&dialog, "terrainListTW");
        QCOMPARE(table->rowCount(), rowNames.size());
        QCOMPARE(dialog.texturePaths().size(), rowNames.size());
        for (int row = 0; row < rowNames.size(); ++row) {
            const QTableWidgetItem *name = table->item(row, 0);
            QCOMPARE(name ? name->text() : QString(), rowNames.at(row));
            // In the unmatched case object 1 does carry "texture1.ppm", but row 1 must not take
            // it, because the names differ.
            QCOMPARE(dialog.texturePaths().at(row),
                     rowNames.at(row).isEmpty() ? QString() : QStringLiteral("texture%1.ppm").arg(row));
            if (name) {
                // Enabled and nothing else, so the user can neither edit nor select a terrain
                // name.
                QCOMPARE(name->flags(), Qt::ItemIsEnabled);
                QCOMPARE(table->item(row, 1)->text(), QStringLiteral("0"));
            }
        }
        if (!rowNames.isEmpty())
            QCOMPARE(table->currentItem(), table->item(0, 0));
        const bool terrain = !rowNames.isEmpty();
        QCOMPARE(child<QTabWidget>(&dialog, "tabWidget")->isTabEnabled(2), terrain);
        for (const char *name : {"detTextureCB", "snowSupportCB", "fogSupportCB", "terrainDetailSB", "snowDepthSB",
                                 "fogDepthSB"})
            QVERIFY2(child<QWidget>(&dialog, name)->isEnabled() == terrain, name);
        // Writing the cells during filling must not be mistaken for an edited angle, which would
        // mark the terrain for rebuilding.
        QVERIFY(!dialog.texturesChanged());
        QVERIFY(!button(dialog, "applyButton")->isEnabled());

        // Remembered values longer than the rows store nothing beyond them.
        dialog.setDisplayValues(QStringList{"a.ppm", "", "c.ppm", "d.ppm"});
        QCOMPARE(dialog.texturePaths().size(), rowNames.size());
        QVERIFY(dialog.texturesChanged());
    }

    // Applying terrain changes: what is rebuilt and what is remembered.
    void applyTerrain_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("angles");      // field 10 of each terrain after the apply
        QTest::addColumn<QStringList>("textures");    // field 4 ("*" as it was)
        QTest::addColumn<QStringList>("remembered"); // the display values

        // The remembered list has one entry per terrain row, left empty where no new texture was
        // chosen, so its positions match the rows.
        QTest::newRow("angle 0 to 45") << "one.config" << "angle 45" << QStringList{"45"} << QStringList{"*"}
                                       << QStringList{""};
        // The angle is stored as a number written anew, not as typed: "12.50" becomes "12.5".
        QTest::newRow("angle 12.50") << "one.config" << "angle 12.50" << QStringList{"12.5"} << QStringList{"*"}
                                     << QStringList{""};
        QTest::newRow("angle nan") << "one.config" << "angle nan" << QStringList{"0"} << QStringList{"*"}
                                   << QStringList{""};
        QTest::newRow("angle inf") << "one.config" << "angle inf" << QStringList{"0"} << QStringList{"*"}
                                   << QStringList{""};
        QTest::newRow("angle text") << "one.config" << "angle north" << QStringList{"0"} << QStringList{"*"}
                                    << QStringList{""};
        // The argument is a row index. The new texture must land on the second terrain and leave
        // the first one's field 4 alone.
        QTest::newRow("texture of second row") << "two.config" << "texture 1" << QStringList{"0", "0"}
                                               << QStringList{"*", "blue.ppm"} << QStringList{"", "blue.ppm"};
        QTest::newRow("snow depth, snow off") << "one.config" << "snow depth" << QStringList{"0"}
                                              << QStringList{"*"} << QStringList{""};
    }

    void applyTerrain()
    {
        QFETCH(QString, config);
        QFETCH(QString, change);
        QFETCH(QStringList, angles);
        QFETCH(QStringList, textures);
        QFETCH(QStringList, remembered);
        S3DVisualizerScenario *scenario = open(config);
        QVERIFY(scenario);
        const QList<S3DObject *> terrains = terrainObjects(scenario);
        QCOMPARE(terrains.size(), angles.size());
        // Texts are copied before the apply, because the objects are changed in place.
        QStringList before;
        for (S3DObject *object : terrains)
            before << object->text();

        SScenarioControlDialog dialog;
        dialog.loadValues();
        auto *table = child<QTableWidget>(&dialog, "terrainListTW");
        // Everything after the first space, so "angle 12.50" gives "12.50" and "texture 1" gives
        // "1".
        const QString argument = change.section(u' ', 1);
        if (change.startsWith(QLatin1String("angle"))) {
            table->item(0, 1)->setText(argument);
        } else if (change.startsWith(QLatin1String("texture"))) {
            // The chooser's result goes to the current row, so row 1 is made current before the
            // button is clicked.
            table->setCurrentCell(argument.toInt(), 1);
            BUFDialogSeam::Answer file;
            file.accepted = true;
            file.paths = QStringList{work(QStringLiteral("blue.ppm"))};
            answerWith(file);
            child<QPushButton>(&dialog, "terrainPB")->click();
        } else {
            child<QSpinBox>(&dialog, "snowDepthSB")->setValue(7);
        }
        dialog.applyDialog();
        QVERIFY(!button(dialog, "applyButton")->isEnabled());

        for (int i = 0; i < terrains.size(); ++i) {
            const QStringList after = fields(terrains.at(i));
            const QStringList old = before.at(i).split(u'\t');
            QCOMPARE(after.size(), 11);
            // Compares the whole text, since with snow switched off a new depth alone must not
            // touch any field.
            if (change == QLatin1String("snow depth")) {
                // Stored, but the descriptions are not rebuilt.
                QCOMPARE(terrains.at(i)->text(), before.at(i));
                QCOMPARE(scenario->guiStates()->snowGranularity(), 7);
                continue;
            }
            // A rebuilt description keeps fields 0 to 3, may replace 4, takes 5 to 9 from the
            // display state and ends with the angle in 10.
            QCOMPARE(after.mid(0, 4), old.mid(0, 4));
            QCOMPARE(after.at(4), textures.at(i) == QLatin1String("*") ? old.at(4) : work(textures.at(i)));
            QCOMPARE(after.at(10), angles.at(i));
            // Expected depths are read from the scenario's state, so changing the default values
            // does not break this check.
            QCOMPARE(after.mid(5, 5),
                     (QStringList{"false", QString::number(scenario->guiStates()->fogDepth()), "false",
                                  QString::number(scenario->guiStates()->snowGranularity()), "true"}));
        }
        QStringList expected;
        // An empty entry must stay empty: passing it through work() would turn it into the path of
        // the temporary folder.
        for (const QString &entry : remembered)
            expected << (entry.isEmpty() ? QString() : work(entry));
        // What the dialog reports and what the scenario stores have to be the same list, because
        // the stored one is what brings the textures back on reopening.
        QCOMPARE(dialog.changedTextures(), expected);
        QCOMPARE(scenario->guiStates()->displayValues(), expected);
        // A terrain change is an edit of the scenario.
        QCOMPARE(scenario->isModified(), change != QLatin1String("snow depth"));
    }

    // A description under eleven fields is left alone and logged once.
    void shortDescriptionLeftAlone()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("one.config"));
        QVERIFY(scenario);
        S3DObject *terrain = terrainObjects(scenario).value(0);
        QVERIFY(terrain);
        // Five fields only, too few to hold the angle in field 10, although the name in field 2
        // would match the row.
        const QString shortText = QStringLiteral("0\t3\thills.grid\t20\tgone.ppm");
        terrain->setAttribute(shortText);
        SScenarioControlDialog dialog;
        dialog.loadValues();
        QVERIFY(!child<QTableWidget>(&dialog, "terrainListTW")->item(0, 0));
        // Gives the row a pending texture, so the apply has a reason to rebuild the description
        // and meets the short text.
        dialog.setDisplayValues(QStringList{work(QStringLiteral("red.ppm"))});
        // The log keeps messages from earlier tests, so growth is measured from this mark and not
        // from zero.
        const qsizetype mark = m_app->gui()->errorLogMessages().size();
        dialog.applyDialog();
        QCOMPARE(terrain->text(), shortText);
        QCOMPARE(m_app->gui()->errorLogMessages().size(), mark + 1);
    }

    // The display settings line: once, on an unmodified saved scenario, and
    // through a rewrite that never runs it on from an unterminated line.
    void displaySettingsLine_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("written");
        QTest::newRow("saved, unmodified") << "one.config" << "" << true;
        QTest::newRow("unterminated last line") << "unterminated.config" << "" << true;
        QTest::newRow("modified") << "one.config" << "modified" << false;
        // This config starts with the line, so hasDisplaySettingsFile() is true from the beginning
        // and must still be true afterwards.
        QTest::newRow("already has a line") << "remembered.config" << "" << false;
        QTest::newRow("disk full") << "one.config" << "disk full" << false;
        QTest::newRow("file gone") << "one.config" << "gone" << false;
    }

    void displaySettingsLine()
    {
        QFETCH(QString, config);
        QFETCH(QString, situation);
        QFETCH(bool, written);
        S3DVisualizerScenario *scenario = open(config);
        QVERIFY(scenario);
        const QString path = work(config);
        const bool hadLine = scenario->hasDisplaySettingsFile();
        if (situation == QLatin1String("modified"))
            scenario->setModified(true);
        // Removed after opening but before the bytes are read, so before is empty here, and the
        // final comparison shows that the apply did not create the file again.
        if (situation == QLatin1String("gone"))
            QVERIFY(QFile::remove(path));
        const QByteArray before = fileBytes(path);
        const qsizetype mark = m_app->gui()->errorLogMessages().size();

        {
            // A full disk refuses the rewrite whatever the user's rights.
            std::optional<KelioTest::FullDisk> full;
            if (situation == QLatin1String("disk full"))
                full.emplace();
            // The second round shows that the line is not added twice. Two clicks also bring the
            // box back to its first state, on, which the last check relies on.
            for (int round = 0; round < 2; ++round) {
                SScenarioControlDialog dialog;
                dialog.loadValues();
                dialog.displayBox(QStringLiteral("showHierarchyDisplay"))->click();
                dialog.applyDialog();
            }
        }
        const QByteArray after = fileBytes(path);
        const QByteArray line = "GUI-DISPLAY-SETTINGS-FILE " + QFileInfo(path).completeBaseName().toUtf8() + ".display\n";
        if (written) {
            // For a file without a final newline, one is expected before the new line. Otherwise
            // the setting would be glued to the last entry.
            QByteArray expected = before;
            if (!expected.endsWith('\n'))
                expected += '\n';
            QCOMPARE(after, expected + line);
            QVERIFY(scenario->hasDisplaySettingsFile());
        } else {
            // A refused rewrite has to leave the old content whole, not a shortened or empty file.
            QCOMPARE(after, before);
            QCOMPARE(scenario->hasDisplaySettingsFile(), hadLine);
        }
        const bool failed = situation == QLatin1String("disk full") || situation == QLatin1String("gone");
        // Compares both ways: the two failing cases must log something, and the others, including
        // those that merely skip the line, must log nothing.
        QCOMPARE(m_app->gui()->errorLogMessages().size() > mark, failed);
        // The display state is stored in memory whether or not the file could be written.
        QVERIFY(scenario->guiStates()->showHierarchyDisplay());
    }

    // Each apply of a saved scenario writes its ".display"; a scenario
    // never saved writes none.
    void displayFileOnApply()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("one.config"));
        QVERIFY(scenario);
        SScenarioControlDialog dialog;
        dialog.loadValues();
        dialog.displayBox(QStringLiteral("showHostNames"))->click();
        dialog.applyDialog();
        QSettings written(work(QStringLiteral("one.display")), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("showHostNames")).toBool(), true);

        SFileMenuEventHandler::instance()->newScenarioFile();
        S3DVisualizerScenario *untitled = m_app->currentScenario();
        QVERIFY(untitled->fileName().startsWith(QLatin1String("untitled_")));
        // An untitled scenario has no folder of its own, so a file written by mistake would turn
        // up in the current directory. Comparing the listings finds it under any name.
        const QStringList filesBefore = QDir::current().entryList(QDir::Files);
        SScenarioControlDialog second;
        second.loadValues();
        second.displayBox(QStringLiteral("showHierarchyDisplay"))->click();
        second.displayBox(QStringLiteral("showIpAddresses"))->click();
        second.applyDialog();
        QVERIFY(untitled->guiStates()->showIpAddresses());
        QCOMPARE(QDir::current().entryList(QDir::Files), filesBefore);
        QVERIFY(!untitled->hasDisplaySettingsFile());

        // Nor does a scenario that has no file name at all.
        S3DVisualizerScenario *bare = KelioTest::openScenario();
        QVERIFY(bare->fileName().isEmpty());
        QVERIFY(!bare->writeDisplaySettings());
        // With an empty file name the base name is empty too, and appending the suffix would give
        // exactly this file.
        QVERIFY(!QFileInfo::exists(QStringLiteral(".display")));
    }

    void lightIsStored()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("zero.config"));
        QVERIFY(scenario);
        SScenarioControlDialog dialog;
        dialog.loadValues();
        child<QCheckBox>(&dialog, "positionalLightCB")->setChecked(true);
        // A negative value shows that the box's range and the stored position keep the sign.
        child<QSpinBox>(&dialog, "xPositionSB")->setValue(-10);
        child<QSpinBox>(&dialog, "yPositionSB")->setValue(20);
        child<QSpinBox>(&dialog, "zPositionSB")->setValue(30);
        BUFDialogSeam::Answer colour;
        colour.accepted = true;
        colour.colour = QColor(200, 100, 50);
        answerWith(colour);
        button(dialog, "changeColourButton")->pressed();
        dialog.applyDialog();
        S3DScene *scene = scenario->currentHierarchy()->scene();
        QCOMPARE(scene->lightPosition().x, -10.0);
        QCOMPARE(scene->lightPosition().y, 20.0);
        QCOMPARE(scene->lightPosition().z, 30.0);
        QVERIFY(scene->lightIsPositional());
        QCOMPARE(scene->lightColour(), QColor(200, 100, 50));

        // Filled back as stored.
        SScenarioControlDialog again;
        again.loadValues();
        QCOMPARE(child<QSpinBox>(&again, "xPositionSB")->value(), -10);
        QVERIFY(!child<QSpinBox>(&again, "xPositionSB")->isHidden());
        QCOMPARE(child<QLabel>(&again, "redValueLabel")->text(), QStringLiteral("200"));
    }

    // "Save as Defaults" applies, writes the user's file and gives Apply
    // back the state it had; "Cancel" keeps what an Apply stored.
    void saveDefaults_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("after a change") << true;
    }

    void saveDefaults()
    {
        QFETCH(bool, changed);
        S3DVisualizerScenario *scenario = open(QStringLiteral("zero.config"));
        QVERIFY(scenario);
        const QString defaults = BorvaleManagerApp::userFilePath(QStringLiteral("DisplaySettings.txt"));
        // Removes the file left by the previous row or test, so the value read below was written
        // by this press.
        QFile::remove(defaults);
        SScenarioControlDialog dialog;
        dialog.loadValues();
        // Read before the click, so the expected value follows from the scenario's own starting
        // state.
        const bool axes = scenario->guiStates()->showAxes();
        if (changed)
            dialog.displayBox(QStringLiteral("showAxes"))->click();
        button(dialog, "saveDefaultsButton")->pressed();
        // The values have been applied, yet Apply stays enabled after a change. A plain apply
        // would have turned it off.
        QCOMPARE(button(dialog, "applyButton")->isEnabled(), changed);
        QSettings written(defaults, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("showAxes")).toBool(), changed ? !axes : axes);
        QCOMPARE(scenario->guiStates()->showAxes(), changed ? !axes : axes);
    }

    void cancelKeepsApplied()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("zero.config"));
        QVERIFY(scenario);
        SScenarioControlDialog dialog;
        dialog.loadValues();
        QVERIFY(!scenario->guiStates()->showQueues());
        dialog.displayBox(QStringLiteral("showQueues"))->click();
        button(dialog, "applyButton")->pressed();
        // Undoes the box after the apply, so cancelling has a pending change to discard while the
        // applied one stays.
        dialog.displayBox(QStringLiteral("showQueues"))->click();
        button(dialog, "cancelButton")->pressed();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(scenario->guiStates()->showQueues());

        // OK without a pending change stores nothing more.
        SScenarioControlDialog second;
        second.loadValues();
        QVERIFY(second.displayBox(QStringLiteral("showQueues"))->isChecked());
        // setChecked() flips the box without emitting clicked(), so no change is pending and OK
        // has nothing to store. The setting therefore stays on although the box is off.
        second.displayBox(QStringLiteral("showQueues"))->setChecked(false);
        button(second, "okButton")->pressed();
        QCOMPARE(second.result(), int(QDialog::Accepted));
        QVERIFY(scenario->guiStates()->showQueues());
    }

    // The preview reads only the row's texture path, scaled to 200 x 200; a
    // file that is no image shows an empty picture.
    void preview_data()
    {
        QTest::addColumn<QString>("texture");
        QTest::addColumn<bool>("shown");
        QTest::newRow("image") << "red.ppm" << true;
        QTest::newRow("not an image") << "corrupt.png" << false;
        QTest::newRow("missing") << "none.ppm" << false;
    }

    void preview()
    {
        QFETCH(QString, texture);
        QFETCH(bool, shown);
        QVERIFY(open(QStringLiteral("one.config")));
        SScenarioControlDialog dialog;
        dialog.loadValues();
        // Puts the path into row 0 directly, without a chooser and without touching the scene's
        // terrain.
        dialog.setDisplayValues(QStringList{work(texture)});
        auto *table = child<QTableWidget>(&dialog, "terrainListTW");
        table->setCurrentCell(0, 1);
        dialog.terrainItemSelected();
        const QPixmap pixmap = child<QLabel>(&dialog, "terrainImageLabel")->pixmap();
        QCOMPARE(!pixmap.isNull(), shown);
        if (shown) {
            QCOMPARE(pixmap.size(), QSize(200, 200));
            // The centre pixel shows that the picture was really loaded and scaled, not just that
            // a pixmap of the right size exists.
            QCOMPARE(pixmap.toImage().pixelColor(100, 100), QColor(255, 0, 0));
        }
        // With no current row the last picture has to be cleared, or it would seem to belong to
        // nothing selected.
        table->setCurrentItem(nullptr);
        dialog.terrainItemSelected();
        QVERIFY(child<QLabel>(&dialog, "terrainImageLabel")->pixmap().isNull());
    }

    // The menu entry opens the dialog filled from the current scenario.
    void scenePressedOpensFilledDialog()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("one.config"));
        QVERIFY(scenario);
        // Host names are off in an unfilled dialog, so a checked box proves that the values came
        // from this scenario.
        scenario->guiStates()->setShowHostNames(true);
        QVERIFY(!SVisualizerApp::isUnavailableAction(QStringLiteral("V3D.MN.scenarioControls")));
        // Both start at the value that fails the test, so it also fails when no dialog of this
        // type appears.
        bool hostNames = false;
        bool applyEnabled = true;
        // Queued before the slot is called, because the slot blocks in the modal dialog. The timer
        // fires inside the dialog's event loop, reads the boxes and rejects it, which lets the
        // slot return.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<SScenarioControlDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            hostNames = dialog->displayBox(QStringLiteral("showHostNames"))->isChecked();
            applyEnabled = button(*dialog, "applyButton")->isEnabled();
            dialog->reject();
        });
        m_app->slotScenePressed();
        QVERIFY(hostNames);
        QVERIFY(!applyEnabled);
    }

    // A scenario whose display settings remember a texture gets it on its
    // terrain as it opens, without a dialog and without being modified.
    void rememberedTexturesReappliedUnseen()
    {
        S3DVisualizerScenario *scenario = open(QStringLiteral("remembered.config"));
        QVERIFY(scenario);
        QVERIFY(scenario->hasDisplaySettingsFile());
        QVERIFY(scenario->guiStates()->showHostNames());
        const QList<S3DObject *> terrains = terrainObjects(scenario);
        QCOMPARE(terrains.size(), 1);
        // The texture keeps the relative form in which it was remembered, without the folder put
        // in front.
        QCOMPARE(fields(terrains.at(0)).at(4), QStringLiteral("red.ppm"));
        QVERIFY(!scenario->isModified());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // End to end in a fresh home: a texture and the node labels changed,
    // saved, the scenario closed and opened again: both are kept.
    void changedTextureAndLabelsSurviveSaveAndReopen()
    {
        const QString path = work(QStringLiteral("one.config"));
        S3DVisualizerScenario *scenario = open(QStringLiteral("one.config"));
        QVERIFY(scenario);
        {
            // The dialog lives in its own block, so it is destroyed before the scenario is saved
            // and closed.
            SScenarioControlDialog dialog;
            dialog.loadValues();
            dialog.displayBox(QStringLiteral("showHostNames"))->click();
            BUFDialogSeam::Answer file;
            file.accepted = true;
            file.paths = QStringList{work(QStringLiteral("blue.ppm"))};
            answerWith(file);
            child<QPushButton>(&dialog, "terrainPB")->click();
            button(dialog, "okButton")->pressed();
        }
        QVERIFY(scenario->isModified());
        QVERIFY(m_app->slotSaveScenarioFile());
        QVERIFY(!scenario->isModified());
        closeAllTabs();

        // The first scenario is gone after closing its tab, so the pointer is replaced before it
        // is used again.
        scenario = open(QStringLiteral("one.config"));
        QVERIFY(scenario);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which makes equal files differ in spelling.
        QCOMPARE(QFileInfo(scenario->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QVERIFY(scenario->guiStates()->showHostNames());
        const QList<S3DObject *> terrains = terrainObjects(scenario);
        QCOMPARE(terrains.size(), 1);
        QCOMPARE(fields(terrains.at(0)).at(4), work(QStringLiteral("blue.ppm")));
        // Putting the remembered texture back on the terrain must not count as an edit, although
        // choosing it in the dialog did.
        QVERIFY(!scenario->isModified());
        SScenarioControlDialog dialog;
        dialog.loadValues();
        QVERIFY(dialog.displayBox(QStringLiteral("showHostNames"))->isChecked());
        QCOMPARE(dialog.texturePaths(), QStringList{work(QStringLiteral("blue.ppm"))});
    }
};

QTEST_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
