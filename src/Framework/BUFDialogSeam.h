#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// Every file, folder, colour, number, text, print and page-setup chooser of
// the program. The dialogs are Qt's own rather than the platform's: those run
// event loops of their own that nothing can drive, and look different from
// one desktop to the next. A test puts an answerer in place of the dialogs
// and reads what was asked.
class BUFDialogSeam
{
public:
    enum class Kind { OpenFile, OpenFiles, SaveFile, Folder, Colour, Integer, Text, Print, PageSetup };
    struct Request
    {
        Kind kind = Kind::OpenFile;
        QWidget *parent = nullptr;
        QString caption;
        // Start folder or file of a file chooser.
        QString folder;
        QString filter;
        // The filter a file chooser starts with (the one chosen last time).
        QString selectedFilter;
        // Label of a number or text question.
        QString label;
        QColor colour;
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        QString text;
        QPrinter *printer = nullptr;
    };
    struct Answer
    {
        bool accepted = false;
        // The chosen paths of a file or folder chooser.
        QStringList paths;
        // The filter the user chose, when the chooser has several.
        QString selectedFilter;
        QColor colour;
        int value = 0;
        QString text;
    };
    using Answerer = std::function<Answer(const Request &)>;

    // Each returns an empty text, an empty list or an invalid colour when the
    // user cancels.
    static QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                            QString *selectedFilter = nullptr);
    static QStringList openFiles(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter);
    static QString saveFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                            QString *selectedFilter = nullptr);
    static QString existingFolder(QWidget *parent, const QString &caption, const QString &folder);
    static QColor colour(const QColor &initial, QWidget *parent, const QString &caption = QString());
    // False when cancelled; *value is then left as it was.
    static bool integer(QWidget *parent, const QString &caption, const QString &label, int *value, int minimum,
                        int maximum);
    static bool text(QWidget *parent, const QString &caption, const QString &label, QString *text);
    // The print and page-setup dialogs over a printer the caller keeps.
    static bool print(QPrinter *printer, QWidget *parent, const QString &caption = QString());
    static bool pageSetup(QPrinter *printer, QWidget *parent);

    // An empty answerer puts the dialogs back.
    static void setAnswerer(Answerer answerer);
    static bool hasAnswerer();
};
