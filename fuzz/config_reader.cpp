// Bytes as a ".config" whose INCLUDE and side files stay inside a temporary
// folder: the input is split at bytes 0x01 into the main file and four more
// files named f1.txt to f4.txt, which the lines may name.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = [] {
        auto *dir = new QTemporaryDir;
        QDir::setCurrent(dir->path());
        qputenv("KELIO_HOME", QFile::encodeName(dir->path()));
        ConfigLog::setSink([](const QString &, bool) {});
        SFileIOHandler::setStatusSink([](const QString &) {});
        return dir;
    }();
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\x01');
    for (int i = 0; i < 5; ++i) {
        QFile file(folder->filePath(i == 0 ? QStringLiteral("main.config") : QStringLiteral("f%1.txt").arg(i)));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (i < parts.size())
            file.write(parts[i]);
    }
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(true));
    try {
        IO_CacheConfigurationFile(store.get(), "main.config");
    } catch (const SFileIOException &e) {
        if (e.code() != 0)
            __builtin_trap();
    }
    return 0;
}
