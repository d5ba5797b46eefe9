// Fuzzed catalogue bytes: the input is split into a master, a protocol
// model and a component description, which are loaded and every dialog
// built. A bad file gets its message and is skipped; nothing may crash,
// recurse without bound or hang.
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_catalogue";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\0');
    QTemporaryDir dir;
    const QString settings = dir.path() + QStringLiteral("/gui/settings");
    QDir().mkpath(settings + QStringLiteral("/protocol_models"));
    QDir().mkpath(settings + QStringLiteral("/components"));
    writeFile(settings + QStringLiteral("/master.xml"), parts.value(0));
    writeFile(settings + QStringLiteral("/protocol_models/a.prt"), parts.value(1));
    writeFile(settings + QStringLiteral("/components/a.cmp"), parts.value(2));
    writeFile(settings + QStringLiteral("/components/b.cmp"), parts.value(3));
    qputenv("KELIO_HOME", dir.path().toUtf8());

    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    holder->loadAllXmlFiles();
    for (const QString &key : holder->componentKeys()) {
        auto dialog = std::make_unique<SSDPropertyDialog>(*holder->getComponentDocument(key), key);
        // Pages make their tables when first asked for: ask, so that making
        // them is fuzzed too.
        dialog->tableWidgetList();
        QList<SVariable *> made;
        for (const auto &list : dialog->variablesByKey())
            made.append(list);
        dialog.reset();
        qDeleteAll(made);
    }
    return 0;
}
