/*
 * Routes each chooser call either to a Qt dialog or to one process-wide answerer function. Each
 * chooser method first tests whether an answerer is set; if so, it packs its arguments into a
 * Request, gets an Answer back and opens no dialog. Otherwise it runs the Qt dialog modally and
 * returns that result. Both paths give callers the same results on cancel, so calling code need
 * not know which one ran.
 */
#include "BUFDialogSeam.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>

namespace {

// Holds the one answerer as a function-local static, built on first use, so it can be set even
// while other statics are still initialising. It starts as an empty std::function, which tests
// false and selects the real dialogs.
BUFDialogSeam::Answerer &answerer()
{
    static BUFDialogSeam::Answerer a;
    return a;
}

// Call this only after testing answerer(), because invoking an empty std::function throws
// std::bad_function_call. A refused answer loses its paths and colour here, so callers that return
// those fields directly need no accepted check of their own. The number and text fields are left
// alone; integer() and text() test accepted themselves.
BUFDialogSeam::Answer ask(const BUFDialogSeam::Request &request)
{
    BUFDialogSeam::Answer answer = answerer()(request);
    if (!answer.accepted) {
        answer.paths.clear();
        answer.colour = QColor();
    }
    return answer;
}

BUFDialogSeam::Request fileRequest(BUFDialogSeam::Kind kind, QWidget *parent, const QString &caption,
                                   const QString &folder, const QString &filter)
{
    BUFDialogSeam::Request r;
    r.kind = kind;
    r.parent = parent;
    r.caption = caption;
    r.folder = folder;
    r.filter = filter;
    return r;
}

} // namespace

QString BUFDialogSeam::openFile(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter, QString *selectedFilter)
{
    if (answerer()) {
        const Answer a = ask(fileRequest(Kind::OpenFile, parent, caption, folder, filter));
        if (selectedFilter && a.accepted && !a.selectedFilter.isEmpty())
            *selectedFilter = a.selectedFilter;
        // value(0) gives an empty string for an empty list, so a refusal and an acceptance without
        // paths look alike to the caller.
        return a.paths.value(0);
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, selectedFilter,
                                        QFileDialog::DontUseNativeDialog);
}

QStringList BUFDialogSeam::openFiles(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    if (answerer())
        return ask(fileRequest(Kind::OpenFiles, parent, caption, folder, filter)).paths;
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString BUFDialogSeam::saveFile(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter, QString *selectedFilter)
{
    if (answerer()) {
        Request request = fileRequest(Kind::SaveFile, parent, caption, folder, filter);
        // The caller's filter goes in as the starting choice and is overwritten below only by an
        // accepted, non-empty answer.
        if (selectedFilter)
            request.selectedFilter = *selectedFilter;
        const Answer a = ask(request);
        if (selectedFilter && a.accepted && !a.selectedFilter.isEmpty())
            *selectedFilter = a.selectedFilter;
        return a.paths.value(0);
    }
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter,
                                        QFileDialog::DontUseNativeDialog);
}

QString BUFDialogSeam::existingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    if (answerer())
        return ask(fileRequest(Kind::Folder, parent, caption, folder, QString())).paths.value(0);
    return QFileDialog::getExistingDirectory(parent, caption, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QColor BUFDialogSeam::colour(const QColor &initial, QWidget *parent, const QString &caption)
{
    if (answerer()) {
        Request r;
        r.kind = Kind::Colour;
        r.parent = parent;
        r.caption = caption;
        r.colour = initial;
        // On refusal ask() has already replaced the colour with an invalid QColor, which is also
        // what QColorDialog returns on cancel.
        return ask(r).colour;
    }
    return QColorDialog::getColor(initial, parent, caption, QColorDialog::DontUseNativeDialog);
}

// Reads *value as the starting number, so the pointer must not be null.
bool BUFDialogSeam::integer(QWidget *parent, const QString &caption, const QString &label, int *value,
                            int minimum, int maximum)
{
    if (answerer()) {
        Request r;
        r.kind = Kind::Integer;
        r.parent = parent;
        r.caption = caption;
        r.label = label;
        r.value = *value;
        r.minimum = minimum;
        r.maximum = maximum;
        const Answer a = ask(r);
        // An answerer is not held to the range as the spin box of the dialog is, so its number is
        // clamped: with limits 1 and 10, an answer of 42 stores 10.
        if (a.accepted)
            *value = qBound(minimum, a.value, maximum);
        return a.accepted;
    }
    bool ok = false;
    const int v = QInputDialog::getInt(parent, caption, label, *value, minimum, maximum, 1, &ok);
    if (ok)
        *value = v;
    return ok;
}

bool BUFDialogSeam::text(QWidget *parent, const QString &caption, const QString &label, QString *text)
{
    if (answerer()) {
        Request r;
        r.kind = Kind::Text;
        r.parent = parent;
        r.caption = caption;
        r.label = label;
        r.text = *text;
        const Answer a = ask(r);
        if (a.accepted)
            *text = a.text;
        return a.accepted;
    }
    bool ok = false;
    const QString t = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, *text, &ok);
    if (ok)
        *text = t;
    return ok;
}

// Reports only whether the user accepted; the dialog writes its settings into the printer, and the
// printing itself is left to the caller.
bool BUFDialogSeam::print(QPrinter *printer, QWidget *parent, const QString &caption)
{
    if (answerer()) {
        Request r;
        r.kind = Kind::Print;
        r.parent = parent;
        r.caption = caption;
        r.printer = printer;
        return ask(r).accepted;
    }
    QPrintDialog dialog(printer, parent);
    // An empty caption keeps the title Qt gives the dialog.
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

bool BUFDialogSeam::pageSetup(QPrinter *printer, QWidget *parent)
{
    if (answerer()) {
        Request r;
        r.kind = Kind::PageSetup;
        r.parent = parent;
        r.printer = printer;
        return ask(r).accepted;
    }
    QPageSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void BUFDialogSeam::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

bool BUFDialogSeam::hasAnswerer()
{
    return bool(answerer());
}
