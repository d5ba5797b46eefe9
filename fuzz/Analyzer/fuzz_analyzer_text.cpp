// Arbitrary text and maxima through the bin-width field, and arbitrary bytes
// as the analyzer's recent-file list through its menu, adding, removing and
// choosing: at most five entries, every shown line a line of the list, and
// the list file always whole.

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SBinWidth.h"
#include "Manager/SMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

SAnalyzerApp *app()
{
    static SAnalyzerApp *instance = [] {
        static QWidget parent;
        SAnalyzerApp *a = SAnalyzerApp::instance();
        for (const char *name : {"Analyzer.WS.GraphTabWidget", "Analyzer.CB.ThumbnailLabel",
                                 "Analyzer.CB.StatFileLabel", "Analyzer.CB.ParseErrorLogLabel",
                                 "Analyzer.CR.GraphMetricToolBox", "Analyzer.CR.AnalyzedFileListWidget"})
            a->fetchWidget(QLatin1String(name), &parent);
        a->init();
        return a;
    }();
    return instance;
}

QStringList menuTexts()
{
    QMenu menu;
    app()->updateDynamicMenu(QStringLiteral("Analyzer.MN.RecentFiles"), &menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

void binWidth(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return;
    double maximum;
    std::memcpy(&maximum, bytes.constData(), sizeof maximum);
    SBinWidth control;
    control.setMaximum(maximum);
    control.lineEdit()->setText(QString::fromUtf8(bytes.mid(8)));
    control.slotBinWidthChanged();
    control.setValue(maximum);
    (void)control.value();
}

void recentList(const QByteArray &bytes)
{
    const QString path = SAnalyzerApp::recentFilesPath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    file.close();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));

    const QStringList shown = menuTexts();
    if (shown.size() > SAnalyzerApp::MaxRecentFiles)
        abort();
    for (const QString &text : shown) {
        if (text.isEmpty() || !lines.contains(text))
            abort();
    }
    // The menu left exactly what it showed.
    if (menuTexts() != shown)
        abort();

    const QString some = shown.isEmpty() ? QString::fromUtf8(bytes.left(16)) : shown.last();
    app()->addRecentFile({some});
    app()->addRecentFile({some, some});
    app()->removeRecentFile(some);
    for (const QString &text : menuTexts()) {
        // A missing file is only reported and taken out; a file that exists
        // would start a load, which is not what this target reads.
        if (!text.isEmpty() && !QFile::exists(text)) {
            app()->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.RecentFiles"), 0, text);
            if (menuTexts().contains(text))
                abort();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QLatin1String("/.kelioUserDir/kelio_5_1"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The mode reads its icons and GUI description from an installation.
    if (qEnvironmentVariableIsEmpty("KELIO_HOME"))
        qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    static QApplication application(*argc, *argv);
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.isEmpty())
        return 0;
    if (bytes.at(0) & 1)
        binWidth(bytes.mid(1));
    else
        recentList(bytes.mid(1));
    return 0;
}
