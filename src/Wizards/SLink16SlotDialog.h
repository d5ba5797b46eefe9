#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;
class SAbstractComponent;

// The Link 16 slot table dialog: where the slot file of a subnet lies and
// its name, which the dialog's file-name box shows and edits.
class SLink16SlotDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SLink16SlotDialog(QWidget *parent = nullptr);
    ~SLink16SlotDialog() override;

    void setFilePath(const QString &folder) { m_filePath = folder; }
    QString filePath() const { return m_filePath; }
    void setFileName(const QString &name);
    // Loads the component's data and runs the dialog modally; its result.
    int setOwner(SAbstractComponent *owner);
    // The text of the file-name box.
    QString fileName() const;
    QLineEdit *fileNameEdit() const { return m_fileNameEdit; }

private:
    QPointer<SAbstractComponent> m_owner;
    QString m_filePath;
    QLineEdit *m_fileNameEdit = nullptr;
};
