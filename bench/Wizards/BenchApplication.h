#pragma once

// The offscreen application the library benchmarks share.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"

#include <QApplication>

inline void benchLibraryApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("KELIO_HOME", KELIO_STAGE_DIR);
        auto *a = new QApplication(argc, argv);
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        return a;
    }();
    Q_UNUSED(app)
}

// The same application with the catalogue's dialogs built, as a load needs.
inline void benchLoaderApplication()
{
    static const bool ready = [] {
        benchLibraryApplication();
        SDomDocumentHolder::instance()->slotLoadingFinished();
        return true;
    }();
    Q_UNUSED(ready)
}
