/*
 * Runs a dialog through the installed runner, or through its own exec() when the stored runner is
 * empty, and returns the result.
 */
#include "Wizards/SDialogRunSeam.h"

#include <QDialog>

namespace {
SDialogRunSeam::Runner &dialogRunSeamRunner()
{
    static SDialogRunSeam::Runner runner;
    return runner;
}
} // namespace

void SDialogRunSeam::setRunner(Runner runner)
{
    dialogRunSeamRunner() = std::move(runner);
}

int SDialogRunSeam::run(QDialog *dialog)
{
    if (const Runner &runner = dialogRunSeamRunner())
        return runner(dialog);
    return dialog->exec();
}
