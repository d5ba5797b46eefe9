// The file and icon editors: the dialog each "..." opens (filter, folder or
// file, start folder), the folder kept per kind, what is reported, the
// record of a required file left blank and the focus cycle.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIconSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

class RecordingContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *, SModVariableEntry *entry) override
    {
        reports.append(QStringLiteral("%1[%2]=%3").arg(entry->keyword).arg(entry->index).arg(entry->value));
        delete entry;
    }
    QStringList reports;
};

// Stands in for the dialogs: keeps every request and gives the next answer
// (an empty answer is a cancelled dialog).
class DialogRecorder
{
public:
    DialogRecorder()
    {
        SSDFileDialogSeam::setAnswerer([this](const SSDFileDialogSeam::Request &request) {
            requests.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~DialogRecorder() { SSDFileDialogSeam::setAnswerer({}); }
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    QList<SSDFileDialogSeam::Request> requests;
    QStringList answers;
};

std::unique_ptr<SVariable> variableOf(const QString &type, const QString &attributes, int index = 0)
{
    QDomDocument document;
    // The key is "K" unless the attributes give one.
    const QString key = attributes.contains(QLatin1String("key=")) ? QString() : QStringLiteral("key=\"K\"");
    document.setContent(
        QStringLiteral("<variable %1 name=\"Some File\" type=\"%2\" %3/>").arg(key, type, attributes));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("Some File"));
    variable->setArrayIndex(index);
    return variable;
}

template <typename Editor>
std::unique_ptr<Editor> editorOf(SVariable *variable, RecordingContainer *container, const QString &value)
{
    auto editor = std::make_unique<Editor>();
    editor->setContainer(container);
    editor->setVariable(variable);
    editor->setValue(value);
    return editor;
}

void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestFileEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooserDialog_data();
    void chooserDialog();
    void lastFolderPerKind();
    void iconStartFolder_data();
    void iconStartFolder();
    void iconStartFolderWithoutInstallation();
    void reporting();
    void requiredRecord();
    void focusCycle();

private:
    QTemporaryDir m_install;
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestFileEditors::initTestCase()
{
    QVERIFY(m_install.isValid());
    m_home = std::make_unique<KelioTest::TemporaryHome>();
}

void TestFileEditors::init()
{
    qputenv("KELIO_HOME", QFile::encodeName(m_install.path()));
    SSDCustomFileSelectionPropEditor::setLastFolder(QString());
    SSDCustomIconSelectionPropEditor::setLastFolder(QString());
}

void TestFileEditors::cleanup()
{
    KelioTest::closeAll();
}

// editor: "file" or "icon"; filetype: the attribute, absent when null.
void TestFileEditors::chooserDialog_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("filetype");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("filter");
    const QString images = QStringLiteral("Images (*.xpm *.bmp *.jpg *.jpeg *.png *.3ds);;All files (*)");
    QTest::newRow("two kinds") << "file" << "txt,csv" << false << "( *.txt *.csv );;All files (*)";
    QTest::newRow("one kind") << "file" << "trc" << false << "( *.trc );;All files (*)";
    QTest::newRow("blanks around kinds") << "file" << " txt , csv " << false << "( *.txt *.csv );;All files (*)";
    QTest::newRow("trailing comma") << "file" << "txt," << false << "( *.txt *. );;All files (*)";
    QTest::newRow("no filetype") << "file" << QString() << false << "All files (*)";
    QTest::newRow("empty filetype") << "file" << "" << false << "All files (*)";
    QTest::newRow("directory") << "file" << "directory" << true << QString();
    QTest::newRow("directory in capitals") << "file" << "DIRECTORY" << true << QString();
    QTest::newRow("icon without filetype") << "icon" << QString() << false << images;
    QTest::newRow("icon with kinds") << "icon" << "png,xpm" << false << "( *.png *.xpm );;All files (*)";
    QTest::newRow("icon directory") << "icon" << "Directory" << true << QString();
}

void TestFileEditors::chooserDialog()
{
    QFETCH(QString, editor);
    QFETCH(QString, filetype);
    QFETCH(bool, folder);
    QFETCH(QString, filter);
    const auto variable = variableOf(editor == QLatin1String("file") ? QStringLiteral("File") : QStringLiteral("Icon"),
                                     filetype.isNull() ? QString() : QStringLiteral("filetype=\"%1\"").arg(filetype));
    RecordingContainer container;
    DialogRecorder dialogs;
    const QString chosen = m_install.path() + QStringLiteral("/picked/thing");
    dialogs.answers << chosen;

    std::unique_ptr<SSDAbstractCustomWidgetPropEditor> widget;
    QLineEdit *field = nullptr;
    if (editor == QLatin1String("file")) {
        auto made = editorOf<SSDCustomFileSelectionPropEditor>(variable.get(), &container, QString());
        field = made->lineEdit();
        made->fileButton()->click();
        widget = std::move(made);
    } else {
        auto made = editorOf<SSDCustomIconSelectionPropEditor>(variable.get(), &container, QString());
        field = made->lineEdit();
        made->fileButton()->click();
        widget = std::move(made);
    }

    QCOMPARE(dialogs.requests.size(), 1);
    const SSDFileDialogSeam::Request &request = dialogs.requests.first();
    QVERIFY(request.kind == (folder ? SSDFileDialogSeam::Kind::Folder : SSDFileDialogSeam::Kind::OpenFile));
    QCOMPARE(request.caption, folder ? QStringLiteral("Select directory") : QStringLiteral("Select file"));
    QCOMPARE(request.filter, filter);
    QCOMPARE(request.parent, static_cast<QWidget *>(widget.get()));
    // The path is kept exactly as chosen, and reported once.
    QCOMPARE(field->text(), chosen);
    QCOMPARE(widget->currentValue(), chosen);
    QCOMPARE(container.reports, QStringList{QStringLiteral("K[0]=") + chosen});
}

void TestFileEditors::lastFolderPerKind()
{
    const auto fileVariable = variableOf(QStringLiteral("File"), QStringLiteral("filetype=\"txt\""));
    const auto folderVariable = variableOf(QStringLiteral("File"), QStringLiteral("filetype=\"directory\""));
    const auto iconVariable = variableOf(QStringLiteral("Icon"), QStringLiteral("key=\"OTHER-ICON\""));
    RecordingContainer container;
    auto first = editorOf<SSDCustomFileSelectionPropEditor>(fileVariable.get(), &container, QString());
    auto second = editorOf<SSDCustomFileSelectionPropEditor>(folderVariable.get(), &container, QString());
    auto icon = editorOf<SSDCustomIconSelectionPropEditor>(iconVariable.get(), &container, QString());
    DialogRecorder dialogs;

    // A file dialog without a folder yet starts in the installation.
    dialogs.answers << QStringLiteral("/data/a/one.txt");
    first->fileButton()->click();
    QCOMPARE(dialogs.requests.at(0).folder, m_install.path());
    QCOMPARE(SSDCustomFileSelectionPropEditor::lastFolder(), QStringLiteral("/data/a"));

    // Every file editor opens where any of them chose last; a folder choice
    // keeps the folder that holds the chosen one.
    dialogs.answers << QStringLiteral("/data/b/inner");
    second->fileButton()->click();
    QCOMPARE(dialogs.requests.at(1).folder, QStringLiteral("/data/a"));
    QCOMPARE(second->lineEdit()->text(), QStringLiteral("/data/b/inner"));
    QCOMPARE(SSDCustomFileSelectionPropEditor::lastFolder(), QStringLiteral("/data/b"));

    // The icon editors keep their own folder: not the installation, not the
    // file editors' one.
    dialogs.answers << QStringLiteral("/pictures/p.png");
    icon->fileButton()->click();
    QCOMPARE(dialogs.requests.at(2).folder, QString());
    QCOMPARE(SSDCustomIconSelectionPropEditor::lastFolder(), QStringLiteral("/pictures"));
    QCOMPARE(SSDCustomFileSelectionPropEditor::lastFolder(), QStringLiteral("/data/b"));

    // A cancelled dialog changes nothing and reports nothing.
    const QStringList reported = container.reports;
    first->fileButton()->click();
    QCOMPARE(dialogs.requests.at(3).folder, QStringLiteral("/data/b"));
    QCOMPARE(first->lineEdit()->text(), QStringLiteral("/data/a/one.txt"));
    QCOMPARE(SSDCustomFileSelectionPropEditor::lastFolder(), QStringLiteral("/data/b"));
    QCOMPARE(container.reports, reported);
}

// key: the icon parameter's key; value: what the field shows at the second
// opening ("existing" names a file that is there); expected: the folder the
// first and the second opening start in, relative to the installation when
// they begin with "/", else absolute.
void TestFileEditors::iconStartFolder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("firstFolder");
    QTest::addColumn<QString>("secondFolder");
    QTest::newRow("2D icon, value names a file") << "GUI-NODE-2D-ICON" << "existing" << "/gui/icons" << "/own/place";
    QTest::newRow("2D icon, value names no file")
        << "GUI-NODE-2D-ICON" << "/nowhere/gone.png" << "/gui/icons" << "/gui/icons";
    QTest::newRow("2D icon, value is a folder") << "gui-node-2d-icon" << "folder" << "/gui/icons" << "/gui/icons";
    QTest::newRow("3D icon, value names a file")
        << "GUI-NODE-3D-ICON" << "existing" << "/gui/icons/3Dmodels" << "/own/place";
    QTest::newRow("3D icon, empty value") << "Gui-Node-3D-Icon" << "" << "/gui/icons/3Dmodels" << "/gui/icons/3Dmodels";
    QTest::newRow("other key keeps the last folder") << "NODE-ICON" << "existing" << "" << "chosen";
}

void TestFileEditors::iconStartFolder()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, firstFolder);
    QFETCH(QString, secondFolder);
    const QString home = m_install.path();
    const QString existing = home + QStringLiteral("/own/place/node.png");
    writeFile(existing);
    const auto variable = variableOf(QStringLiteral("Icon"), QStringLiteral("key=\"%1\"").arg(key));
    RecordingContainer container;
    // The field names an existing file already at the first opening, which
    // without a last folder still starts in the installation's icons.
    auto editor = editorOf<SSDCustomIconSelectionPropEditor>(variable.get(), &container, existing);
    DialogRecorder dialogs;
    dialogs.answers << QStringLiteral("/chosen/icon.png");
    editor->fileButton()->click();

    if (value == QLatin1String("existing"))
        editor->setValue(existing);
    else if (value == QLatin1String("folder"))
        editor->setValue(home + QStringLiteral("/own/place"));
    else
        editor->setValue(value);
    editor->fileButton()->click();

    auto expected = [&home](const QString &folder) {
        if (folder == QLatin1String("chosen"))
            return QStringLiteral("/chosen");
        return folder.isEmpty() ? QString() : home + folder;
    };
    QCOMPARE(dialogs.requests.size(), 2);
    QCOMPARE(dialogs.requests.at(0).folder, expected(firstFolder));
    QCOMPARE(dialogs.requests.at(1).folder, expected(secondFolder));
}

void TestFileEditors::iconStartFolderWithoutInstallation()
{
    qunsetenv("KELIO_HOME");
    const auto icon = variableOf(QStringLiteral("Icon"), QStringLiteral("key=\"GUI-NODE-2D-ICON\""));
    const auto file = variableOf(QStringLiteral("File"), QString());
    RecordingContainer container;
    auto iconEditor = editorOf<SSDCustomIconSelectionPropEditor>(icon.get(), &container, QString());
    auto fileEditor = editorOf<SSDCustomFileSelectionPropEditor>(file.get(), &container, QString());
    DialogRecorder dialogs;
    iconEditor->fileButton()->click();
    fileEditor->fileButton()->click();
    QCOMPARE(dialogs.requests.at(0).folder, QStringLiteral("/gui/icons"));
    QCOMPARE(dialogs.requests.at(1).folder, QString());
    QCOMPARE(SSDCustomFileSelectionPropEditor::lastFolder(), QString());
}

void TestFileEditors::reporting()
{
    for (const QString &type : {QStringLiteral("File"), QStringLiteral("Icon")}) {
        const auto variable = variableOf(type, QStringLiteral("default=\"base.txt\""), 3);
        RecordingContainer container;
        std::unique_ptr<SSDAbstractCustomWidgetPropEditor> editor;
        QLineEdit *field = nullptr;
        if (type == QLatin1String("File")) {
            auto made = editorOf<SSDCustomFileSelectionPropEditor>(variable.get(), &container, QStringLiteral("a.txt"));
            field = made->lineEdit();
            editor = std::move(made);
        } else {
            auto made = editorOf<SSDCustomIconSelectionPropEditor>(variable.get(), &container, QStringLiteral("a.txt"));
            field = made->lineEdit();
            editor = std::move(made);
        }
        // A value put in by the program is shown, not reported.
        QCOMPARE(field->text(), QStringLiteral("a.txt"));
        QVERIFY(container.reports.isEmpty());
        QVERIFY(editor->defaultButtonShown());

        // Typing is reported letter by letter with the row's index.
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(container.reports, QStringList{QStringLiteral("K[3]=a.txtx")});

        // The default button reports although setValue turns reporting off.
        container.reports.clear();
        editor->defaultButton()->click();
        QCOMPARE(container.reports, QStringList{QStringLiteral("K[3]=base.txt")});
        QCOMPARE(editor->currentValue(), QStringLiteral("base.txt"));
        QVERIFY(!editor->defaultButtonShown());
        QVERIFY(editor->reportChanges());
    }
}

void TestFileEditors::requiredRecord()
{
    const auto required = variableOf(QStringLiteral("File"), QStringLiteral("default=\"[required]\""));
    const auto optional = variableOf(QStringLiteral("File"), QStringLiteral("default=\"[Optional]\""));
    const auto filled = variableOf(QStringLiteral("File"), QStringLiteral("default=\"[Required]\""));
    filled->setName(QStringLiteral("Filled"));
    filled->setValue(QStringLiteral("/data/there.txt"));
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(3);
    table.createEditor(required.get(), 0);
    table.createEditor(optional.get(), 1);
    table.createEditor(filled.get(), 2);
    auto *requiredEditor = qobject_cast<SSDCustomFileSelectionPropEditor *>(table.cellWidget(0, 1));
    auto *optionalEditor = qobject_cast<SSDCustomFileSelectionPropEditor *>(table.cellWidget(1, 1));
    auto *filledEditor = qobject_cast<SSDCustomFileSelectionPropEditor *>(table.cellWidget(2, 1));
    QVERIFY(requiredEditor && optionalEditor && filledEditor);
    QCOMPARE(required->labelItem()->text(), QStringLiteral("     Some File"));

    // A required file without a value is recorded under its trimmed label.
    QMap<QString, SVariable *> &missing = table.requiredValues();
    QCOMPARE(missing.keys(), QStringList{QStringLiteral("Some File")});
    QCOMPARE(missing.value(QStringLiteral("Some File")), required.get());

    // Typing a path leaves the record to the apply-time check.
    QTest::keyClicks(requiredEditor->lineEdit(), QStringLiteral("/p"));
    QCOMPARE(missing.size(), 1);

    // Blanks, or the placeholder in any case, typed into a required file
    // with a value record it; the optional one never is.
    filledEditor->lineEdit()->setText(QStringLiteral("   "));
    QVERIFY(missing.contains(QStringLiteral("Filled")));
    missing.remove(QStringLiteral("Filled"));
    filledEditor->lineEdit()->setText(QStringLiteral(" [REQUIRED] "));
    QVERIFY(missing.contains(QStringLiteral("Filled")));
    missing.remove(QStringLiteral("Filled"));
    optionalEditor->lineEdit()->setText(QString());
    optionalEditor->lineEdit()->setText(QStringLiteral("[Required]"));
    QCOMPARE(missing.keys(), QStringList{QStringLiteral("Some File")});

    // The placeholder put in by the program is recorded too.
    missing.clear();
    filledEditor->setValue(QStringLiteral("[Required]"));
    QCOMPARE(missing.keys(), QStringList{QStringLiteral("Filled")});

    // A rebuild asks again: a required file that now has its value is not
    // recorded, one still without is.
    missing.clear();
    required->setValue(QStringLiteral("/data/now.txt"));
    filled->setValue(QStringLiteral("[Required]"));
    table.addVariable(required.get());
    table.addVariable(optional.get());
    table.addVariable(filled.get());
    table.rebuild();
    QCOMPARE(table.requiredValues().keys(), QStringList{QStringLiteral("Filled")});

    // An editor without a table records nothing and still works.
    RecordingContainer container;
    auto alone = editorOf<SSDCustomFileSelectionPropEditor>(required.get(), &container, QStringLiteral("[Required]"));
    alone->lineEdit()->setText(QString());
    QCOMPARE(container.reports, QStringList{QStringLiteral("K[0]=")});
}

void TestFileEditors::focusCycle()
{
    const auto variable = variableOf(QStringLiteral("File"), QStringLiteral("default=\"d.txt\""));
    const auto icon = variableOf(QStringLiteral("Icon"), QString());
    RecordingContainer container;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *file = new SSDCustomFileSelectionPropEditor;
    file->setContainer(&container);
    file->setVariable(variable.get());
    file->setValue(QStringLiteral("other.txt"));
    auto *iconEditor = new SSDCustomIconSelectionPropEditor;
    iconEditor->setContainer(&container);
    iconEditor->setVariable(icon.get());
    iconEditor->setValue(QStringLiteral("a.png"));
    layout->addWidget(file);
    layout->addWidget(iconEditor);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // With its default button shown: field, "...", default button, field.
    // Whatever else has the focus, the cycle starts at the field.
    iconEditor->lineEdit()->setFocus();
    QVERIFY(file->defaultButtonShown());
    const QList<QWidget *> withButton = {file->lineEdit(), file->fileButton(), file->defaultButton(),
                                         file->lineEdit()};
    for (QWidget *expected : withButton) {
        file->setEditorFocus();
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // Without one the cycle skips it rather than stopping on "...".
    QVERIFY(!iconEditor->defaultButtonShown());
    const QList<QWidget *> withoutButton = {iconEditor->lineEdit(), iconEditor->fileButton(), iconEditor->lineEdit(),
                                            iconEditor->fileButton()};
    for (QWidget *expected : withoutButton) {
        iconEditor->setEditorFocus();
        QCOMPARE(QApplication::focusWidget(), expected);
    }
}

QTEST_MAIN(TestFileEditors)
#include "tst_fileeditors.moc"
