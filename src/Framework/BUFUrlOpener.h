#pragma once

#include <QUrl>

#include <functional>

// The one way the program hands a document, folder or web page to the
// desktop's associated program. A test puts an opener in place of the
// desktop and reads what was asked.
class BUFUrlOpener
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    // False when the desktop could not open the address.
    static bool open(const QUrl &url);
    // Replaces the desktop; an empty function restores it.
    static void setOpener(Opener opener);
};
