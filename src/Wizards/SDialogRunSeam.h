#pragma once

#include <functional>

class QDialog;

// Where the dialogs that run themselves (from a constructor or a setter) go
// modal. Tests put a runner in its place that works the dialog and closes it.
namespace SDialogRunSeam {
using Runner = std::function<int(QDialog *)>;
// An empty runner puts the modal run back.
void setRunner(Runner runner);
int run(QDialog *dialog);
} // namespace SDialogRunSeam
