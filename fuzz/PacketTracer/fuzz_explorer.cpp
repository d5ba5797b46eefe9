// Any bytes as HeaderDef.xml, shown in the type explorer and the Rule
// Editor's field tree; every key the tree makes is set back on it.
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/SDataTypeExplorer.h"
#include "PacketTracer/SSearchSpecEditor.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_explorer";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    static bool written = [] {
        QFile::copy(QStringLiteral(KELIO_SOURCE_DATA "/gui/settings/Datatype.xml"),
                    dir.filePath(QStringLiteral("Datatype.xml")));
        return true;
    }();
    Q_UNUSED(written)
    QFile file(dir.filePath(QStringLiteral("HeaderDef.xml")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    setTraceDefinitionFolder(dir.path() + QLatin1Char('/'));
    loadTraceDefinitions(true);

    SProtocolExplorer explorer;
    explorer.showAllProtocols();
    QStringList names;
    for (SDataType *type : STraceDefinitions().protocolHeaders()->types())
        names << type->name();
    explorer.showProtocols(names, true);

    SSearchKeyGenerator generator;
    generator.setProtocolNames(names, false);
    QStringList keys;
    // Each look-up walks the tree: a few hundred keys keep a run short.
    for (QTreeWidgetItemIterator it(&generator); *it && keys.size() < 256; ++it)
        keys << generator.keyOf(*it);
    for (const QString &key : keys)
        generator.setSearchKey(key);
    return 0;
}
