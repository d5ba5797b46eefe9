/*
 * Runs dialogs modally through one replaceable function shared by the process, with
 * QDialog::exec() as the fallback, and sets their logo icon.
 */
#include "Wizards/SModalRunner.h"

#include <QDialog>
#include <QIcon>

namespace {
SModalRunner::Runner &modalRunnerSlot()
{
    // Built on first use, so a caller in another static initialiser finds it ready.
    static SModalRunner::Runner runner;
    return runner;
}
} // namespace

void SModalRunner::set(Runner runner)
{
    modalRunnerSlot() = std::move(runner);
}

int SModalRunner::exec(QDialog *dialog)
{
    if (modalRunnerSlot())
        return modalRunnerSlot()(dialog);
    return dialog->exec();
}

void SModalRunner::setLogoIcon(QWidget *dialog)
{
    dialog->setWindowIcon(QIcon(QStringLiteral("%1%2").arg(qEnvironmentVariable("KELIO_HOME"),
                                                          QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
}
