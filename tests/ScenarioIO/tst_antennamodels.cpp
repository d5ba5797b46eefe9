// Antenna models: the ".antenna-models" reader, the text a save writes
// (array keywords, catalogue defaults, "[Optional]" values, unnamed models),
// referenced "-FILE" files and their copies, and the file in a save.

#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Creates the missing parent folders first, so a nested name such as "pat/az.txt" works in a fresh
// temporary folder. QVERIFY in a helper returns from the helper only: a failed open marks the test
// as failed, but the caller goes on.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Yields the marker "<missing>" when the file cannot be opened, so that an absent file is not
// mistaken for an empty one in a comparison.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A model from "keyword value" or "keyword value index" items.
SAntennaModel *model(const QStringList &items, const QString &folder = QString())
{
    // Each item is cut at every space, so it needs at least two pieces and a value cannot hold a
    // space. "GAIN 2 2" becomes keyword GAIN, value 2, index 2, whereas "EFF[3] 4" keeps the
    // brackets in its keyword and gets index 0.
    auto *m = new SAntennaModel;
    for (const QString &item : items) {
        const QStringList p = item.split(QLatin1Char(' '));
        m->addVariable(p.at(0), p.at(1), p.size() > 2 ? p.at(2).toInt() : 0);
    }
    m->setSourceFolder(folder);
    return m;
}

// Condenses the models to "name:count" in their stored order. The name line is itself a variable,
// so a model with nothing but a name shows as "a:1" and an unnamed one with a single variable as
// ":1".
QString namesOf(const SAntennaModelHandler &handler)
{
    QStringList out;
    for (const SAntennaModel *m : handler.models())
        out.append(m->modelName() + QLatin1Char(':') + QString::number(m->variables().size()));
    return out.join(QLatin1Char(','));
}

using Default = SAntennaModelHandler::Default;

// MODEL (default OMNI; option PATTERNED brings PATTERN-FILE and
// PATTERN-TYPE), GAIN 0, NAME-REQUIRED "[Required]", EMPTY "".
QList<Default> defaults()
{
    // The flag after the key separates a default that exists but is empty (EMPTY) from no default
    // at all (NO-DEFAULT). The expected texts below contain neither of them, nor the "[Required]"
    // LABEL. The mixed case of "[optional]" and "patterned" here against "[OPTIONAL]" and
    // "Patterned" in the rows makes the tests depend on matching that ignores case.
    Default pattern{QStringLiteral("PATTERN-TYPE"), true, QStringLiteral("ASCII2D"), {}};
    Default optional{QStringLiteral("PATTERN-NOTE"), true, QStringLiteral("[optional]"), {}};
    Default kind{QStringLiteral("MODEL"), true, QStringLiteral("OMNI"),
                 {{QStringLiteral("OMNI"), {}}, {QStringLiteral("patterned"), {pattern, optional}}}};
    return {kind,
            {QStringLiteral("GAIN"), true, QStringLiteral("0"), {}},
            {QStringLiteral("LABEL"), true, QStringLiteral("[Required] a label"), {}},
            {QStringLiteral("EMPTY"), true, QString(), {}},
            {QStringLiteral("NO-DEFAULT"), false, QString(), {}}};
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot ending in _data fills the table
// whose rows are fed one by one to the slot of the same name without the suffix. A new test
// therefore only needs a slot here, and a table needs exactly that name.
class TestAntennaModels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after every test function and after every data row, so scenarios opened
    // by one test do not reach the next.
    void cleanup() { KelioTest::closeAll(); }
    void reading_data();
    void reading();
    void writtenText_data();
    void writtenText();
    void referencedFiles_data();
    void referencedFiles();
    void twoSourcesOfOneName();
    void writeFileCommitsThenRenames();
    void saveWritesFileAndKeyLine();
    void damagedFileNeverOverwritten();
    void catalogueDefaultsFromTemplate();
    void shippedModelsSurviveSave();

private:
    QStringList m_log;
};

// Runs once before the first test. The sinks are set through static functions and stay in place
// for the whole run; the log sink captures this object, so it relies on the object outliving every
// logged message.
void TestAntennaModels::initTestCase()
{
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    SFileIOHandler::setStatusSink([](const QString &) {});
    ConfigLog::setSink([this](const QString &text, bool) { m_log.append(text); });
}

void TestAntennaModels::reading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("models");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("comments only") << QByteArray("# x\n\n   # y\n") << "" << false;
    QTest::newRow("two name lines") << QByteArray("ANTENNA-MODEL-NAME a\nANTENNA-MODEL-NAME b\n") << "a:1,b:1" << false;
    // The counts tell which block survives: the first has the name and X, giving 2, while the
    // second would give 3 with Y and Z. "a:2" means the first one wins and the repeated block is
    // dropped whole.
    QTest::newRow("same name twice") << QByteArray("ANTENNA-MODEL-NAME a\nX 1\nANTENNA-MODEL-NAME a\nY 2\nZ 3\n")
                                     << "a:2" << false;
    QTest::newRow("third piece lost") << QByteArray("ANTENNA-MODEL-NAME a\nX 1 2\n") << "a:2" << false;
    // X without a value costs model a its entire block, not just that line, and sets the damaged
    // flag; reading then resumes at the next name line, so b still arrives with its 2 variables.
    QTest::newRow("short line drops its block")
        << QByteArray("ANTENNA-MODEL-NAME a\nX\nANTENNA-MODEL-NAME b\nY 1\n") << "b:2" << true;
    QTest::newRow("preamble is an unnamed model") << QByteArray("X 1\nANTENNA-MODEL-NAME a\n") << ":1,a:1" << false;
}

void TestAntennaModels::reading()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, models);
    QFETCH(bool, damaged);
    KelioTest::BoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.antenna-models"));
    writeText(path, text);
    // The path goes in with backslashes and must come back from filePath() with forward slashes.
    // The explicit replace is needed because toNativeSeparators changes nothing on a platform
    // whose separator is already a slash.
    SAntennaModelHandler handler(QDir::toNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\')));
    handler.readFile();
    QCOMPARE(namesOf(handler), models);
    QCOMPARE(handler.readDamaged(), damaged);
    // Reading again must replace the models rather than append to them, hence the same expected
    // list a second time.
    handler.readFile();
    QCOMPARE(namesOf(handler), models);
    QCOMPARE(handler.filePath(), path);
}

void TestAntennaModels::writtenText_data()
{
    QTest::addColumn<QList<QStringList>>("models");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("warnings");
    // One non-zero index makes GAIN an array, so its index 0 line is written as GAIN[0] too.
    // EFF[3] already carries its brackets and passes through unchanged, and MODEL stays plain.
    QTest::newRow("array keyword gets indices everywhere")
        << QList<QStringList>{{"ANTENNA-MODEL-NAME a", "GAIN 1", "GAIN 2 2", "EFF[3] 4", "MODEL OMNI"}}
        << QByteArray("ANTENNA-MODEL-NAME a\nGAIN[0] 1\nGAIN[2] 2\nEFF[3] 4\nMODEL OMNI\n\n") << 0;
    // The stored GAIN holds an optional marker, so its line is left out, yet it still counts as
    // present: no "GAIN 0" is filled in. Choosing Patterned brings in PATTERN-TYPE, but not
    // PATTERN-NOTE, whose default is itself optional.
    QTest::newRow("optional never written, option defaults follow")
        << QList<QStringList>{{"ANTENNA-MODEL-NAME a", "MODEL Patterned", "GAIN [OPTIONAL]"}}
        << QByteArray("ANTENNA-MODEL-NAME a\nMODEL Patterned\nPATTERN-TYPE ASCII2D\n\n") << 0;
    // Stored variables come first and the missing defaults follow in catalogue order. Model a gets
    // MODEL then GAIN; model b already has GAIN 5, so only MODEL OMNI is added after it.
    QTest::newRow("defaults of a bare model")
        << QList<QStringList>{{"ANTENNA-MODEL-NAME a"}, {"ANTENNA-MODEL-NAME b", "GAIN 5"}}
        << QByteArray("ANTENNA-MODEL-NAME a\nMODEL OMNI\nGAIN 0\n\nANTENNA-MODEL-NAME b\nGAIN 5\nMODEL OMNI\n\n") << 0;
    QTest::newRow("unnamed model left out")
        << QList<QStringList>{{"X 1"}, {"ANTENNA-MODEL-NAME b", "MODEL OMNI", "GAIN 1"}}
        << QByteArray("ANTENNA-MODEL-NAME b\nMODEL OMNI\nGAIN 1\n\n") << 1;
    QTest::newRow("only unnamed: nothing") << QList<QStringList>{{"X 1"}} << QByteArray() << 1;
}

void TestAntennaModels::writtenText()
{
    QFETCH(QList<QStringList>, models);
    QFETCH(QByteArray, text);
    QFETCH(int, warnings);
    SAntennaModelHandler handler{QString()};
    for (const QStringList &items : models)
        handler.addModel(model(items));
    QTemporaryDir dir;
    // The target is given without its suffix: base "s" leads to "s.antenna-models", the name the
    // warning has to mention. The second argument is the scenario folder used to resolve relative
    // files.
    const SAntennaModelHandler::Prepared prepared = handler.prepareFile(dir.filePath(QStringLiteral("s")), dir.path(), defaults());
    QCOMPARE(prepared.text.toUtf8(), text);
    QCOMPARE(prepared.errors, QStringList());
    QCOMPARE(prepared.warnings.size(), warnings);
    if (warnings)
        QVERIFY(prepared.warnings.first().contains(dir.filePath(QStringLiteral("s.antenna-models"))));
    // Defaults are written, never stored.
    QCOMPARE(handler.models().last()->variables().size(), models.last().size());
}

// The error column has three meanings: empty expects a copy, "-" expects the value to be left
// alone without an error, and anything else is a fragment the single error must contain.
void TestAntennaModels::referencedFiles_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fromModelFolder");
    QTest::addColumn<QString>("error");
    QTest::newRow("relative, model folder") << "pat/az.txt" << true << "";
    QTest::newRow("relative, scenario folder") << "az.txt" << false << "";
    QTest::newRow("absolute") << "<abs>" << false << "";
    QTest::newRow("no such file: kept as it is") << "none.txt" << true << "-";
    QTest::newRow("dot") << "." << true << "names no file";
    QTest::newRow("dot dot") << "pat/.." << true << "names no file";
    QTest::newRow("folder") << "pat" << true << "folder";
    // Devices and pipes have to be refused before any copying starts: /dev/zero never reaches an
    // end, and opening a pipe without a writer blocks.
    QTest::newRow("device") << "/dev/zero" << false << "device or pipe";
    QTest::newRow("fifo") << "fifo" << true << "device or pipe";
}

void TestAntennaModels::referencedFiles()
{
    QFETCH(QString, value);
    QFETCH(bool, fromModelFolder);
    QFETCH(QString, error);
    QTemporaryDir models;
    QTemporaryDir scenario;
    QTemporaryDir target;
    writeText(models.filePath(QStringLiteral("pat/az.txt")), "0 1\n");
    writeText(scenario.filePath(QStringLiteral("az.txt")), "0 2\n");
    QVERIFY(mkfifo(QFile::encodeName(models.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    // The temporary folder does not exist yet when the rows are built, so the row holds a
    // placeholder that is swapped for the real path here. The final check on the stored value then
    // compares with this path too.
    if (value == QLatin1String("<abs>"))
        value = models.filePath(QStringLiteral("pat/az.txt"));
    SAntennaModelHandler handler{QString()};
    // An empty source folder leaves the scenario folder as the place where a relative value can be
    // found.
    SAntennaModel *m = model({"ANTENNA-MODEL-NAME a", "AZIMUTH-FILE " + value},
                             fromModelFolder ? models.path() + QLatin1Char('/') : QString());
    handler.addModel(m);
    const SAntennaModelHandler::Prepared prepared =
        handler.prepareFile(target.filePath(QStringLiteral("s")), scenario.path(), {});
    if (error == QLatin1String("-")) {
        QCOMPARE(prepared.errors, QStringList());
        QCOMPARE(prepared.copies.size(), 0);
        QCOMPARE(prepared.text, QStringLiteral("ANTENNA-MODEL-NAME a\nAZIMUTH-FILE none.txt\n\n"));
    } else if (error.isEmpty()) {
        QCOMPARE(prepared.errors, QStringList());
        QCOMPARE(prepared.copies.size(), 1);
        QCOMPARE(prepared.copies.first().destination, target.filePath(QStringLiteral("az.txt")));
        // The two files share the name az.txt but differ in content, so the bytes reveal which
        // folder was used: "0 1" comes from the model folder, "0 2" from the scenario folder.
        QCOMPARE(readBytes(prepared.copies.first().source), fromModelFolder || value.startsWith('/') ? QByteArray("0 1\n") : QByteArray("0 2\n"));
        // The written text holds the bare file name, since the copy lies beside the saved file:
        // "pat/az.txt" becomes "az.txt". The new value is only recorded in renames at this stage.
        QCOMPARE(prepared.text, QStringLiteral("ANTENNA-MODEL-NAME a\nAZIMUTH-FILE az.txt\n\n"));
        QCOMPARE(prepared.renames.size(), 1);
    } else {
        QCOMPARE(prepared.errors.size(), 1);
        QVERIFY2(prepared.errors.first().contains(error), qPrintable(prepared.errors.first()));
        QVERIFY(prepared.errors.first().contains(QLatin1String("AZIMUTH-FILE")));
        QVERIFY(prepared.errors.first().startsWith(QLatin1String("Error: antenna model a")));
        QCOMPARE(prepared.copies.size(), 0);
        QCOMPARE(prepared.renames.size(), 0);
    }
    // Nothing changes before the save commits.
    QString stored;
    m->getVariable(QStringLiteral("AZIMUTH-FILE"), 0, stored);
    QCOMPARE(stored, value);
}

// Copies are keyed by destination and source together. P-FILE and Q-FILE of model a point at the
// same file and share one copy; model b means a different p.txt that would land on the same
// destination, so it gets an error and the first source keeps the name.
void TestAntennaModels::twoSourcesOfOneName()
{
    QTemporaryDir one;
    QTemporaryDir two;
    QTemporaryDir target;
    writeText(one.filePath(QStringLiteral("p.txt")), "1\n");
    writeText(two.filePath(QStringLiteral("p.txt")), "2\n");
    SAntennaModelHandler handler{QString()};
    handler.addModel(model({"ANTENNA-MODEL-NAME a", "P-FILE p.txt", "Q-FILE p.txt"}, one.path() + "/"));
    handler.addModel(model({"ANTENNA-MODEL-NAME b", "P-FILE p.txt"}, two.path() + "/"));
    const SAntennaModelHandler::Prepared prepared = handler.prepareFile(target.filePath(QStringLiteral("s")), QString(), {});
    QCOMPARE(prepared.copies.size(), 1);
    QCOMPARE(prepared.copies.first().source, one.filePath(QStringLiteral("p.txt")));
    QCOMPARE(prepared.errors.size(), 1);
    QVERIFY(prepared.errors.first().contains(QLatin1String("antenna model b, P-FILE")));
}

void TestAntennaModels::writeFileCommitsThenRenames()
{
    QTemporaryDir models;
    QTemporaryDir target;
    writeText(models.filePath(QStringLiteral("p.txt")), "pattern\n");
    SAntennaModelHandler handler{QString()};
    SAntennaModel *m = model({"ANTENNA-MODEL-NAME a", "P-FILE p.txt"}, models.path() + "/");
    handler.addModel(m);
    const QString base = target.filePath(QStringLiteral("s"));
    QVERIFY(handler.writeFile(base));
    QCOMPARE(readBytes(target.filePath(QStringLiteral("p.txt"))), QByteArray("pattern\n"));
    QString stored;
    m->getVariable(QStringLiteral("P-FILE"), 0, stored);
    QCOMPARE(stored, QStringLiteral("p.txt"));
    // A second save beside the copy reads the copy itself.
    m->setSourceFolder(target.path() + QLatin1Char('/'));
    // With the source folder moved to the target, the source and the destination of p.txt are one
    // file. The saved text must come out byte for byte the same as after the first save.
    const QByteArray first = readBytes(base + QStringLiteral(".antenna-models"));
    QVERIFY(handler.writeFile(base));
    QCOMPARE(readBytes(base + QStringLiteral(".antenna-models")), first);
}

void TestAntennaModels::saveWritesFileAndKeyLine()
{
    const QByteArray oldHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // The catalogue must be loaded after KELIO_HOME points at the stage folder, because the save
    // takes its antenna defaults from there.
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    KelioTest::addDevice(scenario);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("s.config"));
    const QString file = dir.filePath(QStringLiteral("s.antenna-models"));
    // Runs a full configuration save and returns the resulting text, or an empty string if no
    // config file can be opened afterwards.
    auto save = [&]() {
        SFileOutputHandler writer(config, config, scenario);
        writer.writeConfigurationFile();
        QFile f(config);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Plants a file as if left by an earlier save. The scenario has no antenna models yet, so
    // saving must remove it and write no key line that would point to it.
    writeText(file, "ANTENNA-MODEL-NAME old\nX 1\n\n");
    const QString first = save();
    const QStringList keyLines = first.split(QLatin1Char(0x0a)).filter(QRegularExpression(QStringLiteral("^ANTENNA-MODEL-CONFIG-FILE ")));
    QVERIFY2(keyLines.isEmpty(), qPrintable(keyLines.join(QLatin1Char('|'))));
    QVERIFY(!QFileInfo::exists(file));
    scenario->antennaModelHandler()->addModel(model({"ANTENNA-MODEL-NAME a", "ANTENNA-GAIN 3"}));
    const QString text = save();
    QVERIFY2(text.contains(QLatin1String("ANTENNA-MODEL-CONFIG-FILE s.antenna-models")), qPrintable(text));
    const QByteArray written = readBytes(file);
    // The stored gain of 3 comes first and is not replaced by a default; the missing ANTENNA-MODEL
    // is then filled in from the loaded catalogue.
    QVERIFY2(written.startsWith("ANTENNA-MODEL-NAME a\nANTENNA-GAIN 3\nANTENNA-MODEL OMNIDIRECTIONAL\n"), written.constData());
    QVERIFY(written.endsWith("\n\n"));
    QVERIFY(!written.contains("[Optional]"));
    qputenv("KELIO_HOME", oldHome);
}

void TestAntennaModels::damagedFileNeverOverwritten()
{
    KelioTest::BoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.antenna-models"));
    const QByteArray text = "ANTENNA-MODEL-NAME a\nX 1\nANTENNA-MODEL-NAME b\nBROKEN\n";
    writeText(path, text);
    SAntennaModelHandler handler(path);
    handler.readFile();
    QVERIFY(handler.readDamaged());
    // Base "s" resolves to the very file that was read. Block b was dropped while reading, so
    // writing the remaining models over it would lose b for good; the save must refuse and leave
    // the bytes untouched.
    QVERIFY(!handler.writeFile(dir.filePath(QStringLiteral("s"))));
    QCOMPARE(readBytes(path), text);
    // Another target is fine.
    QVERIFY(handler.writeFile(dir.filePath(QStringLiteral("t"))));
}

void TestAntennaModels::catalogueDefaultsFromTemplate()
{
    const QByteArray oldHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    const QList<Default> list = SAntennaModelHandler::catalogueDefaults();
    QVERIFY(!list.isEmpty());
    QCOMPARE(list.first().key, QStringLiteral("ANTENNA-MODEL"));
    // Starts with only the kind set, so everything else in the list afterwards was added by
    // fillDefaults, which extends the list in place. PATTERNED must bring its pattern type but no
    // azimuth pattern file, and the key already present must not appear twice.
    QList<SAntennaModelHandler::Line> lines{{QStringLiteral("ANTENNA-MODEL"), QStringLiteral("PATTERNED"), 0, nullptr}};
    SAntennaModelHandler::fillDefaults(list, lines);
    QStringList keys;
    for (const auto &line : lines)
        keys.append(line.keyword);
    QVERIFY(keys.contains(QStringLiteral("ANTENNA-PATTERN-TYPE")));
    QVERIFY(!keys.contains(QStringLiteral("ANTENNA-AZIMUTH-PATTERN-FILE")));
    QCOMPARE(keys.count(QStringLiteral("ANTENNA-MODEL")), 1);
    qputenv("KELIO_HOME", oldHome);
}

void TestAntennaModels::shippedModelsSurviveSave()
{
    // One file per antenna kind; each, with its pattern files, is written
    // elsewhere and reads back to the same models.
    const QDir shipped(KelioTest::stageDir() + QStringLiteral("/data/antenna"));
    const QStringList files = shipped.entryList({QStringLiteral("*.antenna-models")}, QDir::Files, QDir::Name);
    // The count is exact: adding or removing a shipped file means changing this number, and
    // possibly the set of kinds at the end.
    QCOMPARE(files.size(), 4);
    QSet<QString> kinds;
    for (const QString &name : files) {
        SAntennaModelHandler handler(shipped.filePath(name));
        handler.readFile();
        QVERIFY(!handler.readDamaged());
        QVERIFY(!handler.models().isEmpty());
        QTemporaryDir out;
        const QString base = out.filePath(QStringLiteral("saved"));
        QVERIFY2(handler.writeFile(base), qPrintable(name));
        SAntennaModelHandler back(base + QStringLiteral(".antenna-models"));
        back.readFile();
        QCOMPARE(back.models().size(), handler.models().size());
        for (qsizetype i = 0; i < handler.models().size(); ++i) {
            SAntennaModel *before = handler.models().at(i);
            SAntennaModel *after = back.models().at(i);
            QCOMPARE(after->modelName(), before->modelName());
            QString kind;
            before->getVariable(QStringLiteral("ANTENNA-MODEL"), 0, kind);
            kinds.insert(kind);
            // Goes through the variables of the original only, because the file read back may hold
            // more: the save adds catalogue defaults that the shipped file leaves out.
            for (const SModVariableEntry *entry : before->variables()) {
                QString value;
                QVERIFY(after->getVariable(entry->keyword, 0, value));
                QCOMPARE(value, entry->value);
                // The same value is looked up in both folders, so this also shows that the pattern
                // file was copied right beside the saved models under its own name.
                if (entry->keyword.contains(QLatin1String("-FILE")))
                    QCOMPARE(readBytes(out.filePath(entry->value)), readBytes(shipped.filePath(entry->value)));
            }
        }
    }
    // An unset kind would enter the set as an empty string, so a missing kind, an unexpected one
    // or an unset one each fail here.
    QCOMPARE(kinds, (QSet<QString>{"OMNIDIRECTIONAL", "SWITCHED-BEAM", "STEERABLE", "PATTERNED"}));
}

// Because the class with Q_OBJECT is declared in this .cpp, its generated moc code has to be
// included after it, or the test will not link.
QTEST_MAIN(TestAntennaModels)
#include "tst_antennamodels.moc"
