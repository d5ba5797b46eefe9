// The "Graph Properties" dialog: its form, its start-up from the stored
// settings, the ways it ends (only Apply and OK write the file), the legend
// and shading controls, the previews, and the visualizer's menu command that
// runs it and hands the stored settings to every open graph.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/C2DLineGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphPropertiesDialogSlots.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// KELIO_TEST_DATA_DIR has to be a string literal, because the compiler joins it to the path that
// follows. The trailing slash lets tests append a bare fixture name.
const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/graphsettings/");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array instead of an error. The QFile destructor
    // closes the file on return.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the whole widget tree below the dialog for an object with both this object name and
// type T, so a widget of another type under the same name counts as missing. The result is then
// null, and the warning says which name failed before the caller uses the pointer.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

} // namespace

// Stands in for a live graph widget: what the settings reach it with.
class FakeGraph : public QWidget
{
    Q_OBJECT
public:
    // Counts each call, including one with null settings, so 0 means that the slot was never
    // reached.
    int applied = 0;
    // Stays -1 until a call brings settings, and a call with null puts it back to -1.
    int lastGridX = -1;
public slots:
    // FakeGraph is a plain QWidget with no graph base class, so code that does not know this type
    // can reach the slot only by name through the meta-object. Keep the slot's name and parameter
    // type as they are.
    void ApplySettings(CGraphSettings *s)
    {
        ++applied;
        lastGridX = s ? s->value(CGraphSettings::GridIntervalsX).toInt() : -1;
    }
};

// Qt Test runs the private slots in the order they are declared, except for the ones it knows by
// name: initTestCase() runs once at the start, init() and cleanup() run around each test function
// and each data row, and a slot ending in _data supplies the rows of its namesake.
class TestGraphProperties : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formTextsAndStartState();
    void startupShowsTheStoredSettings();
    void previewsGetTheTableAndEveryChange();
    void applyAndOkWriteAtOnce();
    void endingWithoutOkKeepsTheFile_data();
    void endingWithoutOkKeepsTheFile();
    void legendPictureAndColourExcludeEachOther();
    void barTabOnlyWithTheBarPreview();
    void shadeModesAndGridColourButtons();
    void menuCommandAppliesToEveryOpenGraph();

private:
    QString settingsPath() const { return CGraphSettings::settingsFilePath(); }

    // Both helpers are created once in initTestCase() and live as long as the test object, so
    // every test function works on the same settings path.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestGraphProperties::initTestCase()
{
    // The variable is set for the whole process, ahead of the helpers and of every dialog.
    // encodeName() turns the path into the bytes that qputenv() takes.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
}

void TestGraphProperties::init()
{
    // Without a settings file a dialog starts from the defaults. Removing a file that does not
    // exist merely returns false, so the first run needs no special case.
    QFile::remove(settingsPath());
    CGraphPropertiesDialogSlots::setColorPicker({});
    CGraphPropertiesDialogSlots::setFileChooser({});
}

void TestGraphProperties::cleanup()
{
    // The hooks are static and outlive the dialog, and some tests install lambdas that refer to
    // their own local variables. Qt Test calls cleanup() even when a failed check has left the
    // test early, so no such lambda remains installed for the next test.
    CGraphPropertiesDialogSlots::setColorPicker({});
    CGraphPropertiesDialogSlots::setFileChooser({});
}

void TestGraphProperties::formTextsAndStartState()
{
    CGraphPropertiesDialogSlots dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Graph Properties"));
    // Equal minimum and maximum sizes make the dialog a fixed-size window.
    QCOMPARE(dialog.minimumSize(), QSize(480, 545));
    QCOMPARE(dialog.maximumSize(), QSize(480, 545));

    auto *tabs = child<QTabWidget>(&dialog, "settingsTabs");
    QVERIFY(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, QStringList({"Legend Color", "Grid", "Values", "Bar Graph"}));
    // Index 3 is "Bar Graph". It starts disabled because the line preview is the one on show.
    QVERIFY(!tabs->isTabEnabled(3));

    auto *combo = child<QComboBox>(&dialog, "shadeModeCombo");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, QStringList({"No Background", "Constant Color", "Color Gradient"}));

    auto *apply = child<QPushButton>(&dialog, "applyButton");
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    QVERIFY(apply->isDefault());
    QVERIFY(!apply->isEnabled());
    // The button of the preview already on show is the disabled one, so only the other can be
    // clicked.
    QVERIFY(!child<QPushButton>(&dialog, "linePreviewButton")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "barPreviewButton")->isEnabled());
    QCOMPARE(child<QSpinBox>(&dialog, "gridXSpin")->maximum(), 99);
    QVERIFY(child<QStackedWidget>(&dialog, "previewStack")->minimumHeight() >= 200);
    // QCOMPARE wants both sides to have the same type, hence the cast to QWidget pointer.
    QCOMPARE(child<QStackedWidget>(&dialog, "previewStack")->currentWidget(), static_cast<QWidget *>(dialog.linePreview()));
    QVERIFY(dialog.isStarted());

    // Tab order as the keyboard walks it, from "Apply" on.
    QWidget *w = apply;
    QStringList order;
    // The focus chain includes disabled widgets too, so the walk can start at Apply although it is
    // off at this point.
    for (int i = 0; i < 4; ++i) {
        w = w->nextInFocusChain();
        // Skip what is not focusable and the spin boxes' inner line edits.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith(QLatin1String("qt_")))
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order, QStringList({"okButton", "cancelButton", "gridXSpin", "gridYSpin"}));
}

void TestGraphProperties::startupShowsTheStoredSettings()
{
    // The fixture must be in place before the dialog is constructed, since the constructor is what
    // loads it.
    QFile::copy(kFixtures + QStringLiteral("edited"), settingsPath());
    CGraphPropertiesDialogSlots dialog;
    QVERIFY(!child<QCheckBox>(&dialog, "showLegendCheck")->isChecked());
    QVERIFY(!child<QGroupBox>(&dialog, "legendGroup")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "chooseColorButton")->isEnabled());
    QCOMPARE(child<QSpinBox>(&dialog, "gridXSpin")->value(), 3);
    QCOMPARE(child<QSpinBox>(&dialog, "gridYSpin")->value(), 0);
    QCOMPARE(child<QComboBox>(&dialog, "shadeModeCombo")->currentIndex(), 1);
    QVERIFY(child<QPushButton>(&dialog, "color1Button")->isEnabled());
    // Background mode 1 is "Constant Color", which uses a single colour, so only the first colour
    // button is enabled.
    QVERIFY(!child<QPushButton>(&dialog, "color2Button")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dialog, "enableBarShadesCheck")->isChecked());
    QVERIFY(!child<QGroupBox>(&dialog, "barShadeGroup")->isEnabled());
    QVERIFY(child<QRadioButton>(&dialog, "horizontalGradientRadio")->isChecked());
    QVERIFY(!child<QCheckBox>(&dialog, "showValuesCheck")->isChecked());
    QCOMPARE(child<QLabel>(&dialog, "gridSwatch1")->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Start-up only shows: Apply stays off and the settings are untouched.
    QVERIFY(!child<QPushButton>(&dialog, "applyButton")->isEnabled());
    // Filling the widgets from the file must not count as an edit. The settings are compared byte
    // for byte with the fixture, so even a value written back in another form would show.
    QCOMPARE(dialog.settings().toBytes(), readAll(kFixtures + QStringLiteral("edited")));
}

void TestGraphProperties::previewsGetTheTableAndEveryChange()
{
    CGraphPropertiesDialogSlots dialog;
    dialog.settings().saveFlag = false;
    const CGraphDataSet &data = dialog.previewData();
    unsigned rows = 0;
    int count = 0;
    data.dimensions(&rows, &count);
    QCOMPARE(rows, 10u);
    QCOMPARE(count, 3);
    QCOMPARE(data.seriesName(0), QStringLiteral("Column 1"));
    QCOMPARE(data.seriesName(1), QStringLiteral(" Packets Out"));
    QCOMPARE(data.seriesName(2), QStringLiteral(" Packets In"));
    QCOMPARE(data.seriesColor(0), QColor(Qt::black));
    QCOMPARE(data.seriesColor(1), QColor(Qt::blue));
    QCOMPARE(data.seriesColor(2), QColor(Qt::magenta));
    // Column 0 is the row number, and the other two grow with its cube. Row 2 gives (8 + 75) * 4 =
    // 332 and (8 + 150) * 4 = 632; row 9 gives 3216 and 3516, the largest value in the table.
    for (unsigned i = 0; i < 10; ++i) {
        QCOMPARE(data.value(i, 0), double(i));
        QCOMPARE(data.value(i, 1), double((i * i * i + 75) * 4));
        QCOMPARE(data.value(i, 2), double((i * i * i + 150) * 4));
    }

    // Both previews draw that table with every series shown and the stored
    // settings (the defaults here: 5 by 5 intervals, the legend, pipes).
    C2DLineGraph *line = dialog.linePreview();
    C2DBarGraph *bar = dialog.barPreview();
    QVERIFY(line && bar);
    for (C2DGraph *preview : {static_cast<C2DGraph *>(line), static_cast<C2DGraph *>(bar)}) {
        // This compares addresses: both previews point at the dialog's own table, not at copies of
        // it.
        QCOMPARE(preview->dataSet(), &data);
        QCOMPARE(preview->shownSeries(), QList<int>({0, 1, 2}));
        QCOMPARE(preview->yIntervals(), 5);
        QVERIFY(preview->legend());
    }
    QCOMPARE(bar->shadeMode(), int(C2DBarGraph::HorizontalPipe));

    // Every change reaches both at once.
    child<QSpinBox>(&dialog, "gridYSpin")->setValue(7);
    QCOMPARE(line->yIntervals(), 7);
    QCOMPARE(bar->yIntervals(), 7);
    QCOMPARE(dialog.settings().value(CGraphSettings::GridIntervalsY).toInt(), 7);
    QVERIFY(child<QPushButton>(&dialog, "applyButton")->isEnabled());
    child<QCheckBox>(&dialog, "showLegendCheck")->click();
    QVERIFY(!line->legend());
    QVERIFY(!bar->legend());
    child<QCheckBox>(&dialog, "showValuesCheck")->click();
    QVERIFY(!line->toolTipsEnabled());

    // Bar shading follows the radio buttons while enabled; with shades off
    // the bars are flat whatever mode is selected.
    child<QPushButton>(&dialog, "barPreviewButton")->click();
    child<QRadioButton>(&dialog, "verticalGradientRadio")->click();
    QCOMPARE(bar->shadeMode(), int(C2DBarGraph::VerticalGradient));
    child<QCheckBox>(&dialog, "enableBarShadesCheck")->click();
    QCOMPARE(bar->shadeMode(), int(C2DBarGraph::Flat));
    // The window must be on screen before the grab, so that the layout has given the bar preview
    // its final size and plotRect() matches the picture.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = bar->grab().toImage();
    // The tallest bar, last group, " Packets In": flat, so one colour through.
    const QRect p = bar->plotRect();
    // The plot is split into ten equal groups, one per row. Each keeps 5 pixels free on either
    // side, and its two bars share the rest.
    const double step = p.width() / 10.0;
    const double bw = (step - 10) / 2;
    // Skips nine groups, the margin and the first bar, then goes half a bar further. With a plot
    // 410 pixels wide, step is 41 and bw is 15.5, so x is left + 389 + 7 = left + 396, inside the
    // second bar, which runs from 389.5 to 405.
    const int x = p.left() + int(step * 9 + 5 + bw) + int(bw) / 2;
    QCOMPARE(image.pixelColor(x, p.bottom() - 3), QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(x, (p.top() + p.bottom()) / 2), QColor(Qt::magenta));
}

void TestGraphProperties::applyAndOkWriteAtOnce()
{
    {
        CGraphPropertiesDialogSlots dialog;
        child<QSpinBox>(&dialog, "gridXSpin")->setValue(9);
        // init() removed the file, so its absence here shows that an edit alone writes nothing.
        QVERIFY(!QFile::exists(settingsPath()));
        QTest::mouseClick(child<QPushButton>(&dialog, "applyButton"), Qt::LeftButton);
        QVERIFY(!child<QPushButton>(&dialog, "applyButton")->isEnabled());
        // A new settings object takes its values from the file and not from the open dialog, so
        // finding 9 instead of the default 5 means Apply has written it.
        CGraphSettings stored;
        stored.saveFlag = false;
        QCOMPARE(stored.value(CGraphSettings::GridIntervalsX).toInt(), 9);

        // A value other than 9 is needed to tell the write made by OK from the earlier one made by
        // Apply.
        child<QSpinBox>(&dialog, "gridXSpin")->setValue(11);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CGraphSettings afterOk;
        afterOk.saveFlag = false;
        QCOMPARE(afterOk.value(CGraphSettings::GridIntervalsX).toInt(), 11);
    }
    // Read again after the inner block has destroyed the dialog, so that closing it is covered as
    // well.
    CGraphSettings afterClose;
    afterClose.saveFlag = false;
    QCOMPARE(afterClose.value(CGraphSettings::GridIntervalsX).toInt(), 11);
}

void TestGraphProperties::endingWithoutOkKeepsTheFile_data()
{
    // The column name must match the one in QFETCH. The numbers select the branch in the test: 0
    // clicks Cancel, 1 presses Escape, and anything else calls close().
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void TestGraphProperties::endingWithoutOkKeepsTheFile()
{
    QFETCH(int, how);
    // QFile::copy() refuses to overwrite, so this relies on init() having removed the file left by
    // the previous row.
    QVERIFY(QFile::copy(kFixtures + QStringLiteral("edited"), settingsPath()));
    {
        CGraphPropertiesDialogSlots dialog;
        // The dialog has to be visible, because QDialog turns a close() into a rejection only
        // while it is shown.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Both edits differ from the fixture, which stores 3 and a hidden legend, so an unwanted
        // write would change the file.
        child<QSpinBox>(&dialog, "gridXSpin")->setValue(42);
        child<QCheckBox>(&dialog, "showLegendCheck")->click();
        if (how == 0)
            child<QPushButton>(&dialog, "cancelButton")->click();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Compared after the dialog is destroyed, so a write during destruction would be caught too.
    QCOMPARE(readAll(settingsPath()), readAll(kFixtures + QStringLiteral("edited")));
}

void TestGraphProperties::legendPictureAndColourExcludeEachOther()
{
    QString caption;
    QString filter;
    // Replaces the file dialog, so nothing blocks the test. The lambda stores the caption and
    // filter in locals declared before the dialog, which therefore outlive it.
    CGraphPropertiesDialogSlots::setFileChooser(
        [&](const QString &c, const QString &, const QString &f) {
            caption = c;
            filter = f;
            return QStringLiteral("/pictures/legend.png");
        });
    QList<QColor> offered;
    QColor answer(12, 34, 56);
    // The answer is captured by reference, so assigning to it later changes what the next click
    // receives. The list records the colour the dialog offers as the starting choice.
    CGraphPropertiesDialogSlots::setColorPicker([&](const QColor &initial) {
        offered << initial;
        return answer;
    });
    CGraphPropertiesDialogSlots dialog;
    CGraphSettings &s = dialog.settings();
    s.saveFlag = false;

    child<QPushButton>(&dialog, "selectImageButton")->click();
    QCOMPARE(caption, QStringLiteral("Select pixmap"));
    QCOMPARE(filter, QStringLiteral("Images (*.png *.xpm *.bmp *.jpg *.jpeg)"));
    QCOMPARE(s.value(CGraphSettings::LegendPicture).toString(), QStringLiteral("/pictures/legend.png"));
    QCOMPARE(s.value(CGraphSettings::LegendColor).value<QColor>(), QColor(Qt::white));
    // Choosing a picture has reset the colour to white. Setting an unusual one directly shows that
    // the picker is offered the colour now stored, not a fixed white.
    s.setValue(CGraphSettings::LegendColor, QColor(1, 1, 1));

    child<QPushButton>(&dialog, "chooseColorButton")->click();
    QCOMPARE(offered, QList<QColor>({QColor(1, 1, 1)}));
    QCOMPARE(s.value(CGraphSettings::LegendColor).value<QColor>(), answer);
    QVERIFY(s.value(CGraphSettings::LegendPicture).toString().isNull());
    QCOMPARE(child<QLabel>(&dialog, "legendSwatch")->palette().color(QPalette::Window), answer);

    // A cancelled colour dialog changes nothing.
    answer = QColor();
    child<QPushButton>(&dialog, "chooseColorButton")->click();
    QCOMPARE(s.value(CGraphSettings::LegendColor).value<QColor>(), QColor(12, 34, 56));

    child<QPushButton>(&dialog, "clearBackgroundButton")->click();
    QVERIFY(s.value(CGraphSettings::LegendPicture).toString().isNull());
    QCOMPARE(s.value(CGraphSettings::LegendColor).value<QColor>(), QColor(Qt::white));
    // With automatic filling off, the swatch no longer paints a colour of its own.
    QVERIFY(!child<QLabel>(&dialog, "legendSwatch")->autoFillBackground());

    child<QCheckBox>(&dialog, "showLegendCheck")->click();
    QCOMPARE(s.value(CGraphSettings::ShowLegend), QVariant(false));
    QVERIFY(!child<QGroupBox>(&dialog, "legendGroup")->isEnabled());
}

void TestGraphProperties::barTabOnlyWithTheBarPreview()
{
    CGraphPropertiesDialogSlots dialog;
    dialog.settings().saveFlag = false;
    auto *tabs = child<QTabWidget>(&dialog, "settingsTabs");
    auto *stack = child<QStackedWidget>(&dialog, "previewStack");
    auto *line = child<QPushButton>(&dialog, "linePreviewButton");
    auto *bar = child<QPushButton>(&dialog, "barPreviewButton");

    // Goes to the bar preview and back, because each click must undo what the other did to the
    // stack, the tab and both buttons.
    bar->click();
    QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(dialog.barPreview()));
    QVERIFY(tabs->isTabEnabled(3));
    QVERIFY(line->isEnabled());
    QVERIFY(!bar->isEnabled());

    line->click();
    QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(dialog.linePreview()));
    QVERIFY(!tabs->isTabEnabled(3));
    QVERIFY(!line->isEnabled());
    QVERIFY(bar->isEnabled());
}

void TestGraphProperties::shadeModesAndGridColourButtons()
{
    CGraphPropertiesDialogSlots dialog;
    CGraphSettings &s = dialog.settings();
    s.saveFlag = false;
    // Pairs each radio button with the mode number it stores. The numbers do not follow the order
    // of the list, so they cannot be derived from a button's position.
    const QList<QPair<const char *, int>> radios = {
        {"horizontalGradientRadio", 2}, {"verticalGradientRadio", 1}, {"horizontalPipeRadio", 4}, {"verticalPipeRadio", 3}};
    // Enables the "Bar Graph" page; the clicks on its radio buttons would otherwise have no
    // effect.
    child<QPushButton>(&dialog, "barPreviewButton")->click();
    for (const auto &[name, mode] : radios) {
        child<QRadioButton>(&dialog, name)->click();
        QCOMPARE(s.value(CGraphSettings::BarShadeMode).toInt(), mode);
    }
    child<QCheckBox>(&dialog, "enableBarShadesCheck")->click();
    QCOMPARE(s.value(CGraphSettings::BarShadesEnabled), QVariant(false));
    QVERIFY(!child<QGroupBox>(&dialog, "barShadeGroup")->isEnabled());

    auto *combo = child<QComboBox>(&dialog, "shadeModeCombo");
    // For each background mode, whether the first and the second colour button are enabled: none
    // for no background, one for a constant colour, both for a gradient.
    const QList<QPair<bool, bool>> enabled = {{false, false}, {true, false}, {true, true}};
    for (int index = 0; index < 3; ++index) {
        // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
        // test emits it directly.
        emit combo->activated(index);
        QCOMPARE(s.value(CGraphSettings::BackgroundMode).toInt(), index);
        QCOMPARE(child<QPushButton>(&dialog, "color1Button")->isEnabled(), enabled[index].first);
        QCOMPARE(child<QPushButton>(&dialog, "color2Button")->isEnabled(), enabled[index].second);
    }
    CGraphPropertiesDialogSlots::setColorPicker([](const QColor &) { return QColor(9, 8, 7); });
    // This click works because the loop ended on mode 2, the only one that enables the second
    // button.
    child<QPushButton>(&dialog, "color2Button")->click();
    QCOMPARE(s.value(CGraphSettings::BackgroundColor2).value<QColor>(), QColor(9, 8, 7));
    // The first colour still has its default, so the button wrote to its own setting only.
    QCOMPARE(s.value(CGraphSettings::BackgroundColor1).value<QColor>(), QColor(255, 255, 0));
}

void TestGraphProperties::menuCommandAppliesToEveryOpenGraph()
{
    KelioTest::startVisualizer();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    QVERIFY(app);
    KelioTest::openScenario();
    auto split = std::make_unique<SSplitViewWidget>();
    // Switched on here so that the check after the command can see it switched off.
    split->setMouseTracking(true);
    app->gui()->setCurrentSplitView(split.get());
    FakeGraph first;
    FakeGraph second;
    // Held by pointer so that it can be destroyed while the view still has it registered. It is
    // added between the other two, so the settings must get past it to reach the second graph.
    auto closed = std::make_unique<FakeGraph>();
    split->addGraph(&first);
    split->addGraph(closed.get());
    split->addGraph(&second);
    closed.reset();

    // No graph open yet is fine, and a null pointer reaches nobody.
    applyGraphSettings(nullptr);
    QCOMPARE(first.applied, 0);

    // The dialog is modal: answered by changing a count and applying, then
    // cancelling.
    bool answered = false;
    // The timer must be set before the command runs, because the command blocks in the dialog's
    // own event loop. That loop fires the timer, and by then the dialog is the active modal
    // widget.
    QTimer::singleShot(0, app, [&answered] {
        auto *dialog = qobject_cast<CGraphPropertiesDialogSlots *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        QCOMPARE(dialog->windowIcon().isNull(), false);
        // Any change from the stored value enables Apply; without one the next click would do
        // nothing.
        dialog->findChild<QSpinBox *>(QStringLiteral("gridXSpin"))->setValue(13);
        dialog->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    // The slot is called by name, so the string must match it. Caller and receiver share a thread,
    // so the call returns only after the dialog has ended and the flag can be checked straight
    // away.
    QMetaObject::invokeMethod(app, "slotGraphProperties");
    QVERIFY(answered);
    QVERIFY(!split->hasMouseTracking());
    // Once by Apply, once by the command after the dialog.
    QCOMPARE(first.applied, 2);
    QCOMPARE(second.applied, 2);
    // The second call came after Cancel and still carried 13, since Apply had already stored it.
    QCOMPARE(first.lastGridX, 13);

    // The view is destroyed when this function ends, so the main window must let go of it first.
    app->gui()->setCurrentSplitView(nullptr);
    KelioTest::closeAll();
}

// Generates main() with an application object. The moc file included after it is needed because
// both Q_OBJECT classes are defined in this source file, and it must come after their definitions.
QTEST_MAIN(TestGraphProperties)
#include "tst_graphproperties.moc"
