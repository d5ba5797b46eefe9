/*
 * Saves a visualizer scenario as a text configuration file together with its side files.
 * writeConfigurationFile drives the save: writeConfigurationBody produces the text into a
 * BUFSaveFile, then the staged side files are committed, then the main file, and only afterwards
 * are stale side files removed and referenced or neighbouring files copied. The body keeps a fixed
 * order because its later key lines name side files that earlier steps have written. The steps
 * share m_writtenKeys, which stops a global key from being stated twice, and m_saveIncomplete,
 * which collects problems from reportError and reportWarning and decides the result. Model changes
 * that depend on the outcome are deferred instead of being made while the text is written.
 */
#include "ScenarioIO/SFileOutputHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFSaveFile.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SIpneConfiguration.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SAntennaModelHandler.h"
#include "Wizards/SMulticast.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

// Null when there is no application instance or it has no GUI, so a save can also run without a
// window; callers have to test the result.
S3DGui *sfoHandlerGui()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->gui() : nullptr;
}

// A run without any GUI counts as not being in batch mode, so the batch log handling is skipped
// there too.
bool sfoHandlerBatchMode()
{
    S3DGui *gui = sfoHandlerGui();
    return gui && gui->isBatchMode();
}

// Files the pass over the previous folder carries along (suffix, any case).
// Key material (".pem", ".p12", ".p7b") travels only when a parameter names it.
const char *const sfoHandlerFolderSuffixes[] = {
    ".jpg", ".jpeg", ".gif", ".png", ".bmp", ".xml", ".tiff", ".tif", ".zip", ".gz",
    ".7z",  ".tar",  ".rar", ".bz2", ".txt", ".svg", ".htm", ".html", ".shx",
};

// Compares only the end of the name, so "Map.PNG" and "run.tar.gz" (through ".gz") match while
// "run.config" does not.
bool sfoHandlerCarriedSuffix(const QString &name)
{
    for (const char *suffix : sfoHandlerFolderSuffixes)
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// An empty oldPath is allowed: previousFolder then falls back to the folder of newPath, and
// copyFromPreviousFolder does nothing.
SFileOutputHandler::SFileOutputHandler(const QString &newPath, const QString &oldPath,
                                       S3DVisualizerScenario *scenario, QObject *parent)
    : QObject(parent)
    , m_newPath(newPath)
    , m_oldPath(oldPath)
    , m_scenario(scenario)
{
    // The base path is cut at the last dot and the base name at the first: "/tmp/run.v2.config"
    // gives the base path "/tmp/run.v2", to which side file extensions are appended, but the base
    // name "run".
    const qsizetype dot = m_newPath.lastIndexOf(QLatin1Char('.'));
    m_basePath = dot < 0 ? QString() : m_newPath.left(dot);
    if (m_basePath.startsWith(QLatin1Char('.')))
        m_basePath.remove(0, 1);
    const QString fileName = fileNameOf(m_newPath);
    const qsizetype firstDot = fileName.indexOf(QLatin1Char('.'));
    m_baseName = firstDot < 0 ? fileName : fileName.left(firstDot);
    m_placeholderValues = {QString(),
                           QStringLiteral("n/a"),
                           QStringLiteral("not applicable"),
                           QStringLiteral("please specify"),
                           QStringLiteral("[optional]"),
                           QStringLiteral("optional"),
                           QStringLiteral("[please specify]"),
                           QStringLiteral("[Required]")};
    // Read once here, so that the whole save works with one setting even if the shared handler's
    // flag changes meanwhile.
    m_portableSave = SFileIOHandler::instance()->isPortableSave();
}

SFileOutputHandler::~SFileOutputHandler()
{
    // freeNodeInput needs the object to be alive, so both of its calls, one for each flag value,
    // come before the delete. The handler owns this object and the entries in m_ownedEntries.
    if (m_nodeInput) {
        SFileIOHandler::freeNodeInput(m_nodeInput, true);
        SFileIOHandler::freeNodeInput(m_nodeInput, false);
        delete m_nodeInput;
    }
    qDeleteAll(m_ownedEntries);
}

// The result can be null, which is why writeConfigurationFile, writeAlenetStatements and others
// test it before use.
S3DVisualizerScenario *SFileOutputHandler::scenario() const
{
    return m_scenario.data();
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

void SFileOutputHandler::logMessage(const QString &text, bool isError)
{
    // The text is kept in m_messages whichever log receives it, so the messages of a save can be
    // gathered without reading a log.
    m_messages.append(text);
    if (S3DGui *gui = sfoHandlerGui())
        gui->writeToErrorLog(text, isError);
    else
        ConfigLog::write(text, isError);
}

// Reporting an error does not stop the save by itself; it marks it incomplete, which makes
// writeConfigurationFile return false in the end. The prefix is added here, so callers pass the
// text without "Error: ".
void SFileOutputHandler::reportError(const QString &message)
{
    m_saveIncomplete = true;
    logMessage(QStringLiteral("Error: ") + message, true);
}

// A warning lowers the result of the save only when the caller sets incomplete; otherwise it is
// just logged.
void SFileOutputHandler::reportWarning(const QString &message, bool incomplete)
{
    if (incomplete)
        m_saveIncomplete = true;
    logMessage(QStringLiteral("Warning: ") + message, false);
}

// ---------------------------------------------------------------------------
// Layout helpers
// ---------------------------------------------------------------------------

QString SFileOutputHandler::fileNameOf(const QString &path)
{
    // Backslashes are turned into slashes first because QFileInfo splits at them only on Windows.
    // With this, "C:\data\map.png" yields "map.png" on every platform.
    if (path.isEmpty())
        return QString();
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(normalised).fileName();
}

void SFileOutputHandler::writeSectionComment(QTextStream &out, const QString &title)
{
    out << "\n#";
    // The left run of asterisks shrinks as the title grows, so that the right run begins in the
    // same column: "Miscellaneous Configuration" has 27 characters and gets 36 - 27 = 9 asterisks.
    // A title of 36 or more characters gets none on the left and pushes the right run outwards.
    const qsizetype fill = 36 - title.size();
    if (fill > 0)
        out << QString(fill, QLatin1Char('*'));
    out << title << QString(35, QLatin1Char('*')) << '\n' << '\n';
}

void SFileOutputHandler::writeSideFileKeyLine(QTextStream &out, const QString &key, const QString &extension)
{
    // A key the scenario level already stated is not stated twice.
    QHash<QString, QString> &global = m_writtenKeys[QStringLiteral("Global")];
    if (global.contains(key))
        return;
    // Only the bare file name is written, which keeps the configuration valid when its folder is
    // moved: base path "/tmp/run" with ".ipne" gives "run.ipne". Recording it under "Global" also
    // makes a second call for the same key write nothing.
    const QString name = fileNameOf(m_basePath + extension);
    global.insert(key, name);
    out << key << ' ' << name << '\n';
}

void SFileOutputHandler::writeAlenetStatements(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    // By name: the map's own order follows the hash seed.
    const QHash<QString, QStringList> networks = scenario->aleNetworks();
    // Sorting keeps the output the same from one save to the next for unchanged networks.
    QStringList names = networks.keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        // The check sees the joined list exactly as it will be written. A network that fails it is
        // left out while the others are still written, for example as "ALENET lan {1,2,3}".
        const QStringList members = networks.value(name);
        if (!checkWritableValue(QStringLiteral("ALENET ") + name, members.join(QLatin1Char(',')), nullptr))
            continue;
        out << "ALENET " << name << " {" << members.join(QLatin1Char(',')) << "}\n";
    }
}

bool SFileOutputHandler::removeExternalFile(const QString &text)
{
    // An empty text has to be refused, since every string contains the empty string and the first
    // entry would be erased.
    if (text.isEmpty())
        return false;
    // Matches by substring and erases at most one entry, the first match in the order of the set.
    // The loop must end right after the erase, because the iterator is no longer valid.
    for (auto it = m_externalFiles.begin(); it != m_externalFiles.end(); ++it) {
        if (it->contains(text)) {
            m_externalFiles.erase(it);
            return true;
        }
    }
    return false;
}

// Decides between three outcomes for the antenna model file: leave it untouched after a damaged
// read, mark it as stale when there is no text, or stage it with the files it refers to. Nothing
// is replaced here directly; the scenario must exist, which writeConfigurationFile has checked.
void SFileOutputHandler::writeAntennaModelFile()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    SAntennaModelHandler *antennas = scenario->antennaModelHandler();
    SConfigGlobal *global = scenario->configGlobal();
    const QString path = m_basePath + QStringLiteral(".antenna-models");
    if (!antennas->models().isEmpty())
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Antenna model information."));
    // A file whose read failed or refused a block holds more than the
    // models do: it is neither replaced nor removed.
    const QString readFrom = antennas->filePath().isEmpty() ? QString() : QFileInfo(antennas->filePath()).absoluteFilePath();
    // Both sides are made absolute so that a relative and a full spelling of the same file compare
    // equal. A damaged read from some other file does not block writing here, as that file is not
    // the one being replaced.
    if (antennas->readDamaged() && readFrom == QFileInfo(path).absoluteFilePath()) {
        reportError(QStringLiteral("%1 was not written: reading it failed, and what it holds would be lost.").arg(path));
        return;
    }
    SAntennaModelHandler::Prepared prepared;
    if (!antennas->models().isEmpty())
        prepared = antennas->prepareFile(m_basePath, previousFolder(), SAntennaModelHandler::catalogueDefaults());
    // The prepared lines already begin with "Error: " or "Warning: ", and reportError and
    // reportWarning add the prefix themselves, so it is cut off first to avoid doubling it.
    for (const QString &line : std::as_const(prepared.errors))
        reportError(line.mid(int(qstrlen("Error: "))));
    for (const QString &line : std::as_const(prepared.warnings))
        reportWarning(line.mid(int(qstrlen("Warning: "))));
    // Also reached when there are no models, since prepared is then still default-constructed. The
    // old file is only noted as stale and the variable's removal only deferred, so a save that
    // fails later has not yet dropped either.
    if (prepared.text.isEmpty()) {
        noteStaleSideFile(path, QStringLiteral("%1 could not be removed.").arg(path));
        if (global->hasVariable(QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"), 0))
            deferScenarioLevelRemoval(QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"));
        return;
    }
    for (const SAntennaModelHandler::Copy &copy : std::as_const(prepared.copies))
        stageCopiedFile(copy.source, copy.destination);
    stageSideFile(QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"), path, prepared.text);
    // The renamed values are queued and not applied at once, because the model should follow the
    // new names only if the save goes through.
    m_deferredEntryValues += prepared.renames;
}

bool SFileOutputHandler::scenarioHasAntennaModels() const
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    return scenario && !scenario->antennaModelHandler()->models().isEmpty();
}

void SFileOutputHandler::advanceProgress()
{
    // The sum is kept as it is and only the displayed value is cut to a whole number, so fractions
    // of a step are not lost over many calls.
    m_progress += SFileIOHandler::instance()->progressStep();
    if (SVisualizerApp *app = SVisualizerApp::existingInstance(); app && app->gui())
        app->setProgressValue(int(m_progress));
}

// Relative file references are resolved against this folder. With no old path it equals newFolder,
// which makes the save one in place.
QString SFileOutputHandler::previousFolder() const
{
    const QString path = m_oldPath.isEmpty() ? m_newPath : m_oldPath;
    return QFileInfo(path).absolutePath();
}

QString SFileOutputHandler::newFolder() const
{
    return QFileInfo(m_newPath).absolutePath();
}

// ---------------------------------------------------------------------------
// The save driver
// ---------------------------------------------------------------------------

bool SFileOutputHandler::writeConfigurationFile()
{
    // 1.
    if (m_newPath.isNull())
        return false;
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario) {
        reportError(QStringLiteral("%1 was not saved: the scenario no longer exists.").arg(m_newPath));
        return false;
    }
    // 2. Relative paths are resolved against the previous folder explicitly;
    // the process's current folder is never changed.

    // 3. The old file is replaced only by a complete new one.
    BUFSaveFile file(m_newPath);
    // If the file cannot be opened, the body has not run yet, so no side file has been staged and
    // there is nothing to discard.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportError(QStringLiteral("%1 could not be created: %2").arg(m_newPath, file.errorString()));
        scenario->setIncompleteSave(true);
        return false;
    }

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    const bool bodyWritten = writeConfigurationBody(out);
    // QTextStream buffers its output, so it must be flushed before the checks below: otherwise a
    // write error in the last part would go unnoticed, and text still in the buffer would miss the
    // commit.
    out.flush();
    if (!bodyWritten || out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        reportError(QStringLiteral("%1 could not be written: %2").arg(m_newPath, file.errorString()));
        file.cancelWriting();
        discardSideFiles();
        scenario->setIncompleteSave(true);
        return false;
    }
    // The side files replace theirs first; one that fails keeps the
    // ".config" (and every other side file not yet replaced) as it was.
    if (!commitSideFiles()) {
        file.cancelWriting();
        discardSideFiles();
        scenario->setIncompleteSave(true);
        return false;
    }
    // The main file goes last, so that the staged side files named by its key lines are in place
    // when it replaces the old one.
    if (!file.commit()) {
        reportError(QStringLiteral("%1 could not be written: %2").arg(m_newPath, file.errorString()));
        discardSideFiles();
        scenario->setIncompleteSave(true);
        return false;
    }
    // Stale files go only after the commit, because until then the old configuration is still the
    // valid one and may name them.
    removeStaleSideFiles();

    // 25.
    copyReferencedFiles(m_folderFiles);
    // External files are copied next to the configuration only for a portable save; otherwise the
    // set is just cleared at the end.
    if (m_portableSave)
        copyReferencedFiles(m_externalFiles);
    // 26.
    if (sfoHandlerBatchMode())
        handleBatchErrorLog();
    // 27.
    copyFromPreviousFolder();
    // 28.
    m_folderFiles.clear();
    m_externalFiles.clear();
    SFileIOHandler::instance()->showStatusMessage(QString());
    // From here on the configuration file itself has been replaced. A false result then means that
    // something was reported as incomplete, not that the old file is still there.
    scenario->setIncompleteSave(m_saveIncomplete);
    return !m_saveIncomplete;
}

// Filters text line by line against the keys recorded under "Global". If "KEY-A" was written with
// the value "1", a line "KEY-A 1" is dropped while "KEY-A 2" is kept; without any recorded global
// keys the text comes back unchanged.
QString SFileOutputHandler::withoutGlobalRepeats(const QString &text) const
{
    const auto global = m_writtenKeys.constFind(QStringLiteral("Global"));
    if (global == m_writtenKeys.constEnd())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // The end includes the newline, so a dropped line leaves no blank line behind and a last
        // line without a newline is copied as it is.
        end = end < 0 ? text.size() : end + 1;
        const QStringView line = QStringView(text).mid(start, end - start);
        const QStringView body = line.trimmed();
        const qsizetype blank = body.indexOf(QLatin1Char(' '));
        bool repeat = false;
        // Comment lines and lines opening with "[" are kept even if their text matches, since a
        // bracketed line is not a plain global statement. Lines without a blank inside have no
        // separate value to compare and stay as well.
        if (blank > 0 && !body.startsWith(QLatin1Char('#')) && !body.startsWith(QLatin1Char('['))) {
            const auto written = global->constFind(body.left(blank).toString());
            repeat = written != global->constEnd() && written.value() == body.mid(blank + 1).trimmed();
        }
        if (!repeat)
            result += line;
        start = end;
    }
    return result;
}

// True as soon as one device has both a usable AS number in its hierarchy and at least one
// neighbour that still exists. Null nodes are passed over, and a missing scenario gives false.
bool SFileOutputHandler::hasBgpRouters() const
{
    const S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;
    for (SNode3D *node : scenario->nodes()) {
        if (!node)
            continue;
        // The BGP file holds a block for a device with a neighbour whose
        // hierarchy has a usable AS number.
        QString as;
        bool usable = false;
        if (SHierarchy *h = node->hierarchy(); h && h->getVariable(QStringLiteral("AS"), 0, as)) {
            // The text must be a whole unsigned 32-bit number: " 65001 " passes after trimming,
            // while an empty text, "12a" and the overflowing "4294967296" fail. The largest value,
            // 4294967295, converts but is refused on the next line.
            const uint value = as.trimmed().toUInt(&usable);
            usable = usable && value != 0xFFFFFFFFu;
        }
        if (!usable)
            continue;
        for (const QPointer<SBgpNeighbor> &neighbour : node->bgpNeighbors())
            if (neighbour)
                return true;
    }
    return false;
}

bool SFileOutputHandler::writeConfigurationBody(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    SConfigGlobal *global = scenario->configGlobal();

    // 4. Interface list and names.
    scenario->rebuildInterfaceRegistry();
    // Names are refreshed after the registry has been rebuilt and before any section is written,
    // so that the interface, hierarchy and node sections work from current names.
    for (SNode3D *node : scenario->nodes())
        if (node)
            node->updateInterfaceNames();
    for (SSwitch3D *device : scenario->switches())
        if (device)
            device->updateInterfaceNames();

    // 5.
    SFileIOHandler::instance()->computeProgressStep();

    // 6. Header and an empty line.
    out << "# ***** Kelio Configuration File *****\n\n";

    // 7.
    writeGlobalLevel(out);
    advanceProgress();

    // 8. The two emulation sections, always written. The emulation keys
    // are scenario-level keys too, and a loaded file hands the lines the
    // global level wrote to the emulation data as well: a line that only
    // repeats a global line (same key, same value) is left out, so that a
    // second save does not gain it. A different value stays, as it is the
    // one the simulator takes.
    QString emulation;
    {
        // The sections are collected in a string instead of going straight to the file, because
        // withoutGlobalRepeats has to see them before they are written.
        QTextStream section(&emulation);
        if (S3DGui *gui = sfoHandlerGui()) {
            if (SKelioAdvancedEmulationWidget *widget = gui->advancedEmulationWidget())
                widget->writeConfig(scenario, section);
            if (SKelioVirtualNodeMappingWidget *widget = gui->virtualNodeMappingWidget())
                widget->writeConfig(scenario, section);
        } else {
            // Without a GUI there are no lasting widgets to ask, so two temporary ones write the
            // same sections in the same order from the scenario passed to them.
            SKelioAdvancedEmulationWidget advanced;
            advanced.writeConfig(scenario, section);
            SKelioVirtualNodeMappingWidget mapping;
            mapping.writeConfig(scenario, section);
        }
    }
    out << withoutGlobalRepeats(emulation);

    // 9. Interface addresses, networks, group level, interfaces, hierarchies, nodes.
    writeNodeInterfaceAddresses();
    writeSubnetsAndLinks(out);
    writeGroupLevel(out);
    writeInterfaceConfiguration(out);
    writeHierarchyConfiguration(out);
    writeNodeConfiguration(out);

    // 10. Side files whose key lines come later.
    writeApplicationFile();
    m_addressIndex.reset();
    writeFaultFile();
    writeBackgroundTrafficFile();

    // 11. Node positions.
    bool nodePositionsWritten = false;
    nodePositionsWritten = writeNodePositionFile();
    if (nodePositionsWritten) {
        QString placement;
        QString positionFile;
        global->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
        const bool hasPositionFile = global->getVariable(QStringLiteral("NODE-POSITION-FILE"), 0, positionFile);
        // The key line is left out only if the scenario has a position file and its placement
        // mentions "File" in any case. With a placement of "RANDOM", or with no position file set,
        // the line is needed here.
        if (!(hasPositionFile && placement.contains(QLatin1String("File"), Qt::CaseInsensitive)))
            writeWrittenSideFileKeyLine(out, QStringLiteral("NODE-POSITION-FILE"));
    } else if (global->hasVariable(QStringLiteral("NODE-POSITION-FILE"), 0)) {
        // The model changes only once the save has succeeded.
        deferScenarioLevelRemoval(QStringLiteral("NODE-POSITION-FILE"));
    }

    // 12. Multicast members: written in this save's transaction from the
    // editor of this very scenario; no content or no node, no file.
    if (SMulticast *editor = scenario->multicastEditor()) {
        // The path is worked out before it is known whether there will be any text, since the
        // empty case needs it too, to mark an older member file as stale.
        const QString path = sideFilePath(QStringLiteral("MULTICAST-GROUP-FILE"), QStringLiteral("member"), nullptr);
        QString text;
        if (!scenario->nodes().isEmpty()) {
            // The order matters: the editor must first point at this scenario, then bring the
            // memberships up to date, and only then produce the text; otherwise the file would
            // list outdated members.
            editor->setScenario(scenario);
            SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Multicast Group information."));
            // Memberships follow the nodes' versions and interfaces first.
            editor->refreshAndApply();
            QStringList errors;
            QStringList warnings;
            text = editor->memberFileText(errors, warnings);
            for (const QString &line : std::as_const(errors))
                reportError(line.mid(int(qstrlen("Error: "))));
            for (const QString &line : std::as_const(warnings))
                reportWarning(line.mid(int(qstrlen("Warning: "))));
        }
        if (text.isEmpty()) {
            noteStaleSideFile(path, QStringLiteral("%1 could not be removed.").arg(path));
            if (global->hasVariable(QStringLiteral("MULTICAST-GROUP-FILE"), 0))
                deferScenarioLevelRemoval(QStringLiteral("MULTICAST-GROUP-FILE"));
        } else
            stageSideFile(QStringLiteral("MULTICAST-GROUP-FILE"), path, text);
    }

    // 13. Antenna models (their key line comes with the others).
    writeAntennaModelFile();

    // 14.
    bool weatherWritten = false;
    weatherWritten = writeWeatherFile();
    if (weatherWritten)
        writeWrittenSideFileKeyLine(out, QStringLiteral("WEATHER-CONFIG-FILE"));

    // 15.
    bool annotationsWritten = false;
    annotationsWritten = writeAnnotationFile();
    if (annotationsWritten)
        writeWrittenSideFileKeyLine(out, QStringLiteral("GUI-ANNOTATION-CONFIG-FILE"));

    // 16.
    writeSectionComment(out, QStringLiteral("Miscellaneous Configuration"));

    // 17.
    writeDisplaySettingsFile();
    writeWrittenSideFileKeyLine(out, QStringLiteral("GUI-DISPLAY-SETTINGS-FILE"));

    // 18. IPNE file (no key line yet).
    if (SIpneConfiguration *ipne = scenario->ipneConfiguration()) {
        // A failed write here does not abort the body; the configuration is still written, but the
        // save counts as incomplete.
        if (!ipne->writeFile(m_basePath))
            reportWarning(QStringLiteral("%1 could not be written.").arg(m_basePath + QStringLiteral(".ipne")), true);
    }

    // 19.
    bool bgpWritten = false;
    bgpWritten = writeBgpFile();
    if (bgpWritten) {
        // Only the key line depends on whether the scenario level already has the variable. The
        // gateway line below goes out whenever this save wrote a BGP file.
        if (!global->hasVariable(QStringLiteral("BGP-CONFIG-FILE"), 0))
            writeWrittenSideFileKeyLine(out, QStringLiteral("BGP-CONFIG-FILE"));
        out << kBgpGatewayKey << " \t " << kBgpGatewayValue << " \n";
    }

    // 20.
    bool gsmWritten = false;
    gsmWritten = writeGsmFile();
    if (gsmWritten && !global->hasVariable(QStringLiteral("GSM-NODE-CONFIG-FILE"), 0))
        writeWrittenSideFileKeyLine(out, QStringLiteral("GSM-NODE-CONFIG-FILE"));

    // 21. The device model library rewrites its changed (per-user) files;
    // one nobody loaded is not loaded just to be written.
    if (SRouterModelLibrary *library = scenario->loadedRouterModelLibrary()) {
        // The library is optional and its failure does not end the save. Its messages may or may
        // not carry the "Error: " prefix, so the 7 characters are cut only where they are present.
        QStringList errors;
        if (!library->writeModel(&errors))
            for (const QString &line : std::as_const(errors))
                reportError(line.startsWith(QLatin1String("Error: ")) ? line.mid(7) : line);
    }

    // 22.
    out << '\n';

    // 23. Key lines of the side files.
    // Only the side files this save wrote are named, by the names written.
    writeWrittenSideFileKeyLine(out, QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"));
    // An empty extension means that this save wrote no application file, and then neither the key
    // line nor the deferred value is wanted.
    const QString applicationExtension = writtenSideFileExtension(QStringLiteral("APP-CONFIG-FILE"));
    if (!applicationExtension.isEmpty() && !global->hasVariable(QStringLiteral("APP-CONFIG-FILE"), 0)) {
        // The file was written from the applications the scenario holds:
        // the scenario level only learns its name. Its reaction to a newly
        // chosen application file would read them in a second time.
        deferScenarioLevelValue(QStringLiteral("APP-CONFIG-FILE"), m_basePath + applicationExtension, true);
        writeWrittenSideFileKeyLine(out, QStringLiteral("APP-CONFIG-FILE"));
    }
    writeWrittenSideFileKeyLine(out, QStringLiteral("FAULT-CONFIG-FILE"));
    // The scenario level never states these two (isDriverKeyLine): each is
    // named here exactly when this save wrote its file.
    writeWrittenSideFileKeyLine(out, QStringLiteral("MULTICAST-GROUP-FILE"));
    writeWrittenSideFileKeyLine(out, QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"));
    // This key does not go through the record of written side files; it depends only on the
    // scenario having an IPNE configuration, and its extension is fixed.
    if (scenario->ipneConfiguration())
        writeSideFileKeyLine(out, QStringLiteral("IPNE-CONFIG-FILE"), QStringLiteral(".ipne"));

    // 24.
    writeAlenetStatements(out);
    return true;
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

void SFileOutputHandler::copyReferencedFiles(const std::set<QString> &files)
{
    // Files land directly in the new folder under their bare names, without their subfolders:
    // "maps/area/hill.png" becomes "hill.png" there.
    const QString target = newFolder();
    for (const QString &path : files) {
        // References that do not lead to an existing regular file are passed over without a
        // message, so a folder or a missing file does not disturb the rest of the copies.
        const QFileInfo source(resolveAgainstPreviousFolder(path));
        if (!source.exists() || !source.isFile())
            continue;
        const QString destination = target + QLatin1Char('/') + source.fileName();
        // An existing file of that name is kept. This also covers a save in place, where the
        // source may already be the destination.
        if (QFileInfo::exists(destination))
            continue;
        if (!QFile::copy(source.absoluteFilePath(), destination))
            reportWarning(QStringLiteral("%1 could not be copied to %2.")
                              .arg(QDir::toNativeSeparators(source.absoluteFilePath()), QDir::toNativeSeparators(target)));
    }
}

void SFileOutputHandler::handleBatchErrorLog()
{
    // The log is closed before its size is read and before it may be removed, so that pending
    // output is not missed and no open file is deleted.
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        scenario->closeErrorLog();
    const QString previousLog = previousFolder() + QStringLiteral("/ErrorLog.txt");
    const QFileInfo previous(previousLog);
    if (previous.isFile() && previous.size() == 0)
        QFile::remove(previousLog);
    // A save in place keeps its own log.
    if (QDir(newFolder()).canonicalPath() != QDir(previousFolder()).canonicalPath()) {
        // Has to run before copyFromPreviousFolder, which does not overwrite: a leftover log in
        // the new folder would keep the previous one from being carried over.
        const QString newLog = newFolder() + QStringLiteral("/ErrorLog.txt");
        if (QFileInfo(newLog).isFile())
            QFile::remove(newLog);
    }
}

void SFileOutputHandler::copyFromPreviousFolder()
{
    const QString previous = previousFolder();
    const QString target = newFolder();
    const QString home = QString::fromLocal8Bit(qgetenv("KELIO_HOME"));
    // Canonical paths are compared so that links and ".." parts do not hide that two folders are
    // the same. canonicalPath is empty for a folder that does not exist, hence the tests for empty
    // below.
    const QString programFolder = QDir(home + QStringLiteral("/bin")).canonicalPath();
    const QString previousCanonical = QDir(previous).canonicalPath();
    // An empty or vanished old path ends the sweep here, so the fallback of previousFolder to the
    // new path has no effect in this method.
    if (!QFileInfo::exists(m_oldPath) || previousCanonical.isEmpty())
        return;
    if (!programFolder.isEmpty() && previousCanonical == programFolder)
        return;
    // Never sweep the home folder itself.
    if (previousCanonical == QDir(QDir::homePath()).canonicalPath())
        return;
    // Lists only the files directly in the folder; subfolders are not searched.
    const QFileInfoList entries =
        QDir(previous).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const bool batch = sfoHandlerBatchMode();
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!sfoHandlerCarriedSuffix(name))
            continue;
        const QString destination = target + QLatin1Char('/') + name;
        // Files copied by copyReferencedFiles or already present are left alone, so a save in
        // place copies nothing.
        if (QFileInfo::exists(destination))
            continue;
        if (!QFile::copy(entry.absoluteFilePath(), destination))
            continue;
        // In batch mode the log is moved rather than copied: the original is removed, and only
        // after its copy has succeeded, so a failed copy does not lose it.
        if (batch && name == QLatin1String("ErrorLog.txt"))
            QFile::remove(entry.absoluteFilePath());
    }
}
