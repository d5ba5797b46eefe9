#pragma once

#include <QSaveFile>

// The program's way of replacing a file whole. QSaveFile::commit() of the
// Qt this program builds with keeps the new file even when writing out its
// buffer fails (a full disk, a file size limit): the old file is then
// replaced by a cut or empty one. This commit() writes the buffer out
// first and, when that fails, keeps the old file and says why.
class BUFSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // True only when the whole file took the old one's place.
    bool commit()
    {
        if (isOpen() && !flush()) {
            const QString why = errorString();
            cancelWriting();
            QSaveFile::commit();
            setErrorString(why);
            return false;
        }
        return QSaveFile::commit();
    }
};
