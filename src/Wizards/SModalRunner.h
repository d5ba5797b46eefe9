#pragma once

#include <functional>

class QDialog;
class QWidget;

// The modal runs of the batch, synchronizer and record dialogs. A test puts
// a runner in place of exec() and drives the dialog it is handed; the
// runner returns the dialog's result.
class SModalRunner
{
public:
    using Runner = std::function<int(QDialog *)>;
    // An empty runner puts exec() back.
    static void set(Runner runner);
    static int exec(QDialog *dialog);
    // The small run dialogs take the installation's blank logo, read from
    // KELIO_HOME each time.
    static void setLogoIcon(QWidget *dialog);
};
