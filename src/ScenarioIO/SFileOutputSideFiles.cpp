// Side files of a save, part one: staging and committing, the application,
// fault and background traffic files.

#include "ScenarioIO/SFileOutputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Framework/BUFSaveFile.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QDomDocument>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// The file-valued parameter types, compared ignoring case.
bool sfoSideFilesIsFileType(const QString &type)
{
    return type.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("SlotFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Link16GatewayFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0;
}

// Values of these types get special handling in writeApplicationParameters(): they are validated
// as a node list and preceded by the number of entries.
bool sfoSideFilesIsNodeListType(const QString &type)
{
    return type.compare(QLatin1String("NodeList"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("NodeRange"), Qt::CaseInsensitive) == 0;
}

// Any nonzero result is taken by writeApplicationParameters() to mean that the text is an address
// rather than a node id.
int sfoSideFilesAddressKind(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    return AddressMap_GetAddressStringType(latin.constData());
}

// The first subcategory (document order) named name, ignoring case.
QDomElement sfoSideFilesFindSubcategory(const QDomElement &parent, const QString &name)
{
    // The search goes depth first and tests a child before its descendants, so an outer match wins
    // over one nested inside it. The null element returned at the end is how callers learn that
    // nothing matched.
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (SDomDocumentHolder::isTag(child, QStringLiteral("subcategory"))
            && child.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0)
            return child;
        const QDomElement found = sfoSideFilesFindSubcategory(child, name);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

// The address an interface line names: the IPv4 half of a dual address;
// empty when the interface has none.
QString sfoSideFilesInterfaceAddress(SInterface *interface)
{
    const QString text = interface->addressText();
    QString address = text.trimmed();
    if (address.contains(QLatin1Char(',')))
        address = text.section(QLatin1Char(','), 0, 0).trimmed();
    // The test runs after the cut, so a dual address whose first half is one of these markers also
    // counts as having no address.
    if (address == QLatin1String("N/A") || address == QLatin1String("INVALID"))
        return QString();
    return address;
}

} // namespace

// ---------------------------------------------------------------------------
// Staging, committing and stale files
// ---------------------------------------------------------------------------

QString SFileOutputHandler::sideFilePath(const QString &key, const QString &defaultSuffix, QString *suffix)
{
    // Only the suffix of the recorded value is reused, never its name. With the base path
    // "/s/run", a recorded file name "old.v2.app" gives "/s/run.app", because only the part after
    // the last dot counts.
    const QString value = m_writtenFileValues.value(key);
    const QString recorded = value.isEmpty() ? QString() : QFileInfo(fileNameOf(value)).suffix();
    // The caller gets the recorded suffix, which is empty when nothing was recorded, even though
    // the returned path then uses the default suffix.
    if (suffix)
        *suffix = recorded;
    // A value without a suffix keeps the default one rather than naming a
    // file that ends in a bare ".".
    return m_basePath + QLatin1Char('.') + (recorded.isEmpty() ? defaultSuffix : recorded);
}

// Besides building the path, this hands the recorded suffix to removeExternalFile(), so calling it
// has a side effect that sideFilePath() does not have. Each writer calls it once, before it knows
// whether there will be any text to save.
QString SFileOutputHandler::claimSideFilePath(const QString &key, const QString &defaultSuffix)
{
    QString suffix;
    const QString path = sideFilePath(key, defaultSuffix, &suffix);
    removeExternalFile(suffix);
    return path;
}

// Writes the text to a save file that stays uncommitted until commitSideFiles(). Any failure sets
// m_sideFileFailed, which later makes commitSideFiles() discard the whole set, so one bad side
// file stops all of them from being replaced.
void SFileOutputHandler::stageSideFile(const QString &key, const QString &path, const QString &text)
{
    // A directory in the way would only fail at the commit, after other
    // side files were replaced.
    if (QFileInfo(path).isDir()) {
        reportError(QStringLiteral("%1 could not be created: a folder of that name is in the way.").arg(path));
        m_sideFileFailed = true;
        return;
    }
    auto *file = new BUFSaveFile(path, this);
    const QByteArray bytes = text.toUtf8();
    if (!file->open(QIODevice::WriteOnly)) {
        reportError(QStringLiteral("%1 could not be created: %2").arg(path, file->errorString()));
        m_sideFileFailed = true;
        delete file;
        return;
    }
    // The result is compared with the UTF-8 byte count, not with the length of the text, since
    // non-ASCII characters take more than one byte. A short write counts as a failure.
    if (file->write(bytes) != bytes.size()) {
        reportError(QStringLiteral("%1 could not be written: %2").arg(path, file->errorString()));
        m_sideFileFailed = true;
        file->cancelWriting();
        delete file;
        return;
    }
    // From here on the list holds the file object, and commitSideFiles() or discardSideFiles()
    // deletes it. The error paths above delete it themselves because it never reached the list.
    m_stagedSideFiles.append({key, path, file});
    // The stored extension keeps its dot: base "/s/run" and path "/s/run.app" give ".app". This
    // relies on the path beginning with m_basePath, as the paths from sideFilePath() do.
    m_writtenSideFileExtensions.insert(key, path.mid(m_basePath.size()));
}

// Stages a byte-for-byte copy of another file, read completely into memory first. The staged entry
// has an empty key and no extension is recorded, so writeWrittenSideFileKeyLine() never writes a
// line on account of a copy.
void SFileOutputHandler::stageCopiedFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        reportError(QStringLiteral("%1 could not be read: %2").arg(source, in.errorString()));
        m_sideFileFailed = true;
        return;
    }
    auto *file = new BUFSaveFile(destination, this);
    const QByteArray bytes = in.readAll();
    // The operands are evaluated in order, so after a read error the destination is not even
    // opened and a partial copy is never staged.
    if (in.error() != QFileDevice::NoError || !file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size()) {
        reportError(QStringLiteral("%1 could not be copied to %2: %3").arg(source, destination, file->errorString()));
        m_sideFileFailed = true;
        file->cancelWriting();
        delete file;
        return;
    }
    m_stagedSideFiles.append({QString(), destination, file});
}

// Only notes the file; the deletion waits for removeStaleSideFiles(). The warning is the text
// reported if that deletion fails.
void SFileOutputHandler::noteStaleSideFile(const QString &path, const QString &warning)
{
    // exists() follows symbolic links and is false for a broken one, so the link test is needed to
    // have a dangling link removed as well.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        m_staleSideFiles.append({path, warning});
}

// Returns an empty string for a key under which stageSideFile() has recorded nothing.
QString SFileOutputHandler::writtenSideFileExtension(const QString &key) const
{
    return m_writtenSideFileExtensions.value(key);
}

// Writes the key line only when a side file was staged under this key, so a writer that produced
// no text gets no line naming a file.
void SFileOutputHandler::writeWrittenSideFileKeyLine(QTextStream &out, const QString &key)
{
    const auto found = m_writtenSideFileExtensions.constFind(key);
    if (found != m_writtenSideFileExtensions.constEnd())
        writeSideFileKeyLine(out, key, found.value());
}

// Replaces the real files with the staged ones. Files committed before a failure are not rolled
// back, which is why foreseeable obstacles are checked for all targets before the first commit. A
// false result means that the save of the side files failed as a whole.
bool SFileOutputHandler::commitSideFiles()
{
    if (m_sideFileFailed) {
        discardSideFiles();
        return false;
    }
    // Whatever would make a commit fail is looked for before any commit.
    for (const StagedSideFile &staged : std::as_const(m_stagedSideFiles)) {
        const QFileInfo target(staged.path);
        // A target that does not exist yet passes this test, since the commit will create it.
        if (target.isDir() || (target.exists() && !target.isWritable())) {
            reportError(QStringLiteral("%1 could not be written: the file cannot be replaced.").arg(staged.path));
            m_sideFileFailed = true;
            discardSideFiles();
            return false;
        }
    }
    bool ok = true;
    for (StagedSideFile &staged : m_stagedSideFiles) {
        if (!staged.file)
            continue;
        // After the first failed commit, ok is false and the remaining files are cancelled instead
        // of committed. A successful commit enters neither branch and goes straight on to the
        // deletion, which is the same for all three outcomes.
        if (ok && !staged.file->commit()) {
            reportError(QStringLiteral("%1 could not be written: %2").arg(staged.path, staged.file->errorString()));
            ok = false;
        } else if (!ok) {
            staged.file->cancelWriting();
        }
        delete staged.file;
        staged.file = nullptr;
    }
    m_stagedSideFiles.clear();
    // Keeping the flag set makes a further call return false at once, although the staged list is
    // already empty.
    if (!ok)
        m_sideFileFailed = true;
    return ok;
}

// Gives up everything that was staged or deferred. Clearing the stale list and the two deferred
// lists along with the staged files means that a later removeStaleSideFiles() deletes nothing and
// changes no scenario value. The failure flag is left as it is.
void SFileOutputHandler::discardSideFiles()
{
    for (StagedSideFile &staged : m_stagedSideFiles) {
        if (!staged.file)
            continue;
        staged.file->cancelWriting();
        delete staged.file;
        staged.file = nullptr;
    }
    m_stagedSideFiles.clear();
    m_staleSideFiles.clear();
    m_deferredLevelChanges.clear();
    m_deferredEntryValues.clear();
}

// Carries out what was put off until the side files were in place: stale files are deleted first,
// then scenario-level variables are changed, then single entry values are set. It has to run after
// the commit, since the deletions cannot be undone.
void SFileOutputHandler::removeStaleSideFiles()
{
    // A file that cannot be deleted causes only a warning. The list is cleared regardless, so the
    // deletion is not tried again.
    for (const StaleSideFile &stale : std::as_const(m_staleSideFiles))
        if (!QFile::remove(stale.path))
            reportWarning(stale.warning);
    m_staleSideFiles.clear();

    // Without a scenario or its global configuration the level changes are dropped, because the
    // list is cleared below in either case.
    S3DVisualizerScenario *scenario = m_scenario.data();
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (global) {
        for (const DeferredLevelChange &change : std::as_const(m_deferredLevelChanges)) {
            // All changes apply to array index 0. A quiet change names the SModVariables version
            // of setVariable() explicitly, so whatever SConfigGlobal's own setVariable() does in
            // addition is bypassed.
            if (change.remove)
                global->removeVariable(change.keyword, 0);
            else if (change.quiet)
                global->SModVariables::setVariable(new SModVariableEntry(change.keyword, change.value, 0));
            else
                global->setVariable(new SModVariableEntry(change.keyword, change.value, 0));
        }
    }
    m_deferredLevelChanges.clear();
    // The entry is dereferenced without a test, so every entry put in this list must still exist
    // when the function runs.
    for (const auto &change : std::as_const(m_deferredEntryValues))
        change.first->value = change.second;
    m_deferredEntryValues.clear();
}

// Queues the removal of a scenario-level variable. The scenario keeps the variable until
// removeStaleSideFiles() runs, and discardSideFiles() cancels the request.
void SFileOutputHandler::deferScenarioLevelRemoval(const QString &keyword)
{
    m_deferredLevelChanges.append({keyword, QString(), true});
}

// Queues a new value in the same list as the removals. The changes are applied in the order they
// were queued, so for one keyword the last request decides.
void SFileOutputHandler::deferScenarioLevelValue(const QString &keyword, const QString &value, bool quiet)
{
    m_deferredLevelChanges.append({keyword, value, false, quiet});
}

bool SFileOutputHandler::sideFileFieldOk(const QString &element, const QString &field, const QString &text)
{
    bool ok = !text.contains(QLatin1Char('#'));
    // isSpace() covers blanks, tabs, line breaks and Unicode spaces such as the no-break space.
    // The comparison with 0x20 adds the remaining control characters, NUL among them.
    for (qsizetype i = 0; ok && i < text.size(); ++i)
        if (text.at(i).isSpace() || text.at(i).unicode() < 0x20)
            ok = false;
    if (ok)
        return true;
    reportError(QStringLiteral("%1, %2: the value holds a blank, a line break, NUL or \"#\" and was not written.")
                    .arg(element, field));
    return false;
}

// Refuses infinities and NaN, which would be printed as words where a number is expected. The
// error names the element and field, and the caller has to leave the value out.
bool SFileOutputHandler::sideFileNumberOk(const QString &element, const QString &field, double value)
{
    if (std::isfinite(value))
        return true;
    reportError(QStringLiteral("%1, %2: the value is not a finite number and was not written.").arg(element, field));
    return false;
}

// Builds the parameter list of a catalogue template on the first request and returns the same
// cached list afterwards. The result is a reference into that cache, so the caller must neither
// delete nor change the variables. An empty list means that no template or no parameters were
// found.
const QList<SVariable *> &SFileOutputHandler::sideFileTemplateVariables(const QString &componentKey,
                                                                          const QStringList &names)
{
    // The order of the names is part of the cache key because it affects the result: the names are
    // tried in turn and the first one found wins.
    const QString cacheKey = componentKey + QLatin1Char('\n') + names.join(QLatin1Char('|'));
    auto found = m_sideFileTemplates.find(cacheKey);
    if (found != m_sideFileTemplates.end())
        return found.value();
    // The entry is created before the catalogue is consulted, so the early returns below leave an
    // empty list in the cache and a failed search is not repeated.
    QList<SVariable *> &list = m_sideFileTemplates[cacheKey];
    SDomDocumentHolder *holder = SDomDocumentHolder::existingInstance();
    if (!holder)
        holder = SDomDocumentHolder::instance();
    QDomDocument *document = holder->getComponentDocument(componentKey);
    if (!document)
        return list;
    QDomElement templ;
    // The names are listed by preference. The whole document is searched for the first name before
    // the second is tried, so the position in the document does not matter between different
    // names.
    for (const QString &name : names) {
        templ = sfoSideFilesFindSubcategory(document->documentElement(), name);
        if (!templ.isNull())
            break;
    }
    if (templ.isNull())
        return list;

    // Parameters of the template with their options' own parameters, owned
    // by the writer for the rest of the save.
    std::function<SVariable *(const QDomElement &)> make = [&](const QDomElement &element) {
        auto *variable = new SVariable(this);
        variable->setComponentKey(componentKey);
        variable->setDescription(element);
        variable->setArrayIndex(0);
        variable->setName(element.attribute(QStringLiteral("name")));
        // Only option children are taken over from the variable's element; other child elements
        // are passed over here.
        for (QDomElement option = element.firstChildElement(); !option.isNull();
             option = option.nextSiblingElement()) {
            if (!SDomDocumentHolder::isTag(option, QStringLiteral("option")))
                continue;
            auto *entry = new SVariableOption;
            entry->value = option.attribute(QStringLiteral("value"));
            entry->name = option.attribute(QStringLiteral("name"));
            entry->componentKey = componentKey;
            // The function calls itself for the variables inside an option, so options within
            // dependents are built to any depth. These nested variables are reachable only through
            // their option and do not appear in the returned list.
            for (QDomElement sub = option.firstChildElement(); !sub.isNull(); sub = sub.nextSiblingElement())
                if (SDomDocumentHolder::isTag(sub, QStringLiteral("variable")))
                    entry->addDependent(make(sub));
            variable->addOption(entry);
        }
        return variable;
    };
    // Only direct variable children of the template are listed. Variables inside a nested
    // subcategory are not picked up.
    for (QDomElement child = templ.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (SDomDocumentHolder::isTag(child, QStringLiteral("variable")))
            list.append(make(child));
    return list;
}

// ---------------------------------------------------------------------------
// Application file
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeApplicationFile()
{
    // The path is claimed before the scenario is tested, so the recorded suffix is handed on even
    // when there is nothing to write.
    const QString path = claimSideFilePath(QStringLiteral("APP-CONFIG-FILE"), QStringLiteral("app"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    // An index left from earlier would describe addresses that may have changed since. It is built
    // again when the first node list of this save is met.
    m_addressIndex.reset();
    if (!scenario)
        return;
    const QList<QPointer<SAbstractLink>> &applications = scenario->applicationLinks();
    if (!applications.isEmpty())
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Application Information."));

    SFileIOHandler *io = SFileIOHandler::instance();
    const QList<SLink3D *> &links = scenario->links();
    // An address is tested against the links once per save.
    QHash<QString, bool> known;
    // Remembers negative answers as well as positive ones, so an address that many applications
    // share is searched for once whether or not it exists.
    auto resolves = [&](const QString &address) {
        const auto found = known.constFind(address);
        if (found != known.constEnd())
            return found.value();
        const bool ok = !io->findComponentByAddress(links, address).isNull();
        known.insert(address, ok);
        return ok;
    };

    // Each application is built in its own record and joined to the text only when complete, so
    // one that is given up halfway leaves no fragment in the file.
    QString text;
    for (const QPointer<SAbstractLink> &pointer : applications) {
        auto *application = qobject_cast<SApplicationLink *>(pointer.data());
        if (!application)
            continue;
        // The table and parameter writers set this flag to reject a record. It is reset for each
        // application so that one rejection does not affect the next.
        m_applicationSkipped = false;
        const QString typeKey = application->propertyType();
        QString kind = typeKey;
        // The record starts with the plain kind, so "X-SINGLEHOST" is written as "X". The full
        // typeKey is kept because the property dialog is looked up with the suffix still in place.
        if (kind.contains(QLatin1String("-SINGLEHOST")))
            kind.remove(QStringLiteral("-SINGLEHOST"));
        else if (kind.contains(QLatin1String("-DYNAMICADDRESS")))
            kind.remove(QStringLiteral("-DYNAMICADDRESS"));
        // Taken before the lower-case spelling is substituted, because the destination test
        // further down compares with "MGEN".
        const QString plainKind = kind;
        if (kind == QLatin1String("MGEN"))
            kind = QStringLiteral("mgen");
        const QString label = QStringLiteral("application %1 from %2 to %3")
                                  .arg(typeKey, application->sourceText(), application->destinationText());
        if (!sideFileFieldOk(label, QStringLiteral("kind"), kind))
            continue;
        QString record = kind + QLatin1Char(' ');

        // Source and destination: an address nothing in the scenario has
        // falls back to the application's own node id.
        auto endValue = [&](const QString &keyword, bool source) -> QString {
            QString value;
            application->getVariable(keyword, 0, value);
            // Only a text with a dot or colon is treated as an address. A plain node id such as
            // "7" contains neither and is returned unchanged without a search.
            if (value.contains(QLatin1Char('.')) || value.contains(QLatin1Char(':'))) {
                bool stays = resolves(value) || value.startsWith(QLatin1String("127."));
                // Loopback addresses belong to no link and would otherwise be replaced. For a
                // source only the short spelling "::1" is recognised.
                if (!stays && source)
                    stays = value.trimmed() == QLatin1String("::1");
                // For a destination the address is parsed, so any spelling of the IPv6 loopback
                // stays, for example "0:0:0:0:0:0:0:1".
                if (!stays && !source && value.contains(QLatin1Char(':')))
                    stays = QHostAddress(value.trimmed()) == QHostAddress(QHostAddress::LocalHostIPv6);
                if (!stays) {
                    logMessage(QStringLiteral("Interface %1 is not existing.Settting node ID for this interface in "
                                              "app file.")
                                   .arg(value),
                               false);
                    value = source ? application->sourceText() : application->destinationText();
                }
            }
            return value;
        };
        const QString source = endValue(QStringLiteral("SOURCE"), true);
        // An empty field would make the reader take the next field for it.
        if (source.trimmed().isEmpty()) {
            reportError(QStringLiteral("%1 has no source and was left out of the application file.").arg(label));
            continue;
        }
        if (!sideFileFieldOk(label, QStringLiteral("SOURCE"), source))
            continue;
        record += source + QLatin1Char(' ');
        // Multicast, dynamic-address, MGEN and HTTP records carry no destination field here; their
        // parameters follow the source directly. Adding one would shift every later field. The
        // plain kind is compared, so the single-host variants of MGEN and HTTP are covered too.
        if (!application->isMulticast() && !application->isDynamicAddress() && plainKind != QLatin1String("MGEN")
            && plainKind != QLatin1String("HTTP")) {
            const QString destination = endValue(QStringLiteral("DESTINATION"), false);
            if (destination.trimmed().isEmpty()) {
                reportError(QStringLiteral("%1 has no destination and was left out of the application file.")
                                .arg(label));
                continue;
            }
            if (!sideFileFieldOk(label, QStringLiteral("DESTINATION"), destination))
                continue;
            record += destination + QLatin1Char(' ');
        }

        // Appends the parameters and the closing line break to the record. On failure the record
        // may be incomplete, so the flag must be tested before it is used.
        writeApplicationTables(typeKey.toUpper(), application->variables(), QString(), record, application);
        if (!m_applicationSkipped)
            text += record;
    }

    // With no application left to write, a file from an earlier save is marked for deletion
    // instead of being replaced by an empty one.
    if (text.isEmpty())
        noteStaleSideFile(path, path);
    else
        stageSideFile(QStringLiteral("APP-CONFIG-FILE"), path, text);
}

// Completes a record with the parameters of the dialog registered for the kind. Each table in the
// dialog ends with a line break, so a kind with two tables produces two lines. An unknown kind
// rejects the application.
void SFileOutputHandler::writeApplicationTables(QString kindKey, const QList<SModVariableEntry *> &entries,
                                                QString qualifier, QString &record, SAbstractComponent *application)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(kindKey);
    if (!dialog) {
        // Without its dialog the record could not be completed: left out
        // rather than written unterminated.
        reportError(QStringLiteral("The catalogue has no application kind %1; an application of that kind was left "
                                   "out.")
                        .arg(kindKey));
        m_applicationSkipped = true;
        return;
    }
    bool closed = false;
    for (const QPointer<SSDCustomTableWidgetPropEditor> &table : dialog->tableWidgetList()) {
        if (!table)
            continue;
        if (const QList<SVariable *> *variables = table->variables())
            writeApplicationParameters(*variables, entries, qualifier, record, application);
        // Leaves the record without its line break, which does no harm because
        // writeApplicationFile() throws a skipped record away.
        if (m_applicationSkipped)
            return;
        record += QLatin1Char('\n');
        closed = true;
    }
    // A dialog with no usable table still needs one line break, or the next application would
    // continue on the same line.
    if (!closed)
        record += QLatin1Char('\n');
}

// Appends the parameters in catalogue order, each as "KEY value " or just "value ", followed at
// once by whatever depends on that value: the parameters of the chosen option, the elements of an
// array, or the child parameters. It recurses for options and children, and every level returns as
// soon as m_applicationSkipped is set.
void SFileOutputHandler::writeApplicationParameters(const QList<SVariable *> &parameters,
                                                    const QList<SModVariableEntry *> &entries, QString qualifier,
                                                    QString &record, SAbstractComponent *application)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    for (SVariable *variable : parameters) {
        if (!variable)
            continue;
        const QString key = variable->key();
        // Both ends were already placed at the start of the record by writeApplicationFile(),
        // after unknown addresses had been replaced.
        if (key == QLatin1String("SOURCE") || key == QLatin1String("DESTINATION"))
            continue;
        if (!variable->element().hasAttribute(QStringLiteral("default")))
            continue;
        QString value;
        // An optional parameter without a value is omitted with everything below it. A mandatory
        // one falls back to the catalogue default, so its field is still considered for writing.
        if (!SFileIOHandler::findVariableValue(entries, key, qint16(variable->arrayIndex()), value)) {
            if (variable->isOptional())
                continue;
            value = variable->attribute(QStringLiteral("default"));
        }

        bool placeholder = false;
        for (const QString &text : std::as_const(m_placeholderValues))
            if (text.compare(value, Qt::CaseInsensitive) == 0)
                placeholder = true;
        if (placeholder) {
            // These two placeholders stand for a value the user must supply, so the application is
            // dropped and both the save and the scenario are marked incomplete. Any other
            // placeholder only leaves out this one parameter.
            if (value.compare(QLatin1String("[Required]"), Qt::CaseInsensitive) == 0
                || value.compare(QLatin1String("[please specify]"), Qt::CaseInsensitive) == 0) {
                m_applicationSkipped = true;
                setSaveIncomplete();
                if (scenario) {
                    scenario->setIncompleteSave(true);
                    scenario->setHasUnspecifiedRequiredValues(true);
                }
                logMessage(tr("Error: Value of parameter %1 is missing for application %2.")
                               .arg(variable->name(), variable->componentKey()),
                           true);
                return;
            }
            continue;
        }

        const QString type = variable->attribute(QStringLiteral("type"));
        // Done before the checks below, so the writability test, the option match and the output
        // all use what resolveFileValue() leaves in value.
        if (sfoSideFilesIsFileType(type))
            resolveFileValue(key, value, variable->element());

        const bool nodeList = sfoSideFilesIsNodeListType(type);
        if (nodeList) {
            // The index is built only when a node list turns up and is then shared by all
            // applications of this save. It is rebuilt if it belongs to a different scenario.
            if (scenario && (!m_addressIndex || m_addressIndex->scenario() != scenario))
                m_addressIndex = std::make_unique<SNodeAddressListIndex>(scenario);
            value = validateNodeAddressList(value, true, scenario, m_addressIndex.get());
            QStringList listed = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A node and the address of its own interface name the same
            // node once.
            QSet<QString> ids(listed.cbegin(), listed.cend());
            for (qsizetype i = 0; i < listed.size();) {
                // A copy is taken because removeAll() below takes the element itself out of the
                // list.
                const QString entry = listed.at(i);
                SInterface *interface = sfoSideFilesAddressKind(entry) != 0 && scenario
                                            ? scenario->findLinkEndByName(entry)
                                            : nullptr;
                if (interface && ids.contains(QString::number(interface->nodeId())))
                    listed.removeAll(entry);
                else
                    ++i;
            }
            // Only LIST-OF-SERVERS is written from the reduced list. Every other key keeps the
            // validated text, addresses included, and its count is taken from that text.
            if (key == QLatin1String("LIST-OF-SERVERS"))
                value = listed.join(QLatin1Char(' ')).trimmed();
            // The count is that of what is written.
            const qsizetype count =
                key == QLatin1String("LIST-OF-SERVERS") ? listed.size()
                                                        : value.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
            // The count goes before the key, so a visible key with the value "3 5" is written as
            // "2 KEY 3 5 ".
            record += QString::number(count) + QLatin1Char(' ');
        }

        // An unwritable value rejects the whole application, since leaving out a single field
        // would change the meaning of those after it.
        if (!checkWritableValue(key, value, application)) {
            m_applicationSkipped = true;
            return;
        }
        // A node list is a list, never a number with a unit.
        bool ok = false;
        // For a node list ok stays false, so the next line picks the plain value, just as it does
        // when formatValueWithUnit() reports no usable number.
        const QString formatted = nodeList ? value : formatValueWithUnit(value, &ok);
        const QString written = ok ? formatted : value;
        // The key is left out only when the attribute is exactly "false"; a variable without the
        // attribute gets its key written.
        if (variable->attribute(QStringLiteral("keyvisible")) != QLatin1String("false"))
            record += key + QLatin1Char(' ') + written + QLatin1Char(' ');
        else
            record += written + QLatin1Char(' ');

        if (variable->hasOptions()) {
            for (SVariableOption *option : *variable->options()) {
                // The match uses the value as it was before unit formatting, because that is the
                // form the option values have in the catalogue.
                if (!option || option->value.compare(value, Qt::CaseInsensitive) != 0 || !option->dependents
                    || option->dependents->isEmpty())
                    continue;
                writeApplicationParameters(*option->dependents, entries, qualifier, record, application);
                if (m_applicationSkipped)
                    return;
            }
        } else if (type == QLatin1String("Array")) {
            QString countText;
            if (!SFileIOHandler::findVariableValue(entries, key, qint16(variable->arrayIndex()), countText))
                countText = value;
            bool countOk = false;
            const int count = countText.trimmed().toInt(&countOk);
            // The count becomes a loop bound and its indexes must not exceed MaxIndex, so the
            // largest accepted count is MaxIndex + 1. A count of 3 writes elements 0, 1 and 2, and
            // a count of 0 is valid and writes none.
            if (!countOk || count < 0 || count > SModVariableEntry::MaxIndex + 1) {
                reportError(QStringLiteral("%1, parameter %2: the element count %3 is not usable; the application "
                                           "was left out.")
                                .arg(elementLabel(application), key, countText));
                m_applicationSkipped = true;
                return;
            }
            // The stream works on the record itself, so the array elements are added directly
            // behind the count.
            QTextStream stream(&record);
            for (int index = 0; index < count; ++index)
                writeParameterTree(variable->element(), entries, QString(), stream, index, false, nullptr, nullptr);
            stream.flush();
        } else if (const QList<SVariable *> *children = variable->children(); children && !children->isEmpty()) {
            writeApplicationParameters(*children, entries, qualifier, record, application);
            if (m_applicationSkipped)
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Fault file
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeFaultFile()
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Fault Information."));
    const QString path = claimSideFilePath(QStringLiteral("FAULT-CONFIG-FILE"), QStringLiteral("fault"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;

    QString text;
    QTextStream out(&text);
    // Records the interfaces whose own faults have been dealt with in this save. It is emptied
    // first because it is a member and would otherwise still hold entries from an earlier run.
    m_faultInterfacesWritten.clear();
    QList<SInterface *> interfaces;
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (!hierarchy)
            continue;
        QList<QPointer<SLink3D>> links;
        hierarchy->memberLinks(links);
        for (const QPointer<SLink3D> &link : std::as_const(links)) {
            if (!link)
                continue;
            if (!std::as_const(*link).faults().isEmpty())
                writeLinkFaults(link, std::as_const(*link).faults(), out);
            for (SInterface *end : {link->sourceInterface(), link->destinationInterface()}) {
                if (!end)
                    continue;
                // Called even for an interface without faults, where it returns at once. The
                // interface is marked in any case, so the last pass does not visit it again.
                writeInterfaceFaults(end, end->faults(), out);
                m_faultInterfacesWritten.insert(end, true);
            }
        }
        QList<QPointer<SNode3D>> nodes;
        hierarchy->memberNodes(nodes);
        QList<QPointer<SSwitch3D>> switches;
        hierarchy->memberSwitches(switches);
        QList<SAbstractPoint *> points;
        // A switch that is also listed among the nodes is skipped here, since it is added from the
        // switch list below. Otherwise its faults would be written twice.
        for (const QPointer<SNode3D> &node : std::as_const(nodes))
            if (node && !qobject_cast<SSwitch3D *>(node.data()))
                points.append(node.data());
        for (const QPointer<SSwitch3D> &device : std::as_const(switches))
            if (device)
                points.append(device.data());
        // A node's fault has no line of its own but is repeated for each of its interfaces: two
        // faults on a node with three addressed interfaces give six lines. The interfaces are not
        // marked as done, because these are the node's faults and their own may still have to be
        // written.
        for (SAbstractPoint *point : std::as_const(points)) {
            if (point->faults().isEmpty())
                continue;
            interfaces.clear();
            point->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces))
                if (interface)
                    writeInterfaceFaults(interface, point->faults(), out);
        }
    }
    // The interfaces the hierarchy pass did not reach through a link: a
    // second line for the same fault would make the reader double it.
    if (SSubnetAddressManager *manager = scenario->subnetAddressManager()) {
        // This pass goes through all devices of the address manager and writes each remaining
        // interface's own faults, not those of its device.
        for (SAbstractPoint *device : manager->deviceList()) {
            interfaces.clear();
            device->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces))
                if (interface && !m_faultInterfacesWritten.contains(interface)) {
                    writeInterfaceFaults(interface, interface->faults(), out);
                    m_faultInterfacesWritten.insert(interface, true);
                }
        }
    }
    out.flush();
    if (text.isEmpty())
        noteStaleSideFile(path, QStringLiteral("Unable to delete fault file"));
    else
        stageSideFile(QStringLiteral("FAULT-CONFIG-FILE"), path, text);
}

// Writes one "INTERFACE-FAULT address ..." line for each fault in the list. The faults may be the
// interface's own or those of its node, so the list is passed in rather than read from the
// interface. An interface without a usable address is reported and gets no lines.
void SFileOutputHandler::writeInterfaceFaults(QPointer<SInterface> interface, const QList<SFaults *> &faults,
                                              QTextStream &out)
{
    if (!interface || faults.isEmpty())
        return;
    // The interface template is preferred and the node template is the fallback. writeLinkFaults()
    // asks for the same two in the opposite order.
    const QList<SVariable *> &variables = sideFileTemplateVariables(
        interface->propertyType(), {QStringLiteral("Interface Fault 0"), QStringLiteral("Node Fault 0")});
    SAbstractPoint *owner = interface->node();
    const QString label = QStringLiteral("%1, interface %2").arg(elementLabel(owner)).arg(interface->index());
    const QString address = sfoSideFilesInterfaceAddress(interface);
    if (address.isEmpty()) {
        // "N/A" would name no interface when the file is read back.
        reportError(QStringLiteral("%1 has faults but no address; its faults were not written.").arg(label));
        return;
    }
    if (!sideFileFieldOk(label, QStringLiteral("address"), address))
        return;
    for (SFaults *fault : faults) {
        if (!fault)
            continue;
        bool writable = true;
        // All values are checked before anything goes to the stream, so a rejected fault leaves no
        // partial line. After the first bad value the rest are not examined, which gives one error
        // for each fault.
        for (const SModVariableEntry *entry : fault->variables())
            if (entry && writable)
                writable = sideFileFieldOk(label + QStringLiteral(", fault"), entry->keyword, entry->value);
        if (!writable)
            continue;
        out << "INTERFACE-FAULT " << address << ' ';
        writeVariableValues(variables, fault->variables(), out, fault);
        out << '\n';
    }
}

// A link's fault is written as two lines, one for the interface at each end. The ends are handled
// separately, so a missing address at one end is reported but does not keep the other from being
// written.
void SFileOutputHandler::writeLinkFaults(QPointer<SLink3D> link, const QList<SFaults *> &faults, QTextStream &out)
{
    if (!link || faults.isEmpty())
        return;
    const QList<SVariable *> &variables = sideFileTemplateVariables(
        link->propertyType(), {QStringLiteral("Node Fault 0"), QStringLiteral("Interface Fault 0")});
    const QString label = elementLabel(link);
    for (SFaults *fault : faults) {
        if (!fault)
            continue;
        // The values are checked once for each fault, ahead of the loop over the ends, so a bad
        // value is not reported twice.
        bool writable = true;
        for (const SModVariableEntry *entry : fault->variables())
            if (entry && writable)
                writable = sideFileFieldOk(label + QStringLiteral(", fault"), entry->keyword, entry->value);
        if (!writable)
            continue;
        for (SInterface *end : {link->sourceInterface(), link->destinationInterface()}) {
            if (!end)
                continue;
            const QString address = sfoSideFilesInterfaceAddress(end);
            if (address.isEmpty()) {
                reportError(QStringLiteral("%1: the interface at %2 has no address; the link's fault was not "
                                           "written for it.")
                                .arg(label, elementLabel(end->node())));
                continue;
            }
            if (!sideFileFieldOk(label, QStringLiteral("address"), address))
                continue;
            out << "INTERFACE-FAULT " << address << ' ';
            writeVariableValues(variables, fault->variables(), out, fault);
            out << '\n';
        }
    }
}

// ---------------------------------------------------------------------------
// Background traffic file
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeBackgroundTrafficFile()
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Background traffic information."));
    const QString path = claimSideFilePath(QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"), QStringLiteral("bgtraffic"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;

    QString text;
    QTextStream out(&text);
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (!hierarchy)
            continue;
        QList<QPointer<SLink3D>> links;
        hierarchy->memberLinks(links);
        for (const QPointer<SLink3D> &link : std::as_const(links)) {
            if (!link || std::as_const(*link).backgroundTraffic().isEmpty())
                continue;
            // The counters start afresh for each link, so the numbering of the traffic entries
            // begins at 0 again even if another link used the same address.
            QHash<QString, int> counters;
            const QList<SVariable *> &variables =
                sideFileTemplateVariables(link->propertyType(), {QStringLiteral("Background Traffic 0")});
            const QString label = elementLabel(link);
            if (variables.isEmpty()) {
                // Lines without their values would read back as nothing.
                reportError(QStringLiteral("%1: the catalogue has no background traffic parameters for %2; its "
                                           "background traffic was not written.")
                                .arg(label, link->propertyType()));
                continue;
            }
            for (SBackgroundTraffic *entry : std::as_const(*link).backgroundTraffic()) {
                if (!entry)
                    continue;
                // The whole entry is checked before the first value is streamed, since text
                // already in the stream is not taken back.
                bool writable = true;
                for (const SModVariableEntry *value : entry->variables())
                    if (value && writable)
                        writable = sideFileFieldOk(label + QStringLiteral(", background traffic"), value->keyword,
                                                   value->value);
                if (!writable)
                    continue;
                writeLinkBackgroundTraffic(variables, entry->variables(), out, counters);
                out << '\n';
            }
        }
    }
    out.flush();
    // As with the other side files, no text means that an existing file is marked for deletion and
    // no new one is staged.
    if (text.isEmpty())
        noteStaleSideFile(path, QStringLiteral("Background Filecouldn't get deleted"));
    else
        stageSideFile(QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"), path, text);
}

// Writes the values of one traffic entry in catalogue order, without the line break, which the
// caller adds. Unlike the application records, optional parameters are not skipped: a missing
// value is replaced by the default, so the fields keep their positions.
void SFileOutputHandler::writeLinkBackgroundTraffic(const QList<SVariable *> &parameters,
                                                    const QList<SModVariableEntry *> &entries, QTextStream &out,
                                                    QHash<QString, int> &counters)
{
    for (SVariable *variable : parameters) {
        if (!variable || !variable->element().hasAttribute(QStringLiteral("default")))
            continue;
        const QString key = variable->key();
        QString value;
        if (!SFileIOHandler::findVariableValue(entries, key, qint16(variable->arrayIndex()), value))
            value = variable->attribute(QStringLiteral("default"));
        if (key == QLatin1String("INTERFACE-ADDRESS")) {
            out << '[' << value << "] ";
            // The table stores the last index used, not the number of entries, so an unseen
            // address starts at 0 and a known one gets the stored index plus one.
            const auto found = counters.constFind(value);
            const int count = found == counters.constEnd() ? 0 : found.value() + 1;
            counters.insert(value, count);
            out << "LINK-BACKGROUND-TRAFFIC[" << count << "] ";
        } else {
            out << value << ' ';
        }
        // The parameters of the chosen option follow directly behind its value. They are written
        // by writeVariableValues(), so the address numbering above applies only to parameters at
        // the top level.
        if (const QList<SVariableOption *> *options = variable->options()) {
            for (SVariableOption *option : *options)
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    writeVariableValues(*option->dependents, entries, out);
        }
    }
}
