#pragma once

#include <QString>

class QWidget;

// The message boxes of the property dialogs. A batch run has nobody to
// answer them, so there each message goes to the error log (and so to the
// scenario's ErrorLog.txt) instead of a box.
class SSDPropertyMessage
{
public:
    static bool isBatch();
    // Warning and critical boxes titled as given, with the single button Ok.
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static void critical(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);
    // A question box with Yes and No, No by default; true when Yes was
    // pressed. A batch run answers No, leaving the text in the log.
    static bool question(QWidget *parent, const QString &title, const QString &text);
    // A warning box with OK and Cancel; false when Cancel was pressed. A
    // batch run answers Cancel, leaving the text in the log.
    static bool confirmWarning(QWidget *parent, const QString &title, const QString &text);
    // A critical box with one added "OK" button (accept role).
    static void criticalWithOkButton(QWidget *parent, const QString &text);
    // The main window, when it exists; boxes without a page go there.
    static QWidget *mainWindow();
};
