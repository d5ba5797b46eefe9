/*
 * Builds message boxes and settles who answers them: an installed responder, the unattended rule,
 * or a person through exec. The four static calls differ only in icon and in whether the default
 * button is applied; they all go through showBox, which adds the buttons and calls run. The
 * responder, the unattended flag and the sink are process-wide and unguarded by locks. A responder
 * takes precedence over unattended mode, and one can come from the environment the first time a
 * box is run or hasResponder is asked.
 */
#include "Manager/SMessageBox.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>

#include <cstdio>

namespace {
// A local static is constructed on first use, so a responder can be installed at any point of
// start-up. An empty function means that none is installed.
SMessageBox::Responder &responder()
{
    static SMessageBox::Responder r;
    return r;
}

bool s_unattended = false;

std::function<void(const QString &, const QString &)> &unattendedSink()
{
    static std::function<void(const QString &, const QString &)> sink;
    return sink;
}

// When the environment names a log file, boxes are never shown: each one is
// recorded there (title, text, buttons) and answered with its default button,
// or its first accepting one. Used by the process-level tests.
void installLogResponderFromEnvironment()
{
    // The environment is looked at once per process. A responder installed before that keeps its
    // place, and clearing it later does not bring the log in.
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    const QString path = qEnvironmentVariable("KELIO_MESSAGEBOX_LOG");
    if (path.isEmpty() || responder())
        return;
    responder() = [path](QMessageBox &box) -> int {
        QFile file(path);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            QString text = box.text();
            // Line breaks become the two characters backslash and n, so that a text of several
            // lines does not split its record.
            text.replace(u'\n', QLatin1String("\\n"));
            // The button set is written in hexadecimal: Ok with Cancel gives 400400.
            file.write(QStringLiteral("%1\t%2\t%3\n")
                           .arg(box.windowTitle(), text)
                           .arg(uint(box.standardButtons()), 0, 16)
                           .toUtf8());
        }
        return SMessageBox::defaultAnswer(box);
    };
}
} // namespace

SMessageBox::SMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                         QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
}

SMessageBox::~SMessageBox() = default;

// Tries, in order: the refusing button of a question, the box's default button, the first
// accepting button, the first button, and Ok for a box without buttons.
int SMessageBox::defaultAnswer(const QMessageBox &box)
{
    // Nobody decided: a question is answered the way that changes nothing.
    if (box.icon() == QMessageBox::Question) {
        // This comes before the default button on purpose: a Yes/No question whose default is Yes
        // is still answered No. A question with neither role falls through to the general rules.
        for (QAbstractButton *b : box.buttons()) {
            if (box.buttonRole(b) == QMessageBox::RejectRole || box.buttonRole(b) == QMessageBox::NoRole)
                return box.standardButton(b);
        }
    }
    if (QAbstractButton *def = box.defaultButton())
        return box.standardButton(def);
    const QList<QAbstractButton *> buttons = box.buttons();
    for (QAbstractButton *b : buttons) {
        if (box.buttonRole(b) == QMessageBox::AcceptRole || box.buttonRole(b) == QMessageBox::YesRole)
            return box.standardButton(b);
    }
    return buttons.isEmpty() ? int(QMessageBox::Ok) : int(box.standardButton(buttons.first()));
}

void SMessageBox::setUnattended(bool unattended)
{
    s_unattended = unattended;
}

bool SMessageBox::isUnattended()
{
    return s_unattended;
}

void SMessageBox::setUnattendedSink(std::function<void(const QString &, const QString &)> sink)
{
    unattendedSink() = std::move(sink);
}

void SMessageBox::setResponder(Responder r)
{
    responder() = std::move(r);
}

bool SMessageBox::hasResponder()
{
    // The log responder installs itself lazily, so it must get its chance before the answer is
    // given.
    installLogResponderFromEnvironment();
    return bool(responder());
}

int SMessageBox::run(QMessageBox &box)
{
    installLogResponderFromEnvironment();
    int answer = 0;
    if (responder()) {
        answer = responder()(box);
    } else if (s_unattended) {
        if (unattendedSink())
            unattendedSink()(box.windowTitle(), box.text());
        else
            fprintf(stderr, "%s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
        answer = defaultAnswer(box);
    } else {
        return box.exec();
    }
    // The box was closed without a button, so nothing is clicked and clickedButton() stays unset.
    if (answer == -1)
        return -1;
    // Pressing the real button, rather than just returning its code, makes clickedButton() and the
    // button's signals work as they do with a person. A code the box has no button for is returned
    // unchanged.
    if (QAbstractButton *button = box.button(StandardButton(answer))) {
        button->click();
        return box.standardButton(box.clickedButton());
    }
    return answer;
}

QMessageBox::StandardButton SMessageBox::toStandardButton(int code)
{
    if (code == 0)
        return NoButton;
    // 1024 is Ok, the lowest standard button, so anything from there up is already a standard
    // button and only loses the two flag bits. Below it the low byte is the old code: 0x103 is 3
    // with a flag and gives Yes, while 10 gives NoButton.
    if (code >= 1024)
        return StandardButton(code & ~0x300);
    switch (code & 0xff) {
    case 1: return Ok;
    case 2: return Cancel;
    case 3: return Yes;
    case 4: return No;
    case 5: return Abort;
    case 6: return Retry;
    case 7: return Ignore;
    case 8: return YesToAll;
    case 9: return NoToAll;
    default: return NoButton;
    }
}

QMessageBox::StandardButton SMessageBox::showBox(Icon icon, QWidget *parent, const QString &title,
                                                 const QString &text, StandardButtons buttons,
                                                 StandardButton defaultButton, bool honourDefault)
{
    // Unattended and without a responder, a box with a single button can
    // only be answered with it: the text is passed on without building a
    // box, which costs far more than the report when boxes come by the
    // thousand (a full network refusing every further device).
    const uint single = uint(buttons);
    // A value with one bit set has nothing in common with itself minus one: Ok is 0x400, and 0x400
    // & 0x3ff is 0. Ok with Cancel leaves 0x400000 and takes the full path. So does a differing
    // default button, which marks an old-style call, and so does an installed responder, which
    // needs a real box.
    if (s_unattended && !hasResponder() && single >= uint(Ok) && single <= uint(RestoreDefaults)
        && (single & (single - 1)) == 0 && (defaultButton == NoButton || uint(defaultButton) == single)) {
        if (unattendedSink())
            unattendedSink()(title, text);
        else
            fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return StandardButton(single);
    }

    // The box starts without buttons because both branches below add them one by one.
    SMessageBox box(icon, title, text, NoButton, parent);

    // For example, buttons 3 and default 4 share no bit, so the box gets Yes and No. A default
    // that is contained in the set takes the flag loop instead.
    if (defaultButton != NoButton && !(buttons & defaultButton)) {
        // Old-style call: the buttons argument and the default button are two
        // single buttons given as old codes.
        for (int code : {int(buttons), int(defaultButton)}) {
            const StandardButton b = toStandardButton(code);
            if (b != NoButton)
                box.addButton(b);
        }
        return StandardButton(run(box));
    }

    // The box's inner button box is fetched to ask for the role of each added button.
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    // Standard buttons are single bits, so doubling visits each from Ok to RestoreDefaults, lowest
    // first. With no default requested, the first one with the accept role becomes the default and
    // later ones leave it alone; Yes has a role of its own and does not count.
    for (uint flag = Ok; flag <= uint(RestoreDefaults); flag <<= 1) {
        if (!(uint(buttons) & flag))
            continue;
        QPushButton *added = box.addButton(StandardButton(flag));
        if (!honourDefault || box.defaultButton() || !added)
            continue;
        if (defaultButton == NoButton) {
            if (buttonBox && buttonBox->buttonRole(added) == QDialogButtonBox::AcceptRole)
                box.setDefaultButton(added);
        } else if (StandardButton(flag) == defaultButton) {
            box.setDefaultButton(added);
        }
    }
    // Closing without a button is reported as Cancel, even when the box offers no Cancel.
    if (run(box) == -1)
        return Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton SMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                                     StandardButtons buttons, StandardButton defaultButton)
{
    return showBox(Information, parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton SMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                  StandardButtons buttons, StandardButton defaultButton)
{
    return showBox(Question, parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton SMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                                 StandardButtons buttons, StandardButton defaultButton)
{
    return showBox(Warning, parent, title, text, buttons, defaultButton, true);
}

QMessageBox::StandardButton SMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                                  StandardButtons buttons, StandardButton defaultButton)
{
    return showBox(Critical, parent, title, text, buttons, defaultButton, true);
}
