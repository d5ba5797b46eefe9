#pragma once

#include <QDialog>

namespace Ui {
class SPreferencesDialog;
}

// The per-user preferences of "preferences.ini": the text editor, the
// animation link's port, terrain correction and hover effects. Every
// showing reads the file again, so cancelled edits never survive.
class SPreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    SPreferencesDialog();
    ~SPreferencesDialog() override;

    Ui::SPreferencesDialog *form() const { return m_ui; }

    // Loads the six keys (their defaults when missing) and shows the dialog
    // modally.
    void readPreferences();
    // Makes the tab of that title current, then readPreferences.
    void showPage(const QString &title);

    // Puts the file's six values (their defaults when missing or not of
    // their type) into the widgets, without showing the dialog.
    void loadValues();

    static QString preferencesPath();
    static QString defaultExternalEditor();

private slots:
    void on_pushButton_setToDefaults_released();
    void on_pushButton_ok_released();
    void on_pushButton_cancel_released();
    void on_pushButton_selectExternalEditor_released();

private:
    Ui::SPreferencesDialog *m_ui;
};
