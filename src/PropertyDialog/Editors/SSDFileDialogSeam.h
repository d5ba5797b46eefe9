#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file and folder choices of the property editors. The dialogs are Qt's
// own rather than the platform's: those run event loops of their own that
// nothing can drive, and look different from one desktop to the next. A test
// puts an answerer in place of the dialogs and reads what was asked.
class SSDFileDialogSeam
{
public:
    enum class Kind { OpenFile, Folder };
    struct Request
    {
        Kind kind = Kind::OpenFile;
        QWidget *parent = nullptr;
        QString caption;
        QString folder;
        // Empty for a folder.
        QString filter;
    };
    // Returns the chosen path, or an empty text for a cancelled choice.
    using Answerer = std::function<QString(const Request &)>;

    static QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    static QString existingFolder(QWidget *parent, const QString &caption, const QString &folder);

    // An empty answerer puts the dialogs back.
    static void setAnswerer(Answerer answerer);
};
