/*
 * Lets the user type or pick the path of an icon, a model or a folder. Both ways meet in the line
 * edit, whose textChanged signal runs slotIconFileChanged and reports the path. The folder where
 * the dialog opens is one string shared by all icon editors, which slotFileButtonClicked reads and
 * then updates from the choice.
 */
#include "PropertyDialog/Editors/SSDCustomIconSelectionPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Returns a reference, so callers change the shared folder through it. It is empty until a folder
// is first set.
QString &SSDIconLastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

SSDCustomIconSelectionPropEditor::SSDCustomIconSelectionPropEditor()
    : m_lineEdit(new QLineEdit(this))
    , m_fileButton(SSDPathEditor::newFileButton(this))
{
    setLayoutQuietly(SSDPathEditor::newRowLayout(m_lineEdit, m_fileButton, defaultButton()));
    connect(m_fileButton, &QPushButton::clicked, this, &SSDCustomIconSelectionPropEditor::slotFileButtonClicked);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomIconSelectionPropEditor::slotIconFileChanged);
}

SSDCustomIconSelectionPropEditor::~SSDCustomIconSelectionPropEditor() = default;

QString SSDCustomIconSelectionPropEditor::lastFolder()
{
    return SSDIconLastFolder();
}

void SSDCustomIconSelectionPropEditor::setLastFolder(const QString &folder)
{
    SSDIconLastFolder() = folder;
}

// The current value is set directly because setText emits no signal when the text is already the
// same.
void SSDCustomIconSelectionPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    m_lineEdit->setText(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDCustomIconSelectionPropEditor::setEditorFocus()
{
    SSDPathEditor::stepFocus(this, m_lineEdit, m_fileButton);
}

void SSDCustomIconSelectionPropEditor::slotIconFileChanged(const QString &text)
{
    reportEditedValue(text);
}

// With KELIO_HOME at "/opt/kelio", the subfolder "/gui/icons" gives "/opt/kelio/gui/icons". The
// result replaces the shared folder, so the last chosen folder does not count for node icons.
void SSDCustomIconSelectionPropEditor::chooseStartFolder(const QString &subFolder)
{
    QString &folder = SSDIconLastFolder();
    const QString installed = qEnvironmentVariable("KELIO_HOME") + subFolder;
    if (folder.isEmpty()) {
        folder = installed;
        return;
    }
    // The node's present icon, when it is a file, is the likeliest place
    // for another one.
    const QFileInfo present(m_lineEdit->text());
    folder = !m_lineEdit->text().isEmpty() && present.isFile() ? present.path() : installed;
}

void SSDCustomIconSelectionPropEditor::slotFileButtonClicked()
{
    // Without a variable the type is empty and the key matches neither icon, so a plain file
    // dialog opens at the shared folder.
    const QString fileType = variable() ? variable()->attribute(QStringLiteral("filetype")) : QString();
    // Being a reference, it shows the dialog below whatever chooseStartFolder has just set.
    QString &folder = SSDIconLastFolder();
    QString chosen;
    if (SSDCustomFileSelectionPropEditor::asksForFolder(fileType)) {
        chosen = SSDFileDialogSeam::existingFolder(this, QStringLiteral("Select directory"), folder);
    } else {
        const QString filter = SSDCustomFileSelectionPropEditor::fileFilter(
            fileType, QStringLiteral("Images (*.xpm *.bmp *.jpg *.jpeg *.png *.3ds)"));
        const QString key = variable() ? variable()->attribute(QStringLiteral("key")) : QString();
        if (key.compare(QLatin1String("GUI-NODE-2D-ICON"), Qt::CaseInsensitive) == 0)
            chooseStartFolder(tr("/gui/icons"));
        else if (key.compare(QLatin1String("GUI-NODE-3D-ICON"), Qt::CaseInsensitive) == 0)
            chooseStartFolder(tr("/gui/icons/3Dmodels"));
        chosen = SSDFileDialogSeam::openFile(this, QStringLiteral("Select file"), folder, filter);
    }
    // A cancelled dialog leaves value and text alone, though a start folder set above remains.
    if (chosen.isEmpty())
        return;
    // For "/a/b/c.png" this keeps "/a/b"; for a chosen folder "/a/b" it keeps the parent "/a".
    folder = QFileInfo(chosen).path();
    setCurrentValue(chosen);
    // Changing the text is what reports the choice, through slotIconFileChanged.
    m_lineEdit->setText(chosen);
}
