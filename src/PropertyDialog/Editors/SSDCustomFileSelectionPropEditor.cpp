/*
 * Edits a file or folder path, typed in a line edit or picked through a "..." button. Both ways
 * end in the line edit's change slot, which reports the text and notes a required parameter that
 * is still without a path in the table's record. The row's button, layout and focus order come
 * from shared SSDPathEditor helpers. The folder last used is kept once for all these editors, so a
 * dialog opened from one row starts where another left off.
 */
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {
const QString kSSDFileRequired = QStringLiteral("[Required]");
const QString kSSDFileAllFiles = QStringLiteral("All files (*)");

// Returned by reference, so callers change the one shared text directly. It is created at the
// first call and lasts until the program ends.
QString &SSDFileLastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QPushButton *SSDPathEditor::newFileButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setFixedWidth(24);
    button->setToolTip(QObject::tr("Click to select file"));
    return button;
}

// The layout is returned without a parent, so the caller must install it on a widget, which then
// owns it.
QLayout *SSDPathEditor::newRowLayout(QLineEdit *lineEdit, QPushButton *fileButton, QPushButton *defaultButton)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lineEdit);
    layout->addWidget(fileButton);
    layout->addWidget(defaultButton);
    return layout;
}

// Goes from the line edit to the "..." button, then to the default button if it is shown, and back
// to the line edit.
void SSDPathEditor::stepFocus(SSDAbstractCustomWidgetPropEditor *editor, QLineEdit *lineEdit, QPushButton *fileButton)
{
    if (lineEdit->hasFocus()) {
        fileButton->setFocus();
    } else if (fileButton->hasFocus() && editor->defaultButtonShown()) {
        editor->defaultButton()->setFocus();
    } else {
        // A hidden default button cannot take the focus, which would stay
        // on the "..." button for good: the cycle starts again instead.
        lineEdit->setFocus();
    }
}

SSDCustomFileSelectionPropEditor::SSDCustomFileSelectionPropEditor()
    : m_lineEdit(new QLineEdit(this))
    , m_fileButton(SSDPathEditor::newFileButton(this))
{
    setLayoutQuietly(SSDPathEditor::newRowLayout(m_lineEdit, m_fileButton, defaultButton()));
    connect(m_fileButton, &QPushButton::clicked, this, &SSDCustomFileSelectionPropEditor::slotFileButtonClicked);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomFileSelectionPropEditor::slotFileTextChanged);
}

SSDCustomFileSelectionPropEditor::~SSDCustomFileSelectionPropEditor() = default;

// Until a table is set, recordMissing() does nothing, so it must be set before setValue() for a
// missing path to be recorded at loading.
void SSDCustomFileSelectionPropEditor::setTable(SSDCustomTableWidgetPropEditor *table)
{
    m_table = table;
}

// A type of "txt, csv" gives "( *.txt *.csv );;All files (*)". Without a type the fallback, if
// there is one, comes before the entry for all files.
QString SSDCustomFileSelectionPropEditor::fileFilter(const QString &fileType, const QString &fallback)
{
    if (fileType.isEmpty())
        return fallback.isEmpty() ? kSSDFileAllFiles : fallback + QStringLiteral(";;") + kSSDFileAllFiles;
    // Empty parts stay: a list ending in a comma offers "*." as well.
    QString filter = QStringLiteral("( ");
    const QStringList parts = fileType.split(QLatin1Char(','));
    for (const QString &part : parts)
        filter += QStringLiteral("*.") + part.trimmed() + QLatin1Char(' ');
    return filter + QStringLiteral(");;") + kSSDFileAllFiles;
}

// The whole text must match, in any letter case. A list such as "directory,txt" counts as file
// extensions.
bool SSDCustomFileSelectionPropEditor::asksForFolder(const QString &fileType)
{
    return fileType.compare(QLatin1String("directory"), Qt::CaseInsensitive) == 0;
}

QString SSDCustomFileSelectionPropEditor::lastFolder()
{
    return SSDFileLastFolder();
}

void SSDCustomFileSelectionPropEditor::setLastFolder(const QString &folder)
{
    SSDFileLastFolder() = folder;
}

// A parameter is required when its catalogue default is the marker "[Required]". Without a
// variable the answer is false.
bool SSDCustomFileSelectionPropEditor::isRequired() const
{
    // Read from the catalogue as written: "[array_index]" means nothing here.
    const SVariable *bound = variable();
    return bound
           && bound->element().attribute(QStringLiteral("default")).compare(kSSDFileRequired, Qt::CaseInsensitive) == 0;
}

void SSDCustomFileSelectionPropEditor::recordMissing()
{
    SVariable *bound = variable();
    if (!m_table || !bound)
        return;
    // The record's key is the label shown in the table, or the variable's own name when it has no
    // label item.
    const QString label = bound->labelItem() ? bound->labelItem()->text().trimmed() : bound->name().trimmed();
    m_table->requiredValues().insert(label, bound);
}

void SSDCustomFileSelectionPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    m_lineEdit->setText(value);
    updateDefaultButton();
    setReportChanges(true);
    const SVariable *bound = variable();
    // Repeats the slot's check because an unchanged text sends no textChanged. Here only the
    // marker itself counts as missing, not an empty value, and only for the type "File".
    if (bound
        && bound->element().attribute(QStringLiteral("type")).compare(QLatin1String("File"), Qt::CaseInsensitive) == 0
        && isRequired() && value.compare(kSSDFileRequired, Qt::CaseInsensitive) == 0)
        recordMissing();
}

void SSDCustomFileSelectionPropEditor::setEditorFocus()
{
    SSDPathEditor::stepFocus(this, m_lineEdit, m_fileButton);
}

void SSDCustomFileSelectionPropEditor::slotFileTextChanged(const QString &text)
{
    reportEditedValue(text);
    // Only ever added: a path typed later leaves the record to the
    // apply-time check, which finds the value and lets the record go.
    const QString trimmed = text.trimmed();
    // Blanks alone count as no path, just like the marker.
    if (isRequired() && (trimmed.isEmpty() || trimmed.compare(kSSDFileRequired, Qt::CaseInsensitive) == 0))
        recordMissing();
}

void SSDCustomFileSelectionPropEditor::slotFileButtonClicked()
{
    const QString fileType = variable() ? variable()->attribute(QStringLiteral("filetype")) : QString();
    // A reference to the shared folder, so the assignments below are remembered for the next
    // dialog.
    QString &folder = SSDFileLastFolder();
    QString chosen;
    if (asksForFolder(fileType)) {
        chosen = SSDFileDialogSeam::existingFolder(this, QStringLiteral("Select directory"), folder);
    } else {
        const QString filter = fileFilter(fileType);
        // Only the file dialog falls back to this variable, and only while no folder is
        // remembered. The folder then stays set even if nothing is chosen.
        if (folder.isEmpty())
            folder = qEnvironmentVariable("KELIO_HOME");
        chosen = SSDFileDialogSeam::openFile(this, QStringLiteral("Select file"), folder, filter);
    }
    // An empty answer means nothing was chosen: the value and the text stay as they are.
    if (chosen.isEmpty())
        return;
    // Keeps the folder part: "/data/maps/a.txt" leaves "/data/maps". For a chosen folder
    // "/data/maps" it is the parent, "/data".
    folder = QFileInfo(chosen).path();
    setCurrentValue(chosen);
    // The line edit's change reports the value.
    m_lineEdit->setText(chosen);
}
