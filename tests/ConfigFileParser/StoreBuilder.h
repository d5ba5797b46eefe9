#pragma once

#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>

// Builds parameter stores from keyword lines, as the reader would cache them.
namespace StoreBuilder {

inline void fill(NodeInput *store, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QByteArray bytes = line.toLatin1();
        if (IO_ParseParameterLine(bytes.constData(), store))
            ++store->lineCount;
    }
}

inline std::unique_ptr<NodeInput> make(const QStringList &lines, const QStringList &modelLines = QStringList())
{
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(!modelLines.isEmpty()));
    fill(store.get(), lines);
    if (!modelLines.isEmpty())
        fill(store->routerModelStore, modelLines);
    return store;
}

// Indexes the first line of every run of one name, as the loader does for
// grouped lines.
inline void index(const NodeInput *store)
{
    SFileIOHandler *io = SFileIOHandler::instance();
    io->clearParameterIndex();
    const char *previous = nullptr;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!previous || std::strcmp(previous, name) != 0)
            io->setParameterIndex(QByteArray(name), i);
        previous = name;
    }
}

} // namespace StoreBuilder
