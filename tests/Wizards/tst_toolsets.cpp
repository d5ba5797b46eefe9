// Toolset files (records, reader, writer) and the designer palette: seeding
// the user's folder, loading, menus, fallbacks, the tool grid and arming a
// tool for the canvas.

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SSDToolSetWidget.h"
#include "Wizards/SToolsetInfo.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// The macro has to expand to a string literal, because it is joined to the literal after it at
// compile time. The trailing slash lets tests append bare file names, and the "Cannot open file"
// messages are expected to repeat the path exactly as it is spelled here.
const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/toolsets/");

// Makes missing parent folders first and replaces any earlier content. The file is closed when the
// helper returns, so the caller can read it straight away. A failing QVERIFY in here records the
// failure but leaves only this helper; the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference ask QFile::exists.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Moves the modification time into the past: 3600 means one hour ago. QFile sets times only on an
// open file, and ReadWrite opens it without dropping the content, which WriteOnly alone would do.
// Call it after writeFile, since writing renews the time.
void setAge(const QString &path, int secondsAgo)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

// One line per toolbar: "name: tool(categoryType/propertyType/userModel), ...".
QStringList summary(const SToolsetInfo &toolset)
{
    QStringList lines;
    // Follows the order of the record, so comparing summaries also checks the order of toolbars
    // and tools. Icon, tooltip and type are left out and need checks of their own.
    for (const SToolbarInfo *toolbar : toolset.toolbars()) {
        QStringList tools;
        for (const SToolInfo *tool : toolbar->tools())
            tools.append(QStringLiteral("%1(%2/%3/%4)").arg(tool->name, tool->categoryType, tool->propertyType, tool->userModel));
        // A toolbar without tools still gives a line, the name with a colon and a space, such as
        // "Empty: ", because joining an empty list yields an empty string.
        lines.append(toolbar->name() + QStringLiteral(": ") + tools.join(QStringLiteral(", ")));
    }
    return lines;
}

// Knows one device model and one platform. The platform callback compares case-sensitively, so
// "office-lan" is refused here, while the device models are a plain list and the comparison is
// left to the reader.
SToolsetModelFilter testFilter()
{
    SToolsetModelFilter filter;
    filter.deviceModels = QStringList{QStringLiteral("Edge-Router")};
    filter.hasPlatform = [](const QString &name) { return name == QLatin1String("Office-LAN"); };
    return filter;
}

QStringList categoryNames(const SSDToolSetWidget &palette)
{
    QStringList names;
    for (const SSDToolSetCategory *category : palette.categories())
        names.append(category->name());
    return names;
}

// Marks a checked entry with a trailing star, so one string list covers the names, their order and
// the selection: "Standard*" is the current toolset.
QStringList menuTexts(const SSDToolSetWidget &palette)
{
    QStringList texts;
    for (const QAction *action : palette.toolsetMenu()->actions())
        texts.append(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    return texts;
}

} // namespace

// Qt Test runs the slots in the order they are declared, all in one process with one application
// object. The order matters: startSelectsStandard looks at the application's palette as startup
// left it, and a test that adds files to the user's folder must remove them, because palettes
// built by later tests list that folder.
class TestToolsets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void toolRecords();
    void readToolsets_data();
    void readToolsets();
    void writerIsByteForByte();
    void writtenTextReadsBackUnchanged();
    void failedReadIsNeverWritten();

    void shippedStandardToolset();
    void startSelectsStandard();
    void seedingTheUserFolder();
    void loadingKeepsOnlyCategoriesWithTools();
    void loadFailuresWarnAndLeaveThePaletteEmpty();
    void reloadFallsBack();
    void wrapToolTip_data();
    void wrapToolTip();
    void toolGridFollowsTheWidth();
    void armingAToolAndDisarmingIt();

private:
    // Tests put their scratch files below this path, each under its own name, so they do not
    // overwrite one another's input.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Collects the message boxes that the code raises. Tests that count boxes clear it right
    // before the step they look at.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // The encoded value of KELIO_HOME for the whole run, kept so that cleanup can put it back
    // after a test has pointed the variable elsewhere.
    QByteArray m_kelioHome;
};

// The order counts: the temporary home and KELIO_HOME must be in place before the application
// starts, and the recorder exists by then so that boxes raised during startup are caught as well.
// The last check guards the tests that use existingInstance() without testing it for null.
void TestToolsets::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_kelioHome = QFile::encodeName(KelioTest::stageDir());
    qputenv("KELIO_HOME", m_kelioHome);
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    QVERIFY(SVisualizerApp::existingInstance());
}

void TestToolsets::cleanupTestCase()
{
    m_boxes.reset();
}

// Runs after every test function and every data row, also when a QVERIFY has left the test early,
// so a changed KELIO_HOME never reaches the next test. The boxes are cleared after closeAll, which
// discards those raised by closing too.
void TestToolsets::cleanup()
{
    KelioTest::closeAll();
    qputenv("KELIO_HOME", m_kelioHome);
    m_boxes->clear();
}

void TestToolsets::toolRecords()
{
    SToolbarInfo toolbar(QStringLiteral("Kit"));
    // Builds a heap record that is handed to the toolbar and not deleted by this test. The icon
    // digit tells tools of the same name apart.
    auto tool = [](const char *name, const char *icon) {
        auto *t = new SToolInfo;
        t->name = QString::fromLatin1(name);
        t->icon = QString::fromLatin1(icon);
        return t;
    };
    toolbar.addTool(tool("A", "1"));
    toolbar.addTool(tool("B", "1"));
    toolbar.addTool(tool("A", "2"));
    // Replacing: every namesake gives way to the one new tool, at the first
    // place; a name not there adds nothing.
    QVERIFY(toolbar.addTool(tool("A", "3"), true));
    // The call reports success although there is no C to replace, so its result does not say
    // whether a tool went in. A1, B1, A2 has thus become A3, B1.
    QVERIFY(toolbar.addTool(tool("C", "3"), true));
    QStringList shown;
    for (const SToolInfo *t : toolbar.tools())
        shown.append(t->name + t->icon);
    QCOMPARE(shown, (QStringList{QStringLiteral("A3"), QStringLiteral("B1")}));
    QVERIFY(toolbar.removeTool(QStringLiteral("B")));
    // The first call took out the only B, so the second finds nothing and says so.
    QVERIFY(!toolbar.removeTool(QStringLiteral("B")));

    SToolsetInfo toolset;
    // A null toolbar is ignored: the summary at the end has no entry for it.
    toolset.addToolbar(nullptr);
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("X")));
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("Y")));
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("X")));
    // One call removes both toolbars called X, the one before Y and the one after it.
    toolset.removeToolbar(QStringLiteral("X"));
    QCOMPARE(summary(toolset), QStringList{QStringLiteral("Y: ")});
}

// An empty file name means that the text column is written to a file and read from there;
// otherwise the name is a fixture and the text is unused. An empty message means that the read has
// to succeed, any other message that it has to fail with exactly this text.
void TestToolsets::readToolsets_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    QTest::newRow("document element only") << QString() << QByteArray("<root/>") << QStringList() << QString();
    QTest::newRow("other tags, empty and text-only toolbars")
        << QStringLiteral("odd-tag.xml") << QByteArray()
        << QStringList{QStringLiteral("Kit: Host(Devices/Device/)"), QStringLiteral("Empty: "), QStringLiteral("Only text: ")} << QString();
    // Tool "d" matches "Edge-Router" without regard to case but keeps the spelling of the file.
    // "q" differs from the platform in case and "u" is known to neither list, so both are dropped;
    // "e" names no model and needs no match.
    QTest::newRow("user models: device case-free, platform exact, empty kept")
        << QString()
        << QByteArray("<root><category name=\"T\">"
                      "<subcategory name=\"d\" categorytype=\"Devices\" propertytype=\"Device\" usermodel=\"edge-router\"/>"
                      "<subcategory name=\"p\" categorytype=\"N\" propertytype=\"Hierarchy\" usermodel=\"Office-LAN\"/>"
                      "<subcategory name=\"q\" categorytype=\"N\" propertytype=\"Hierarchy\" usermodel=\"office-lan\"/>"
                      "<subcategory name=\"u\" categorytype=\"Devices\" propertytype=\"Device\" usermodel=\"Unknown\"/>"
                      "<subcategory name=\"e\" categorytype=\"Devices\" propertytype=\"Device\" usermodel=\"\"/>"
                      "</category></root>")
        << QStringList{QStringLiteral("T: d(Devices/Device/edge-router), p(N/Hierarchy/Office-LAN), e(Devices/Device/)")} << QString();
    QTest::newRow("escaped") << QStringLiteral("escaped.xml") << QByteArray()
                             << QStringList{QStringLiteral("A & B: <Tool>(Devices/Device/)")} << QString();
    QTest::newRow("UTF-8") << QStringLiteral("nonascii.xml") << QByteArray()
                           << QStringList{QStringLiteral("R\u00e9seau: H\u00f4te(Devices/Device/)")} << QString();
    // Gives the same strings as the UTF-8 row, so the reader has to honour the encoding of the
    // file rather than assume one.
    QTest::newRow("ISO 8859-1") << QStringLiteral("latin1.xml") << QByteArray()
                                << QStringList{QStringLiteral("R\u00e9seau: H\u00f4te(Devices/Device/)")} << QString();
    QTest::newRow("broken") << QStringLiteral("broken.xml") << QByteArray() << QStringList()
                            << QStringLiteral("Cannot Parse XML DOM Tree");
    // An empty file can be opened, so it fails as a parse error and not with the message for a
    // file that cannot be opened.
    QTest::newRow("empty file") << QString() << QByteArray("") << QStringList() << QStringLiteral("Cannot Parse XML DOM Tree");
    QTest::newRow("missing") << QStringLiteral("missing.xml") << QByteArray() << QStringList()
                             << QStringLiteral("Cannot open file: ") + kFixtures + QStringLiteral("missing.xml");
}

void TestToolsets::readToolsets()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QString path = kFixtures + file;
    // Rows with inline text share one file name; writeFile truncates it, so nothing of an earlier
    // row remains.
    if (file.isEmpty()) {
        path = m_home->path() + QStringLiteral("/inline.xml");
        writeFile(path, text);
    }
    SToolsetInfo toolset(QStringLiteral("T"), path);
    // This toolbar is there before the read, which shows that reading appends to the record and
    // does not replace what it holds.
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("Held")));
    QString shown;
    QCOMPARE(readToolsetFile(toolset, testFilter(), &shown), message.isEmpty());
    QCOMPARE(shown, message);
    // The record remembers the failure itself, apart from the return value;
    // failedReadIsNeverWritten relies on the writer refusing such a record.
    QCOMPARE(toolset.readFailed(), !message.isEmpty());
    // A failed read adds nothing to what the record held.
    QCOMPARE(summary(toolset), QStringList{QStringLiteral("Held: ")} + expected);
}

// Fixes the layout of the file: one space of indent per level, a set attribute order, and
// self-closing elements where there are no children. Empty icon, tooltip and type are still
// written, but an empty user model leaves its attribute out, as the host and the router show side
// by side.
void TestToolsets::writerIsByteForByte()
{
    SToolsetInfo empty;
    // Without toolbars the root closes itself, and the text still ends in a newline.
    QCOMPARE(toolsetFileText(empty), QByteArray("<root/>\n"));

    SToolsetInfo toolset;
    auto *devices = new SToolbarInfo(QStringLiteral("Devices"));
    // The values go in by position: name, icon, tooltip, type, property type, category type, user
    // model. The property type comes before the category type, the reverse of the order in
    // summary(). The tooltip holds each of the characters that the expected text shows escaped.
    auto *host = new SToolInfo{QStringLiteral("Host"), QStringLiteral("h.png"), QStringLiteral("a \"host\" & <more>"),
                               QStringLiteral("DEVICE"), QStringLiteral("Device"), QStringLiteral("Devices"), QString()};
    auto *router = new SToolInfo{QStringLiteral("R"), QString(), QString(), QString(), QStringLiteral("Device"),
                                 QStringLiteral("Devices"), QStringLiteral("Edge-Router")};
    devices->addTool(host);
    devices->addTool(router);
    toolset.addToolbar(devices);
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("Empty")));
    const QByteArray expected =
        "<root>\n"
        " <category name=\"Devices\">\n"
        "  <subcategory name=\"Host\" icon=\"h.png\" tooltip=\"a &quot;host&quot; &amp; &lt;more&gt;\" type=\"DEVICE\" "
        "propertytype=\"Device\" categorytype=\"Devices\"/>\n"
        "  <subcategory name=\"R\" icon=\"\" tooltip=\"\" type=\"\" propertytype=\"Device\" categorytype=\"Devices\" "
        "usermodel=\"Edge-Router\"/>\n"
        " </category>\n"
        " <category name=\"Empty\"/>\n"
        "</root>\n";
    QCOMPARE(toolsetFileText(toolset), expected);
}

void TestToolsets::writtenTextReadsBackUnchanged()
{
    // Names after a write are the standard ones, whatsThis is gone, an empty
    // user model is left out, and text outside ASCII survives.
    for (const char *fixture : {"odd-tag.xml", "escaped.xml", "nonascii.xml", "latin1.xml"}) {
        SToolsetInfo read(QStringLiteral("T"), kFixtures + QLatin1String(fixture));
        QVERIFY(readToolsetFile(read, testFilter()));
        const QString path = m_home->path() + QStringLiteral("/written/") + QLatin1String(fixture);
        // The writer does not create folders, as the end of failedReadIsNeverWritten shows, so the
        // folder has to exist before the call.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(writeToolsetFile(read, path));
        const QByteArray bytes = contentOf(path);
        QVERIFY(!bytes.contains("whatsThis"));
        // None of the tools read from these four fixtures has a user model, so the attribute must
        // not turn up at all.
        QVERIFY(!bytes.contains("usermodel"));
        // XML without a declaration or byte order mark is taken as UTF-8, so the file that was ISO
        // 8859-1 cannot keep its old bytes once it has been written.
        QVERIFY(!bytes.startsWith("<?xml"));
        QVERIFY(!bytes.contains('\r'));
        SToolsetInfo again(QStringLiteral("T"), path);
        QVERIFY(readToolsetFile(again, testFilter()));
        QCOMPARE(summary(again), summary(read));
        // The second generation is identical to the first, so saving a toolset again does not
        // alter the file.
        QCOMPARE(toolsetFileText(again), bytes);
    }
}

void TestToolsets::failedReadIsNeverWritten()
{
    const QString path = m_home->path() + QStringLiteral("/kept.xml");
    // The closing root tag is missing. A complete category stands before the error, yet the read
    // as a whole has to fail.
    writeFile(path, "<root><category name=\"K\"><subcategory name=\"t\"/></category>");
    const QByteArray before = contentOf(path);
    SToolsetInfo toolset(QStringLiteral("kept"), path);
    QVERIFY(!readToolsetFile(toolset, testFilter()));
    QString error;
    // The record holds nothing of the file after the failed read, so writing it would replace the
    // user's toolset with an empty one. The writer therefore refuses, gives a reason and leaves
    // the bytes as they were.
    QVERIFY(!writeToolsetFile(toolset, path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(contentOf(path), before);

    SToolsetInfo good;
    // This record has no failed read behind it, so here the missing folder alone makes the write
    // fail.
    QVERIFY(!writeToolsetFile(good, m_home->path() + QStringLiteral("/no/such/folder/x.xml"), &error));
}

void TestToolsets::shippedStandardToolset()
{
    const QString home = KelioTest::stageDir();
    SToolsetModelFilter everything;
    // Accepting every name as a platform keeps tools with any user model, including device models,
    // although deviceModels stays empty. The checks below thus see all tools of the file and can
    // find a wrong model, which a narrower filter would have dropped unnoticed.
    everything.hasPlatform = [](const QString &) { return true; };
    SToolsetInfo standard(QStringLiteral("Standard"), home + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    QVERIFY(readToolsetFile(standard, everything));

    // What the installation offers: the catalogue's element types, its
    // device models and its platforms.
    QStringList propertyTypes{QStringLiteral("Mobility")};
    // Each component file contributes the first propertytype it contains. "Mobility" is in the
    // list from the start and does not depend on these files.
    for (const QString &file : QDir(home + QStringLiteral("/gui/settings/components")).entryList({QStringLiteral("*.cmp")})) {
        const QString text = QString::fromUtf8(contentOf(home + QStringLiteral("/gui/settings/components/") + file));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("propertytype=\"([^\"]+)\"")).match(text);
        if (m.hasMatch())
            propertyTypes.append(m.captured(1));
    }
    QStringList models;
    const QString modelText = QString::fromUtf8(contentOf(home + QStringLiteral("/gui/devices/default.device-models")));
    // Captures the word after the key, so a line "ROUTER-MODEL[0] Edge-Router" gives
    // "Edge-Router". The brackets are escaped because they would otherwise form a character class.
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("ROUTER-MODEL\\[0\\] (\\S+)")).globalMatch(modelText))
        models.append(m.captured(1));
    SPlatformLibrary platforms;
    platforms.readPlatformFile(home + QStringLiteral("/gui/devices/default.platforms"));

    QStringList toolbars;
    for (const SToolbarInfo *toolbar : standard.toolbars()) {
        toolbars.append(toolbar->name());
        // A toolbar without tools gets no category in the palette, so one in the shipped file
        // would never be seen.
        QVERIFY2(!toolbar->tools().isEmpty(), qPrintable(toolbar->name()));
        for (const SToolInfo *tool : toolbar->tools()) {
            QVERIFY2(propertyTypes.contains(tool->propertyType), qPrintable(tool->propertyType));
            // A user model has to name an installed device model or platform, or the reader would
            // drop the tool when its filter holds just the installed names.
            QVERIFY2(tool->userModel.isEmpty() || models.contains(tool->userModel) || platforms.platformByName(tool->userModel),
                     qPrintable(tool->userModel));
            QVERIFY2(QFile::exists(home + QStringLiteral("/gui/icons/palette/") + tool->icon), qPrintable(tool->icon));
        }
    }
    // Only the first three toolbars and the last have a fixed place; those in between may change.
    QCOMPARE(toolbars.mid(0, 3), (QStringList{QStringLiteral("Devices"), QStringLiteral("Network Components"), QStringLiteral("Links")}));
    QCOMPARE(toolbars.last(), QStringLiteral("Other Components"));
    // The opposite direction to the loop above: every installed model, and below every platform,
    // must be offered by some tool. Searching for the whole attribute with its quotes keeps a name
    // from matching as part of a longer one.
    for (const QString &model : models)
        QVERIFY2(toolsetFileText(standard).contains(("usermodel=\"" + model + "\"").toUtf8()), qPrintable(model));
    for (const SPlatform *platform : platforms.platforms())
        QVERIFY2(toolsetFileText(standard).contains(("usermodel=\"" + platform->name + "\"").toUtf8()), qPrintable(platform->name));
    for (const char *icon : {"minustab.png", "addtab.png", "hierarchy.png"})
        QVERIFY(QFile::exists(home + QStringLiteral("/gui/icons/palette/") + QLatin1String(icon)));
    QVERIFY(QFile::exists(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/global_properties.png")));
}

// Examines the application's own palette, not a fresh one, because a newly built palette has no
// toolset selected, as seedingTheUserFolder shows.
void TestToolsets::startSelectsStandard()
{
    SSDToolSetWidget *palette = SVisualizerApp::existingInstance()->gui()->toolSetWidget();
    QVERIFY(palette);
    QCOMPARE(palette->toolsetTitle(), QStringLiteral("Standard"));
    QCOMPARE(palette->titleText(), QStringLiteral("<center><b>Standard Toolset</b></center>"));
    QCOMPARE(menuTexts(*palette), QStringList{QStringLiteral("Standard*")});
    // The table points at the copy in the user's folder and not at the installed file.
    QCOMPARE(palette->toolsetTable().value(QStringLiteral("Standard")), userToolsetFolder() + QStringLiteral("Standard.xml"));
    QVERIFY(QFile::exists(userToolsetFolder() + QStringLiteral("Standard.xml")));
    QVERIFY(categoryNames(*palette).contains(QStringLiteral("Devices")));
    QList<SSDToolSetToolButton *> devices;
    palette->toolButtonsOfCategoryType(QStringLiteral("Devices"), devices);
    QVERIFY(!devices.isEmpty());
    QCOMPARE(devices.first()->toolName(), QStringLiteral("Default Device"));
}

void TestToolsets::seedingTheUserFolder()
{
    // An installation of our own with three toolsets against a user folder
    // holding an older, a newer and a user-only toolset.
    const QString install = m_home->path() + QStringLiteral("/install");
    const QString installFolder = install + QStringLiteral("/gui/settings/Toolsets/");
    const QString user = userToolsetFolder();
    // Zeta exists only in the installation, so it has to be copied. Older and Newer exist on both
    // sides and differ in which side is an hour old; Alpha belongs to the user alone and only has
    // to be listed.
    writeFile(installFolder + QStringLiteral("Zeta.xml"), "<root><category name=\"New\"><subcategory name=\"z\"/></category></root>");
    writeFile(installFolder + QStringLiteral("Older.xml"), "<root><category name=\"Fresh\"><subcategory name=\"o\"/></category></root>");
    writeFile(installFolder + QStringLiteral("Newer.xml"), "<root><category name=\"Stale\"><subcategory name=\"n\"/></category></root>");
    writeFile(user + QStringLiteral("Older.xml"), "old");
    setAge(user + QStringLiteral("Older.xml"), 3600);
    // This text is not XML, yet the toolset is listed below, so a file does not have to parse to
    // get its menu entry.
    writeFile(user + QStringLiteral("Newer.xml"), "mine");
    setAge(installFolder + QStringLiteral("Newer.xml"), 3600);
    writeFile(user + QStringLiteral("Alpha.xml"), "<root/>");
    // Set just before the palette is built, because the constructor does the seeding. This
    // installation has no Standard.xml, so the Standard entry below comes from the user's folder.
    // cleanup puts the variable back.
    qputenv("KELIO_HOME", QFile::encodeName(install));

    SSDToolSetWidget palette(nullptr, 0);
    QCOMPARE(contentOf(user + QStringLiteral("Zeta.xml")), contentOf(installFolder + QStringLiteral("Zeta.xml")));
    QCOMPARE(contentOf(user + QStringLiteral("Older.xml")), contentOf(installFolder + QStringLiteral("Older.xml")));
    QCOMPARE(contentOf(user + QStringLiteral("Newer.xml")), QByteArray("mine"));
    // One entry per name, in name order; nothing is selected yet.
    QCOMPARE(menuTexts(palette), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Newer"), QStringLiteral("Older"),
                                               QStringLiteral("Standard"), QStringLiteral("Zeta")}));
    // Building the palette fills the table and the menu but loads no toolset; that takes
    // setToolsetTitle or loadToolset.
    QVERIFY(palette.categories().isEmpty());
    QCOMPARE(palette.titleText(), QString());
    for (const QString &path : palette.toolsetTable())
        QVERIFY(path.startsWith(user));

    // The menu entry makes a toolset current; an unknown name does nothing.
    palette.setToolsetTitle(QStringLiteral("Older"));
    QCOMPARE(categoryNames(palette), QStringList{QStringLiteral("Fresh")});
    // Index 2 in name order, after Alpha and Newer.
    QCOMPARE(menuTexts(palette).at(2), QStringLiteral("Older*"));
    palette.setToolsetTitle(QStringLiteral("Nothing"));
    QCOMPARE(palette.toolsetTitle(), QStringLiteral("Older"));
    // These files would otherwise appear in the table of every palette that later tests build.
    for (const QString &name : {QStringLiteral("Zeta"), QStringLiteral("Older"), QStringLiteral("Newer"), QStringLiteral("Alpha")})
        QFile::remove(user + name + QStringLiteral(".xml"));
    QVERIFY(palette.keptUserCopies().isEmpty());
}

void TestToolsets::loadingKeepsOnlyCategoriesWithTools()
{
    SSDToolSetWidget palette(nullptr, 0);
    QVERIFY(palette.loadToolset(kFixtures + QStringLiteral("odd-tag.xml")));
    // The file also has the toolbars "Empty" and "Only text", which the reader keeps as records
    // but the palette leaves out.
    QCOMPARE(categoryNames(palette), QStringList{QStringLiteral("Kit")});
    const SSDToolSetToolButton *host = palette.categories().first()->body()->toolButtons().first();
    QCOMPARE(host->toolName(), QStringLiteral("Host"));
    QCOMPARE(host->categoryType(), QStringLiteral("Devices"));
    QCOMPARE(host->propertyType(), QStringLiteral("Device"));
    QCOMPARE(host->userModel(), QString());
    // The help text gets from the file to the button, although the writer does not save it.
    QCOMPARE(host->whatsThis(), QStringLiteral("help"));
    QCOMPARE(host->toolTip(), QStringLiteral("a host"));
    QVERIFY(host->isCheckable());
    QCOMPARE(palette.categories().first()->header()->label()->toolTip(), QStringLiteral("Kit"));
    // Loading neither names nor selects a toolset.
    QCOMPARE(palette.toolsetTitle(), QString());
    // Collapsing hides the tools and shows them again.
    SSDToolSetCategory *kit = palette.categories().first();
    kit->slotHeaderClicked();
    QVERIFY(!kit->isExpanded());
    // isHidden is asked and not isVisible, because the palette is never shown here and isVisible
    // would be false for the body even when expanded.
    QVERIFY(kit->body()->isHidden());
    kit->slotHeaderClicked();
    QVERIFY(!kit->body()->isHidden());
}

void TestToolsets::loadFailuresWarnAndLeaveThePaletteEmpty()
{
    SSDToolSetWidget palette(nullptr, 0);
    struct
    {
        QString path;
        QString message;
    } cases[] = {
        {kFixtures + QStringLiteral("broken.xml"), QStringLiteral("Cannot Parse XML DOM Tree")},
        {kFixtures + QStringLiteral("none.xml"), QStringLiteral("Cannot open file: ") + kFixtures + QStringLiteral("none.xml")},
    };
    // Each round loads a good file first, so an empty palette afterwards proves that the failed
    // load removed the old categories. The recorder is cleared in between so that exactly one box
    // belongs to the failure.
    for (const auto &c : cases) {
        QVERIFY(palette.loadToolset(kFixtures + QStringLiteral("odd-tag.xml")));
        m_boxes->clear();
        QVERIFY(!palette.loadToolset(c.path));
        QVERIFY(palette.categories().isEmpty());
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(m_boxes->boxes().first().text, c.message);
        QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Warning);
    }
    m_boxes->clear();
    // An empty path is no error: it raises no box and leaves the palette with the title for no
    // toolset.
    palette.loadToolset(QString());
    QVERIFY(m_boxes->boxes().isEmpty());
    QCOMPARE(palette.titleText(), QStringLiteral("<center><b>No Toolset Available</b></center>"));

    // An empty table: the menu button explains instead of opening a menu.
    for (const QString &name : QStringList(palette.toolsetTable().keys()))
        palette.removeToolset(name);
    palette.slotOpenToolSetMenu();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("No toolset available.\nUse Toolset Editor to add a toolset."));
    // The button must not stay pressed when there was no menu to open.
    QVERIFY(!palette.toolsetButton()->isChecked());
}

void TestToolsets::reloadFallsBack()
{
    const QString folder = m_home->path() + QStringLiteral("/reload/");
    writeFile(folder + QStringLiteral("Mine.xml"), "<root><category name=\"M\"><subcategory name=\"m\"/></category></root>");
    writeFile(folder + QStringLiteral("Beta.xml"), "<root><category name=\"B\"><subcategory name=\"b\"/></category></root>");
    SSDToolSetWidget palette(nullptr, 0);
    // keys() returns a list of its own, so entries can be removed during the loop. Starting from
    // an empty table leaves only the toolsets added below as candidates for the fallback.
    for (const QString &name : QStringList(palette.toolsetTable().keys()))
        palette.removeToolset(name);
    palette.addToolset(QStringLiteral("Mine"), folder + QStringLiteral("Mine.xml"));
    palette.addToolset(QStringLiteral("Beta"), folder + QStringLiteral("Beta.xml"));
    palette.addToolset(QStringLiteral("Standard"), userToolsetFolder() + QStringLiteral("Standard.xml"));
    palette.setToolsetTitle(QStringLiteral("Mine"));

    // Rewritten in place: reloaded, title unchanged.
    writeFile(folder + QStringLiteral("Mine.xml"), "<root><category name=\"M2\"><subcategory name=\"m\"/></category></root>");
    // The category name M2 exists only in the rewritten file, so seeing it shows that the file was
    // read again and not served from memory.
    palette.reloadCurrentToolset();
    QCOMPARE(categoryNames(palette), QStringList{QStringLiteral("M2")});
    QCOMPARE(palette.toolsetTitle(), QStringLiteral("Mine"));

    // Deleted: "Standard", then the first by name, then nothing.
    QFile::remove(folder + QStringLiteral("Mine.xml"));
    // Removing the entry is separate from reloading; the fallback is looked for in the reload that
    // follows.
    palette.removeToolset(QStringLiteral("Mine"));
    palette.reloadCurrentToolset();
    // "Beta" sorts before "Standard", so this result shows that Standard is preferred over name
    // order.
    QCOMPARE(palette.toolsetTitle(), QStringLiteral("Standard"));
    palette.removeToolset(QStringLiteral("Standard"));
    palette.reloadCurrentToolset();
    QCOMPARE(palette.toolsetTitle(), QStringLiteral("Beta"));
    QCOMPARE(categoryNames(palette), QStringList{QStringLiteral("B")});
    palette.removeToolset(QStringLiteral("Beta"));
    palette.reloadCurrentToolset();
    QVERIFY(palette.categories().isEmpty());
    QCOMPARE(palette.titleText(), QStringLiteral("<center><b>No Toolset Available</b></center>"));
}

void TestToolsets::wrapToolTip_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("breaksAfter");
    QTest::newRow("70 stays") << 70 << QList<int>{};
    QTest::newRow("71 breaks after 70") << 71 << QList<int>{70};
    // The first line takes 70 characters and the second 69, which puts the second break after 139.
    // The remaining 61 fit on the last line.
    QTest::newRow("200 breaks after 70 and 139") << 200 << QList<int>{70, 139};
    QTest::newRow("empty") << 0 << QList<int>{};
}

void TestToolsets::wrapToolTip()
{
    QFETCH(int, length);
    QFETCH(QList<int>, breaksAfter);
    QString text;
    // The letters run from a to z over and over without a space or newline, so breaks can depend
    // on length alone, and removing the newlines must give back the text exactly.
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + i % 26));
    const QString wrapped = SSDToolSetWidget::wrapToolTip(text);
    QCOMPARE(QString(wrapped).remove(u'\n'), text);
    QList<int> breaks;
    int seen = 0;
    // Newlines are not counted, so each break is recorded as the number of text characters before
    // it: a 71-character text yields 70.
    for (QChar c : wrapped) {
        if (c == u'\n')
            breaks.append(seen);
        else
            ++seen;
    }
    QCOMPARE(breaks, breaksAfter);
}

void TestToolsets::toolGridFollowsTheWidth()
{
    QByteArray tools;
    // Seven tools, fewer than the widest size below has room for, so the cap on the number of
    // columns is tested too.
    for (int i = 0; i < 7; ++i)
        tools += "<subcategory name=\"t" + QByteArray::number(i) + "\"/>";
    const QString path = m_home->path() + QStringLiteral("/grid.xml");
    writeFile(path, "<root><category name=\"G\">" + tools + "</category></root>");
    SSDToolSetWidget palette(nullptr, 0);
    // Reads the arrangement from the grid itself: the highest column index in use plus one. The
    // grid's own columnCount would not do, since a QGridLayout does not shrink it when items move
    // to fewer columns.
    auto columnsNow = [&palette] {
        SSDToolSetCategoryBody *body = palette.categories().first()->body();
        int columns = 0;
        for (SSDToolSetToolButton *button : body->toolButtons()) {
            int row, column, rs, cs;
            body->grid()->getItemPosition(body->grid()->indexOf(button), &row, &column, &rs, &cs);
            columns = std::max(columns, column + 1);
        }
        return columns;
    };
    // Narrower than one cell still lays the tools out, one a row.
    palette.scrollArea()->resize(10, 300);
    QVERIFY(palette.loadToolset(path));
    QCOMPARE(columnsNow(), 1);
    // Seven rows of one tool each, at 26 pixels a cell.
    QCOMPARE(palette.categories().first()->body()->height(), 7 * 26);

    // Shown, every resize re-wraps the tools into as many columns as fit;
    // room for fewer than two keeps the arrangement.
    palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palette));
    // Taken after the window is shown, because showing may already have changed the arrangement; a
    // width too small for two columns is compared with this value.
    int previous = columnsNow();
    // At the widths asked for, 133 fits five columns and 79 three. 30 fits only one and so keeps
    // the three, and 234 would fit nine but is capped at the seven tools.
    for (int width : {5 * 26 + 3, 3 * 26 + 1, 30, 9 * 26}) {
        palette.resize(width, 400);
        QTRY_COMPARE(palette.scrollArea()->width(), palette.width());
        QApplication::processEvents();
        // Computed from the width the scroll area really has, since the window system need not
        // grant the size asked for.
        const int fit = palette.scrollArea()->width() / 26;
        const int expected = fit < 2 ? previous : std::min(fit, 7);
        QCOMPARE(columnsNow(), expected);
        // The rows are rounded up: with five columns (7 + 5 - 1) / 5 gives 2 rows or 52 pixels,
        // with three columns 3 rows or 78. Below two columns nothing is re-wrapped, so the height
        // is not checked.
        if (fit >= 2)
            QCOMPARE(palette.categories().first()->body()->maximumHeight(), ((7 + expected - 1) / expected) * 26);
        previous = expected;
    }
}

void TestToolsets::armingAToolAndDisarmingIt()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SSDToolSetWidget *palette = app->gui()->toolSetWidget();
    palette->setToolsetTitle(QStringLiteral("Standard"));
    QActionGroup *viewTools = app->guiLayout()->actionGroup(QStringLiteral("V3D.TB.transformGroup"));
    QVERIFY(viewTools);
    QAction *viewTool = viewTools->actions().first();
    // The view tool starts out checked, so finding it unchecked after the click shows that arming
    // a palette tool released it.
    viewTool->setCheckable(true);
    viewTool->setChecked(true);

    QList<SSDToolSetToolButton *> tools;
    palette->toolButtonsOfCategoryType(QStringLiteral("Network Components"), tools);
    SSDToolSetToolButton *platformTool = nullptr;
    for (SSDToolSetToolButton *tool : std::as_const(tools))
        if (tool->toolName() == QLatin1String("Office-LAN"))
            platformTool = tool;
    QVERIFY(platformTool);
    // Membership in the application's button group ties this button to the handling shared by the
    // palette's tools; without it the click would only change the button.
    QVERIFY(platformTool->group() == app->gui()->toolButtonGroup());
    platformTool->click();
    SGuiStates *states = scenario->guiStates();
    QVERIFY(platformTool->isChecked());
    // The category type by which the tool was looked up becomes the current tool, and the item and
    // its detail narrow it down to the one platform.
    QCOMPARE(states->currentTool(), QStringLiteral("Network Components"));
    QCOMPARE(states->currentToolsetItem(), QStringLiteral("Hierarchy"));
    QCOMPARE(states->currentToolsetItemDetail(), QStringLiteral("Office-LAN"));
    QVERIFY(states->hasToolsetItemDetail());
    QVERIFY(states->isPlacingComponent());
    QCOMPARE(states->currentToolsetIcon(), platformTool->iconPath());
    QVERIFY(QFile::exists(states->currentToolsetIcon()));
    QVERIFY(!viewTool->isChecked());

    // Another tool takes over; a view tool disarms the palette.
    tools.clear();
    // The list is emptied before the call so that its first entry is certainly a device tool and
    // not one left from the earlier lookup.
    palette->toolButtonsOfCategoryType(QStringLiteral("Devices"), tools);
    tools.first()->click();
    QVERIFY(!platformTool->isChecked());
    QCOMPARE(states->currentToolsetItem(), QStringLiteral("Device"));
    viewTool->trigger();
    // Looks at the buttons of all categories, because none may stay checked, not just the one
    // clicked last.
    for (const SSDToolSetCategory *category : palette->categories())
        for (const SSDToolSetToolButton *button : category->body()->toolButtons())
            QVERIFY(!button->isChecked());
    QVERIFY(!states->isPlacingComponent());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestToolsets)
#include "tst_toolsets.moc"
