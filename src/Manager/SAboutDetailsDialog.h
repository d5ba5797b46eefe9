#pragma once

#include "ui_SAboutDetailsDialog.h"

#include <QDialog>

// The manager's detailed about dialog: version, build number, build dates,
// the installation folder, the product logo and the rights notice.
class SAboutDetailsDialog : public QDialog, public Ui_aboutDialog
{
    Q_OBJECT
public:
    explicit SAboutDetailsDialog(QWidget *parent = nullptr);

    // Fills the version rows from the version table, then runs modally.
    void showDetails();
    // The rows showDetails fills, without running the dialog.
    void fillDetails();
};
