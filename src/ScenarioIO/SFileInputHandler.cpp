#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

bool inputHandlerIsDeclaration(const char *name)
{
    return name && (std::strcmp(name, "SUBNET") == 0 || std::strcmp(name, "LINK") == 0
                    || std::strcmp(name, "ATM-LINK") == 0);
}

QByteArray inputHandlerTrimmed(const char *name)
{
    return QByteArray(name ? name : "").trimmed();
}

} // namespace

SFileInputHandler::SFileInputHandler(const QString &configFilePath, QObject *parent)
    : QObject(parent)
    , m_configFilePath(configFilePath)
    , m_nodeInput(IO_NewNodeInput(true))
{
}

SFileInputHandler::~SFileInputHandler()
{
    SFileIOHandler::freeNodeInput(m_nodeInput.get(), true);
    SFileIOHandler::freeNodeInput(m_nodeInput.get(), false);
}

bool SFileInputHandler::groupLinesByName()
{
    NodeInput *store = m_nodeInput.get();
    const int count = store->lineCount;
    if (count <= 0 || !store->parameterNames)
        return true;

    std::vector<LineRecord> declarations;
    std::vector<LineRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        LineRecord &r = records[size_t(i)];
        r.rawLine = store->rawLines[i];
        r.prefixGroup = store->prefixGroups[i];
        r.qualifier = store->qualifierTexts[i];
        r.name = store->parameterNames[i];
        r.instance = store->instanceIndexes[i];
        r.value = store->valueTexts[i];
        if (inputHandlerIsDeclaration(r.name))
            declarations.push_back(r);
    }

    // Names in code-unit order; within a name the later line first.
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&records](int a, int b) {
        const char *x = records[size_t(a)].name ? records[size_t(a)].name : "";
        const char *y = records[size_t(b)].name ? records[size_t(b)].name : "";
        const int c = std::strcmp(x, y);
        return c != 0 ? c < 0 : a > b;
    });
    m_linesByName.clear();
    m_linesByName.reserve(size_t(count));
    for (int i : order)
        m_linesByName.push_back(records[size_t(i)]);

    size_t nextDeclaration = 0;
    for (int i = 0; i < count; ++i) {
        LineRecord r = m_linesByName[size_t(i)];
        if (inputHandlerIsDeclaration(r.name) && nextDeclaration < declarations.size())
            r = declarations[nextDeclaration++];
        store->rawLines[i] = r.rawLine;
        store->prefixGroups[i] = r.prefixGroup;
        store->qualifierTexts[i] = r.qualifier;
        store->parameterNames[i] = r.name;
        store->instanceIndexes[i] = r.instance;
        store->valueTexts[i] = r.value;
    }
    return true;
}

bool SFileInputHandler::buildParameterIndex()
{
    const NodeInput *store = m_nodeInput.get();
    SFileIOHandler *io = SFileIOHandler::instance();
    QByteArray previous;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames ? store->parameterNames[i] : nullptr;
        const QByteArray trimmed = inputHandlerTrimmed(name);
        if (i == 0 || trimmed != previous) {
            previous = trimmed;
            io->setParameterIndex(QByteArray(name ? name : ""), i);
        }
    }
    return true;
}

bool SFileInputHandler::loadConfigurationFiles(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return false;
    SFileIOHandler *io = SFileIOHandler::instance();
    io->showStatusMessage(QStringLiteral("Loading: \t Caching configuration file(*.config) information."));
    const QByteArray path = QFile::encodeName(m_configFilePath);
    if (!IO_CacheConfigurationFile(m_nodeInput.get(), path.constData())) {
        ConfigLog::error(QStringLiteral("ERROR: Could not open configuration file %1").arg(m_configFilePath));
        io->showStatusMessage(QString());
        return false;
    }
    groupLinesByName();
    buildParameterIndex();

    io->showStatusMessage(QStringLiteral("Loading: \t Mapping network addressing information."));
    try {
        m_nodeIds.clear();
        AddressMap_Build(m_nodeInput.get(), &m_nodeIds, &m_addressMap);
    } catch (const SFileIOException &e) {
        io->clearParameterIndex();
        io->showStatusMessage(QString());
        return e.handle();
    }

    // The elements of a scenario are not made from a file yet; saying so
    // keeps a half load from passing for a loaded scenario.
    ConfigLog::error(QStringLiteral("Error: %1 was read, but scenario elements cannot be created from a file yet.")
                         .arg(m_configFilePath));
    io->clearParameterIndex();
    io->showStatusMessage(QString());
    return false;
}
