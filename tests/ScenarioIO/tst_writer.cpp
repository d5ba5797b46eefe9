/*
 * Exercises the scenario file writer, SFileOutputHandler, from single text lines up to whole saved
 * configuration files. The small tests build parameters from inline catalogue XML, let the writer
 * print into a string and compare the exact text. The larger ones open a scenario, change its
 * model, save it into a temporary folder and inspect or reload the result. A writer remembers the
 * line keys it has written, its messages and whether the save is incomplete, so tests create a
 * fresh one where an earlier line could suppress a later one. The one-time setup loads the real
 * catalogue before the first test, and open scenarios are closed after each test function or data
 * row.
 */
#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>


namespace {

// Parameters made from catalogue text; the documents stay alive with them.
class Catalogue
{
public:
    // xml: the children of a <subcategory name="Sub"> element.
    SVariable *variable(const QString &xml, int index = 0)
    {
        // The document is held through a shared pointer so that one owner can sit in the list
        // while this function goes on using it.
        auto doc = std::make_shared<QDomDocument>();
        // The wrapper gives the parameter a parent subcategory named Sub, which is the section
        // title that subcategoryCommentConsumedBySkippedParameter expects.
        const QString text = QStringLiteral("<root><subcategory name=\"Sub\">%1</subcategory></root>").arg(xml);
        if (!doc->setContent(text))
            qFatal("bad catalogue text");
        m_docs.append(doc);
        auto *v = new SVariable;
        // Steps from root to the subcategory and then to its first child element. Further sibling
        // elements in the given text are ignored, so one call makes one parameter.
        v->setDescription(doc->documentElement().firstChildElement().firstChildElement());
        v->setArrayIndex(index);
        // The catalogue owns the parameter. Callers get a plain pointer that is valid as long as
        // the Catalogue object lives, and must not delete it.
        m_variables.emplace_back(v);
        return v;
    }
    // Returns the root element of the given text itself, without the subcategory wrapper, for the
    // writer methods that walk catalogue elements directly. The document is kept in m_docs like
    // the others.
    QDomElement element(const QString &xml)
    {
        auto doc = std::make_shared<QDomDocument>();
        if (!doc->setContent(xml))
            qFatal("bad catalogue text");
        m_docs.append(doc);
        return doc->documentElement();
    }

private:
    QList<std::shared_ptr<QDomDocument>> m_docs;
    // Declared after m_docs so that it is destroyed first: the parameters go while the documents
    // that describe them still exist. A std::vector is used because unique_ptr cannot be copied,
    // which QList expects of its elements.
    std::vector<std::unique_ptr<SVariable>> m_variables;
};

// Gives a null string when the file cannot be opened, so a missing file and an empty one look
// alike to isEmpty(). Tests that compare against non-empty text fail in both cases.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Must return void, because QVERIFY leaves the function with a plain return on failure. The file
// is closed when the function ends, so its content can be read right after the call.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Joins two devices the way several tests need it: the link gets its address first and is then
// added to the scenario. The result is returned so that a test can reach the interface at its
// source end.
SLink3D *linkDevices(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    scenario->subnetAddressManager()->assignLinkAddress(link);
    scenario->addLink(link);
    return link;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once for each row; initTestCase runs
// once before them and cleanup after each function or row.
class TestWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pathsOfTheSave_data();
    void pathsOfTheSave();
    void sectionComment_data();
    void sectionComment();
    void duplicateLinesPerQualifier();
    void lineBody_data();
    void lineBody();
    void subcategoryCommentConsumedBySkippedParameter();
    void unsafeValuesAreRefused();
    void unitFormatting_data();
    void unitFormatting();
    void filePaths_data();
    void filePaths();
    void variableValuesOnOneLine();
    void numberedInterfaceCategory_data();
    void numberedInterfaceCategory();
    void interfaceLineGroups();
    void routerModelKeys();
    void writeFilters();
    void visibilityTestRestoresParameter();
    void templateTreeWalk();
    void arrayParameter();
    void parameterListOfSubnet();
    void collectedArrayMembersInherit();
    void dualStackSubnetQualifiers_data();
    void dualStackSubnetQualifiers();
    void indexSuffixes_data();
    void indexSuffixes();
    void interfaceAddressLines_data();
    void interfaceAddressLines();
    void groupedLinesDroppedWhenEveryAddressHadTheKey();
    void globalLevelAndLayout();
    void failedSaveKeepsOldFile();
    void roundTripKeepsEffectiveValues();
    void copiesAndFolderPass();
    void sameFileUnderAnyHashSeed();
    // Besides being an ordinary test, this slot is started by name in child processes. Renaming it
    // means changing the argument string in sameFileUnderAnyHashSeed too.
    void writeForSeed();

private:
    // Created in initTestCase and kept for the whole run. Members are destroyed in reverse order,
    // so the box recorder goes before the temporary home.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestWriter::initTestCase()
{
    // Set before anything else, so that the later steps, above all loading the catalogue, already
    // run with it. The writer treats this folder as the installation, which filePaths uses by
    // pointing the variable elsewhere for a while.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // Replaces the status output by a function that drops the text, so loads and saves in the
    // tests report their progress nowhere.
    SFileIOHandler::setStatusSink([](const QString &) {});
    SDomDocumentHolder::instance()->loadAllXmlFiles();
}

// Runs after the test function has returned, even when it failed. Writers and catalogues local to
// the test are therefore already destroyed when the scenarios are closed.
void TestWriter::cleanup()
{
    KelioTest::closeAll();
}

void TestWriter::pathsOfTheSave_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("baseName");
    QTest::newRow("plain") << "/s/demo.config" << "/s/demo" << "demo";
    // The two results cut at different dots: the base path ends before the last one, giving
    // /s/a.b, while the base name ends before the first one, giving a.
    QTest::newRow("two dots") << "/s/a.b.config" << "/s/a.b" << "a";
    QTest::newRow("relative dot") << "./x.config" << "/x" << "x";
    // Without a dot the base path is empty, yet the base name is still the whole file name.
    QTest::newRow("no dot") << "/s/demo" << "" << "demo";
}

void TestWriter::pathsOfTheSave()
{
    QFETCH(QString, path);
    // Path handling needs no model, so the scenario pointer may be null here. Many of the
    // line-level tests below rely on the same.
    SFileOutputHandler writer(path, path, nullptr);
    QFETCH(QString, basePath);
    QFETCH(QString, baseName);
    QCOMPARE(writer.basePath(), basePath);
    QCOMPARE(writer.baseName(), baseName);
}

void TestWriter::sectionComment_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The number of stars after the title is fixed. Those before it fill the title up to 36
    // characters: Interface Configuration has 23, so 13 stars precede it, and Miscellaneous
    // Configuration has 27, so 9 do.
    const QString stars35(35, QLatin1Char('*'));
    QTest::newRow("interface") << "Interface Configuration"
                               << "\n#" + QString(13, QLatin1Char('*')) + "Interface Configuration" + stars35 + "\n\n";
    QTest::newRow("misc") << "Miscellaneous Configuration"
                          << "\n#" + QString(9, QLatin1Char('*')) + "Miscellaneous Configuration" + stars35 + "\n\n";
    // At 40 characters the title is already longer than the 36 to be filled, so no leading star is
    // written and the title is not cut.
    const QString longTitle(40, QLatin1Char('T'));
    QTest::newRow("long") << longTitle << "\n#" + longTitle + stars35 + "\n\n";
}

void TestWriter::sectionComment()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    writer.writeSectionComment(out, title);
    out.flush();
    QCOMPARE(text, expected);
}

// The writer keeps, for each device in the qualifier, the keys already written. The first value
// wins and later ones are dropped silently; the test sends eight lines and expects four of them.
void TestWriter::duplicateLinesPerQualifier()
{
    Catalogue catalogue;
    SVariable *mac = catalogue.variable(QStringLiteral("<variable key=\"MAC-PROTOCOL\" default=\"MACDOT11\"/>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    // The closing space belongs to the qualifier: the writer puts this text in front of the key as
    // it stands.
    const QString one = QStringLiteral("[1] ");
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("A"), one, out);
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("B"), one, out);
    // This line is dropped because device 1 already has the key, but it still enters the key for
    // device 2. That is why D, which names device 2 alone, is missing from the expected text as
    // well.
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("C"), QStringLiteral("[1 2] "), out);
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("D"), QStringLiteral("[2] "), out);
    // Global and a qualified line are separate; a second global one is not.
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("G"), QString(), out);
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("H"), QString(), out);
    // Index suffixes are different line keys.
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL[1]"), 1, QStringLiteral("E"), one, out);
    // With the suffix in the key, MAC-PROTOCOL[1] and MAC-PROTOCOL[2] do not collide with each
    // other or with the bare MAC-PROTOCOL already written for device 1.
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL[2]"), 2, QStringLiteral("F"), one, out);
    out.flush();
    QCOMPARE(text, QStringLiteral("[1] MAC-PROTOCOL A\nMAC-PROTOCOL G\n[1] MAC-PROTOCOL[1] E\n[1] MAC-PROTOCOL[2] F\n"));
}

void TestWriter::lineBody_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // An empty expected text marks the hidden parameter, and lineBody handles that row separately.
    QTest::newRow("keyvisible false") << "<variable key=\"K\" keyvisible=\"false\"/>" << "K" << "v" << "";
    QTest::newRow("keyvisible FALSE is not exact") << "<variable key=\"K\" keyvisible=\"FALSE\"/>" << "K" << "v"
                                                   << "K v\n";
    // A leading minus is taken off the simulation time, so -30S is written as 30S.
    QTest::newRow("negative time") << "<variable key=\"SIMULATION-TIME\"/>" << "SIMULATION-TIME" << "-30S"
                                   << "SIMULATION-TIME 30S\n";
    // Nothing is left once the minus is taken off, and the line still goes out with the key, a
    // space and an empty value.
    QTest::newRow("lone minus") << "<variable key=\"SIMULATION-TIME\"/>" << "SIMULATION-TIME" << "-"
                                << "SIMULATION-TIME \n";
    QTest::newRow("coordinates") << "<variable key=\"C\" type=\"Coordinates\"/>" << "C" << "(1, 2)" << "C (1, 2)\n";
    // Coordinates without parentheses are rebuilt: 1 2 becomes ( 1, 2 ) with inner spaces and a
    // comma. The row above shows that a value already in parentheses passes unchanged.
    QTest::newRow("coordinates bare") << "<variable key=\"C\" type=\"Coordinates\"/>" << "C" << "1 2"
                                      << "C ( 1, 2 )\n";
    // Conversion to the base unit takes both a unit attribute and a space between number and unit:
    // 100 kbps gives 100 * 1000 = 100000. The next two rows each lack one of the two and keep
    // their text.
    QTest::newRow("unit") << "<variable key=\"R\" unit=\"bps\"/>" << "R" << "100 kbps" << "R 100000\n";
    QTest::newRow("unit glued") << "<variable key=\"R\" unit=\"bps\"/>" << "R" << "100kbps" << "R 100kbps\n";
    QTest::newRow("no unit attribute") << "<variable key=\"R\"/>" << "R" << "100 kbps" << "R 100 kbps\n";
}

void TestWriter::lineBody()
{
    QFETCH(QString, xml);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    Catalogue catalogue;
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    SVariable *variable = catalogue.variable(xml);
    writer.writeParameterLine(variable, key, 0, value, QString(), out);
    // A hidden key enters nothing: the same key may still be written.
    if (expected.isEmpty()) {
        SVariable *plain = catalogue.variable(QStringLiteral("<variable key=\"K\"/>"));
        writer.writeParameterLine(plain, key, 0, value, QString(), out);
        // The hidden parameter wrote nothing, so the whole output must be the plain parameter's
        // line, here K v.
        expected = key + QLatin1Char(' ') + value + QLatin1Char('\n');
    }
    out.flush();
    QCOMPARE(text, expected);
}

// The title of a subcategory is due once per block. It must appear exactly once, ahead of S, even
// though H comes first in the block and produces no line of its own.
void TestWriter::subcategoryCommentConsumedBySkippedParameter()
{
    Catalogue catalogue;
    SVariable *hidden = catalogue.variable(QStringLiteral("<variable key=\"H\" keyvisible=\"false\"/>"));
    SVariable *shown = catalogue.variable(QStringLiteral("<variable key=\"S\"/>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    // Starts a block, so that the next parameter handed to the writer brings up the title of its
    // subcategory. The other line-level tests skip this call and expect no title.
    writer.beginParameterBlock();
    writer.writeParameterLine(hidden, QStringLiteral("H"), 0, QStringLiteral("1"), QString(), out);
    writer.writeParameterLine(shown, QStringLiteral("S"), 0, QStringLiteral("1"), QString(), out);
    out.flush();
    QString expected;
    QTextStream comment(&expected);
    // The expected title is made by the writer itself, into a separate stream. Its exact layout is
    // the business of sectionComment, so a change there need not be repeated here.
    writer.writeSectionComment(comment, QStringLiteral("Sub"));
    comment << "S 1\n";
    comment.flush();
    QCOMPARE(text, expected);
}

void TestWriter::unsafeValuesAreRefused()
{
    Catalogue catalogue;
    SVariable *v = catalogue.variable(QStringLiteral("<variable key=\"K\"/>"));
    // Each of these would damage the line structure of the file. The first, written as it is,
    // would add a second line that reads as a MAC-PROTOCOL setting; the second would lose
    // everything from the comment mark on.
    const QStringList bads = {QStringLiteral("a\nMAC-PROTOCOL X"), QStringLiteral("a # b"), QStringLiteral("a\r"),
                              QString(QStringLiteral("a") + QChar(QChar::Null))};
    for (const QString &bad : bads) {
        // Messages, the incomplete mark and the used keys belong to one writer. A shared one would
        // already hold K for device 3 after the first round and would count more than one message.
        SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
        QString text;
        QTextStream out(&text);
        writer.writeParameterLine(v, QStringLiteral("K"), 0, bad, QStringLiteral("[3] "), out);
        // The refused line reserves nothing: a clean value still goes out.
        writer.writeParameterLine(v, QStringLiteral("K"), 0, QStringLiteral("ok"), QStringLiteral("[3] "), out);
        out.flush();
        QCOMPARE(text, QStringLiteral("[3] K ok\n"));
        // The clean value that follows does not clear the mark: one refused line makes the whole
        // save incomplete.
        QVERIFY(writer.isSaveIncomplete());
        QCOMPARE(writer.messages().size(), 1);
        QVERIFY(writer.messages().first().startsWith(QStringLiteral("Error: ")));
        QVERIFY(writer.messages().first().contains(QStringLiteral("K")));
    }
    {
        // A keyword holding the comment mark would read back cut short.
        SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
        QString text;
        QTextStream out(&text);
        // The value is harmless here, so the refusal can come only from the keyword. The message
        // must name the keyword in full.
        writer.writeParameterLine(v, QStringLiteral("K#X"), 0, QStringLiteral("1"), QStringLiteral("[3] "), out);
        out.flush();
        QVERIFY(text.isEmpty());
        QVERIFY(writer.isSaveIncomplete());
        QCOMPARE(writer.messages().size(), 1);
        QVERIFY(writer.messages().first().startsWith(QStringLiteral("Error: ")));
        QVERIFY(writer.messages().first().contains(QStringLiteral("K#X")));
    }
}

void TestWriter::unitFormatting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Tells what the ok argument must hold after the call: false when the number in front of the
    // unit could not be read.
    QTest::addColumn<bool>("readable");
    QTest::newRow("Mbps") << "10 Mbps" << "10000000" << true;
    // Large results are written out in full, without an exponent: 2.4 * 1000000000 gives
    // 2400000000.
    QTest::newRow("GHz") << "2.4 GHz" << "2400000000" << true;
    // The prefix k stands for 1000 with bytes too, so 64 kbytes is 64000 and not 65536.
    QTest::newRow("kbytes") << "64 kbytes" << "64000" << true;
    QTest::newRow("dBm") << "-90 dBm" << "-90" << true;
    QTest::newRow("fraction kept") << "1.5 dB" << "1.5" << true;
    // The rarer prefixes count as well: h multiplies by 100 and, in the next row, da by 10.
    QTest::newRow("hbps") << "3 hbps" << "300" << true;
    QTest::newRow("dahz") << "3 dahz" << "30" << true;
    // Containment, first row wins: "mbps" is inside "kmbps"? no: "kmps" row 3
    // lies after "mbps" row 2, so a word holding both takes row 2.
    QTest::newRow("row order") << "1 kmbps" << "1000000" << true;
    QTest::newRow("unreadable") << "abc kbps" << "0" << false;
    // 1e400 is beyond the range of a double, which ends near 1.8e308. It is treated like
    // unreadable text: the result is 0 and ok becomes false.
    QTest::newRow("overflow") << "1e400 kbps" << "0" << false;
    // Only a value of exactly two parts is converted. With one part, or three as in the next row,
    // the text comes back unchanged, and that is not an error.
    QTest::newRow("one part") << "100kbps" << "100kbps" << true;
    QTest::newRow("three parts") << "1 2 3" << "1 2 3" << true;
}

void TestWriter::unitFormatting()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(bool, readable);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    // Starts as true, so the rows that expect false prove that the call itself reports the
    // failure.
    bool ok = true;
    const QString result = writer.formatValueWithUnit(value, &ok);
    QCOMPARE(result, expected);
    QCOMPARE(ok, readable);
    // Values returned unchanged, such as 100kbps, are no plain numbers and are left out of this
    // check.
    if (readable && expected != value) {
        // Numbers read back to the value written.
        bool back = false;
        const double parsed = result.toDouble(&back);
        QVERIFY(back);
        // Seventeen significant digits are enough to identify a double, so printing and reading it
        // again must give the very same number.
        QCOMPARE(QString::number(parsed, 'g', 17).toDouble(), result.toDouble());
    }
}

// Each row gives a file value as it stands in the model and what the writer must make of it. The
// two copy columns name the one entry expected in the list of files from the old folder or from
// outside it; empty means that the list stays empty.
void TestWriter::filePaths_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // %P previous folder, %O outside folder, %I installation
    QTest::addColumn<QString>("folderCopy");
    QTest::addColumn<QString>("externalCopy");
    QTest::addColumn<QString>("type"); // the catalogue type; empty by default
    const QString k = QStringLiteral("TERRAIN-FILE");
    QTest::newRow("./x") << "./x.txt" << false << k << "./x.txt" << "./x.txt" << "" << "";
    QTest::newRow("bare") << "x.txt" << false << k << "x.txt" << "x.txt" << "" << "";
    // A relative path is taken from the folder of the previous configuration, prev. From there
    // ../out/y.txt is the file in the outside folder, and it is written as an absolute path
    // because the new folder may lie elsewhere.
    QTest::newRow("../x existing") << "../out/y.txt" << false << k << "%O/y.txt" << "" << "../out/y.txt" << "";
    // In a portable save just the file name remains in the value, while the list of outside files
    // keeps the original path as the source of the copy.
    QTest::newRow("../x portable") << "../out/y.txt" << true << k << "y.txt" << "" << "../out/y.txt" << "";
    QTest::newRow("absolute") << "%O/y.txt" << false << k << "%O/y.txt" << "" << "%O/y.txt" << "";
    // A file that does not exist keeps its path and is still listed, so resolving a value does not
    // depend on finding the file.
    QTest::newRow("absolute missing") << "%O/none.txt" << false << k << "%O/none.txt" << "" << "%O/none.txt" << "";
    QTest::newRow("absolute portable") << "%O/y.txt" << true << k << "y.txt" << "" << "%O/y.txt" << "";
    QTest::newRow("backslash local") << ".\\sub\\x.txt" << false << k << ".\\sub\\x.txt" << ".\\sub\\x.txt" << ""
                                     << "";
    // This key names a file that follows the configuration's own name: other.app turns into
    // demo.app for demo.config, and nothing is listed for copying.
    QTest::newRow("side file") << "other.app" << false << "APP-CONFIG-FILE" << "demo.app" << "" << "" << "";
    // The suffix comes from the old value and the name from the new configuration, so y.txt
    // becomes demo.txt. Because the file lies outside, it is listed as well.
    QTest::newRow("side file outside") << "%O/y.txt" << true << "APP-CONFIG-FILE" << "demo.txt" << ""
                                       << "%O/y.txt" << "";
    // Without a suffix no name of the form demo.something can be made, so the value falls back to
    // the absolute path.
    QTest::newRow("side file no suffix") << "../out/noext" << false << "APP-CONFIG-FILE" << "%O/noext" << ""
                                         << "../out/noext" << "";
    // In contrast to y.txt in a portable save, a .pem file keeps its full path and enters neither
    // list.
    QTest::newRow("key file portable stays") << "%O/cert.pem" << true << k << "%O/cert.pem" << "" << "" << "";
    // A picture of the installation is named below it; one the user keeps
    // elsewhere stays a path, and other files of the installation too.
    const QString icon = QStringLiteral("GUI-NODE-2D-ICON");
    QTest::newRow("installed picture") << "%I/gui/icons/pic.png" << false << icon << "gui/icons/pic.png" << ""
                                       << "%I/gui/icons/pic.png" << "Icon";
    QTest::newRow("installed picture named below") << "gui/icons/pic.png" << false << icon << "gui/icons/pic.png"
                                                   << "" << "gui/icons/pic.png" << "Icon";
    QTest::newRow("installed picture portable") << "%I/gui/icons/pic.png" << true << icon << "pic.png" << ""
                                                << "%I/gui/icons/pic.png" << "Icon";
    QTest::newRow("picture elsewhere") << "%O/y.txt" << false << icon << "%O/y.txt" << "" << "%O/y.txt" << "Icon";
    QTest::newRow("installed file") << "%I/gui/icons/pic.png" << false << k << "%I/gui/icons/pic.png" << ""
                                    << "%I/gui/icons/pic.png" << "";
}

void TestWriter::filePaths()
{
    QFETCH(QString, value);
    QFETCH(bool, portable);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, folderCopy);
    QFETCH(QString, externalCopy);
    QFETCH(QString, type);
    // A new folder tree for each row, removed when the row ends, so that no row sees files of
    // another.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("prev")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("inst/gui/icons")));
    // The writer below gets a previous file in prev and a new one in a folder named new. That last
    // folder is not created, since this test only resolves values and saves nothing.
    const QString previous = root.path() + QStringLiteral("/prev");
    const QString outside = root.path() + QStringLiteral("/out");
    const QString installation = root.path() + QStringLiteral("/inst");
    writeText(outside + QStringLiteral("/y.txt"), "y");
    writeText(outside + QStringLiteral("/noext"), "n");
    writeText(outside + QStringLiteral("/cert.pem"), "k");
    writeText(installation + QStringLiteral("/gui/icons/pic.png"), "p");
    const QByteArray home = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(installation));
    // Puts the variable back on every way out of the function. QCOMPARE returns early on failure,
    // and without the guard the following tests would run with the small installation made here.
    auto restoreHome = qScopeGuard([&home] { qputenv("KELIO_HOME", home); });
    // Takes its text by value because replace() changes the string in place. It is applied to
    // inputs and expected results alike, since the temporary folder is known only at run time.
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("%O"), outside)
            .replace(QStringLiteral("%P"), previous)
            .replace(QStringLiteral("%I"), installation);
    };
    QDomDocument catalogue;
    // Stays a null element in rows without a type, so the writer must also cope with a file value
    // that has no catalogue entry.
    QDomElement element;
    if (!type.isEmpty()) {
        element = catalogue.createElement(QStringLiteral("variable"));
        element.setAttribute(QStringLiteral("type"), type);
    }
    SFileOutputHandler writer(root.path() + QStringLiteral("/new/demo.config"), previous + QStringLiteral("/old.config"),
                              nullptr);
    writer.setPortableSave(portable);
    QString v = expand(value);
    // Changes v in place. The final text is also recorded under its key, which the second
    // comparison below checks.
    writer.resolveFileValue(key, v, element);
    QCOMPARE(v, expand(expected));
    QCOMPARE(writer.writtenFileValues().value(key), v);
    QCOMPARE(writer.folderFiles().size(), folderCopy.isEmpty() ? size_t(0) : size_t(1));
    if (!folderCopy.isEmpty())
        QCOMPARE(*writer.folderFiles().begin(), expand(folderCopy));
    QCOMPARE(writer.externalFiles().size(), externalCopy.isEmpty() ? size_t(0) : size_t(1));
    if (!externalCopy.isEmpty())
        QCOMPARE(*writer.externalFiles().begin(), expand(externalCopy));
    QCOMPARE(QDir::currentPath(), QDir::currentPath());
}

// In this form, parameters follow each other on one line, each part ending in a space. The
// expected text is SEED 7 from the chosen option's dependent and then v alone, because a hidden
// key still gives its value; DIST itself and the parameter without a default add nothing.
void TestWriter::variableValuesOnOneLine()
{
    Catalogue catalogue;
    SVariable *kind = catalogue.variable(QStringLiteral("<variable key=\"DIST\" default=\"RANDOM\"/>"));
    SVariable *seed = catalogue.variable(QStringLiteral("<variable key=\"SEED\" default=\"7\"/>"));
    SVariable *hidden = catalogue.variable(QStringLiteral("<variable key=\"H\" default=\"v\" keyvisible=\"false\"/>"));
    SVariable *noDefault = catalogue.variable(QStringLiteral("<variable key=\"ND\"/>"));
    auto *option = new SVariableOption;
    // The parameter's default is RANDOM in capitals, so the option is found only if the comparison
    // ignores case.
    option->value = QStringLiteral("random");
    option->addDependent(seed);
    kind->addOption(option);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    // No own values are given, so what is written comes from the catalogue defaults.
    QList<SModVariableEntry *> entries;
    writer.writeVariableValues({kind, hidden, noDefault}, entries, out);
    out.flush();
    QCOMPARE(text, QStringLiteral("SEED 7 v "));
}

// A name counts as numbered when the word interface, in either case, is followed by a number. A
// word before it, outer spaces and a wider gap are allowed; a missing number or a letter in its
// place is not.
void TestWriter::numberedInterfaceCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("numbered");
    QTest::newRow("Interface 0") << "Interface 0" << true;
    QTest::newRow("ATM Interface 3") << "ATM Interface 3" << true;
    QTest::newRow("case") << " interface   12 " << true;
    QTest::newRow("Interface alone") << "Interface" << false;
    QTest::newRow("Interface x") << "Interface x" << false;
    QTest::newRow("General") << "General" << false;
}

void TestWriter::numberedInterfaceCategory()
{
    QFETCH(QString, name);
    QFETCH(bool, numbered);
    QCOMPARE(SFileOutputHandler::isNumberedInterfaceCategory(name), numbered);
}

void TestWriter::interfaceLineGroups()
{
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    SFileOutputHandler::LineGroups groups;
    groups.insert(QStringLiteral("QUEUE FIFO"),
                  {QStringLiteral("10.0.0.1, "), QStringLiteral("10.0.0.1"), QStringLiteral(",10.0.0.2")});
    groups.insert(QStringLiteral("BANDWIDTH 10 Mbps"), {QStringLiteral("10.0.0.3")});
    QString text;
    QTextStream out(&text);
    writer.writeInterfaceLineGroup(groups, out);
    out.flush();
    // Groups come out in the order of their keys and not of insertion, so BANDWIDTH precedes
    // QUEUE. 10 Mbps is converted on the way, and FIFO, which has no unit, follows after two
    // spaces.
    QCOMPARE(text, QStringLiteral("[10.0.0.3] BANDWIDTH 10000000\n[10.0.0.1 10.0.0.2] QUEUE  FIFO\n"));
}

// Reads the keys that a named router model sets in the model file. In the section first, B 2 3 has
// three words and is skipped, and the later second section of the same name is not read, so E is
// missing and A and C remain.
void TestWriter::routerModelKeys()
{
    QTemporaryDir dir;
    writeText(dir.path() + QStringLiteral("/models.router-models"),
              "ROUTER-MODEL first\nA 1\nB 2 3\nC 4\nROUTER-MODEL second\nD 5\nROUTER-MODEL first\nE 6\n");
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // The old and the new folder differ on purpose: the model file lies beside the previous
    // configuration, and its relative name must be looked up there.
    SFileOutputHandler writer(dir.path() + QStringLiteral("/new/demo.config"),
                              dir.path() + QStringLiteral("/demo.config"), scenario);
    QStringList keys;
    writer.readRouterModelKeys(QStringLiteral("first"), keys);
    QVERIFY(keys.isEmpty()); // no ROUTER-MODEL-CONFIG-FILE: nothing read
    scenario->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("ROUTER-MODEL-CONFIG-FILE"), QStringLiteral("models.router-models"), 0));
    writer.readRouterModelKeys(QStringLiteral("first"), keys);
    QCOMPARE(keys, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    // Emptied between calls so that each comparison sees the keys of one call alone.
    keys.clear();
    writer.readRouterModelKeys(QStringLiteral("second"), keys);
    QCOMPARE(keys, QStringList({QStringLiteral("D")}));
    // Read once per path: a changed file is not read again in this save.
    writeText(dir.path() + QStringLiteral("/models.router-models"), "ROUTER-MODEL third\nZ 1\n");
    keys.clear();
    writer.readRouterModelKeys(QStringLiteral("third"), keys);
    QVERIFY(keys.isEmpty());
    // A missing file is named in the log once and gives no keys.
    scenario->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("ROUTER-MODEL-CONFIG-FILE"), QStringLiteral("missing.rm"), 0));
    // Called twice with the same missing file; the exact comparison of the message list below then
    // shows that the second call adds no message. The new file name also shows that what was read
    // is kept by path.
    writer.readRouterModelKeys(QStringLiteral("first"), keys);
    writer.readRouterModelKeys(QStringLiteral("first"), keys);
    QVERIFY(keys.isEmpty());
    QCOMPARE(writer.messages(), QStringList({QStringLiteral("Can't open input file 'missing.rm'")}));
}

// Goes through the reasons for which a parameter is kept out of the file although it has a value.
// Each asks about one catalogue attribute, except the last, which depends on the key and on the
// model.
void TestWriter::writeFilters()
{
    Catalogue catalogue;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *node = KelioTest::addDevice(scenario);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
    const QString type = node->propertyType();
    // The attribute lists component types separated by commas. The node's type is put in upper
    // case to show that case is ignored; the global configuration is not in the list and so may
    // write the same parameter.
    SVariable *invisible = catalogue.variable(
        QStringLiteral("<variable key=\"K\" invisible=\"Other,%1\"/>").arg(type.toUpper()));
    QVERIFY(!writer.mayWriteToConfig(invisible, node, QStringLiteral("K"), 0));
    QVERIFY(writer.mayWriteToConfig(invisible, scenario->configGlobal(), QStringLiteral("K"), 0));
    SVariable *dont = catalogue.variable(QStringLiteral("<variable key=\"K\" dontWriteToConfig=\"TRUE\"/>"));
    QVERIFY(!writer.mayWriteToConfig(dont, node, QStringLiteral("K"), 0));
    // Only a true value blocks writing, in any case of letters as the capitals above suggest; yes
    // does not count as one.
    SVariable *dontOther = catalogue.variable(QStringLiteral("<variable key=\"K\" dontWriteToConfig=\"yes\"/>"));
    QVERIFY(writer.mayWriteToConfig(dontOther, node, QStringLiteral("K"), 0));
    // A visibility condition of FALSE hides a parameter but does not by itself keep it out of the
    // file.
    SVariable *visibleFalse = catalogue.variable(QStringLiteral("<variable key=\"K\" visibilityrequires=\"FALSE\"/>"));
    QVERIFY(writer.mayWriteToConfig(visibleFalse, node, QStringLiteral("K"), 0));

    SVariable *pedestrian = catalogue.variable(QStringLiteral("<variable key=\"PEDESTRIAN-MOBILITY-DEFAULT-SPEED\"/>"));
    // While no device uses pedestrian mobility, this key is held back. It is given in lower case
    // here, so recognising it must not depend on case.
    QVERIFY(!writer.mayWriteToConfig(pedestrian, node, QStringLiteral("pedestrian-mobility-default-speed"), 0));
    node->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("PEDESTRIAN-MOBILITY"), 0));
    // The model has changed since the first writer was asked, so a new one is used and the test
    // does not depend on what a writer remembers. The question is now put for the global level:
    // one such node in the scenario is enough.
    SFileOutputHandler second(QStringLiteral("/s/demo.config"), QString(), scenario);
    QVERIFY(second.mayWriteToConfig(pedestrian, scenario->configGlobal(), QStringLiteral("PEDESTRIAN-MOBILITY-DEFAULT-SPEED"), 0));
}

// To evaluate the condition for a given index, the writer has to lend the parameter that index and
// component for a moment. The test checks the answer and that the parameter is afterwards as it
// was.
void TestWriter::visibilityTestRestoresParameter()
{
    Catalogue catalogue;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *node = KelioTest::addDevice(scenario);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
    // The parameter starts at index 5, which satisfies neither question: 2 must give true and 3
    // false, so the answers can only come from the index passed in.
    SVariable *v = catalogue.variable(
        QStringLiteral("<variable key=\"K\" default=\"[array_index]\" visibilityrequires=\"this.index == 2\"/>"), 5);
    v->setValue(QStringLiteral("5"));
    QVERIFY(writer.isVisibleForComponent(v, node, QStringLiteral("K"), 2));
    QVERIFY(!writer.isVisibleForComponent(v, node, QStringLiteral("K"), 3));
    // Both index and value are checked, since a default of [array_index] could leave the value of
    // the tested index behind. No component may stay attached either.
    QCOMPARE(v->arrayIndex(), 5);
    QCOMPARE(v->value(), QStringLiteral("5"));
    QVERIFY(v->component() == nullptr);
    QVERIFY(!v->evaluateFromComponent());
}

void TestWriter::templateTreeWalk()
{
    Catalogue catalogue;
    // The parameter P is the root of the walk: its default picks the option, but P itself gets no
    // line. The options A and a differ only in case, and CASE must stay out, so matching is exact
    // here.
    const QDomElement tree = catalogue.element(QStringLiteral(
        "<variable key=\"P\" type=\"Selection\" default=\"A\">"
        "  <option value=\"A\"><variable key=\"UNDER-A\" default=\"ua\"/></option>"
        "  <option value=\"a\"><variable key=\"CASE\" default=\"no\"/></option>"
        "  <variable key=\"LEAF\" default=\"d\"/>"
        "  <variable key=\"OWN\" default=\"d\"/>"
        "  <variable key=\"AFTER\" default=\"after\"><variable key=\"CHILD\" default=\"c\"/></variable>"
        "  <variable key=\"FILE\" type=\"File\" default=\"\"/>"
        "</variable>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QList<SModVariableEntry *> entries;
    // Index -1 (no array element) looks own values up at -1 too.
    SModVariableEntry own(QStringLiteral("OWN"), QStringLiteral("o"), -1);
    entries.append(&own);
    QString text;
    QTextStream out(&text);
    // Without defaults: own values only, then the found mark lets later
    // members with children through with their defaults.
    writer.writeParameterTree(tree, entries, QStringLiteral("[3] "), out, -1, false, nullptr, nullptr);
    out.flush();
    QCOMPARE(text, QStringLiteral("[3] OWN o\n[3] AFTER after\n[3] CHILD c\n"));

    text.clear();
    entries.clear();
    // The same writer can be used again because this time the lines have no qualifier and index 0
    // adds [0] to the keys, so none repeats. With defaults on, even the empty default of FILE
    // makes a line.
    writer.writeParameterTree(tree, entries, QString(), out, 0, true, nullptr, nullptr);
    out.flush();
    QCOMPARE(text, QStringLiteral("UNDER-A[0] ua\nLEAF[0] d\nOWN[0] d\nAFTER[0] after\nCHILD[0] c\nFILE[0] \n"));
}

// An array is written as its members, once per element. The own COUNT of 2 overrides the 0 that is
// passed in; M therefore appears for 0 and 1, while COUNT itself gets no line from this call.
void TestWriter::arrayParameter()
{
    Catalogue catalogue;
    SVariable *array = catalogue.variable(QStringLiteral(
        "<variable key=\"COUNT\" type=\"Array\" name=\"arr\" default=\"0\">"
        "<variable key=\"M\" default=\"m\"/><variable key=\"NA\" default=\"n/a\"/>"
        "<variable key=\"OWN-NA\" default=\"x\"/></variable>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    SModVariableEntry count(QStringLiteral("COUNT"), QStringLiteral("2"), 0);
    // Stored for element 1 only. There N/A suppresses the line, while element 0 falls back to the
    // default x; NA, whose default is n/a, is left out for both.
    SModVariableEntry ownNa(QStringLiteral("OWN-NA"), QStringLiteral("N/A"), 1);
    QList<SModVariableEntry *> entries{&count, &ownNa};
    QString text;
    QTextStream out(&text);
    QVERIFY(writer.writeArrayParameter(array, nullptr, entries, QStringLiteral("COUNT"), 0, QStringLiteral("0"),
                                       QString(), out, true));
    out.flush();
    QCOMPARE(text, QStringLiteral("M[0] m\nOWN-NA[0] x\nM[1] m\n"));

    // A parameter without members is also reported as handled and writes nothing, even with a
    // count of 3 passed in.
    SVariable *notArray = catalogue.variable(QStringLiteral("<variable key=\"COUNT\" type=\"array\"/>"));
    text.clear();
    QVERIFY(writer.writeArrayParameter(notArray, nullptr, entries, QStringLiteral("COUNT"), 0, QStringLiteral("3"),
                                       QString(), out, true));
    out.flush();
    QVERIFY(text.isEmpty());
}

void TestWriter::parameterListOfSubnet()
{
    Catalogue catalogue;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Set at the scenario level so that the K-GLOBAL line of the subnet must be left out in both
    // passes.
    scenario->configGlobal()->setVariable(new SModVariableEntry(QStringLiteral("K-GLOBAL"), QStringLiteral("g"), 0));
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
    SVariable *global = catalogue.variable(QStringLiteral("<variable key=\"K-GLOBAL\" default=\"d1\"/>"));
    SVariable *plain = catalogue.variable(QStringLiteral("<variable key=\"K-PLAIN\" default=\"d2\"/>"));
    SVariable *required = catalogue.variable(QStringLiteral("<variable key=\"K-REQ\" default=\"x\"/>"));
    SVariable *indexed = catalogue.variable(QStringLiteral("<variable key=\"K-IDX\" default=\"d3\"/>"), 2);
    SVariable *option = catalogue.variable(QStringLiteral("<variable key=\"K-SEL\" default=\"A\"/>"));
    SVariable *underOption = catalogue.variable(QStringLiteral("<variable key=\"K-UNDER\" default=\"u\"/>"));
    auto *a = new SVariableOption;
    // The default of K-SEL is a capital A, so the option is matched without regard to case here,
    // unlike in the walk over catalogue elements in templateTreeWalk.
    a->value = QStringLiteral("a");
    a->addDependent(underOption);
    option->addOption(a);
    // The placeholder keeps K-REQ out completely: the default x does not step in for it, even in
    // the pass that writes defaults.
    SModVariableEntry ownRequired(QStringLiteral("K-REQ"), QStringLiteral("[required]"), 0);
    SModVariableEntry ownUnder(QStringLiteral("K-UNDER"), QStringLiteral("mine"), 0);
    const QList<SModVariableEntry *> entries{&ownRequired, &ownUnder};
    const QList<SVariable *> variables{global, plain, required, indexed, option};
    for (bool writeDefaults : {false, true}) {
        // A new writer for each pass. The first pass already writes K-UNDER for this qualifier,
        // and a shared writer would drop it from the second.
        SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
        QString text;
        QTextStream out(&text);
        writer.writeParameterList(variables, entries, QStringLiteral("[N8-10.0.0.0] "), out, subnet, writeDefaults);
        out.flush();
        // The scenario level's key never repeats; defaults only with
        // writeDefaults; a placeholder own value is not written; the option
        // chosen by the (suppressed) parent's value still gets its own lines.
        const QString expected = writeDefaults
            ? QStringLiteral("[N8-10.0.0.0] K-PLAIN d2\n[N8-10.0.0.0] K-IDX[2] d3\n[N8-10.0.0.0] K-SEL A\n"
                             "[N8-10.0.0.0] K-UNDER mine\n")
            : QStringLiteral("[N8-10.0.0.0] K-UNDER mine\n");
        QCOMPARE(text, expected);
    }
    // The subnet was created by hand and never added to the scenario through a call here, so the
    // test removes it.
    delete subnet;
}

// Collects array members as entries instead of lines. MAC-PROTOCOL has no own value in the list,
// so the interface passes on what is set on its link, FROM-LINK, ahead of the default DEF. The
// optional member and the one with N/A are left out.
void TestWriter::collectedArrayMembersInherit()
{
    Catalogue catalogue;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(scenario);
    SNode3D *b = KelioTest::addDevice(scenario);
    SLink3D *link = linkDevices(scenario, a, b);
    link->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("FROM-LINK"), 0));
    const QDomElement array = catalogue.element(QStringLiteral(
        "<variable key=\"N\" type=\"Array\"><variable key=\"MAC-PROTOCOL\" default=\"DEF\"/>"
        "<variable key=\"OPT\" default=\"o\" optional=\"true\"/><variable key=\"NA\" default=\"N/A\"/></variable>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
    QList<SModVariableEntry *> out;
    writer.collectComponentParameters(array, {}, out, 0, true, link->sourceInterface(), nullptr);
    QStringList texts;
    for (SModVariableEntry *entry : out)
        texts << entry->keyword + QLatin1Char('=') + entry->value;
    // The collected entries belong to the caller. They are freed before the comparison, since a
    // failing QCOMPARE would return from the function first.
    qDeleteAll(out);
    QCOMPARE(texts, QStringList({QStringLiteral("MAC-PROTOCOL[0]=FROM-LINK")}));
}

// A dual-stack subnet has an IPv4 and an IPv6 name, and each line may need one of them. Keys for
// IPv6 routing take the IPv6 name, in any case of letters; with no IPv6 node present, an ordinary
// key takes the IPv4 one.
void TestWriter::dualStackSubnetQualifiers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("v6 routing") << "routing-protocol-ipv6" << "[ N64-2000:: ] ";
    QTest::newRow("v4 routing") << "ROUTING-PROTOCOL" << "[ N8-10.0.0.0 ] ";
    QTest::newRow("other, no IPv6 node") << "MAC-PROTOCOL" << "[ N8-10.0.0.0 ] ";
}

void TestWriter::dualStackSubnetQualifiers()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Catalogue catalogue;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
    subnet->setNetworkProtocol(QStringLiteral("DUAL-IP"));
    QCOMPARE(subnet->networkProtocol(), QStringLiteral("DUAL-IP"));
    SVariable *v = catalogue.variable(QStringLiteral("<variable key=\"%1\"/>").arg(key));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
    const QString qualifier = QStringLiteral("N8-10.0.0.0 N64-2000::");
    // Passed by reference and replaced by the chosen part in brackets with inner spaces. The full
    // qualifier goes in separately and is not changed.
    QString line = qualifier;
    QVERIFY(writer.chooseLineQualifier(line, qualifier, key, QStringLiteral("v"), v, subnet));
    QCOMPARE(line, expected);
    // An empty line qualifier is left alone.
    QString empty;
    // The result false tells that no choice was made.
    QVERIFY(!writer.chooseLineQualifier(empty, qualifier, key, QStringLiteral("v"), v, subnet));
    QVERIFY(empty.isEmpty());
    delete subnet;
}

// Index 0 normally leaves the key bare, so K and K[2] are the usual forms. A node group is the
// exception and writes K[0] too.
void TestWriter::indexSuffixes_data()
{
    QTest::addColumn<SComponentKind>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain 0") << SComponentKind::Hierarchy << 0 << "K";
    QTest::newRow("plain 2") << SComponentKind::Hierarchy << 2 << "K[2]";
    QTest::newRow("group 0") << SComponentKind::NodeGroup << 0 << "K[0]";
    QTest::newRow("group 3") << SComponentKind::NodeGroup << 3 << "K[3]";
}

void TestWriter::indexSuffixes()
{
    QFETCH(SComponentKind, type);
    QFETCH(int, index);
    QFETCH(QString, key);
    SAbstractComponent component;
    component.setType(type);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString k = QStringLiteral("K");
    writer.appendIndexToKey(k, index, &component);
    QCOMPARE(k, key);
}

void TestWriter::interfaceAddressLines_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QString>("ipv6");
    QTest::addColumn<QStringList>("lines"); // %P: the padded prefix of the keyword
    QTest::newRow("ipv4") << "IP" << "10.0.0.1" << "" << QStringList{"%P(IP-ADDRESS)10.0.0.1"};
    // The broadcast address counts as no address and gives no line.
    QTest::newRow("broadcast left out") << "IP" << "255.255.255.255" << "" << QStringList{};
    // The layout depends on the protocol: with IPv6 alone the prefix is not padded, while the
    // dual-stack row pads both of its lines.
    QTest::newRow("ipv6 unpadded") << "IPv6" << "" << "2000::1" << QStringList{"%U(IPV6-ADDRESS)2000::1"};
    QTest::newRow("dual") << "DUAL-IP" << "10.0.0.1" << "2000::1"
                          << QStringList{"%P(IP-ADDRESS)10.0.0.1", "%P(IPV6-ADDRESS)2000::1"};
    QTest::newRow("dual without v6") << "DUAL-IP" << "10.0.0.1" << "" << QStringList{"%P(IP-ADDRESS)10.0.0.1"};
    QTest::newRow("no address") << "IP" << "" << "" << QStringList{};
}

void TestWriter::interfaceAddressLines()
{
    QFETCH(QString, protocol);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);
    QFETCH(QStringList, lines);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(scenario);
    SNode3D *b = KelioTest::addDevice(scenario);
    SLink3D *link = linkDevices(scenario, a, b);
    SInterface *interface = link->sourceInterface();
    QVERIFY(interface);
    // Set on the interface itself, so the row's protocol applies whatever the new scenario brings
    // along.
    interface->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), protocol, 0));
    interface->setAddress(ipv4);
    interface->setIpv6Address(ipv6);
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), scenario);
    SFileOutputHandler::LineGroups g1, g2, g3;
    writer.writeInterfaceAddresses(interface->propertyType(), interface, g1, g2, g3);
    QStringList expected;
    for (QString line : lines) {
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.indexOf(QLatin1Char(')'));
        const QString keyword = line.mid(open + 1, close - open - 1);
        // With node 1 and interface 0, for example, [1] IP-ADDRESS[0] and its closing space take
        // 18 characters, and the padding adds 12 more to reach 30.
        QString prefix = QStringLiteral("[%1] %2[%3] ").arg(interface->nodeId()).arg(keyword).arg(interface->id());
        if (line.startsWith(QLatin1String("%P")))
            prefix = prefix.leftJustified(30, QLatin1Char(' '));
        expected << prefix + line.mid(close + 1) + QLatin1Char('\n');
    }
    // The address lines are collected in the writer and not in the three groups passed in, so
    // those are not looked at.
    QCOMPARE(writer.interfaceConfigurationLines(), expected);
}

void TestWriter::groupedLinesDroppedWhenEveryAddressHadTheKey()
{
    Catalogue catalogue;
    SVariable *mac = catalogue.variable(QStringLiteral("<variable key=\"MAC-PROTOCOL\"/>"));
    SFileOutputHandler writer(QStringLiteral("/s/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("A"), QStringLiteral("[10.0.0.1] "), out);
    writer.writeParameterLine(mac, QStringLiteral("MAC-PROTOCOL"), 0, QStringLiteral("A"), QStringLiteral("[10.0.0.3] "), out);
    SFileOutputHandler::LineGroups groups;
    groups.insert(QStringLiteral("MAC-PROTOCOL B"), {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")});
    groups.insert(QStringLiteral("MAC-PROTOCOL C"), {QStringLiteral("10.0.0.3")});
    // The same address as in C, but another key, so nothing stands in its way.
    groups.insert(QStringLiteral("PHY-MODEL D"), {QStringLiteral("10.0.0.3")});
    // Removes the dropped groups from the map that is passed in.
    writer.registerAddressLines(groups);
    QCOMPARE(groups.keys(), QStringList({QStringLiteral("MAC-PROTOCOL B"), QStringLiteral("PHY-MODEL D")}));
    QCOMPARE(groups.value(QStringLiteral("MAC-PROTOCOL B")).size(), 2); // keeps all its addresses
}

void TestWriter::globalLevelAndLayout()
{
    QTemporaryDir dir;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SConfigGlobal *global = scenario->configGlobal();
    // A setting that must vanish from the model as well as from the file: the save takes it out of
    // the global configuration, like NODE-POSITION-FILE below.
    global->setVariable(new SModVariableEntry(QStringLiteral("GUI-CONFIG-LOCKED"), QStringLiteral("YES"), 0));
    global->setVariable(new SModVariableEntry(QStringLiteral("NODE-POSITION-FILE"), QStringLiteral("x.nodes"), 0));
    global->setVariable(new SModVariableEntry(QStringLiteral("SIMULATION-TIME"), QStringLiteral("-30S"), 0));
    const QString path = dir.path() + QStringLiteral("/demo.config");
    SFileOutputHandler writer(path, path, scenario);
    QVERIFY2(writer.writeConfigurationFile(), qPrintable(writer.messages().join(QLatin1Char('\n'))));
    const QString text = readAll(path);
    QVERIFY(text.startsWith(QStringLiteral("# ***** Kelio Configuration File *****\n\n")));
    QVERIFY(!text.contains(QStringLiteral("GUI-CONFIG-LOCKED")));
    QVERIFY(!global->hasVariable(QStringLiteral("GUI-CONFIG-LOCKED")));
    QVERIFY(!global->hasVariable(QStringLiteral("NODE-POSITION-FILE")));
    // The leading line break ties the match to the start of a line, so the text inside a longer
    // key would not count.
    QVERIFY(text.contains(QStringLiteral("\nSIMULATION-TIME 30S\n")));
    QCOMPARE(text.count(QStringLiteral("\nIP-QUEUE-TYPE ")), 1);
    const qsizetype interfaces = text.indexOf(QStringLiteral("Interface Configuration"));
    const qsizetype misc = text.indexOf(QStringLiteral("Miscellaneous Configuration"));
    const qsizetype display = text.indexOf(QStringLiteral("\nGUI-DISPLAY-SETTINGS-FILE demo.display\n"));
    // indexOf gives -1 for missing text. This check together with the two comparisons after it
    // proves both that the three parts exist and that they are in this order.
    QVERIFY(interfaces > 0);
    QVERIFY(misc > interfaces);
    QVERIFY(display > misc);
    // The display settings file is named after the configuration, demo, and its line closes the
    // file, followed by one blank line.
    QVERIFY(text.endsWith(QStringLiteral("GUI-DISPLAY-SETTINGS-FILE demo.display\n\n")));
}

void TestWriter::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->setModified(true);
    // The target is a folder: nothing can be created there.
    const QString path = dir.path() + QStringLiteral("/demo.config");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("demo.config")));
    SFileOutputHandler writer(path, path, scenario);
    QVERIFY(!writer.writeConfigurationFile());
    QVERIFY(writer.isSaveIncomplete());
    QVERIFY(writer.messages().first().startsWith(QStringLiteral("Error: ") + path));

    // Through the file layer: false, the old file byte-identical, the save
    // marked incomplete. (That the scenario stays modified needs its views:
    // tst_fileactions checks it through the window.)
    const QString old = dir.path() + QStringLiteral("/old.config");
    writeText(old, "OLD CONTENT\n");
    QVERIFY(!SFileIOHandler::instance()->saveScenario(dir.path() + QStringLiteral("/missing/demo.config"), old,
                                                      scenario, false));
    QCOMPARE(readAll(old), QStringLiteral("OLD CONTENT\n"));
    QVERIFY(scenario->isIncompleteSave());

    // A target whose folder is a regular file refuses even the superuser;
    // the old file stays byte-identical.
    const QString blocker = dir.path() + QStringLiteral("/blocker");
    writeText(blocker, "NOT A FOLDER\n");
    QVERIFY(!SFileIOHandler::instance()->saveScenario(blocker + QStringLiteral("/demo.config"), old, scenario,
                                                      false));
    QCOMPARE(readAll(old), QStringLiteral("OLD CONTENT\n"));
    QCOMPARE(readAll(blocker), QStringLiteral("NOT A FOLDER\n"));
}

void TestWriter::roundTripKeepsEffectiveValues()
{
    QTemporaryDir dir;
    S3DVisualizerScenario *first = KelioTest::openScenario();
    SConfigGlobal *global = first->configGlobal();
    global->setVariable(new SModVariableEntry(QStringLiteral("SIMULATION-TIME"), QStringLiteral("600S"), 0));
    global->setVariable(new SModVariableEntry(QStringLiteral("EXPERIMENT-NAME"), QStringLiteral("roundtrip"), 0));
    global->setVariable(new SModVariableEntry(QStringLiteral("SEED"), QStringLiteral("7"), 0));
    // Listed with beta first, while the file must end with alpha and then beta: the networks are
    // written in the order of their names.
    first->setAleNetworks({{QStringLiteral("beta"), {QStringLiteral("1"), QStringLiteral("2")}},
                           {QStringLiteral("alpha"), {QStringLiteral("3")}}});
    const QString path = dir.path() + QStringLiteral("/rt.config");
    QVERIFY(SFileIOHandler::instance()->saveScenario(path, path, first, false));
    const QString text = readAll(path);
    QVERIFY(text.endsWith(QStringLiteral("ALENET alpha {3}\nALENET beta {1,2}\n")));

    // Loads into a second scenario, so the comparison is between two live models and not between
    // texts.
    S3DVisualizerScenario *second = KelioTest::openScenario();
    QVERIFY2(SFileIOHandler::instance()->loadScenario(path, second), "the writer's own output must load again");
    for (const char *key : {"SIMULATION-TIME", "EXPERIMENT-NAME", "SEED"}) {
        QString before;
        QString after;
        first->configGlobal()->getVariable(QLatin1String(key), 0, before);
        QVERIFY2(second->configGlobal()->getVariable(QLatin1String(key), 0, after), key);
        QCOMPARE(after, before);
    }
    QCOMPARE(second->aleNetworks(), first->aleNetworks());
    // Saved again and loaded once more: the same effective values.
    const QString again = dir.path() + QStringLiteral("/again/rt.config");
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/again")));
    // Saves the loaded model to another folder, with the first file as the previous one. The model
    // now comes from a file that already had a display settings line, and the new file must still
    // hold just one.
    QVERIFY(SFileIOHandler::instance()->saveScenario(again, path, second, false));
    QCOMPARE(readAll(again).count(QStringLiteral("\nGUI-DISPLAY-SETTINGS-FILE ")), 1);
    S3DVisualizerScenario *third = KelioTest::openScenario();
    QVERIFY(SFileIOHandler::instance()->loadScenario(again, third));
    for (const char *key : {"SIMULATION-TIME", "EXPERIMENT-NAME", "SEED"}) {
        QString before;
        QString after;
        first->configGlobal()->getVariable(QLatin1String(key), 0, before);
        QVERIFY2(third->configGlobal()->getVariable(QLatin1String(key), 0, after), key);
        QCOMPARE(after, before);
    }
    QCOMPARE(third->aleNetworks(), first->aleNetworks());
}

// Saving into another folder also brings along files from the old one. An unreferenced picture is
// taken, its upper-case suffix notwithstanding, but the key file, the old configuration and its
// side file old.app are left behind.
void TestWriter::copiesAndFolderPass()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("old")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("net")));
    const QString old = dir.path() + QStringLiteral("/old");
    const QString net = dir.path() + QStringLiteral("/net");
    writeText(old + QStringLiteral("/old.config"), "x");
    writeText(old + QStringLiteral("/picture.PNG"), "p");
    writeText(old + QStringLiteral("/notes.txt"), "t");
    writeText(old + QStringLiteral("/key.pem"), "k");
    writeText(old + QStringLiteral("/old.app"), "a");
    writeText(old + QStringLiteral("/ref.dat"), "r");
    // A file of this name is already in the new folder, and its content must survive: the copy
    // pass does not overwrite.
    writeText(net + QStringLiteral("/notes.txt"), "kept");
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SFileOutputHandler writer(net + QStringLiteral("/demo.config"), old + QStringLiteral("/old.config"), scenario);
    QString value = QStringLiteral("ref.dat");
    // Done before the save, so that ref.dat is already registered as a file of the old folder when
    // the copies are made.
    writer.resolveFileValue(QStringLiteral("TERRAIN-FILE"), value, QDomElement());
    QVERIFY(writer.writeConfigurationFile());
    QVERIFY(QFileInfo::exists(net + QStringLiteral("/picture.PNG")));
    QVERIFY(QFileInfo::exists(net + QStringLiteral("/ref.dat")));
    QCOMPARE(readAll(net + QStringLiteral("/notes.txt")), QStringLiteral("kept"));
    QVERIFY(!QFileInfo::exists(net + QStringLiteral("/key.pem")));
    QVERIFY(!QFileInfo::exists(net + QStringLiteral("/old.app")));
    QVERIFY(!QFileInfo::exists(net + QStringLiteral("/old.config")));
}

// The same model saved in two processes with different hash seeds.
void TestWriter::sameFileUnderAnyHashSeed()
{
    QTemporaryDir dir;
    QStringList texts;
    // Qt 6 takes QT_HASH_SEED=0 as the fixed seed and seeds every other
    // process at random: one fixed run and two random ones.
    for (const char *seed : {"0", "", ""}) {
        // The list grows by one text per round, so its size numbers the folders run0, run1 and
        // run2.
        const QString folder = dir.path() + QStringLiteral("/run%1").arg(texts.size());
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + QStringLiteral("/demo.config");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty string stands for a random seed. The variable is then removed, because the
        // child would otherwise inherit a value set for this process.
        if (*seed)
            env.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        else
            env.remove(QStringLiteral("QT_HASH_SEED"));
        // Tells the child where to save; writeForSeed reads it back.
        env.insert(QStringLiteral("KELIO_WRITER_SEED_OUT"), out);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Starts this same test program. The slot name as argument limits the run to that one
        // test, with the usual setup around it.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writeForSeed")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        texts << readAll(out);
        // readAll gives an empty string for a missing file, so without this check three failed
        // saves would compare as equal.
        QVERIFY(!texts.last().isEmpty());
    }
    QCOMPARE(texts.at(1), texts.at(0));
    QCOMPARE(texts.at(2), texts.at(0));
}

void TestWriter::writeForSeed()
{
    // sameFileUnderAnyHashSeed names the file; run on its own, the test
    // writes to a folder of its own.
    QTemporaryDir own;
    QString out = qEnvironmentVariable("KELIO_WRITER_SEED_OUT");
    if (out.isEmpty())
        out = own.filePath(QStringLiteral("demo.config"));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    // Devices, links and values are created in a fixed order, so a difference between two runs can
    // come only from how the save walks hashed containers.
    for (int i = 0; i < 4; ++i)
        nodes << KelioTest::addDevice(scenario);
    linkDevices(scenario, nodes.at(0), nodes.at(1));
    linkDevices(scenario, nodes.at(2), nodes.at(3));
    // The same value on several nodes and two links gives the writer several entries whose order
    // could vary.
    for (SNode3D *node : nodes)
        node->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MACDOT3"), 0));
    SFileOutputHandler writer(out, out, scenario);
    QVERIFY(writer.writeConfigurationFile());
}

// Supplies main() with an application object. The generated moc file is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWriter)
#include "tst_writer.moc"
