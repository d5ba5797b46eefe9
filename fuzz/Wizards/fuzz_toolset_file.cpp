// Toolset files through both readers: the record reader (whose output must
// write and read back to the same text) and the palette's loader. A file
// that fails leaves the record and the palette as they were.

#include "Manager/SMessageBox.h"
#include "Wizards/SSDToolSetWidget.h"
#include "Wizards/SToolsetInfo.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static QTemporaryDir *dir = nullptr;
    static SSDToolSetWidget *palette = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_toolset_file";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        dir = new QTemporaryDir;
        qputenv("HOME", QFile::encodeName(dir->path()));
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        palette = new SSDToolSetWidget(nullptr, 0);
    }
    const QString path = dir->path() + QStringLiteral("/fuzz.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    SToolsetModelFilter filter;
    filter.deviceModels = QStringList{QStringLiteral("Model")};
    filter.hasPlatform = [](const QString &name) { return name == QLatin1String("Platform"); };
    SToolsetInfo toolset(QStringLiteral("fuzz"), path);
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("held")));
    if (readToolsetFile(toolset, filter)) {
        const QByteArray written = toolsetFileText(toolset);
        SToolsetInfo again(QStringLiteral("fuzz"), QString());
        if (!readToolsetText(again, QString::fromUtf8(written), filter) || toolsetFileText(again) != written)
            abort();
    } else if (toolset.toolbars().size() != 1 || !toolset.readFailed()) {
        abort();
    }

    const bool loaded = palette->loadToolset(path);
    if (!loaded && !palette->categories().isEmpty())
        abort();
    return 0;
}
