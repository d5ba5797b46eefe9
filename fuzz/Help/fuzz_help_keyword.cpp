// Any text as a help keyword on the staged help collection: a keyword the
// index lacks starts a full-text search on its escaped words, and nothing
// crashes or hangs.
#include "Help/BHCAdvancedHelpDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEngine>
#include <QHelpLink>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
BHCAdvancedHelpDialog *viewer()
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "fuzz_help_keyword";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("KELIO_HOME", KELIO_STAGE_DIR);
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
    static BHCAdvancedHelpDialog *dialog = BHCAdvancedHelpDialog::instance();
    return dialog;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BHCAdvancedHelpDialog *help = viewer();
    if (!help->helpEngine())
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype colon = text.indexOf(u':');
    const QString keyword = colon > 0 ? text.left(colon) : text;
    const bool indexed = !help->helpEngine()->documentsForKeyword(keyword).isEmpty();
    help->showHelpForKeyword(text, nullptr);
    if (!indexed) {
        const QStringList expected =
            BHCAdvancedHelpDialog::splitQuery(BHCAdvancedHelpDialog::escapeQuery(keyword));
        if (!help->isSearchPending() || help->lastQueryWords() != expected)
            __builtin_trap();
    }
    // Let the search end before the next input, within a bound.
    QElapsedTimer timer;
    timer.start();
    while (help->isSearchPending() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    help->close();
    return 0;
}
