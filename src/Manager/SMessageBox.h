#pragma once

#include <QMessageBox>

#include <functional>

// The program's message box. Every box of the program is run through
// SMessageBox::run, so a test (or an unattended run) can answer each box
// instead of a person.
class SMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    SMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons = NoButton,
                QWidget *parent = nullptr,
                Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ~SMessageBox() override;

    static StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                      StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                  StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);

    // Maps an old-style button code (1 to 9 with the default and escape flag
    // bits) to a standard button.
    static StandardButton toStandardButton(int code);

    // Answers a box in place of a person: given the fully built box, returns
    // the standard button to press, or -1 to close it without a button.
    using Responder = std::function<int(QMessageBox &box)>;
    static void setResponder(Responder responder);
    static bool hasResponder();

    // Unattended runs (batch mode) never show a modal box: the text of each
    // box goes to the sink (standard error unless set) and the box answers
    // with its default button, or its first accepting one.
    static void setUnattended(bool unattended);
    static bool isUnattended();
    static void setUnattendedSink(std::function<void(const QString &title, const QString &text)> sink);
    // The answer an unattended box gives.
    static int defaultAnswer(const QMessageBox &box);

    // Runs a box modally, or through the responder when one is installed.
    // Returns what QMessageBox::exec would.
    static int run(QMessageBox &box);

private:
    static StandardButton showBox(Icon icon, QWidget *parent, const QString &title, const QString &text,
                                  StandardButtons buttons, StandardButton defaultButton, bool honourDefault);
};
