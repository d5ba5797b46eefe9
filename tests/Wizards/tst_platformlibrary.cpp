// The platform library: loading the installation's and the user's files,
// names repeated in a file, look-ups, and saving without touching the
// installation.

#include "Wizards/SPlatformLibrary.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// Root of the sample installation: init points KELIO_HOME at it and treeHash watches it. The
// literals are joined at compile time, so KELIO_TEST_DATA_DIR has to be a string literal itself.
const QString kTree = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/platforms");

// Gives an empty array both for an empty file and for one that cannot be opened, so comparing with
// QByteArray() does not show that the file exists.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, because QFile creates no folders. A failed QVERIFY returns only
// from this helper; the failure is recorded, but the calling test goes on. The file is flushed and
// closed when the function returns, so a library reading it next sees all the bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList namesOf(const QList<SPlatform *> &list)
{
    QStringList names;
    for (const SPlatform *p : list)
        names.append(p ? p->name : QStringLiteral("<null>"));
    return names;
}

// Everything a platform holds that the file keeps.
QString describe(const SPlatform *p)
{
    // Four fields joined by bars, then one bracket per unit with no separator. A platform without
    // icons and with one unit gives "NoType|Hierarchy||[Edge-Router,1,RANDOM]", the last two bars
    // closing the type and the empty icon.
    QString text = p->name + u'|' + p->propertytype + u'|' + p->iconfile + u'|' + p->backgroundiconfile;
    for (const SPlatformUnit *unit : p->units)
        text += u'[' + unit->name + u',' + unit->pop + u',' + unit->dist + u']';
    return text;
}

// Worked out on each call, so the path follows the home folder in force at that moment instead of
// the one at program start.
QString userFile()
{
    return QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/Toolsets/user.platforms");
}

} // namespace

// Each test gets its own temporary home and reads the shared sample tree through KELIO_HOME. The
// tree's hash is taken in init and compared in cleanup, so a test that writes into the
// installation fails even if its own checks pass.
class TestPlatformLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installationTreeLoads();
    void repeatedNamesInAUserFileAreRenamedAndRewritten();
    void emptyAndBrokenFilesAreLeftAlone();
    void readsIso88591Files();
    void savedListReadsBackEqual();
    void changedInstallationFilesGoToTheUserFolder();
    void copiesRepointTheirUsers();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    QByteArray m_treeHash;
};

// Fingerprints paths as well as contents, so an added, removed or renamed file changes the result
// just as an edit does. Folders without files leave no trace in it.
static QByteArray treeHash()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QDirIterator it(kTree, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    // QDirIterator promises no order; without sorting, the same tree could hash differently on two
    // calls.
    files.sort();
    for (const QString &f : files) {
        hash.addData(f.toUtf8());
        hash.addData(contentOf(f));
    }
    return hash.result();
}

void TestPlatformLibrary::init()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set before a test makes its library, so that load() finds the sample tree.
    qputenv("KELIO_HOME", QFile::encodeName(kTree));
    m_treeHash = treeHash();
}

void TestPlatformLibrary::cleanup()
{
    // Nothing of the installation tree may change, whatever the test did.
    QCOMPARE(treeHash(), m_treeHash);
    m_home.reset();
}

void TestPlatformLibrary::installationTreeLoads()
{
    // A second "Both" with another icon than the default file's, so that the look-up at the end of
    // this test can tell which of the two was found.
    writeFile(userFile(), "<platforms><platform name=\"Both\" iconfile=\"from-user.png\"/></platforms>");
    // The warnings are matched as whole strings, so the path has to be spelled as the library
    // prints it, in canonical form. An expected message that never comes fails the test.
    const QString x = QFileInfo(kTree + QStringLiteral("/addons/x.platforms")).canonicalFilePath();
    // Names are compared without regard to case. With "A" taken, "a" becomes "Copy_Of_a"; the next
    // "A" would become "Copy_Of_A", which clashes with that again, so it gets the prefix twice.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Duplicate platform name 'a' encountered in '%1' file. Replaced with 'Copy_Of_a'").arg(x)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Duplicate platform name 'A' encountered in '%1' file. Replaced with 'Copy_Of_Copy_Of_A'").arg(x)));
    SPlatformLibrary library;
    library.load();

    // Only regular files whose names end exactly in ".platforms", found in
    // every subfolder; then the default and the user file.
    QStringList files;
    for (const QString &f : library.files())
        files.append(QDir(kTree).relativeFilePath(f));
    QCOMPARE(files.mid(0, 3), (QStringList{QStringLiteral("addons/deep/forms.platforms"), QStringLiteral("addons/x.platforms"),
                                           QStringLiteral("libraries/shared.platforms")}));
    QCOMPARE(files.size(), 5);
    QVERIFY(library.files().last().endsWith(QLatin1String("Toolsets/user.platforms")));

    // Renaming works within one file only: "Both" comes from two files and stays in the list
    // twice, in load order.
    QCOMPARE(namesOf(library.platforms()),
             (QStringList{QStringLiteral("NoType"), QStringLiteral("EmptyType"), QStringLiteral("A"), QStringLiteral("Copy_Of_a"),
                          QStringLiteral("Copy_Of_Copy_Of_A"), QStringLiteral("Shared"), QStringLiteral("Both"),
                          QStringLiteral("Both")}));
    QCOMPARE(library.platformByName(QStringLiteral("NoType"))->propertytype, QStringLiteral("Hierarchy"));
    // QString equality treats null and empty alike, so this accepts either; what counts is that
    // "Hierarchy" was not filled in here.
    QCOMPARE(library.platformByName(QStringLiteral("EmptyType"))->propertytype, QString());
    // Any child tag is a unit; comments are not.
    QCOMPARE(describe(library.platformByName(QStringLiteral("NoType"))), QStringLiteral("NoType|Hierarchy||[Edge-Router,1,RANDOM]"));
    // Exact look-up; the first file loaded wins.
    QVERIFY(!library.platformByName(QStringLiteral("shared")));
    QCOMPARE(library.platformByName(QStringLiteral("Both"))->iconfile, QStringLiteral("from-default.png"));
}

void TestPlatformLibrary::repeatedNamesInAUserFileAreRenamedAndRewritten()
{
    writeFile(userFile(), "<platforms>\n<platform name=\"A\"/>\n<platform name=\"a\"/>\n<platform name=\"A\"/>\n</platforms>\n");
    // Each ignoreMessage uses up one warning. Of the three platforms the first keeps its name and
    // the other two are renamed, hence two.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    SPlatformLibrary library;
    library.readPlatformFile(userFile());
    QCOMPARE(namesOf(library.platforms()),
             (QStringList{QStringLiteral("A"), QStringLiteral("Copy_Of_a"), QStringLiteral("Copy_Of_Copy_Of_A")}));

    // A new library starts without platforms, so these names come from the file as the first
    // reading left it.
    SPlatformLibrary again;
    again.readPlatformFile(userFile());
    QCOMPARE(namesOf(again.platforms()), namesOf(library.platforms()));
}

void TestPlatformLibrary::emptyAndBrokenFilesAreLeftAlone()
{
    const QString empty = m_home->path() + QStringLiteral("/empty.platforms");
    writeFile(empty, QByteArray());
    SPlatformLibrary library;
    library.readPlatformFile(empty);
    QVERIFY(library.platforms().isEmpty());
    QCOMPARE(contentOf(empty), QByteArray());

    const QString broken = m_home->path() + QStringLiteral("/broken.platforms");
    // The platform element is never closed, so the parser stumbles over the closing platforms tag
    // on the third line; that is the line number the warning must carry. The column is left open.
    const QByteArray brokenText = "<platforms>\n <platform name=\"P\">\n</platforms>\n";
    writeFile(broken, brokenText);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Platform file '.*broken.platforms' could not be read \\(line 3, column \\d+\\)")));
    library.readPlatformFile(broken);
    // "P" was met before the error, yet nothing of a file that fails to parse may reach the list.
    QVERIFY(library.platforms().isEmpty());
    QCOMPARE(contentOf(broken), brokenText);
}

void TestPlatformLibrary::readsIso88591Files()
{
    const QString path = m_home->path() + QStringLiteral("/old.platforms");
    // The byte E9 is an e with acute accent in ISO 8859-1, but followed by "s" it is not valid
    // UTF-8. There is no XML declaration to name the encoding. The hex escape ends at "s", which
    // is not a hex digit.
    writeFile(path, "<platforms><platform name=\"R\xe9seau\"/></platforms>");
    SPlatformLibrary library;
    library.readPlatformFile(path);
    QCOMPARE(namesOf(library.platforms()), QStringList{QStringLiteral("R\u00e9seau")});
}

void TestPlatformLibrary::savedListReadsBackEqual()
{
    const QString path = m_home->path() + QStringLiteral("/saved/new.platforms");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QList<SPlatform *> source;
    // Characters that XML must escape, and one outside ASCII. fromUtf8 below relies on the narrow
    // literals being encoded as UTF-8.
    const char *names[] = {"First & <one>", "Zw\u00f6lf"};
    for (const char *name : names) {
        auto *p = new SPlatform;
        p->name = QString::fromUtf8(name);
        p->propertytype = QStringLiteral("ConstrainedHierarchy");
        p->iconfile = QStringLiteral("i \"q\".png");
        // The source file decides where a platform is saved; the path is handed to the library
        // nowhere else.
        p->sourceFile = path;
        auto *unit = new SPlatformUnit;
        unit->name = QStringLiteral("Default-Host");
        unit->pop = QStringLiteral("3");
        unit->dist = QStringLiteral("GRID");
        p->units.append(unit);
        source.append(p);
    }
    SPlatformLibrary library;
    QStringList errors;
    // The library's own list is the destination and the edited list the source. The test still
    // owns the source: it is read again below and freed at the end.
    QVERIFY(library.savePlatforms(library.platformList(), source, &errors));
    QVERIFY(errors.isEmpty());

    SPlatformLibrary reread;
    reread.readPlatformFile(path);
    QCOMPARE(reread.platforms().size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(describe(reread.platforms().at(i)), describe(source.at(i)));
    QVERIFY(!contentOf(path).startsWith("<?xml"));
    SPlatformLibrary::deletePlatforms(source);
}

void TestPlatformLibrary::changedInstallationFilesGoToTheUserFolder()
{
    writeFile(userFile(), "<platforms><platform name=\"Mine\"/></platforms>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    SPlatformLibrary library;
    library.load();

    // The editor's Apply: a copy is edited, the files are marked, the list
    // saved. A renamed installation platform goes to the installation
    // file's relative path in the per-user folder (the installation is
    // untouched, as cleanup checks); removing the user's only platform
    // leaves an empty list.
    QList<SPlatform *> edited;
    // Works on a copy, so that the library's list stays as loaded until the save.
    SPlatformLibrary::assignPlatforms(edited, library.platforms());
    findPlatformByName(edited, QStringLiteral("Shared"))->name = QStringLiteral("Renamed");
    // Runs backwards because takeAt shifts the later entries down; going forwards would skip the
    // one after a removal.
    for (qsizetype i = edited.size() - 1; i >= 0; --i) {
        if (edited.at(i)->name == QLatin1String("Mine"))
            delete edited.takeAt(i);
    }
    // Has to come before the save: once "Mine" is gone, no platform in the edited list names the
    // user file, and yet that file must be rewritten.
    library.removeFiles();
    QStringList errors;
    QVERIFY2(library.savePlatforms(library.platformList(), edited, &errors), qPrintable(errors.join(u'\n')));
    QVERIFY(library.platformByName(QStringLiteral("Renamed")));
    // The whole file is compared: an empty list is a self-closed root and a newline.
    QCOMPARE(contentOf(userFile()), QByteArray("<platforms/>\n"));
    const QString copy = QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/libraries/shared.platforms");
    QVERIFY(contentOf(copy).contains("name=\"Renamed\""));
    QVERIFY(library.files().contains(copy));
    SPlatformLibrary::deletePlatforms(edited);

    // After a restart the copy is read in the installation file's place.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    // The same two warnings as in the first load, since the repeated names in the installation's
    // own file are still there.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate platform name")));
    SPlatformLibrary restarted;
    restarted.load();
    QVERIFY(restarted.platformByName(QStringLiteral("Renamed")));
    QVERIFY(!restarted.platformByName(QStringLiteral("Shared")));
    QVERIFY(!restarted.files().contains(kTree + QStringLiteral("/libraries/shared.platforms")));
}

void TestPlatformLibrary::copiesRepointTheirUsers()
{
    auto *inner = new SPlatform;
    inner->name = QStringLiteral("Inner");
    auto *outer = new SPlatform;
    outer->name = QStringLiteral("Outer");
    auto *unit = new SPlatformUnit;
    unit->name = QStringLiteral("Inner");
    outer->units.append(unit);
    // The back reference to the unit above: "Outer" uses "Inner", so it stands among the users of
    // "Inner".
    inner->users.insert(outer);
    QList<SPlatform *> source{inner, outer};
    QList<SPlatform *> target;
    SPlatformLibrary::assignPlatforms(target, source);
    QCOMPARE(namesOf(target), namesOf(source));
    // The copy's users must point at the copied "Outer", not the source one; otherwise an edit in
    // the copy would reach into the original list.
    QCOMPARE(target.at(0)->users, QSet<SPlatform *>{target.at(1)});
    QVERIFY(target.at(1)->units.at(0) != unit);

    // Renaming or deleting a platform takes it out of its users' units.
    target.at(0)->removeNameFromUnitLists();
    QVERIFY(target.at(1)->units.isEmpty());
    QVERIFY(target.at(0)->users.isEmpty());
    // The source keeps its unit, which shows that the removal went through the copied pointers
    // only.
    QCOMPARE(source.at(1)->units.size(), 1);
    // The two lists share no objects, so each is freed on its own.
    SPlatformLibrary::deletePlatforms(target);
    SPlatformLibrary::deletePlatforms(source);
}

// The class is defined in a source file, so its meta-object code has to be included after it;
// otherwise the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(TestPlatformLibrary)
#include "tst_platformlibrary.moc"
