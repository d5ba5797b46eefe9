#pragma once

#include <QUrl>

#include <functional>

// The one way the program hands a document, folder or web page to the
// desktop. A test puts an opener of its own in place of the desktop's.
class BUFUrlOpener
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    // False when the desktop (or the test's opener) could not open it.
    static bool open(const QUrl &url);
    // An empty opener puts the desktop's back.
    static void setOpener(Opener opener);
    // What a failed open means for the user, by the kind of thing opened:
    // "No program to open web pages is installed." and the like.
    static QString failureReason(const QUrl &url);
};
