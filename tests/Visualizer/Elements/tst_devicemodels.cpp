// Device model library: reading ".device-models" files, the order in which
// the installation's and the user's files are loaded, applying a model to a
// device, and writing back only the files whose models changed.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// "keyword[index]=value" for every entry, in order.
QString entriesOf(const SRouterModel *model)
{
    QStringList out;
    for (const SModVariableEntry *e : model->variables())
        out.append(QStringLiteral("%1[%2]=%3").arg(e->keyword).arg(e->index).arg(e->value));
    return out.join(QLatin1Char(';'));
}

QString namesOf(SRouterModelLibrary &library)
{
    QStringList out;
    for (const SRouterModel *model : library.models())
        out.append(model->modelName());
    return out.join(QLatin1Char(','));
}

// A fixture installation and a temporary home.
struct Installation
{
    QTemporaryDir dir;
    std::unique_ptr<KelioTest::TemporaryHome> home = std::make_unique<KelioTest::TemporaryHome>();
    QByteArray oldKelioHome = qgetenv("KELIO_HOME");

    Installation() { qputenv("KELIO_HOME", QFile::encodeName(dir.path())); }
    ~Installation() { qputenv("KELIO_HOME", oldKelioHome); }
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QString user(const QString &relative) const
    {
        return home->path() + QStringLiteral("/.kelioUserDir/kelio_5_1/") + relative;
    }
};

} // namespace

class TestDeviceModels : public QObject
{
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void loadOrder();
    void applying();
    void gsmCellIds();
    void unchangedSaveWritesNothing();
    void changedInstallationFileGoesToUserFolder();
    void unloadedBlocksComeBackInPlace();
    void editorIndexWrittenOnce();
    void failedWriteKeepsOldFile();
    void unreadableFileIsNeverWritten();
    void saveLoadsNoLibrary();
    void shippedLibraries();
};

void TestDeviceModels::reading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("models");
    using Kinds = QList<SComponentKind>;
    const SComponentKind none = SComponentKind::Unset;
    QTest::addColumn<Kinds>("kinds");
    QTest::newRow("two blocks, kinds") << QByteArray("ROUTER-MODEL a\n#%TYPE DEVICE\nX 1\n\nROUTER-MODEL b\nY 2\n")
                                       << QStringList{"ROUTER-MODEL[0]=a;#%TYPE[0]=DEVICE;X[0]=1",
                                                      "ROUTER-MODEL[0]=b;Y[0]=2"}
                                       << Kinds{SComponentKind::Device, none};
    QTest::newRow("preamble forms an unnamed model")
        << QByteArray("# comment line\nROUTER-MODEL a\n")
        << QStringList{"#[0]=comment line", "ROUTER-MODEL[0]=a"} << Kinds{none, none};
    QTest::newRow("longer keyword begins a block")
        << QByteArray("ROUTER-MODEL a\nX 1\nMY-ROUTER-MODEL-NOTE b\n")
        << QStringList{"ROUTER-MODEL[0]=a;X[0]=1", "MY-ROUTER-MODEL-NOTE[0]=b"} << Kinds{none, none};
    QTest::newRow("icon, array, keyword only, CRLF")
        << QByteArray("ROUTER-MODEL a\r\nNODE-ICON r.png\r\nNAME[2] two   words\r\nFLAG\r\nA[1][2] x\r\n")
        << QStringList{"ROUTER-MODEL[0]=a;GUI-NODE-2D-ICON[0]=r.png;NAME[2]=two words;FLAG[0]= ;A[1][2]=x"}
        << Kinds{none};
    QTest::newRow("kinds ignore case") << QByteArray("ROUTER-MODEL s\n#%TYPE wireless-subnet\n")
                                       << QStringList{"ROUTER-MODEL[0]=s;#%TYPE[0]=wireless-subnet"}
                                       << Kinds{SComponentKind::WirelessSubnet};
    QTest::newRow("latin-1 text") << QByteArray("ROUTER-MODEL caf\xe9\n")
                                  << QStringList{QStringLiteral("ROUTER-MODEL[0]=caf\u00e9")} << Kinds{none};
}

void TestDeviceModels::reading()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, models);
    QFETCH(QList<SComponentKind>, kinds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.device-models"));
    writeText(path, text);
    SRouterModelLibrary library;
    library.readModelFile(path);
    QStringList got;
    QList<SComponentKind> gotKinds;
    for (const SRouterModel *model : library.models()) {
        got.append(entriesOf(model));
        gotKinds.append(SRouterModelLibrary::modelTypeOf(model));
        QCOMPARE(model->filePath(), path);
    }
    QCOMPARE(got, models);
    QCOMPARE(gotKinds, kinds);
}

void TestDeviceModels::loadOrder()
{
    Installation inst;
    // Sorted by path inside each tree, whatever the file system yields.
    writeText(inst.path("libraries/z/deep/b.device-models"), "ROUTER-MODEL shared\nFROM libraries-z\n");
    writeText(inst.path("libraries/a.device-models"), "ROUTER-MODEL Shared\nFROM libraries-a\n");
    writeText(inst.path("libraries/notes.txt"), "ROUTER-MODEL ignored\n");
    writeText(inst.path("addons/x.device-models"), "# addon preamble\nROUTER-MODEL addon\nFROM addons\n");
    writeText(inst.path("gui/devices/default.device-models"),
              "# default preamble\nROUTER-MODEL addon\nFROM default\nROUTER-MODEL def\n");
    writeText(inst.user("Toolsets/user.device-models"), "ROUTER-MODEL def\nROUTER-MODEL mine\n");
    SRouterModelLibrary library;
    library.load();
    QCOMPARE(namesOf(library), QStringLiteral("Shared,,addon,def,mine"));
    QString from;
    library.findModel(QStringLiteral("SHARED"))->getVariable(QStringLiteral("FROM"), 0, from);
    QCOMPARE(from, QStringLiteral("libraries-a"));
    library.findModel(QStringLiteral("addon"))->getVariable(QStringLiteral("FROM"), 0, from);
    QCOMPARE(from, QStringLiteral("addons"));
    QCOMPARE(library.files().size(), 5);
    QVERIFY(library.files().at(0).endsWith(QLatin1String("libraries/a.device-models")));
    QVERIFY(library.files().at(1).endsWith(QLatin1String("libraries/z/deep/b.device-models")));
}

void TestDeviceModels::applying()
{
    Installation inst;
    KelioTest::openScenario();
    S3DVisualizerScenario *scenario = SVisualizerApp::instance()->currentScenario();
    SNode3D *node = KelioTest::addDevice(scenario);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.device-models"));
    writeText(path, "ROUTER-MODEL m\n#%TYPE DEVICE\nHOSTNAME host\nPATTERN-FILE $KELIO_HOME/data/p.txt\n"
                    "pattern-file $KELIO_HOME/x\nMAC-PROTOCOL MACDOT11\n");
    SRouterModelLibrary library;
    library.readModelFile(path);
    library.applyModel(library.findModel(QStringLiteral("M")), node);
    auto value = [node](const char *keyword) {
        QString v;
        node->getVariable(QLatin1String(keyword), 0, v);
        return v;
    };
    QCOMPARE(value("HOSTNAME"), QStringLiteral("host%1").arg(node->id()));
    QCOMPARE(value("PATTERN-FILE"), inst.dir.path() + QStringLiteral("/data/p.txt"));
    QCOMPARE(value("pattern-file"), QStringLiteral("$KELIO_HOME/x"));
    QCOMPARE(value("MAC-PROTOCOL"), QStringLiteral("MACDOT11"));
    QVERIFY(!node->hasVariable(QStringLiteral("ROUTER-MODEL")));
    QVERIFY(!node->hasVariable(QStringLiteral("#%TYPE")));
    KelioTest::closeAll();
}

void TestDeviceModels::gsmCellIds()
{
    Installation inst;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.device-models"));
    writeText(path, "ROUTER-MODEL bs\nGSM-NODE-TYPE gsm-bs\n");
    SRouterModelLibrary library;
    library.readModelFile(path);
    const SRouterModel *model = library.findModel(QStringLiteral("bs"));
    // Ids come from the device's own scenario, not the one on show.
    S3DVisualizerScenario *own = KelioTest::openScenario();
    KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(own);
    SNode3D *b = KelioTest::addDevice(own);
    auto cell = [](SNode3D *node) {
        QString v;
        node->getVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), 0, v);
        return v;
    };
    library.applyModel(model, a);
    library.applyModel(model, b);
    QCOMPARE(cell(a), QStringLiteral("1"));
    QCOMPARE(cell(b), QStringLiteral("2"));
    // The cell id is given before the role that asks for it.
    QStringList keywords;
    for (const SModVariableEntry *e : a->variables())
        keywords.append(e->keyword);
    QVERIFY(keywords.indexOf(QStringLiteral("DUMMY-GSM-CELL-ID")) >= 0);
    QVERIFY(keywords.indexOf(QStringLiteral("DUMMY-GSM-CELL-ID")) < keywords.indexOf(QStringLiteral("GSM-NODE-TYPE")));
    own->removeNode(a);
    SNode3D *c = KelioTest::addDevice(own);
    library.applyModel(model, c);
    QCOMPARE(cell(c), QStringLiteral("1"));
    SNode3D *d = KelioTest::addDevice(own);
    SVisualizerApp::instance()->setCutInProgress(true);
    library.applyModel(model, d);
    SVisualizerApp::instance()->setCutInProgress(false);
    QCOMPARE(cell(d), QStringLiteral("0"));
    SNode3D *e = KelioTest::addDevice(own);
    library.applyModel(model, e);
    QCOMPARE(cell(e), QStringLiteral("3"));
    KelioTest::closeAll();
}

void TestDeviceModels::unchangedSaveWritesNothing()
{
    Installation inst;
    const QString lib = inst.path("libraries/l.device-models");
    const QByteArray text = "ROUTER-MODEL a\n   X    1  \n\n\n# trailing note\n";
    writeText(lib, text);
    writeText(inst.user("Toolsets/user.device-models"), "ROUTER-MODEL u\nY 2\n");
    const QDateTime before = QFileInfo(lib).lastModified();
    QFile::setPermissions(lib, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QFile::setPermissions(inst.path("libraries"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SRouterModelLibrary library;
    library.load();
    QThread::msleep(20);
    QVERIFY(library.writeModel());
    QVERIFY(library.writeModel());
    QFile::setPermissions(inst.path("libraries"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readBytes(lib), text);
    QCOMPARE(QFileInfo(lib).lastModified(), before);
    QCOMPARE(readBytes(inst.user("Toolsets/user.device-models")), QByteArray("ROUTER-MODEL u\nY 2\n"));
    QVERIFY(!QFileInfo::exists(inst.user("libraries/l.device-models")));
}

void TestDeviceModels::changedInstallationFileGoesToUserFolder()
{
    Installation inst;
    const QString lib = inst.path("libraries/sub/l.device-models");
    const QByteArray text = "ROUTER-MODEL a\nX 1\nROUTER-MODEL b\nY 1\n";
    writeText(lib, text);
    const QString copy = inst.user("libraries/sub/l.device-models");
    {
        SRouterModelLibrary library;
        library.load();
        library.findModel(QStringLiteral("a"))->setVariable(new SModVariableEntry(QStringLiteral("X"), QStringLiteral("9"), 0));
        QVERIFY(library.writeModel());
        QCOMPARE(readBytes(lib), text);
        QCOMPARE(readBytes(copy), QByteArray("ROUTER-MODEL[0] a\nX[0] 9\n\n\nROUTER-MODEL[0] b\nY[0] 1\n\n\n"));
        QCOMPARE(library.findModel(QStringLiteral("a"))->filePath(), copy);
    }
    {
        // From then on the copy is read in the installation file's place;
        // removing every model keeps it, empty.
        SRouterModelLibrary library;
        library.load();
        QString x;
        library.findModel(QStringLiteral("a"))->getVariable(QStringLiteral("X"), 0, x);
        QCOMPARE(x, QStringLiteral("9"));
        qDeleteAll(library.models());
        library.models().clear();
        QVERIFY(library.writeModel());
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(readBytes(copy), QByteArray());
        QCOMPARE(readBytes(lib), text);
    }
    SRouterModelLibrary library;
    library.load();
    QCOMPARE(library.models().size(), 0);
}

void TestDeviceModels::unloadedBlocksComeBackInPlace()
{
    Installation inst;
    writeText(inst.path("gui/devices/default.device-models"), "# default notes\nROUTER-MODEL taken\nZ 1\n");
    const QString user = inst.user("Toolsets/user.device-models");
    writeText(user, "# my notes\n\nROUTER-MODEL first\nA 1\nROUTER-MODEL TAKEN\n  B   2\n\nROUTER-MODEL last\nC 3\n");
    SRouterModelLibrary library;
    library.load();
    QCOMPARE(namesOf(library), QStringLiteral(",taken,first,last"));
    library.findModel(QStringLiteral("last"))->setVariable(new SModVariableEntry(QStringLiteral("C"), QStringLiteral("4"), 0));
    QVERIFY(library.writeModel());
    QCOMPARE(readBytes(user), QByteArray("# my notes\n\nROUTER-MODEL[0] first\nA[0] 1\n\n\n"
                                         "ROUTER-MODEL TAKEN\n  B   2\n\n"
                                         "ROUTER-MODEL[0] last\nC[0] 4\n\n\n"));
}

void TestDeviceModels::editorIndexWrittenOnce()
{
    Installation inst;
    const QString user = inst.user("Toolsets/user.device-models");
    SRouterModelLibrary library;
    library.load();
    auto *model = new SRouterModel;
    model->addVariable(QStringLiteral("ROUTER-MODEL"), QStringLiteral("new"), -1);
    model->addVariable(QStringLiteral("isDeviceModelComponent"), QStringLiteral("true"), 0);
    model->addVariable(QStringLiteral("X"), QStringLiteral("1"), -1);
    library.models().append(model);
    QVERIFY(library.writeModel());
    const QByteArray first = readBytes(user);
    QCOMPARE(first, QByteArray("ROUTER-MODEL new\nX 1\n\n\n"));
    QCOMPARE(model->variables().first()->index, 0);
    const QDateTime stamp = QFileInfo(user).lastModified();
    QThread::msleep(20);
    QVERIFY(library.writeModel());
    QCOMPARE(readBytes(user), first);
    QCOMPARE(QFileInfo(user).lastModified(), stamp);
    SRouterModelLibrary again;
    again.load();
    QCOMPARE(entriesOf(again.findModel(QStringLiteral("new"))), QStringLiteral("ROUTER-MODEL[0]=new;X[0]=1"));
}

void TestDeviceModels::failedWriteKeepsOldFile()
{
    Installation inst;
    writeText(inst.home->path() + QStringLiteral("/blocker"), "a file where a folder is needed");
    SRouterModelLibrary library;
    library.load();
    auto *model = new SRouterModel;
    model->setFilePath(inst.home->path() + QStringLiteral("/blocker/m.device-models"));
    model->addVariable(QStringLiteral("ROUTER-MODEL"), QStringLiteral("m"), -1);
    library.models().append(model);
    QStringList errors;
    QVERIFY(!library.writeModel(&errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QLatin1String("Error: ")));
    QVERIFY(errors.first().contains(QLatin1String("blocker/m.device-models")));
    QCOMPARE(model->variables().first()->index, -1);
}

void TestDeviceModels::unreadableFileIsNeverWritten()
{
    Installation inst;
    // A folder where the user's file should be cannot be read.
    QDir().mkpath(inst.user("Toolsets/user.device-models"));
    SRouterModelLibrary library;
    library.load();
    auto *model = new SRouterModel;
    model->addVariable(QStringLiteral("ROUTER-MODEL"), QStringLiteral("m"), 0);
    library.models().append(model);
    QStringList errors;
    QVERIFY(!library.writeModel(&errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY(QFileInfo(inst.user("Toolsets/user.device-models")).isDir());
}

void TestDeviceModels::saveLoadsNoLibrary()
{
    Installation inst;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(!scenario->loadedRouterModelLibrary());
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    QCOMPARE(scenario->loadedRouterModelLibrary(), library);
    KelioTest::closeAll();
}

void TestDeviceModels::shippedLibraries()
{
    const QString stage = KelioTest::stageDir();
    const QByteArray oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(stage));
    KelioTest::TemporaryHome home;
    // Every keyword the catalogue knows.
    QString catalogue;
    QDirIterator settings(stage + QStringLiteral("/gui/settings"), QDir::Files, QDirIterator::Subdirectories);
    while (settings.hasNext())
        catalogue += QString::fromUtf8(readBytes(settings.next()));
    SRouterModelLibrary library;
    library.load();
    int blocks = 0;
    for (const QString &file : library.files())
        blocks += QString::fromUtf8(readBytes(file)).count(QStringLiteral("ROUTER-MODEL"));
    // No block was dropped: no clash, no unnamed preamble.
    QCOMPARE(library.models().size(), blocks);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QSet<SComponentKind> kinds;
    bool baseStation = false;
    const QString canonicalStage = QDir(stage).canonicalPath();
    for (SRouterModel *model : library.models()) {
        QVERIFY(!model->modelName().isEmpty());
        kinds.insert(SRouterModelLibrary::modelTypeOf(model));
        const bool ours = model->filePath().startsWith(canonicalStage + QStringLiteral("/libraries/"))
            || model->filePath().startsWith(canonicalStage + QStringLiteral("/addons/"));
        SNode3D *node = KelioTest::addDevice(scenario);
        library.applyModel(model, node);
        for (const SModVariableEntry *entry : model->variables()) {
            if (entry->keyword.startsWith(QLatin1Char('#')))
                continue;
            QString applied;
            node->getVariable(entry->keyword, entry->index, applied);
            // A picture keeps the model's name, which the installation holds.
            if (entry->keyword.contains(QLatin1String("ICON"))) {
                QCOMPARE(applied, entry->value);
                QVERIFY2(QFileInfo(SVisualizerApp::locateResourceFile(applied)).isFile(),
                         qPrintable(model->modelName() + QStringLiteral(": ") + applied));
            }
            if (!ours)
                continue;
            if (entry->keyword != QLatin1String("ROUTER-MODEL"))
                QVERIFY2(catalogue.contains(QStringLiteral("key=\"%1\"").arg(entry->keyword)),
                         qPrintable(model->modelName() + QStringLiteral(": ") + entry->keyword));
            if (entry->keyword.endsWith(QLatin1String("-FILE")))
                QVERIFY2(QFileInfo(applied).isFile(), qPrintable(model->modelName() + QStringLiteral(": ") + applied));
            if (entry->keyword == QLatin1String("GSM-NODE-TYPE") && entry->value == QLatin1String("GSM-BS"))
                baseStation = true;
        }
    }
    using K = SComponentKind;
    QCOMPARE(kinds, (QSet<K>{K::Device, K::Switch, K::Satellite, K::WiredSubnet, K::WirelessSubnet}));
    QVERIFY(baseStation);
    KelioTest::closeAll();
    qputenv("KELIO_HOME", oldKelioHome);
}

QTEST_MAIN(TestDeviceModels)
#include "tst_devicemodels.moc"
