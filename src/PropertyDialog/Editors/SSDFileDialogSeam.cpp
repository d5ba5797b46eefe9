/*
 * Sends each file or folder request to the installed answerer if there is one, and otherwise to
 * Qt's own dialog. Both request functions consult the same stored answerer, so setting it once
 * redirects both.
 */
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"

#include <QFileDialog>

#include <utility>

namespace {
// Being a local static, the answerer is made on first use, so it can be set even during static
// initialisation. It starts empty, which tests as false and selects the dialogs.
SSDFileDialogSeam::Answerer &SSDFileDialogAnswerer()
{
    static SSDFileDialogSeam::Answerer answerer;
    return answerer;
}
} // namespace

QString SSDFileDialogSeam::openFile(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    if (const Answerer &answerer = SSDFileDialogAnswerer())
        return answerer(Request{Kind::OpenFile, parent, caption, folder, filter});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString SSDFileDialogSeam::existingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    if (const Answerer &answerer = SSDFileDialogAnswerer())
        return answerer(Request{Kind::Folder, parent, caption, folder, QString()});
    return QFileDialog::getExistingDirectory(parent, caption, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void SSDFileDialogSeam::setAnswerer(Answerer answerer)
{
    SSDFileDialogAnswerer() = std::move(answerer);
}
