/*
 * Runs the loading and saving of scenarios, one at a time, and offers lookups for entries,
 * addresses and placement results. A load or save takes the busy flag, disables the open and save
 * actions, makes a loader or writer through a replaceable factory, runs it and deletes it. While
 * it runs, the current handler can be reached through a QPointer. Scope objects undo the busy
 * state, the cursor and the reading flag on every way out, exceptions included.
 */
#include "ScenarioIO/SFileIOHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QStatusBar>

#include <cstring>

namespace {

// The static lives inside the function, so it is constructed on first use whatever the order in
// which other statics start. The reference lets the setter below move values in and out.
SFileIOHandler::StatusSink &sfileStatusSink()
{
    static SFileIOHandler::StatusSink s;
    return s;
}

SFileIOHandler::LoaderFactory &sfileLoaderFactory()
{
    static SFileIOHandler::LoaderFactory f;
    return f;
}

SFileIOHandler::WriterFactory &sfileWriterFactory()
{
    static SFileIOHandler::WriterFactory f;
    return f;
}

// Restores the override cursor on every way out of a save.
class SFileBusyCursor
{
public:
    // Remembers whether a cursor was pushed, so that the destructor pops exactly what was pushed;
    // without a GUI application neither call is made.
    SFileBusyCursor()
        : m_set(qGuiApp != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~SFileBusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and pop an override that belongs to someone
    // else.
    SFileBusyCursor(const SFileBusyCursor &) = delete;
    SFileBusyCursor &operator=(const SFileBusyCursor &) = delete;

private:
    bool m_set;
};

// Null when there is no application or no GUI, so callers must test the result before use.
QProgressDialog *sfileProgressDialog()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !app->gui())
        return nullptr;
    return app->gui()->progressDialog();
}

// Copies the README and "*.expected.stat" files of a scenario's folder to
// the folder it moves to, renamed after the new file; never overwrites.
void sfileCopySideDocuments(const QString &oldPath, const QString &newPath)
{
    const QFileInfo oldInfo(oldPath);
    const QFileInfo newInfo(newPath);
    const QDir oldDir = oldInfo.absoluteDir();
    const QString newName = newInfo.fileName();
    // The new name up to its first dot, or all of it when there is none: "city.v2.config" gives
    // "city".
    const QString base = newName.left(newName.indexOf(QLatin1Char('.')) < 0 ? newName.size()
                                                                           : newName.indexOf(QLatin1Char('.')));
    const QFileInfoList files = oldDir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        // The filters compare case-sensitively.
        const bool wanted = name == QLatin1String("README")
                            || (name.endsWith(QLatin1String(".expected.stat")) && name.size() > 14);
        if (!wanted)
            continue;
        // Everything from the first dot on is kept: with base "city", "old.run.expected.stat"
        // becomes "city.run.expected.stat". README has no dot and keeps its name.
        const int dot = name.indexOf(QLatin1Char('.'));
        const QString target = dot < 0 ? name : base + name.mid(dot);
        const QString targetPath = newInfo.absoluteDir().filePath(target);
        if (QFileInfo::exists(targetPath))
            continue;
        // The canonical path follows symbolic links, so the content is copied rather than the
        // link. The result is not examined: a failed copy does not stop the save.
        QFile::copy(file.canonicalFilePath(), targetPath);
    }
}

} // namespace

// Created on the first call and not deleted here, so the pointer stays valid until the process
// ends.
SFileIOHandler *SFileIOHandler::instance()
{
    static SFileIOHandler *s_instance = new SFileIOHandler;
    return s_instance;
}

SFileIOHandler::SFileIOHandler() = default;
SFileIOHandler::~SFileIOHandler() = default;

// An installed sink takes the text instead of the status bar. Without a sink, the text is dropped
// silently when the application, its GUI or the main window is absent.
void SFileIOHandler::showStatusMessage(const QString &text)
{
    if (sfileStatusSink()) {
        sfileStatusSink()(text);
        return;
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !app->gui() || !BUFUIFramework::exists())
        return;
    if (BUFMainWindow *window = BUFUIFramework::instance()->mainWindow())
        window->statusBar()->showMessage(text);
}

// Hands back the previous sink so that a caller can reinstall it later. Passing an empty one
// brings the status bar back into use. The two factory setters below work the same way, with the
// built-in loader and writer as their fallback.
SFileIOHandler::StatusSink SFileIOHandler::setStatusSink(StatusSink sink)
{
    StatusSink old = std::move(sfileStatusSink());
    sfileStatusSink() = std::move(sink);
    return old;
}

SFileIOHandler::LoaderFactory SFileIOHandler::setLoaderFactory(LoaderFactory factory)
{
    LoaderFactory old = std::move(sfileLoaderFactory());
    sfileLoaderFactory() = std::move(factory);
    return old;
}

SFileIOHandler::WriterFactory SFileIOHandler::setWriterFactory(WriterFactory factory)
{
    WriterFactory old = std::move(sfileWriterFactory());
    sfileWriterFactory() = std::move(factory);
    return old;
}

QPointer<SFileInputHandler> SFileIOHandler::currentInputHandler() const
{
    return m_currentLoader;
}

// Compares pointers only and deletes nothing. The test keeps a late call for an older loader from
// clearing the reference to a newer one.
void SFileIOHandler::forgetInputHandler(const SFileInputHandler *loader)
{
    if (m_currentLoader.data() == loader)
        m_currentLoader = nullptr;
}

QPointer<SFileOutputHandler> SFileIOHandler::currentOutputHandler() const
{
    return m_currentWriter;
}

void SFileIOHandler::setFileActionsEnabled(bool enabled)
{
    // The open and save commands wait while a file is being read or written.
    if (!enabled) {
        m_disabledActions.clear();
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (!app || !app->gui())
            return;
        BUFGUILayout *layout = app->guiLayout();
        if (!layout)
            return;
        for (QAction *action : layout->actions()) {
            const QString name = action->objectName();
            const bool fileCommand = name.contains(QLatin1String("Open"), Qt::CaseInsensitive)
                                     || name.contains(QLatin1String("Save"), Qt::CaseInsensitive);
            // Only actions that were enabled are recorded, so the later call does not switch on a
            // command that was already disabled for another reason.
            if (fileCommand && action->isEnabled()) {
                action->setEnabled(false);
                m_disabledActions.append(action);
            }
        }
        return;
    }
    for (const QPointer<QObject> &object : std::as_const(m_disabledActions)) {
        // The list holds QPointers, so an action deleted in the meantime reads as null here and is
        // skipped.
        if (auto *action = qobject_cast<QAction *>(object.data()))
            action->setEnabled(true);
    }
    m_disabledActions.clear();
}

namespace {

// Marks the file layer busy for one load or save and frees it on every way out.
class SFileBusyScope
{
public:
    // Holds a reference to the flag, so the scope must not outlive the handler. The flag is set
    // before the callback runs, so code reached from the callback already finds the layer busy.
    SFileBusyScope(bool &busy, std::function<void(bool)> enable)
        : m_busy(busy)
        , m_enable(std::move(enable))
    {
        m_busy = true;
        m_enable(false);
    }
    ~SFileBusyScope()
    {
        m_busy = false;
        m_enable(true);
    }
    SFileBusyScope(const SFileBusyScope &) = delete;
    SFileBusyScope &operator=(const SFileBusyScope &) = delete;

private:
    bool &m_busy;
    std::function<void(bool)> m_enable;
};

} // namespace

// Returns false for a null scenario, for a call made during another load or save, and when the
// loader reports failure. The first two leave the current loader and the actions alone.
bool SFileIOHandler::loadScenario(const QString &path, S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return false;
    if (m_busy) {
        showStatusMessage(QStringLiteral("A scenario is being loaded or saved; please wait until it ends."));
        return false;
    }
    SFileBusyScope busy(m_busy, [this](bool enabled) { setFileActionsEnabled(enabled); });
    // A loader an exception left behind goes now.
    delete m_currentLoader.data();
    // The loader belongs to this method whichever way it was made, so a factory must return an
    // object created with new and give up ownership.
    SFileInputHandler *loader = sfileLoaderFactory() ? sfileLoaderFactory()(path) : new SFileInputHandler(path);
    // Published before loading starts, so that currentInputHandler() finds it during the load and
    // after an exception.
    m_currentLoader = loader;
    // A roll-back may delete the scenario, and with it its manager.
    const QPointer<S3DVisualizerScenario> reading(scenario);
    auto setReading = [&reading](bool on) {
        // The manager is looked up again on each call instead of being kept, because the QPointer
        // turns null if the scenario is deleted during the load.
        if (SSubnetAddressManager *manager = reading ? reading->subnetAddressManager() : nullptr)
            manager->setReadingFile(on);
    };
    setReading(true);
    // Locals are destroyed in reverse order, so the reading flag is cleared first and the busy
    // state ends after it, on a normal return as on an exception.
    const auto readingEnds = qScopeGuard([&setReading] { setReading(false); });
    // An exception leaves the loader referenced: its handler rolls it back
    // and ends it. A roll-back inside the load only empties the reference,
    // so the loader is deleted here, once, after its method has returned.
    const bool result = loader->loadConfigurationFiles(scenario);
    m_currentLoader = nullptr;
    delete loader;
    return result;
}

// Returns the writer's result, or false when busy or without a scenario. The busy test comes
// first, so a refused call does not touch the progress dialog that the running save may be
// showing.
bool SFileIOHandler::saveScenario(const QString &newPath, const QString &oldPath, S3DVisualizerScenario *scenario,
                                  bool portable)
{
    if (m_busy) {
        showStatusMessage(QStringLiteral("A scenario is being loaded or saved; please wait until it ends."));
        return false;
    }
    QProgressDialog *progress = sfileProgressDialog();
    if (!scenario) {
        if (progress)
            progress->hide();
        return false;
    }
    SFileBusyScope busy(m_busy, [this](bool enabled) { setFileActionsEnabled(enabled); });
    if (progress) {
        progress->setWindowTitle(QStringLiteral("Saving File"));
        progress->setLabelText(QFileInfo(newPath).fileName());
        progress->show();
    }

    // Side documents follow only a change of path: saving over the same path copies nothing, nor
    // does an old path that begins with "untitled_".
    const bool moves = oldPath != newPath && !oldPath.startsWith(QLatin1String("untitled_"));
    if (moves)
        sfileCopySideDocuments(oldPath, newPath);

    // Set before the writer is built, so that code asking for it during this save gets this call's
    // choice.
    m_portableSave = portable;
    // Removes a writer left referenced when an earlier save ended in an exception; deleting null
    // does nothing.
    delete m_currentWriter.data();
    SFileOutputHandler *writer = sfileWriterFactory() ? sfileWriterFactory()(newPath, oldPath, scenario)
                                                      : new SFileOutputHandler(newPath, oldPath, scenario);
    m_currentWriter = writer;
    bool result = false;
    {
        SFileBusyCursor cursor;
        result = writer->writeConfigurationFile();
        // Deleted through the QPointer rather than the local pointer, so a writer that was already
        // destroyed during the write is not deleted twice.
        delete m_currentWriter.data();
        m_currentWriter = nullptr;
    }
    if (SVisualizerApp *app = SVisualizerApp::existingInstance(); app && app->gui())
        app->setProgressValue(100);
    if (progress)
        progress->hide();
    // A save that failed or left something out keeps the scenario modified.
    if (!result)
        scenario->setModified(true);
    return result;
}

// Spreads 100 percent evenly over the items of the current scenario. With 10 nodes, 2 switches, 1
// subnet, 4 counted links and 22 interfaces the count is 39 and the step is 100 / 40 = 2.5.
void SFileIOHandler::computeProgressStep()
{
    m_progressStep = 0.0f;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    qint64 count = 0;
    if (scenario) {
        count += scenario->nodes().size() + scenario->switches().size() + scenario->subnets().size();
        for (SLink3D *link : scenario->links()) {
            // Links of other kinds are not counted, so they take no share of the progress.
            if (link && (link->type() == SComponentKind::Link || link->type() == SComponentKind::AtmLink))
                ++count;
        }
        QList<SInterface *> interfaces;
        for (SNode3D *node : scenario->nodes()) {
            if (node)
                node->collectInterfaces(interfaces);
        }
        for (SSwitch3D *device : scenario->switches()) {
            if (device)
                device->collectInterfaces(interfaces);
        }
        count += interfaces.size();
    }
    // The added 1 prevents a division by zero: with no scenario, or an empty one, the step is 100.
    m_progressStep = float(100.0 / double(count + 1));
}

namespace {

// Gives the position of the first entry with this index and name, or -1. Blanks around either name
// are ignored, but case counts. Null entries are skipped.
int sfileFindEntry(const QList<SModVariableEntry *> &list, const QString &name, qint16 index)
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < list.size(); ++i) {
        const SModVariableEntry *entry = list.at(i);
        if (entry && entry->index == index && entry->keyword.trimmed() == wanted)
            return i;
    }
    return -1;
}

} // namespace

// On false, value keeps what the caller put there, so a default can be set beforehand.
bool SFileIOHandler::findVariableValue(const QList<SModVariableEntry *> &list, const QString &name, qint16 index,
                                       QString &value)
{
    const int i = sfileFindEntry(list, name, index);
    if (i < 0)
        return false;
    value = list.at(i)->value;
    return true;
}

// Works like findVariableValue but also takes the entry off the list. Later entries move down by
// one, so positions the caller holds go stale. With duplicates, each call takes the next one in
// list order.
bool SFileIOHandler::takeVariableValue(QList<SModVariableEntry *> &list, const QString &name, qint16 index,
                                       QString &value)
{
    const int i = sfileFindEntry(list, name, index);
    if (i < 0)
        return false;
    value = list.at(i)->value;
    list.removeAt(i);
    return true;
}

// Gives the printed form of the address, or the text unchanged when it is empty or not readable as
// IPv6, so callers cannot tell from the result alone that reading failed.
QString SFileIOHandler::formatIpv6Address(const QString &text)
{
    if (text.isEmpty())
        return text;
    unsigned char address[16] = {};
    // A text the reader refuses as a whole names no address.
    if (!readIpv6Address(text, address))
        return text;
    char printed[101] = {};
    IO_ConvertIpv6AddressToString(address, printed, true);
    return QString::fromLatin1(printed);
}

bool SFileIOHandler::readIpv6Address(const QString &text, unsigned char address[16])
{
    const QByteArray bytes = text.toLatin1();
    // A writable, zero-filled copy for the parser. It is one byte longer than the limit passed to
    // the copy, which leaves room for the terminator.
    char work[101] = {};
    IO_SafeStringCopy(work, 100, bytes.constData());
    bool isIpv6Text = false;
    uint32_t nodeId = 0;
    IO_ParseIpv6AddressString(work, address, &isIpv6Text, &nodeId);
    // The caller should use the address bytes only when this is true, as formatIpv6Address does.
    return isIpv6Text;
}

// With sideFilesOnly, the stores of the side files are released and this store keeps its own lines
// and names. Without it, this store's lines and side file names go, and the side stores are not
// visited. The NodeInput objects themselves are not deleted in either case.
void SFileIOHandler::freeNodeInput(NodeInput *store, bool sideFilesOnly)
{
    if (!store)
        return;
    if (sideFilesOnly) {
        // The second bound keeps the loop inside the fixed array even if the count is larger.
        // Passing false stops the recursion after one level, and a null side store returns at
        // once.
        for (int i = 0; i < store->sideFileCount && i < IO_MaxSideFiles; ++i)
            freeNodeInput(store->sideFileStores[i], false);
        return;
    }
    IO_ReleaseNodeInputLines(store);
    for (int i = 0; i < store->sideFileCount && i < IO_MaxSideFiles; ++i) {
        delete[] store->sideFileNames[i];
        // Nulled so that releasing the same store again does not free the name twice.
        store->sideFileNames[i] = nullptr;
    }
}

int32_t SFileIOHandler::parameterIndexOf(const char *name) const
{
    if (!name || m_parameterIndex.isEmpty())
        return -1;
    // Wraps the caller's bytes without copying them, which is enough because the key is needed
    // only during this lookup. The match is byte for byte, so case matters.
    const auto it = m_parameterIndex.constFind(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
    return it == m_parameterIndex.constEnd() ? -1 : it.value();
}

void SFileIOHandler::setPlacementResults(std::vector<NodePlacementRecord> records, std::unique_ptr<int32_t[]> counts)
{
    m_placementRecords = std::move(records);
    // Counted from the member, because the parameter has already been moved from.
    m_placementRecordCount = int(m_placementRecords.size());
    m_placementCounts = std::move(counts);
}

void SFileIOHandler::releasePlacementResults()
{
    // Swapped out rather than cleared, so that the array's room goes too.
    std::vector<NodePlacementRecord>().swap(m_placementRecords);
    m_placementRecordCount = 0;
    m_placementCounts.reset();
}

// ---------------------------------------------------------------------------
// address services

namespace {

// Brings an IPv6 text to one spelling by reading it to bytes and printing it again, so that upper
// and lower case or differently shortened zeros compare equal.
QString sfileCanonicalIpv6(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    unsigned char address[16] = {};
    IO_ParseIpv6AddressOnly(bytes.constData(), address);
    // Eight groups of four hex digits with seven colons make 39 characters, plus the terminator.
    char printed[40] = {};
    IO_ConvertIpv6AddressToString(address, printed, false);
    return QString::fromLatin1(printed);
}

} // namespace

// Finds the first interface at either end of a link that carries the address, or null. Links are
// tried in list order, source before destination. The kind of the text decides which interface
// address it is compared with.
QPointer<SInterface> SFileIOHandler::findComponentByAddress(const QList<SLink3D *> &links, const QString &text) const
{
    const QByteArray bytes = text.toLatin1();
    const int kind = AddressMap_GetAddressStringType(bytes.constData());
    QString canonical;
    bool readable = true;
    if (kind == AddressIpv4) {
        uint32_t address = 0;
        int hostBits = 0;
        bool isNodeId = false;
        bool valid = false;
        IO_ParseIpv4AddressString(bytes.constData(), &address, &hostBits, &isNodeId, &valid);
        // A text the reader refuses has no canonical form and matches nothing.
        readable = valid;
        char printed[16] = {};
        IO_ConvertIpv4AddressToString(address, printed);
        canonical = QString::fromLatin1(printed);
    } else if (kind != AddressAtm) {
        canonical = sfileCanonicalIpv6(text);
    }
    if (!readable)
        return nullptr;

    auto matches = [&](SInterface *interface) {
        if (!interface)
            return false;
        if (kind == AddressAtm) {
            SAbstractPoint *node = interface->node();
            return node && text == interface->ipv4Address() + QLatin1Char(':') + QString::number(node->id());
        }
        // Only the searched text was normalised; the interface's address is compared as stored.
        if (kind == AddressIpv4)
            return interface->ipv4Address() == canonical;
        return sfileCanonicalIpv6(interface->ipv6Address()) == canonical;
    };
    for (SLink3D *link : links) {
        if (!link)
            continue;
        if (matches(link->sourceInterface()))
            return link->sourceInterface();
        if (matches(link->destinationInterface()))
            return link->destinationInterface();
    }
    return nullptr;
}

// Searches the active networks of the current scenario and returns the first match, or null. The
// second argument is a mask for IPv4 and a prefix length for IPv6, and address and mask must match
// within the same family. Texts are compared without regard to case but not normalised, so
// "2001:db8::0" does not find "2001:db8::".
SSubnetAddress *SFileIOHandler::getCorrectSubnetAddress(const QString &network, const QString &mask) const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    if (!manager)
        return nullptr;
    for (SSubnetAddress *candidate : manager->activeNetworks()) {
        if (!candidate)
            continue;
        const bool ipv4 = candidate->ipv4Address().compare(network, Qt::CaseInsensitive) == 0
                          && candidate->mask().compare(mask, Qt::CaseInsensitive) == 0;
        const bool ipv6 = candidate->ipv6Address().compare(network, Qt::CaseInsensitive) == 0
                          && candidate->prefixLength().compare(mask, Qt::CaseInsensitive) == 0;
        if (ipv4 || ipv6)
            return candidate;
    }
    return nullptr;
}

QString linkNetworkAddressText(SLink3D *link)
{
    if (!link)
        return QString();
    const QString addressText = link->linkAddressText();
    if (addressText.isEmpty()) {
        ConfigLog::error(QStringLiteral("Error: Fail to create the Link"));
        return QString();
    }
    QString first = addressText;
    if (first.startsWith(QLatin1Char(',')))
        first.remove(0, 1);
    if (first.endsWith(QLatin1String(", ")))
        first.chop(2);
    first = first.trimmed();
    QString second;
    if (addressText.contains(QLatin1Char(','))) {
        const QStringList parts = addressText.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            first = parts.first().trimmed();
        if (parts.size() == 2)
            second = parts.at(1).trimmed();
    }
    const QByteArray firstBytes = first.toLatin1();
    const int kind = link->networkProtocol() == QLatin1String("DUAL-IP")
                         ? 4
                         : AddressMap_GetAddressStringType(firstBytes.constData());
    SSubnetAddress *network = link->linkAddress();
    QString out = QStringLiteral("N");
    if (kind == AddressIpv4 || kind == 4) {
        uint32_t mask = 0;
        int hostBits = 0;
        bool isNodeId = false;
        bool valid = false;
        const QByteArray maskBytes = network ? network->mask().toLatin1() : QByteArray();
        IO_ParseIpv4AddressString(maskBytes.constData(), &mask, &hostBits, &isNodeId, &valid);
        out += QString::number(AddressMap_CountTrailingZeroBits(mask)) + QLatin1Char('-') + first;
    }
    if (kind == 4)
        out += QStringLiteral(" N");
    if (kind == AddressIpv6 || kind == 4) {
        // Without a network, or with a prefix text that is not a number, the prefix is 0 and 128
        // host bits are written.
        const int prefix = network ? network->prefixLength().toInt() : 0;
        out += QString::number(128 - prefix) + QLatin1Char('-') + (kind == 4 ? second : first);
    }
    const SAbstractComponent *source = link->source();
    const SAbstractComponent *destination = link->destination();
    out += QStringLiteral(" { %1, %2 }")
               .arg(source ? source->id() : 0)
               .arg(destination ? destination->id() : 0);
    return out;
}
