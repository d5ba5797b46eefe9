// Bytes pick actions of the Multicast Group Editor over a small scenario
// (three IPv4 nodes, one of them dual-stack): adds, deletes, addresses, row
// and cell edits, version switches, sources, a fuzzed import, Apply and
// Cancel; boxes are answered unattended. After each successful Apply the
// ".member" text written from the scenario reads back to the same text.

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SMulticast.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Plays one editor session per input against a freshly built scenario, while the application, home
// folder and unattended mode are set up once and kept for later inputs. FuzzMulticastBytes hands
// the bytes out front to back: one byte picks the action of a step and the action draws its row,
// column or text from the same reader. The widgets are found by object name and edited directly,
// then the editor's own slots are called. When Apply succeeds, a second SMulticast reads the
// written text while the scenario's group table is emptied and later put back.
struct FuzzMulticastBytes
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    // Returns 0 once the input is used up, so an action cut off in the middle still gets valid
    // operands, such as row 0.
    int next() { return at < size ? data[at++] : 0; }
    QString text()
    {
        // Lengths run from 0 to 23: a byte of 30 gives 30 % 24 = 6 characters, fewer if the input
        // ends first.
        const int length = next() % 24;
        QByteArray bytes;
        for (int i = 0; i < length && more(); ++i)
            bytes.append(char(next()));
        // Latin-1 maps each byte to one character, so no byte sequence is rejected or merged.
        return QString::fromLatin1(bytes);
    }
};

QString fuzzMulticastMemberText(SMulticast &editor)
{
    // The messages are collected because the call needs both lists, then dropped: the comparison
    // looks at the text alone.
    QStringList errors;
    QStringList warnings;
    return editor.memberFileText(errors, warnings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "fuzz_multicast_editor";
    static char *argv[] = {name, nullptr};
    // The variables are set here because this initialiser runs before the application is built,
    // and Qt reads the platform name at that point. The directory object is never deleted, so its
    // path stays usable in later runs.
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        SVisualizerApp::instance()->gui()->setBatchMode(true);
        return a;
    }();
    Q_UNUSED(app)

    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    QList<SNode3D *> nodes;
    for (int i = 0; i < 3; ++i) {
        auto *node = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(node);
        nodes.append(node);
    }
    // Joins the nodes in a chain, 0 to 1 and 1 to 2. Each link gets its addresses before it joins
    // the scenario.
    for (int i = 1; i < 3; ++i) {
        auto *link = new SLink3D(nodes.at(i - 1), nodes.at(i), SComponentKind::Link);
        scenario->subnetAddressManager()->assignLinkAddress(link);
        scenario->addLink(link);
    }
    // Only the last node carries an explicit version, so the group table meets nodes with and
    // without this variable.
    nodes.at(2)->addVariable(QStringLiteral("IGMP-VERSION"), QStringLiteral("3"), 0);

    const QString importPath = home->path() + QStringLiteral("/fuzz.member");
    // Every file dialog is accepted with the same path. The lambda holds importPath by reference,
    // so it must be dropped before this function returns.
    BUFDialogSeam::setAnswerer([&importPath](const BUFDialogSeam::Request &) {
        BUFDialogSeam::Answer answer;
        answer.accepted = true;
        answer.paths = QStringList{importPath};
        return answer;
    });

    auto *editor = new SMulticast;
    scenario->setMulticastEditor(editor);
    editor->showEditor();
    auto *table = editor->findChild<QTableWidget *>(QStringLiteral("memberTableWidget"));
    auto *list = editor->findChild<QListWidget *>(QStringLiteral("groupListWidget"));
    auto *address = editor->findChild<QLineEdit *>(QStringLiteral("multicastAddressLineEdit"));
    auto *family = editor->findChild<QComboBox *>(QStringLiteral("ipVersionComboBox"));

    FuzzMulticastBytes bytes{data, size};
    // At most 64 actions run, which bounds the time for a long input. Checking more() first keeps
    // the zeros of an exhausted reader from being taken as further actions.
    for (int step = 0; step < 64 && bytes.more(); ++step) {
        const int rows = table->rowCount();
        // Remainders 0 to 10 have their own case and 11 falls to the default: a byte of 23 gives
        // 11, which cancels and reopens.
        switch (bytes.next() % 12) {
        case 0:
            family->setCurrentIndex(bytes.next() % 2);
            editor->slotOnGroupAdd();
            break;
        case 1:
            editor->slotOnGroupDelete();
            break;
        case 2:
            editor->slotOnTableAdd();
            break;
        case 3:
            if (rows > 0) {
                // Rows selected by an earlier step would otherwise be deleted along with the
                // picked one.
                table->clearSelection();
                const int row = bytes.next() % rows;
                table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 6), true);
                editor->slotOnTableDelete();
            }
            break;
        case 4:
            if (rows > 0) {
                const int row = bytes.next() % rows;
                const int column = bytes.next() % 6;
                // QTableWidget returns null for a cell without an item, and such a cell is passed
                // over without using up text bytes.
                if (QTableWidgetItem *item = table->item(row, column))
                    item->setText(bytes.text());
            }
            break;
        case 5:
            if (rows > 0)
                if (QTableWidgetItem *item = table->item(bytes.next() % rows, SMulticast::VersionColumn))
                    item->setText(bytes.next() % 2 ? QStringLiteral("3") : QStringLiteral("2"));
            break;
        case 6:
            if (rows > 0)
                if (SMulticastSourceRangeEditor *sources = editor->sourceEditor(bytes.next() % rows))
                    sources->lineEdit()->setText(bytes.text());
            break;
        case 7:
            // With a mask in place, QLineEdit would filter the text to fit it. Removing the mask
            // lets arbitrary characters reach the slot.
            address->setInputMask(QString());
            address->setText(bytes.text());
            editor->slotMultiCastAddLineEdit();
            break;
        case 8:
            if (list->count() > 0) {
                list->setCurrentRow(bytes.next() % list->count());
                editor->slotOnListItemSelected(list->currentItem());
            }
            break;
        case 9: {
            // Writes two lines of at most 23 characters each to the path that the answerer
            // returns, so the slot below imports exactly this content.
            QFile file(importPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(bytes.text().toLatin1() + '\n' + bytes.text().toLatin1());
            file.close();
            editor->slotOpenFileDialogButton();
            break;
        }
        case 10:
            if (editor->slotOnApplyClicked()) {
                // What is written reads back to the same text.
                const QString written = fuzzMulticastMemberText(*editor);
                QFile file(home->path() + QStringLiteral("/back.member"));
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(written.toUtf8());
                // Closing flushes the text to disk before the reader opens the file by name.
                file.close();
                // The applied table is copied and cleared before the reader gets the scenario, so
                // that groups the reader shows come from the file. The copy goes back afterwards
                // because the outer editor goes on with the same scenario.
                const SMulticastGroupTable kept = *scenario->multicastGroupTable();
                scenario->setMulticastGroupTable(SMulticastGroupTable());
                SMulticast reader;
                reader.setScenario(scenario);
                // Empty text is not read at all, but the comparison below still runs and then
                // requires an untouched reader to write nothing.
                if (!written.isEmpty() && !reader.readMemberFile(file.fileName()))
                    std::abort();
                if (fuzzMulticastMemberText(reader) != written)
                    std::abort();
                scenario->setMulticastGroupTable(kept);
            }
            break;
        default:
            // Reopens at once so that later steps again act on a shown editor.
            editor->reject();
            editor->showEditor();
            break;
        }
    }
    editor->reject();
    // Dropped while importPath still exists, since the stored lambda refers to it.
    BUFDialogSeam::setAnswerer({});
    visualizer->removeScenario(scenario);
    return 0;
}
