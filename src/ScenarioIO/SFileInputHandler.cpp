/*
 * Loads one configuration file into a scenario in 26 numbered steps that loadConfigurationFiles
 * runs in fixed order. The file is cached into a NodeInput store, its lines are grouped by name,
 * and a name-to-slot index goes into the shared SFileIOHandler; the address map is then built from
 * that store. From step 8 on, each step starts through beginStep, which turns false after a
 * roll-back, while a cancellation arrives as an exception from checkFileAbortStatus. The step
 * recorder, clock and abort-check switch are shared by all loaders; the store belongs to one
 * loader and is released by releaseOwned.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPair>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

// The match is exact and case-sensitive, and a null name is no declaration. groupLinesByName
// relies on the same answer in both of its passes over the lines.
bool inputHandlerIsDeclaration(const char *name)
{
    return name && (std::strcmp(name, "SUBNET") == 0 || std::strcmp(name, "LINK") == 0
                    || std::strcmp(name, "ATM-LINK") == 0);
}

SFileInputHandler::StepRecorder &inputHandlerStepRecorder()
{
    static SFileInputHandler::StepRecorder recorder;
    return recorder;
}

// The timer starts on the first call and is shared by all loaders, so its readings are only good
// for differences.
const QElapsedTimer &inputHandlerClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

void inputHandlerSetTitle(const QString &title)
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->loadStepChanged(title);
}

void inputHandlerErrorLog(const QString &text)
{
    // Passes isError as false, so load failures reported through this helper arrive in the log as
    // ordinary messages.
    SFileInputHandler::writeToErrorLog(text, false);
}

void inputHandlerClearParameters(SModVariables *element)
{
    if (!element)
        return;
    // The keys are copied out first, so that the removals do not act on the list being walked.
    QList<QPair<QString, int>> keys;
    for (const SModVariableEntry *entry : element->variables())
        keys.append({entry->keyword, entry->index});
    for (const auto &key : std::as_const(keys))
        element->removeVariable(key.first, key.second);
}

} // namespace

SFileInputHandler::SFileInputHandler(const QString &configFilePath, QObject *parent)
    : QObject(parent)
    , m_nodeInput(IO_NewNodeInput(true))
{
    // The store already exists when this runs. The path is only handed on here; the constructor
    // itself does not keep it.
    runPreParse(configFilePath);
}

SFileInputHandler::~SFileInputHandler()
{
    releaseOwned(false);
    if (!m_preParseOutput.isEmpty())
        QFile::remove(m_preParseOutput);
}

void SFileInputHandler::releaseOwned(bool keepEmptyStore)
{
    if (m_nodeInput) {
        SFileIOHandler::freeNodeInput(m_nodeInput.get(), true);
        SFileIOHandler::freeNodeInput(m_nodeInput.get(), false);
        // A reader still on the stack after a roll-back sees an empty store.
        m_nodeInput.reset(keepEmptyStore ? IO_NewNodeInput(false) : nullptr);
    }
    // An index built over this store must not outlive it.
    SFileIOHandler *io = SFileIOHandler::instance();
    // The file layer's index is shared, so it is cleared only while its generation is still the
    // one this loader recorded. An index that another loader has built since is left alone.
    if (m_indexGeneration != 0 && io->parameterIndexGeneration() == m_indexGeneration && io->parameterIndexCount() > 0)
        io->clearParameterIndex();
    m_indexGeneration = 0;
    m_addressMap = AddressMap();
    m_nodeIds.clear();
    // These records point at the store's texts instead of copying them, so they must go together
    // with the store.
    m_linesByName.clear();
    m_linesByName.shrink_to_fit();
    m_qualifierCache.clear();
    m_hierarchyMembers.clear();
    m_memberHierarchy.clear();
    m_asNumberLines.clear();
}

bool SFileInputHandler::groupLinesByName()
{
    NodeInput *store = m_nodeInput.get();
    const int count = store->lineCount;
    // Nothing to reorder counts as success. Only the name array is tested for null: the other five
    // must hold lineCount slots whenever it does.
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

    // Names in code-unit order; within a name the later line first. A file
    // has far fewer names than lines, so the lines are bucketed by name and
    // only the names are sorted, rather than comparing names line by line.
    std::unordered_map<std::string_view, int> runOfName;
    // The reservation stops at 65536 entries, since a huge file still has few distinct names; the
    // table can grow past that.
    runOfName.reserve(size_t(std::min(count, 1 << 16)));
    std::vector<std::string_view> runNames;
    std::vector<int> runOfLine(static_cast<size_t>(count));
    std::vector<int> runSize;
    for (int i = 0; i < count; ++i) {
        const char *name = records[size_t(i)].name;
        // A null name is grouped as an empty one. The views point into the store's own name texts,
        // which stay in place while only the pointers to them are rearranged.
        const std::string_view key(name ? name : "");
        const auto [it, added] = runOfName.try_emplace(key, int(runNames.size()));
        if (added) {
            runNames.push_back(key);
            runSize.push_back(0);
        }
        runOfLine[size_t(i)] = it->second;
        ++runSize[size_t(it->second)];
    }
    // std::string_view compares as unsigned code units, as strcmp does.
    std::vector<int> runOrder(runNames.size());
    std::iota(runOrder.begin(), runOrder.end(), 0);
    // Names in runNames are distinct, so there are no ties and an unstable sort still gives one
    // fixed order.
    std::sort(runOrder.begin(), runOrder.end(),
              [&runNames](int a, int b) { return runNames[size_t(a)] < runNames[size_t(b)]; });
    // Each run is filled from its end, so a later line lands first.
    std::vector<size_t> runEnd(runNames.size());
    size_t placed = 0;
    for (int run : runOrder) {
        placed += size_t(runSize[size_t(run)]);
        runEnd[size_t(run)] = placed;
    }
    m_linesByName.assign(size_t(count), LineRecord());
    for (int i = 0; i < count; ++i)
        m_linesByName[--runEnd[size_t(runOfLine[size_t(i)])]] = records[size_t(i)];

    // Slots that hold a declaration are refilled in file order, whichever of the three names they
    // had. With SUBNET a, LINK b, SUBNET c in the file, grouping gives LINK b, SUBNET c, SUBNET a,
    // and this pass writes SUBNET a, LINK b, SUBNET c. One declaration name may therefore form
    // several runs in the store, while m_linesByName keeps the strict grouping.
    size_t nextDeclaration = 0;
    for (int i = 0; i < count; ++i) {
        LineRecord r = m_linesByName[size_t(i)];
        if (inputHandlerIsDeclaration(r.name) && nextDeclaration < declarations.size())
            r = declarations[nextDeclaration++];
        // All six arrays move together, and each line's pointers land in exactly one slot, so the
        // store still owns every text once.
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
    // Views, not copies: a copy per line cost more than the rest together.
    QByteArrayView previous;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames ? store->parameterNames[i] : nullptr;
        const QByteArrayView trimmed = QByteArrayView(name ? name : "").trimmed();
        // Without the test for slot 0, an empty first name would equal the initial empty view and
        // never be indexed. Names that differ only in surrounding blanks count as one run, entered
        // under the untrimmed name of its first line.
        if (i == 0 || trimmed != previous) {
            previous = trimmed;
            io->setParameterIndex(QByteArray(name ? name : ""), i);
        }
    }
    // Read after the last insertion, so that releaseOwned can tell later whether the index is
    // still this one.
    m_indexGeneration = io->parameterIndexGeneration();
    return true;
}

void SFileInputHandler::writeToErrorLog(const QString &text, bool isError)
{
    // Without the mode the parsing core's log takes the message, so a run
    // without a window still shows it.
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->messageLogged(text, isError);
    else
        ConfigLog::write(text, isError);
}

void SFileInputHandler::intializeNodeInputInstances(bool keepUnindexed)
{
    if (keepUnindexed || !m_nodeInput || !m_nodeInput->instanceIndexes)
        return;
    // Afterwards a line without an index can no longer be told from one written with index 0.
    for (int i = 0; i < m_nodeInput->lineCount; ++i) {
        if (m_nodeInput->instanceIndexes[i] == -1)
            m_nodeInput->instanceIndexes[i] = 0;
    }
}

SFileInputHandler::StepRecorder SFileInputHandler::setStepRecorder(StepRecorder recorder)
{
    // The moved-from function is left in an unspecified state, so it must be assigned again before
    // anything calls it.
    StepRecorder old = std::move(inputHandlerStepRecorder());
    inputHandlerStepRecorder() = std::move(recorder);
    return old;
}

void SFileInputHandler::recordStep(int step)
{
    // Calling an empty std::function would throw, so no hook means no call.
    if (inputHandlerStepRecorder())
        inputHandlerStepRecorder()(step);
}

void SFileInputHandler::setFileProgress(int percentage)
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->loadProgressChanged(percentage);
}

namespace {
bool inputHandlerAbortChecks = true;
} // namespace

void SFileInputHandler::setAbortChecksEnabled(bool on)
{
    // Switching this off stops the event pass as well as the cancellation test.
    inputHandlerAbortChecks = on;
}

void SFileInputHandler::checkFileAbortStatus()
{
    if (!inputHandlerAbortChecks)
        return;
    // Repainting the progress dialog and taking its cancel click costs a
    // whole event pass; once every 50 ms is enough to feel immediate.
    const qint64 now = inputHandlerClock().elapsed();
    // The initial -1 makes the first check run events at once. After a pass at 100 ms, a check at
    // 130 skips the pass and one at 150 runs it; the abort flag below is tested every time.
    if (m_lastEventPoll < 0 || now - m_lastEventPoll >= 50) {
        m_lastEventPoll = now;
        // Handlers run inside this call and may roll the load back, so callers cannot assume the
        // store is unchanged afterwards.
        QCoreApplication::processEvents();
    }
    if (m_scenario && m_scenario->isLoadAborted())
        throw SFileIOException(QStringLiteral("File loading aborted. Rolling Back File: %1").arg(m_configFilePath),
                               SFileIOException::CancelledByUser);
}

void SFileInputHandler::processRollBackLoadingForCrash()
{
    if (m_rolledBack)
        return;
    // Set before any release, so that a nested or repeated call returns at once and beginStep
    // refuses further steps.
    m_rolledBack = true;
    S3DVisualizerScenario *scenario = m_scenario;
    // Keeps an empty store in place, because the load that is being rolled back may still be
    // running further up the stack.
    releaseOwned(true);
    SFileIOHandler::instance()->forgetInputHandler(this);
    if (!scenario)
        return;

    if (SConfigGlobal *global = scenario->configGlobal())
        inputHandlerClearParameters(global);
    for (SNode3D *node : scenario->nodes())
        inputHandlerClearParameters(node);
    for (SSwitch3D *sw : scenario->switches())
        inputHandlerClearParameters(sw);
    for (SSubnet3D *subnet : scenario->subnets())
        inputHandlerClearParameters(subnet);
    for (SLink3D *link : scenario->links())
        inputHandlerClearParameters(link);
    // Interfaces are reached through their nodes and switches, so they are gathered from both
    // before any is cleared. The elements themselves stay in the scenario; only their parameters
    // go.
    QList<SInterface *> interfaces;
    for (SNode3D *node : scenario->nodes()) {
        if (node)
            node->collectInterfaces(interfaces);
    }
    for (SSwitch3D *sw : scenario->switches()) {
        if (sw)
            sw->collectInterfaces(interfaces);
    }
    for (SInterface *interface : std::as_const(interfaces))
        inputHandlerClearParameters(interface);
}

bool SFileInputHandler::beginStep(int step)
{
    // A roll-back inside the load ends it: nothing after it may run.
    if (m_rolledBack)
        return false;
    recordStep(step);
    return true;
}

bool SFileInputHandler::loadConfigurationFiles(S3DVisualizerScenario *scenario)
{
    if (!scenario || !m_nodeInput)
        return false;
    ++m_loadDepth;
    // Lowers the depth on every way out, exceptions included, so isLoading does not stay true
    // after a throw.
    struct DepthGuard
    {
        int &depth;
        ~DepthGuard() { --depth; }
    } depthGuard{m_loadDepth};
    SFileIOHandler *io = SFileIOHandler::instance();
    // A load that stops early leaves no index behind for the next one.
    auto stopEarly = [io]() {
        if (io->parameterIndexCount() > 0)
            io->clearParameterIndex();
        return false;
    };

    recordStep(1);
    m_scenario = scenario;
    scenario->setLoadedFromFile(true);

    recordStep(2);
    inputHandlerSetTitle(QStringLiteral("Initializing Loading."));

    recordStep(3);
    IO_InitNodeInput(m_nodeInput.get(), true);

    recordStep(4);
    inputHandlerSetTitle(QStringLiteral("Initializing Loading.."));

    recordStep(5);
    const QByteArray path = QFile::encodeName(m_configFilePath);
    if (!IO_CacheConfigurationFile(m_nodeInput.get(), path.constData())) {
        inputHandlerErrorLog(QStringLiteral("Can't open input file '%1'").arg(m_configFilePath));
        scenario->setLoadedFromFile(false);
        return stopEarly();
    }

    recordStep(6);
    // Grouping must come first: the index stores slot numbers, which moving the lines would make
    // stale.
    groupLinesByName();
    buildParameterIndex();

    recordStep(7);
    try {
        io->showStatusMessage(QStringLiteral("Loading: \t Mapping network addressing information."));
        m_nodeIds.clear();
        AddressMap_Build(m_nodeInput.get(), &m_nodeIds, &m_addressMap);
    } catch (const SFileIOException &e) {
        // The caller gets the result of handle(); stopEarly is called only to drop the index, and
        // its false is ignored.
        const bool result = e.handle();
        stopEarly();
        return result;
    }
    // The store keeps its lines until the load ends, so from here on every
    // plain look-up meets only the lines of its name that can match.
    IO_NameLinesScope nameLines(m_nodeInput.get());

    if (!beginStep(8))
        return stopEarly();
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->emulationSettingsRead(scenario, m_nodeInput.get());

    if (!beginStep(9))
        return stopEarly();
    // step 9: antenna models
    loadAntennaModels();

    if (!beginStep(10))
        return stopEarly();
    if (!processConfigGlobalInfo())
        return stopEarly();

    if (!beginStep(11))
        return stopEarly();
    parseComponentStatement();

    if (!beginStep(12))
        return stopEarly();
    // A false from either reader skips the component pass but does not end the load.
    // Hierarchy-only devices are still made when only the network pass fails, and they must exist
    // before parseConfigurationFile fills in parameters.
    bool nodesRead = true;
    nodesRead = parseNonDefaultNodes();
    bool networksRead = nodesRead;
    if (nodesRead) {
        networksRead = parseSubnetLinkInfo();
        createHierarchyOnlyDevices();
    }
    if (nodesRead && networksRead) {
        inputHandlerSetTitle(QStringLiteral("Loading File..."));
        parseConfigurationFile();
    }

    if (!beginStep(13))
        return stopEarly();
    // step 13: weather, annotations and display settings
    parseWeatherInfo();
    parseAnnotations();
    parseDisplaySettings();
    // Needs the links from step 12 and the hierarchies from step 11.
    addLinksToRespectiveHierarchies();

    if (!beginStep(14))
        return stopEarly();
    try {
        // step 14: node positions and the placement run
        processNodePositions();
    } catch (const SFileIOException &e) {
        // A cancellation or a corrupt file ends the load; a terrain or
        // placement report does not.
        if (e.code() == SFileIOException::CorruptFile || e.code() == SFileIOException::CancelledByUser)
            throw;
        // The result is not used: the load goes on to step 15 with whatever positions were set.
        e.handle();
    }

    if (!beginStep(15))
        return stopEarly();
    // step 15: application file, then the other side files
    parseApplicationInfo();
    parseOtherFiles();

    if (!beginStep(16))
        return stopEarly();
    bool switchesValid = true;
    // A failed switch check is logged and the load continues.
    switchesValid = checkSwitchValidity();
    if (!switchesValid)
        inputHandlerErrorLog(QStringLiteral("ERROR: Switch Information is not correct"));

    if (!beginStep(17))
        return stopEarly();
    // step 17: AS numbers
    parseAsNumberStatements();

    if (!beginStep(18))
        return stopEarly();
    // step 18: node groups
    scenario->applyNodeGroupSettings();

    if (!beginStep(19))
        return stopEarly();
    // step 19: Link 16 NPG lines
    parseLink16Npg();

    if (!beginStep(20))
        return stopEarly();
    parseMissedSatellites();

    if (!beginStep(21))
        return stopEarly();
    parseMissedInterfaces();

    if (!beginStep(22))
        return stopEarly();
    if (SSubnetAddressManager *manager = scenario->subnetAddressManager())
        manager->releaseLoadedLinkedDevices();
    scenario->rebuildInterfaceRegistry();

    if (!beginStep(23))
        return stopEarly();
    for (SNode3D *node : scenario->nodes()) {
        if (node)
            node->updateInterfaceNames();
    }
    for (SSwitch3D *sw : scenario->switches()) {
        if (sw)
            sw->updateInterfaceNames();
    }

    if (!beginStep(24))
        return stopEarly();
    // On success the index goes here, while the store stays with the loader until releaseOwned.
    io->clearParameterIndex();

    if (!beginStep(25))
        return stopEarly();
    io->showStatusMessage(QString());

    // This last check does no work of its own, but a roll-back during step 25 still makes the load
    // return false.
    if (!beginStep(26))
        return stopEarly();
    return true;
}
