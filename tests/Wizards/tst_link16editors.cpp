// The Link 16 editors: the NPG editor and its "npg.xml", the time-slot table
// and its ".slot" file, the gateway table and its ".link16-gateway" file.

#include "Framework/BUFDialogSeam.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SDialogRunSeam.h"
#include "Wizards/SLink16GatewayDialog.h"
#include "Wizards/SLink16SlotDialog.h"
#include "Wizards/SNpgEditor.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The path ends in a slash, so a test appends a bare file name such as "names.xml". The folder
// macro joins the literal at compile time and must itself be a string literal.
const QString kData = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/link16/");

// A file that cannot be opened reads as "<missing>", so a comparison tells it apart from a file
// that exists but is empty.
QByteArray link16ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool link16Write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, since QFile::open does not. The result is not checked
    // here: if the folder is still absent, the open below fails and the function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Takes the cells through the model's display data, so it shows what the table shows. The row's
// toLine() gives what the file gets, and the two differ wherever a default is filled in only on
// writing.
QStringList rowFields(SLink16SlotModel *model, int row)
{
    QStringList fields;
    for (int column = 0; column < model->columnCount(); ++column)
        fields.append(model->index(row, column).data().toString());
    return fields;
}

// Runs a dialog that runs itself: the action works it, its result returns.
struct RunWith
{
    // The runner takes the place of the dialog's own event loop. The action must therefore end the
    // dialog itself, by OK, Cancel or reject(), because the result is read as soon as it returns.
    explicit RunWith(std::function<void(QDialog *)> action)
    {
        SDialogRunSeam::setRunner([action](QDialog *dialog) {
            action(dialog);
            return dialog->result();
        });
    }
    // Puts an empty runner back. An instance therefore has to live in a block that also encloses
    // the call which runs the dialog.
    ~RunWith() { SDialogRunSeam::setRunner({}); }
};

// Answers file questions from a queue, one path for each question, and records their captions. An
// empty string in the queue stands for Cancel; once the queue is used up, a default Answer goes
// back.
struct AnswerSaves
{
    explicit AnswerSaves(QStringList answers)
    {
        // The lambda is mutable because takeFirst() uses up its own copy of the list. It also
        // holds this, so the object must stay where it was made until the destructor removes the
        // answerer.
        BUFDialogSeam::setAnswerer([this, answers](const BUFDialogSeam::Request &request) mutable {
            requests.append(request.caption);
            BUFDialogSeam::Answer answer;
            if (!answers.isEmpty()) {
                const QString path = answers.takeFirst();
                answer.accepted = !path.isEmpty();
                if (answer.accepted)
                    answer.paths = QStringList{path};
            }
            return answer;
        });
    }
    ~AnswerSaves() { BUFDialogSeam::setAnswerer({}); }
    QStringList requests;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. init() and cleanup() surround
// each test, and each row of a test that has a _data slot, so rows share nothing but what init()
// leaves in place.
class TestLink16Editors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void npgXmlForm();
    void npgXmlReading();
    void npgUserCopy_data();
    void npgUserCopy();
    void npgUnreadCopyNotOverwritten();
    void npgEditorTable();
    void npgLoadedLineShowsInItsRow();
    void npgApplyMarksModified_data();
    void npgApplyMarksModified();

    void slotLines_data();
    void slotLines();
    void slotFileRead();
    void slotGrowthAndDeletes();
    void slotInsertReceive();
    void slotListsNarrow();
    void slotDefaultNameAndSave();
    void slotSaveFailureAsks();

    void gatewayRows();
    void gatewayEditorChoices();

private:
    SSubnet3D *link16Subnet(int devices);

    // Held by pointer because it is made in initTestCase(), not when the test object is
    // constructed.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // The KELIO_HOME in force after the catalogue was loaded; cleanup() puts it back after each
    // test.
    QByteArray m_kelioHome;
    // One folder serves the whole run, so files written to it outlast a test unless init() removes
    // them.
    QTemporaryDir m_install;
    // Opened afresh by init() for each test, so a pointer taken from it must not be kept from one
    // test to the next.
    S3DVisualizerScenario *m_scenario = nullptr;
    // The devices link16Subnet() made, in order of creation. Tests use the position to pick a
    // station and id() to name it.
    QList<SNode3D *> m_devices;
};

void TestLink16Editors::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
    // Must be saved before the first init(), which points the variable at the test's own
    // installation folder.
    m_kelioHome = qgetenv("KELIO_HOME");
}

void TestLink16Editors::init()
{
    // An installation of our own: its npg.xml is what each test puts there.
    qputenv("KELIO_HOME", m_install.path().toUtf8());
    // Both copies go, because the editor chooses between them by existence and age. A copy left by
    // an earlier test or data row would change which names are read. Removing a file that is not
    // there does no harm.
    QFile::remove(m_install.path() + QStringLiteral("/gui/settings/npg.xml"));
    QFile::remove(SNpgEditor::userNpgPath());
    m_scenario = KelioTest::openScenario();
    m_devices.clear();
}

void TestLink16Editors::cleanup()
{
    qputenv("KELIO_HOME", m_kelioHome);
    KelioTest::closeAll();
}

// Builds a wireless subnet that runs MAC-LINK-16 and joins the given number of new devices to it.
// It needs the scenario init() opened, and it appends to m_devices, so a second call in one test
// would add to the first call's devices.
SSubnet3D *TestLink16Editors::link16Subnet(int devices)
{
    auto *subnet = new SSubnet3D(SComponentKind::WirelessSubnet, 0, m_scenario->rootHierarchy());
    m_scenario->subnetAddressManager()->assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    subnet->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0);
    for (int i = 0; i < devices; ++i) {
        SNode3D *device = KelioTest::addDevice(m_scenario);
        m_devices.append(device);
        // The link is what makes the device a member of the subnet; npgEditorTable() checks that
        // members() lists the ids in the order of joining.
        KelioTest::joinWithLink(m_scenario, device, subnet);
    }
    return subnet;
}

// ---- npg.xml ----

void TestLink16Editors::npgXmlForm()
{
    // The keys count from 0 and the ids in the file from 1: key 0 is written as id 1 and key 599
    // as id 600.
    QMap<int, QString> names;
    names.insert(0, QStringLiteral("A&B <\"x'>"));
    names.insert(1, QString()); // an empty name is not written
    names.insert(599, QStringLiteral("past the rows")); // every name held is
    // The first name holds all five characters XML reserves. The attribute stands in single
    // quotes, so a bare apostrophe in the name would end it early.
    QCOMPARE(SNpgEditor::npgXml(names),
             QByteArray("<npgs>\n<npg id='1' name='A&amp;B &lt;&quot;x&apos;&gt;' />\n"
                        "<npg id='600' name='past the rows' />\n</npgs>\n"));
    // And reads back as it was.
    QByteArray bytes = SNpgEditor::npgXml(names);
    // QBuffer works on the array it is given and does not copy it, so bytes has to outlive the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QMap<int, QString> read;
    QVERIFY(SNpgEditor::parseNpgXml(&buffer, &read, nullptr));
    // The empty name was never written, so it cannot come back and leaves the expected map.
    names.remove(1);
    QCOMPARE(read, names);
}

void TestLink16Editors::npgXmlReading()
{
    QFile file(kData + QStringLiteral("names.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<int, QString> names;
    QString problem;
    QVERIFY(SNpgEditor::parseNpgXml(&file, &names, &problem));
    // The later of two ids wins; ids 0, negative and words are ignored; an
    // "npg" counts wherever it stands.
    QMap<int, QString> expected{{0, QStringLiteral("Surveillance")}, {1, QStringLiteral("Later")},
                                {6, QStringLiteral("Deep <7>")}};
    QCOMPARE(names, expected);

    QFile broken(kData + QStringLiteral("broken.xml"));
    QVERIFY(broken.open(QIODevice::ReadOnly));
    // Emptied so that "First" below can only have come from the broken file.
    names.clear();
    QVERIFY(!SNpgEditor::parseNpgXml(&broken, &names, &problem));
    // A failed read still hands over the names found before the error.
    // npgUnreadCopyNotOverwritten() relies on this too, when the editor shows "First" from the
    // same file.
    QCOMPARE(names, (QMap<int, QString>{{0, QStringLiteral("First")}}));
    QVERIFY2(problem.startsWith(QStringLiteral("line ")), qPrintable(problem));
}

void TestLink16Editors::npgUserCopy_data()
{
    QTest::addColumn<bool>("installed");
    // The age is taken off the installation's time stamp: 5 gives a copy five seconds older, -5
    // one five seconds newer. Since -1 means no copy, an age of one second newer cannot be tested.
    QTest::addColumn<int>("userAge"); // seconds the user's copy is older; -1: none
    QTest::addColumn<QString>("name"); // the name NPG 1 then has
    QTest::newRow("missing: seeded") << true << -1 << "Installed";
    QTest::newRow("older: renewed") << true << 5 << "Installed";
    // On equal times the user's copy wins; only a strictly older one is replaced.
    QTest::newRow("same second: kept") << true << 0 << "Mine";
    QTest::newRow("newer: kept") << true << -5 << "Mine";
    // The age of 5 would bring a renewal if there were an installed copy; with none to copy from,
    // the user's names stay.
    QTest::newRow("no installation copy: kept") << false << 5 << "Mine";
}

void TestLink16Editors::npgUserCopy()
{
    QFETCH(bool, installed);
    QFETCH(int, userAge);
    QFETCH(QString, name);
    const QString install = SNpgEditor::installedNpgPath();
    // The base lies 100 seconds back, so that even the copy that is five seconds newer has a time
    // in the past.
    const QDateTime now = QDateTime::currentDateTime().addSecs(-100);
    if (installed) {
        QVERIFY(link16Write(install, "<npgs>\n<npg id='1' name='Installed' />\n</npgs>\n"));
        QFile stamped(install);
        // setFileTime() needs an open file. ReadWrite keeps the contents just written, where
        // WriteOnly alone would truncate them.
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(now, QFileDevice::FileModificationTime));
    }
    // Lets through the ages -5, 0 and 5 and stops -1, for which no user's copy may exist.
    if (userAge >= -5 && userAge != -1) {
        QVERIFY(link16Write(SNpgEditor::userNpgPath(), "<npgs>\n<npg id='1' name='Mine' />\n</npgs>\n"));
        QFile user(SNpgEditor::userNpgPath());
        QVERIFY(user.open(QIODevice::ReadWrite));
        QVERIFY(user.setFileTime(now.addSecs(-userAge), QFileDevice::FileModificationTime));
    }
    // The constructor alone settles which copy is used and reads it; no owner is needed for the
    // names to be there.
    SNpgEditor editor;
    QCOMPARE(editor.npgNames().value(0), name);
    // The installation's copy is only read.
    if (installed)
        QCOMPARE(link16ReadAll(install), QByteArray("<npgs>\n<npg id='1' name='Installed' />\n</npgs>\n"));
}

void TestLink16Editors::npgUnreadCopyNotOverwritten()
{
    QVERIFY(link16Write(SNpgEditor::userNpgPath(), link16ReadAll(kData + QStringLiteral("broken.xml"))));
    const QStringList &log = SVisualizerApp::instance()->gui()->errorLogMessages();
    // The log belongs to the application and may already hold messages, so only its growth counts.
    const qsizetype before = log.size();
    KelioTest::BoxRecorder boxes;
    SNpgEditor editor;
    QCOMPARE(editor.npgNames().value(0), QStringLiteral("First"));
    QVERIFY(log.size() > before);
    QVERIFY2(log.last().startsWith(QStringLiteral("Warning: ")) && log.last().contains(SNpgEditor::userNpgPath())
                 && log.last().contains(QStringLiteral("line ")),
             qPrintable(log.last()));
    // A real change, so that Apply has something it would otherwise save.
    editor.setNpgName(1, QStringLiteral("New"));
    editor.applyButton->click();
    // click() does nothing on a disabled button, while emitting released() reaches the connected
    // slots either way. The refusal to save is thus tried whatever state the button is in.
    emit editor.applyButton->released();
    QVERIFY(!boxes.boxes().isEmpty());
    // The user's file stays byte for byte as it was. Saving would have replaced it with just the
    // names read before the error and lost the rest.
    QCOMPARE(link16ReadAll(SNpgEditor::userNpgPath()), link16ReadAll(kData + QStringLiteral("broken.xml")));
}

void TestLink16Editors::npgEditorTable()
{
    SSubnet3D *subnet = link16Subnet(3);
    QList<qint32> ids;
    for (SNode3D *device : std::as_const(m_devices))
        ids.append(device->id());
    QCOMPARE(subnet->members(), QList<int>(ids.cbegin(), ids.cend()));
    subnet->setVariable(new SModVariableEntry(QStringLiteral("MAX-NPG-INDEX"), QStringLiteral("3"), 0));
    // NPG 5 lies beyond the three rows that MAX-NPG-INDEX gives, so the table cannot show it but
    // the save must carry it along.
    QVERIFY(link16Write(SNpgEditor::userNpgPath(), "<npgs>\n<npg id='5' name='Five' />\n</npgs>\n"));
    int rows = 0;
    QStringList assigned;
    {
        // setOwner() runs the dialog, so this action works inside that call, after the rows have
        // been filled.
        RunWith run([&](QDialog *dialog) {
            auto *editor = qobject_cast<SNpgEditor *>(dialog);
            rows = editor->model()->rowCount();
            // Row 2 (NPG 2): type into its name and station cells.
            const QModelIndex name = editor->model()->index(1, 1);
            const QModelIndex stations = editor->model()->index(1, 2);
            editor->model()->setData(name, QStringLiteral("A&B"));
            // Pieces that are no number and stations that are no member go.
            editor->model()->setData(stations, QStringLiteral("%1,,99  %2, x").arg(ids.at(0)).arg(ids.at(2)));
            // Clicking a row fills the two station lists from it, so this has to follow the edit
            // for the lists to show the new stations.
            editor->on_tableView_npgTable_clicked(stations);
            for (int i = 0; i < editor->assignedStationList->count(); ++i)
                assigned.append(editor->assignedStationList->item(i)->text());
            // Cell 0 never takes a value.
            QVERIFY(!editor->model()->setData(editor->model()->index(1, 0), QStringLiteral("9")));
            editor->on_okButton_released();
        });
        SNpgEditor editor;
        QCOMPARE(editor.setOwner(subnet), int(QDialog::Accepted));
    }
    QCOMPARE(rows, 3);
    QCOMPARE(assigned, (QStringList{QString::number(ids.at(0)), QString::number(ids.at(2))}));
    // The map counts from 0, so the row of NPG 2 is stored under key 1. NPGs without stations get
    // no entry.
    QCOMPARE(subnet->npgMembers(), (QMap<qint32, QSet<qint32>>{{1, {ids.at(0), ids.at(2)}}}));
    // The name of NPG 5 is past the rows shown, and kept.
    QCOMPARE(link16ReadAll(SNpgEditor::userNpgPath()),
             QByteArray("<npgs>\n<npg id='2' name='A&amp;B' />\n<npg id='5' name='Five' />\n</npgs>\n"));

    // "<<" empties the NPG whatever is selected; Cancel after Apply keeps
    // what was applied.
    {
        RunWith run([&](QDialog *dialog) {
            auto *editor = qobject_cast<SNpgEditor *>(dialog);
            editor->on_applyButton_released();
            // Column 0 is enough: a click on any cell picks the NPG of its row, here NPG 2 with
            // the two stations applied before.
            editor->on_tableView_npgTable_clicked(editor->model()->index(1, 0));
            editor->on_moveAllToLeft_released();
            QCOMPARE(editor->assignedStationList->count(), 0);
            QCOMPARE(editor->availableStationList->count(), 3);
            editor->on_cancelButton_released();
        });
        SNpgEditor editor;
        QCOMPARE(editor.setOwner(subnet), int(QDialog::Rejected));
    }
    // Apply had stored the two stations before the list was emptied, and Cancel drops only what
    // came after it.
    QCOMPARE(subnet->npgMembers().value(1), (QSet<qint32>{ids.at(0), ids.at(2)}));

    // Not a whole number from 1 to 512: 512 rows and a warning naming it.
    subnet->setVariable(new SModVariableEntry(QStringLiteral("MAX-NPG-INDEX"), QStringLiteral("600"), 0));
    {
        RunWith run([&](QDialog *dialog) {
            rows = qobject_cast<SNpgEditor *>(dialog)->model()->rowCount();
            dialog->reject();
        });
        SNpgEditor editor;
        editor.setOwner(subnet);
    }
    QCOMPARE(rows, 512);
    const QStringList &log = SVisualizerApp::instance()->gui()->errorLogMessages();
    QVERIFY(log.last().startsWith(QStringLiteral("Warning: ")) && log.last().contains(QStringLiteral("MAX-NPG-INDEX")));
}

void TestLink16Editors::npgLoadedLineShowsInItsRow()
{
    // The subnet's map is keyed by NPG number - 1: NPG[1] is row "1".
    SSubnet3D *subnet = link16Subnet(2);
    subnet->setNpgMembers({{0, {m_devices.at(0)->id(), m_devices.at(1)->id()}}});
    QString shown;
    QString index;
    {
        RunWith run([&](QDialog *dialog) {
            auto *editor = qobject_cast<SNpgEditor *>(dialog);
            index = editor->model()->index(0, 0).data().toString();
            shown = editor->model()->index(0, 2).data().toString();
            dialog->reject();
        });
        SNpgEditor editor;
        editor.setOwner(subnet);
    }
    QCOMPARE(index, QStringLiteral("1"));
    // The ids sit in a QSet, which has no order of its own, so this also fixes the order shown:
    // the device made first comes first, parted by a comma and a space.
    QCOMPARE(shown, QStringLiteral("%1, %2").arg(m_devices.at(0)->id()).arg(m_devices.at(1)->id()));
}

void TestLink16Editors::npgApplyMarksModified_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("stations assigned") << true;
    QTest::newRow("nothing changed") << false;
}

void TestLink16Editors::npgApplyMarksModified()
{
    QFETCH(bool, change);
    SSubnet3D *subnet = link16Subnet(2);
    subnet->setVariable(new SModVariableEntry(QStringLiteral("MAX-NPG-INDEX"), QStringLiteral("3"), 0));
    subnet->setNpgMembers({{0, {m_devices.at(0)->id()}}});
    // Only a shown scenario keeps the modified mark.
    QWidget view;
    m_scenario->rootHierarchy()->setSplitView(&view);
    // Building the subnet and setting its variables may already have marked the scenario, so the
    // mark is cleared last; what is read later comes from the editor.
    m_scenario->setModified(false);
    {
        RunWith run([&](QDialog *dialog) {
            auto *editor = qobject_cast<SNpgEditor *>(dialog);
            if (change)
                editor->model()->setData(editor->model()->index(1, 2), QString::number(m_devices.at(1)->id()));
            // Apply is what stores and marks; the Cancel after it only closes the dialog and must
            // not take the mark back.
            editor->on_applyButton_released();
            editor->on_cancelButton_released();
        });
        SNpgEditor editor;
        editor.setOwner(subnet);
    }
    // Read while the view is still attached, and compared only after it is detached. A failing
    // QCOMPARE returns at once, which would leave the hierarchy pointing at a view that has gone
    // out of scope.
    const bool modified = m_scenario->isModified();
    m_scenario->rootHierarchy()->setSplitView(nullptr);
    QCOMPARE(modified, change);
    // The change adds key 1 beside the key 0 set above; without it the one entry stays.
    QCOMPARE(subnet->npgMembers().size(), change ? 2 : 1);
}

// ---- time-slot table ----

void TestLink16Editors::slotLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("written");
    // What the written line gives when read and written again (the same
    // unless told).
    QTest::addColumn<QString>("rewritten");
    // The lower-case t is taken as Transmit and written as T. The last three cells stay blank in
    // the table, and only the written line fills them with 0, STD-DP and D.
    QTest::newRow("letters") << "5 3 t A-10-9"
                             << QStringList{"5", "3. Three", "Transmit", "A", "10", "9", "0", "", "", ""}
                             << "5 3 T A-10-9 0 0 STD-DP D" << QString();
    // A run of dashes counts as one separator, so A--10---9 gives the same three cells as A-10-9.
    QTest::newRow("runs of dashes") << "5 3 R A--10---9 0 4 P2SP PTT"
                                    << QStringList{"5", "3. Three", "Receive", "A", "10", "9", "0", "4", "P2SP", "PTT"}
                                    << "5 3 R A-10-9 0 4 P2SP PTT" << QString();
    // The cell keeps the text x, but the file needs a number there and gets -1.
    QTest::newRow("NPG no number") << "5 x T A-1-2"
                                   << QStringList{"5", "x", "Transmit", "A", "1", "2", "0", "", "", ""}
                                   << "5 -1 T A-1-2 0 0 STD-DP D" << QString();
    // Only the number before the dot counts. The name is looked up afresh, and as NPG 4 has none
    // in the test's data, "Old" gives way to an empty name.
    QTest::newRow("NPG with a name") << "5 4.Old T A-1-2"
                                     << QStringList{"5", "4. ", "Transmit", "A", "1", "2", "0", "", "", ""}
                                     << "5 4 T A-1-2 0 0 STD-DP D" << QString();
    QTest::newRow("relay delay 0 shows 6") << "5 3 Y A-1-2 0"
                                           << QStringList{"5", "3. Three", "Relay", "A", "1", "2", "6", "", "", ""}
                                           << "5 3 Y A-1-2 6 0 STD-DP D" << QString();
    // The one row that does not settle at once: the blank delay is written as 0, and a relay delay
    // of 0 reads back as 6, so the second writing differs from the first.
    QTest::newRow("relay without delay") << "5 3 Y A-1-2"
                                         << QStringList{"5", "3. Three", "Relay", "A", "1", "2", "", "", "", ""}
                                         << "5 3 Y A-1-2 0 0 STD-DP D" << "5 3 Y A-1-2 6 0 STD-DP D";
    // A transmit row has no delay of its own, so the 12 is dropped for 0. The unknown type Q below
    // becomes Transmit and loses its 12 the same way.
    QTest::newRow("transmit delay is 0") << "5 3 T A-1-2 12"
                                         << QStringList{"5", "3. Three", "Transmit", "A", "1", "2", "0", "", "", ""}
                                         << "5 3 T A-1-2 0 0 STD-DP D" << QString();
    QTest::newRow("unknown type") << "5 3 Q A-1-2 12"
                                  << QStringList{"5", "3. Three", "Transmit", "A", "1", "2", "0", "", "", ""}
                                  << "5 3 T A-1-2 0 0 STD-DP D" << QString();
    // Two parts fill two cells. A row that lacks one of the needed cells gives an empty line,
    // which is how it stays out of the file.
    QTest::newRow("short: not written") << "5 3"
                                        << QStringList{"5", "3. Three", "", "", "", "", "", "", "", ""} << "" << QString();
    QTest::newRow("extra parts ignored") << "5 3 T A-1-2 0 1 P4SP DSR more"
                                         << QStringList{"5", "3. Three", "Transmit", "A", "1", "2", "0", "1", "P4SP", "DSR"}
                                         << "5 3 T A-1-2 0 1 P4SP DSR" << QString();
}

void TestLink16Editors::slotLines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QString, written);
    QFETCH(QString, rewritten);
    SLink16SlotModel model;
    // Key 2 is NPG 3, hence "3. Three" in the rows. No stations are given, and lines are still
    // taken as they stand: reading does not check the node against the NPG.
    model.setNpgData({{2, QStringLiteral("Three")}}, {});
    model.setRowFromLine(0, line);
    QCOMPARE(rowFields(&model, 0), fields);
    QCOMPARE(model.rowAt(0)->toLine(), written);
    if (written.isEmpty())
        return;
    // What is written reads back as itself.
    SLink16SlotModel again;
    again.setNpgData({{2, QStringLiteral("Three")}}, {});
    again.setRowFromLine(0, written);
    QCOMPARE(again.rowAt(0)->toLine(), rewritten.isEmpty() ? written : rewritten);
}

void TestLink16Editors::slotFileRead()
{
    QTemporaryDir dir;
    SLink16SlotDialog dialog;
    // Something left from before: an import starts from 10 blank rows.
    dialog.model()->setRowFromLine(12, QStringLiteral("1 1 T A-1-1"));
    dialog.readFile(kData + QStringLiteral("mixed.slot"));
    SLink16SlotModel *model = dialog.model();
    // Four used lines, three complete: 10 + 3 rows.
    QCOMPARE(model->rowCount(), 13);
    QCOMPARE(model->rowAt(0)->toLine(), QStringLiteral("5 3 T A-10-9 0 0 STD-DP D"));
    QCOMPARE(model->rowAt(1)->toLine(), QStringLiteral("6 3 R B-11-8 0 4 P2SP DSR"));
    // The short line keeps its place in the table as row 2, although it adds no blank row and is
    // left out of fileText().
    QCOMPARE(rowFields(model, 2), (QStringList{"7", "2. ", "", "", "", "", "", "", "", ""}));
    QCOMPARE(model->rowAt(3)->toLine(), QStringLiteral("9 -1 Y C-0-15 0 0 STD-DP D"));
    QCOMPARE(model->rowAt(4)->state(), 0);
    // Row 12 is where the line from before the import was aimed; state 0 means blank, so nothing
    // of it is left.
    QCOMPARE(model->rowAt(12)->state(), 0);
    QCOMPARE(model->fileText(), QByteArray("5 3 T A-10-9 0 0 STD-DP D\n6 3 R B-11-8 0 4 P2SP DSR\n"
                                           "9 -1 Y C-0-15 0 0 STD-DP D\n"));

    // A folder or a missing file reads nothing; the folder says why.
    KelioTest::BoxRecorder boxes;
    dialog.readFile(dir.path());
    QCOMPARE(boxes.boxes().size(), 1);
    dialog.readFile(dir.path() + QStringLiteral("/none.slot"));
    // Still the one box from the folder: a missing file is passed over in silence. Neither call
    // touches the rows already read.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(model->rowAt(0)->toLine(), QStringLiteral("5 3 T A-10-9 0 0 STD-DP D"));
    // A relative name is not looked for in the process's folder.
    QVERIFY(QDir::setCurrent(kData));
    dialog.readFile(QStringLiteral("mixed.slot"));
    QCOMPARE(model->rowCount(), 13);
}

void TestLink16Editors::slotGrowthAndDeletes()
{
    SLink16SlotDialog dialog;
    SLink16SlotModel *model = dialog.model();
    QCOMPARE(model->rowCount(), 10);
    QCOMPARE(model->headerData(9, Qt::Vertical).toInt(), 10);
    // Five of the six cells a row needs. The sixth, column 5, completes it and brings one new
    // blank row, so the count goes from 10 to 11 only then.
    const QStringList cells{"5", "3", "Transmit", "A", "10"};
    for (int column = 0; column < cells.size(); ++column)
        QVERIFY(model->setData(model->index(0, column), cells.at(column)));
    QCOMPARE(model->rowCount(), 10);
    QVERIFY(model->setData(model->index(0, 5), QStringLiteral("9")));
    QCOMPARE(model->rowCount(), 11);
    // Completing it again adds nothing.
    QVERIFY(model->setData(model->index(0, 5), QStringLiteral("8")));
    QCOMPARE(model->rowCount(), 11);
    // The table has ten columns, 0 to 9, so column 10 is refused.
    QVERIFY(!model->setData(model->index(0, 10), QStringLiteral("x")));

    // L0 L0 L1 L1 L2, a partly filled row between: the partial row stays.
    const QStringList lines{"1 1 T A-1-1", "1 1 T A-1-1", "2 1 T A-1-1", "2 1 T A-1-1", "3 1 T A-1-1"};
    model->resetRows();
    for (int i = 0; i < lines.size(); ++i)
        model->setRowFromLine(i, lines.at(i));
    model->setRowFromLine(5, QStringLiteral("4 1"));
    model->setRowFromLine(6, QStringLiteral("4 1"));
    // Taken before the deletion, which must make up for each removed row with a blank one at the
    // end.
    const int count = model->rowCount();
    dialog.pushButton_deleteDuplicates->click();
    emit dialog.pushButton_deleteDuplicates->released();
    QCOMPARE(model->rowCount(), count);
    QStringList left;
    // Seven characters, as in "1 1 T A", are enough to tell the lines apart. A partial row has no
    // line, so its node id stands in for it.
    for (int row = 0; row < 6; ++row)
        left.append(model->rowAt(row)->toLine().isEmpty() ? model->rowAt(row)->nodeIdText()
                                                          : model->rowAt(row)->toLine().left(7));
    // Of 1 1 2 2 3 the first of each pair stays. The two rows "4 1" are alike but incomplete, so
    // they do not count as duplicates, and a blank row follows them.
    QCOMPARE(left, (QStringList{"1 1 T A", "2 1 T A", "3 1 T A", "4", "4", ""}));

    // Deleting two selected rows keeps the count, blank rows at the end.
    dialog.tableView_slotData->selectRow(0);
    // Rows 0 and 2 are not neighbours, so removing one shifts the other. Had the wrong row gone,
    // "2 1 T A" would not end up on top.
    dialog.tableView_slotData->selectionModel()->select(model->index(2, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    emit dialog.pushButton_deleteRows->released();
    QCOMPARE(model->rowCount(), count);
    QCOMPARE(model->rowAt(0)->toLine().left(7), QStringLiteral("2 1 T A"));
    QCOMPARE(model->rowAt(count - 1)->state(), 0);
    // The context menu's Select All and Delete do the same.
    dialog.contextualMenuTriggered(dialog.contextMenu()->actions().last());
    dialog.contextualMenuTriggered(dialog.contextMenu()->actions().first());
    QCOMPARE(model->rowCount(), count);
    QCOMPARE(model->fileText(), QByteArray());
}

void TestLink16Editors::slotInsertReceive()
{
    SLink16SlotDialog dialog;
    SLink16SlotModel *model = dialog.model();
    // NPG 2, key 1, has the stations 4, 5 and 6. A transmit row of station 4 therefore calls for
    // receive rows for 5 and 6, and one of node 9, which is no member, for all three.
    model->setNpgData({{1, QStringLiteral("Two")}}, {{1, {4, 5, 6}}});
    model->setRowFromLine(0, QStringLiteral("4 2 T A-3-1 0 7"));
    // No type but an NPG: a transmit row, incomplete.
    model->setRowFromLine(1, QStringLiteral("9 2"));
    emit dialog.pushButton_insertReceive->released();
    QStringList lines;
    for (int row = 0; row < 6; ++row)
        lines.append(model->rowAt(row)->toLine().isEmpty()
                         ? model->rowAt(row)->nodeIdText() + QLatin1Char('|') + model->rowAt(row)->type() + QLatin1Char('|')
                               + model->rowAt(row)->field(SLink16SlotRow::Delay)
                         : model->rowAt(row)->toLine());
    // The receive rows go right below the row they belong to and copy its slot cells, which pushes
    // node 9 down to row 3. Its own receive rows are as incomplete as it is and have the delay 0;
    // the one for station 6 lies past the six rows looked at.
    QCOMPARE(lines, (QStringList{"4 2 T A-3-1 0 7 STD-DP D", "5 2 R A-3-1 0 7 STD-DP D", "6 2 R A-3-1 0 7 STD-DP D",
                                 "9||", "4|Receive|0", "5|Receive|0"}));
    const QByteArray once = model->fileText();
    const int rows = model->rowCount();
    // Once more: no allocation is made twice.
    model->rowAt(3)->setType(QStringLiteral("R"));
    emit dialog.pushButton_insertReceive->released();
    QCOMPARE(model->fileText(), once);
    // The text leaves out incomplete rows, so only the count would show a second set of those.
    QCOMPARE(model->rowCount(), rows);
}

void TestLink16Editors::slotListsNarrow()
{
    SLink16SlotDialog dialog;
    SLink16SlotModel *model = dialog.model();
    SLink16SlotDelegate *delegate = dialog.delegate();
    // Without an owner only the blank entries.
    QCOMPARE(delegate->choices(model->index(0, 0)), QStringList{QString()});
    QCOMPARE(delegate->choices(model->index(0, 1)), QStringList{QString()});
    model->setNpgData({{0, QStringLiteral("One")}}, {{0, {1, 2}}, {1, {2, 3}}});
    // Station 2 belongs to both NPGs and is offered once; the ids come in rising order after the
    // blank entry.
    QCOMPARE(delegate->choices(model->index(0, 0)), (QStringList{"", "1", "2", "3"}));
    QCOMPARE(delegate->choices(model->index(0, 1)), (QStringList{"", "1. One", "2. "}));
    model->setData(model->index(0, 0), QStringLiteral("3"));
    // Station 3 is a member of NPG 2 only, so NPG 1 drops out of the list. Row 1 below narrows the
    // other way, by its own NPG and not by what row 0 holds.
    QCOMPARE(delegate->choices(model->index(0, 1)), (QStringList{"", "2. "}));
    model->setData(model->index(1, 1), QStringLiteral("1. One"));
    QCOMPARE(delegate->choices(model->index(1, 0)), (QStringList{"", "1", "2"}));
    // An editor left on an empty cell stores its first choice.
    QTableView view;
    view.setModel(model);
    QWidget *editor = delegate->createEditor(view.viewport(), QStyleOptionViewItem(), model->index(2, 4));
    delegate->setEditorData(editor, model->index(2, 4));
    delegate->setModelData(editor, model, model->index(2, 4));
    QCOMPARE(model->index(2, 4).data().toString(), QStringLiteral("0"));
    delete editor;
    editor = delegate->createEditor(view.viewport(), QStyleOptionViewItem(), model->index(2, 8));
    delegate->setEditorData(editor, model->index(2, 8));
    delegate->setModelData(editor, model, model->index(2, 8));
    QCOMPARE(model->index(2, 8).data().toString(), QStringLiteral("STD-DP"));
    delete editor;
}

void TestLink16Editors::slotDefaultNameAndSave()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/demo")));
    // The temporary folder may be reached through a symbolic link, and the dialog gives canonical
    // paths, so the expected path has to be resolved too.
    const QString base = QDir(dir.path()).canonicalPath();
    SLink16SlotDialog dialog;
    dialog.setFilePath(dir.path() + QStringLiteral("/demo"));
    QCOMPARE(dialog.baseFolder(), base);
    // The folder gives the file its name and its parent gives the place: .../demo leads to
    // .../demo.slot, beside the folder and not in it.
    QCOMPARE(dialog.fileName(), base + QStringLiteral("/demo.slot"));
    // A path that is not a folder changes nothing.
    dialog.setFilePath(dir.path() + QStringLiteral("/none"));
    QCOMPARE(dialog.fileName(), base + QStringLiteral("/demo.slot"));

    // OK writes the file that does not exist yet, then accepts.
    AnswerSaves answers({});
    dialog.model()->setRowFromLine(0, QStringLiteral("5 3 t A-10-9"));
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(answers.requests.isEmpty());
    QCOMPARE(link16ReadAll(base + QStringLiteral("/demo.slot")), QByteArray("5 3 T A-10-9 0 0 STD-DP D\n"));
}

void TestLink16Editors::slotSaveFailureAsks()
{
    // No scenario file: a relative name has no folder, so OK asks.
    QTemporaryDir dir;
    SLink16SlotDialog dialog;
    dialog.setFileName(QStringLiteral("relative.slot"));
    dialog.model()->setRowFromLine(0, QStringLiteral("5 3 t A-10-9"));
    {
        // Cancelled: the dialog stays open and nothing is written.
        AnswerSaves answers({QString()});
        dialog.on_buttonBox_accepted();
        QCOMPARE(answers.requests, QStringList{"Save File"});
        // Rejected is also the result a QDialog starts with, so this shows that the dialog was not
        // accepted, not that it was closed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        // A file under a regular file cannot be written: the reason shows,
        // then the question again.
        QFile plain(dir.path() + QStringLiteral("/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        KelioTest::BoxRecorder boxes;
        AnswerSaves answers({plain.fileName() + QStringLiteral("/x.slot"), dir.path() + QStringLiteral("/ok.slot")});
        dialog.on_buttonBox_accepted();
        // One question for the path that fails and one for the path that works; only the failure
        // brings a box.
        QCOMPARE(answers.requests.size(), 2);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(boxes.boxes().first().text.contains(plain.fileName() + QStringLiteral("/x.slot")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The path that was written becomes the dialog's file name, in place of the relative one.
        QCOMPARE(dialog.fileName(), dir.path() + QStringLiteral("/ok.slot"));
        QCOMPARE(link16ReadAll(dialog.fileName()), QByteArray("5 3 T A-10-9 0 0 STD-DP D\n"));
    }
}

// ---- gateway table ----

void TestLink16Editors::gatewayRows()
{
    SLink16GatewayDialog dialog;
    SLink16GatewayModel *model = dialog.model();
    QCOMPARE(model->rowCount(), 10);
    dialog.readFile(kData + QStringLiteral("mixed.link16-gateway"));
    // Two complete lines: 12 rows; TOS9 stays; a short line is not written.
    QCOMPARE(model->rowCount(), 12);
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("TOS9"));
    // State 1 means partly filled, against 0 for a blank row. The short line sits in the table
    // like this but gives fileText() nothing.
    QCOMPARE(model->rowAt(2)->state(), 1);
    // TOS9 goes out as it came in, even though the editor for that column does not offer it.
    QCOMPARE(model->fileText(),
             QByteArray("12 3 TOS2 40 TRAFFIC-GEN\n13 4 TOS9 41 MESSENGER-APP\n"));
    // Setters drop white space wherever it stands.
    QVERIFY(model->setData(model->index(3, 0), QStringLiteral(" 1 2\t")));
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("12"));
    QVERIFY(!model->setData(model->index(3, 5), QStringLiteral("x")));
    // Column 0 already holds 12, so columns 1 to 4 complete row 3, and the table grows by one
    // blank row from 12 to 13.
    for (int column = 1; column < 5; ++column)
        model->setData(model->index(3, column), QStringLiteral("v%1").arg(column));
    QCOMPARE(model->rowCount(), 13);
}

void TestLink16Editors::gatewayEditorChoices()
{
    SLink16GatewayDialog dialog;
    SLink16GatewayModel *model = dialog.model();
    model->setRowFromLine(0, QStringLiteral("12 3 TOS9 40 traffic-gen"));
    SLink16GatewayDelegate *delegate = dialog.delegate();
    QTableView view;
    view.setModel(model);
    // TOS9 is not offered: the editor opens blank, and leaving it clears.
    auto *type = qobject_cast<QComboBox *>(delegate->createEditor(view.viewport(), {}, model->index(0, 2)));
    QVERIFY(type);
    delegate->setEditorData(type, model->index(0, 2));
    QCOMPARE(type->currentText(), QString());
    // The blank choice is written over TOS9, so merely opening and leaving this editor loses a
    // value it does not know.
    delegate->setModelData(type, model, model->index(0, 2));
    QCOMPARE(model->index(0, 2).data().toString(), QString());
    delete type;
    // The application matches whatever the letter case.
    auto *application = qobject_cast<QComboBox *>(delegate->createEditor(view.viewport(), {}, model->index(0, 4)));
    delegate->setEditorData(application, model->index(0, 4));
    QCOMPARE(application->currentText(), QStringLiteral("TRAFFIC-GEN"));
    delete application;
}

// Makes main() with the application object the dialogs need. Because the Q_OBJECT class is
// declared in a .cpp file, its moc output has to be included below.
QTEST_MAIN(TestLink16Editors)
#include "tst_link16editors.moc"
