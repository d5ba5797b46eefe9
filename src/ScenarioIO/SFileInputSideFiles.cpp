// Side files of a scenario: dispatch, applications, faults, background
// traffic, GSM base stations, AS numbers and Link 16 NPG lines.
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SIpneConfiguration.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Wizards/SMulticast.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Catalogue templates and look-up caches of one load.
struct SFileInputSideFileState
{
    // Free-standing template variables built from the catalogue; the
    // options of each are owned by it, the nested variables by this list.
    std::vector<std::unique_ptr<SVariable>> owned;
    // Kept apart from the list below because an empty template is a valid result: when the
    // catalogue has no fault entry, this flag stops every further fault line from searching for it
    // again.
    bool faultTemplateBuilt = false;
    // Top-level variables alone, as plain pointers into owned. Nested ones are reached through the
    // options, so this list must not outlive owned.
    QList<SVariable *> faultTemplate;
    // Keyed by the link's property type. A type without a catalogue entry is stored with an empty
    // list, so a look-up has to test for the key and not for an empty value.
    QHash<QString, QList<SVariable *>> trafficTemplates;

    // Link-end address text -> interface, first in link order.
    QHash<QString, QPointer<SInterface>> linkEnds;
    // Number of links already indexed in linkEnds. The start value -1 cannot match a real count
    // and makes the first look-up build the index from scratch.
    qsizetype linkEndsFor = -1;
    // The last link at the time of indexing. It is compared as a pointer and not dereferenced, so
    // it may point to a link that has been deleted since.
    const SLink3D *linkEndsLast = nullptr;
};

namespace {

void sideFilesLog(const QString &text)
{
    SVisualizerHost::log(text, false);
}

void sideFilesStatus(const QString &text)
{
    SFileIOHandler::instance()->showStatusMessage(text);
}

// A missing token reads as an empty text, which lets the parsers look one token ahead without
// checking the length. Together with sideFilesStore, which drops empty values, a line that ends
// early leaves the variable unset.
QString sideFilesTokenAt(const QStringList &tokens, int i)
{
    return i >= 0 && i < tokens.size() ? tokens.at(i) : QString();
}

// Empty values are dropped, so a variable with no value in the file stays absent from the element.
// removeAppliedTokens depends on this: it takes every variable found on the application as having
// come from the line.
void sideFilesStore(SAbstractComponent *element, const QString &keyword, const QString &value)
{
    if (element && !value.isEmpty())
        element->setVariable(new SModVariableEntry(keyword, value, 0));
}

// Membership among the option values, compared exactly.
bool sideFilesHasExactOption(const SVariable *variable, const QString &text)
{
    if (!variable->options())
        return false;
    for (const SVariableOption *option : *variable->options())
        if (option->value == text)
            return true;
    return false;
}

// A parameter shows its keyword in the file unless its catalogue element
// says keyvisible="false" (any case).
bool sideFilesKeyVisible(const SVariable *variable)
{
    return variable->attribute(QStringLiteral("keyvisible")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Yields null for a null option, for one without dependents and for an empty list. Callers
// therefore recurse on a non-null result alone, and may pass the null option of a variable that
// has no options.
const QList<SVariable *> *sideFilesNested(const SVariableOption *option)
{
    return option && option->dependents && !option->dependents->isEmpty() ? option->dependents : nullptr;
}

// Builds free-standing template variables from the "variable" children of a
// catalogue element (options with their nested variables included).
void sideFilesBuildVariables(const QDomElement &parent, QList<SVariable *> &out,
                             std::vector<std::unique_ptr<SVariable>> &owned)
{
    // Walks the direct children only. Variables that sit inside an option are picked up by the
    // recursive call below and hung on that option, not added to the caller's list.
    for (QDomElement child = parent.firstChildElement(QStringLiteral("variable")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("variable"))) {
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(child);
        SVariable *raw = variable.get();
        // The raw pointer stays good while the recursion adds more entries: a growing vector moves
        // the unique_ptr objects, not the variables they point to.
        owned.push_back(std::move(variable));
        for (QDomElement o = child.firstChildElement(QStringLiteral("option")); !o.isNull();
             o = o.nextSiblingElement(QStringLiteral("option"))) {
            auto *option = new SVariableOption;
            option->name = o.attribute(QStringLiteral("name"));
            option->value = o.attribute(QStringLiteral("value"));
            raw->addOption(option);
            QList<SVariable *> nested;
            sideFilesBuildVariables(o, nested, owned);
            // Each nested variable is tied both ways: to the variable above it as array parent,
            // and to the option that brings it into play. The parsers follow the option side once
            // a token has selected that option.
            for (SVariable *n : std::as_const(nested)) {
                n->setArrayParent(raw);
                option->addDependent(n);
            }
        }
        out.append(raw);
    }
}

// The first subcategory named name in the catalogue description of key.
QDomElement sideFilesFindTemplate(const QString &key, const QString &name)
{
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    QDomDocument *document = holder ? holder->getComponentDocument(key) : nullptr;
    // A null element is an acceptable answer for the callers. sideFilesBuildVariables finds no
    // children in it and leaves the template empty.
    if (!document)
        return QDomElement();
    // The search covers the whole document at any depth and in document order, so where the
    // subcategory is nested does not matter, and the first match wins.
    const QDomNodeList list = document->elementsByTagName(QStringLiteral("subcategory"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement e = list.at(i).toElement();
        if (e.attribute(QStringLiteral("name")) == name)
            return e;
    }
    return QDomElement();
}

// The catalogue document is checked before the registry is asked for a dialog. parseAppString
// relies on the null result to learn that a type has no variant with the given suffix and to fall
// back to the plain type.
SSDPropertyDialog *sideFilesApplicationDialog(const QString &key)
{
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    if (!holder || !holder->getComponentDocument(key))
        return nullptr;
    return SPropertyDialogRegistry::instance()->getPropertyDialog(key);
}

// Token 0 has its suffix by the time the variables are parsed, which is why the single-host
// spelling is tested as well as the bare one.
bool sideFilesIsSuper(const QStringList &tokens)
{
    const QString type = sideFilesTokenAt(tokens, 0);
    return type.compare(QLatin1String("SUPER-APPLICATION"), Qt::CaseInsensitive) == 0
           || type.compare(QLatin1String("SUPER-APPLICATION-SINGLEHOST"), Qt::CaseInsensitive) == 0;
}

SAbstractPoint *sideFilesNodeOf(S3DVisualizerScenario *scenario, const QString &text, SFileInputHandler *loader)
{
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':'))) {
        SInterface *interface = nullptr;
        if (loader)
            interface = loader->sideFileLinkEnd(text);
        else
            interface = SFileIOHandler::instance()->findComponentByAddress(scenario->links(), text).data();
        return interface ? interface->node() : nullptr;
    }
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        return nullptr;
    return qobject_cast<SAbstractPoint *>(scenario->getNodeById(id));
}

// ATM devices take applications only as end systems; switches never.
bool sideFilesDeviceRefused(SAbstractPoint *node)
{
    // Applications on a single host or with a dynamic address have no destination node, so null is
    // an ordinary argument here and is not refused.
    if (!node)
        return false;
    if (node->type() == SComponentKind::AtmDevice) {
        // The last ATM-END-SYSTEM entry decides when there are several, and a device without such
        // an entry is treated like one that says NO.
        QList<SModVariableEntry *> entries;
        node->variablesWithKeyword(QStringLiteral("ATM-END-SYSTEM"), entries);
        if (entries.isEmpty() || entries.last()->value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) {
            sideFilesLog(QStringLiteral("Application cannot configure on ATM switch %1").arg(node->id()));
            return true;
        }
    } else if (node->type() == SComponentKind::Switch) {
        sideFilesLog(QStringLiteral("Application cannot configure on Switch %1").arg(node->id()));
        return true;
    }
    return false;
}

bool sideFilesValidLoopback(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    // The pattern comes before toInt because toInt would also accept a sign or surrounding blanks,
    // as in +1.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}")));
    for (int i = 0; i < 4; ++i) {
        if (!digits.match(parts.at(i)).hasMatch())
            return false;
        const int value = parts.at(i).toInt();
        if (i == 0 ? value != 127 : value > 255)
            return false;
    }
    return true;
}

} // namespace

// Created on first use and then kept by the handler, so templates and the link-end index are
// shared by all side files this handler reads.
SFileInputSideFileState &SFileInputHandler::sideFileState()
{
    if (!m_sideFileState)
        m_sideFileState = std::make_shared<SFileInputSideFileState>();
    return *m_sideFileState;
}

// Finds the interface at one end of a link by its address text. The index is brought up to date
// first, then plain IPv4 host texts are tried in it, and everything it cannot answer goes to
// findComponentByAddress. The result may be null.
SInterface *SFileInputHandler::sideFileLinkEnd(const QString &text)
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario || text.isEmpty())
        return nullptr;
    SFileInputSideFileState &state = sideFileState();
    const QList<SLink3D *> &links = scenario->links();
    // Links are appended while side files are read (BGP links, which have
    // no interfaces): the cache then only takes the new links' ends.
    const qsizetype count = links.size();
    qsizetype from = state.linkEndsFor;
    // The index is extended when the list has only grown: it is at least as long as before and the
    // link at the old last position is the same one. With 10 links indexed and 12 present, link 9
    // is compared and links 10 and 11 are added. A shorter list or a different link there leads to
    // a full rebuild.
    const bool extends = from >= 0 && count >= from && (from == 0 || links.at(from - 1) == state.linkEndsLast);
    if (!extends) {
        state.linkEnds.clear();
        from = 0;
    }
    for (qsizetype i = from; i < count; ++i) {
        SLink3D *link = links.at(i);
        if (!link)
            continue;
        // Keyed by the canonical texts of each end, first end in link order.
        for (SInterface *end : {link->sourceInterface(), link->destinationInterface()}) {
            if (!end)
                continue;
            const QString v4 = end->ipv4Address();
            // The contains test keeps the first end seen for an address. A plain insert would let
            // a later link with the same address replace it.
            if (!v4.isEmpty() && v4 != QLatin1String("INVALID") && !state.linkEnds.contains(v4))
                state.linkEnds.insert(v4, end);
        }
    }
    state.linkEndsFor = count;
    // Must be updated together with linkEndsFor, because the next call compares the two as a pair.
    state.linkEndsLast = count > 0 ? links.last() : nullptr;
    // A plain host address answers from the cache; anything else (network
    // texts, unusual forms) takes the full look-up.
    static const QRegularExpression host(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}")));
    if (host.match(text).hasMatch()) {
        const QPointer<SInterface> hit = state.linkEnds.value(text);
        if (hit && hit->ipv4Address() == text)
            return hit.data();
    }
    return SFileIOHandler::instance()->findComponentByAddress(links, text).data();
}

// ---- dispatch ----

QString SFileInputHandler::sideFilePathForKey(const QString &key) const
{
    const NodeInput *store = m_nodeInput.get();
    if (!store || !store->parameterNames)
        return QString();
    const QByteArray name = key.toLatin1();
    const int32_t start = SFileIOHandler::instance()->parameterIndexOf(name.constData());
    if (start < 0)
        return QString();
    // Lines with the same parameter name stand next to each other in the store, so the walk starts
    // at the first one and ends at the first different name.
    for (int i = start; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!lineName || name != lineName)
            break;
        // An unqualified line: its head is the name itself.
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        const char *head = store->rawLines ? store->rawLines[i] : nullptr;
        if ((!qualifier || !*qualifier) && (!head || *head != '['))
            return QString::fromLocal8Bit(store->valueTexts[i] ? store->valueTexts[i] : "");
    }
    return QString();
}

bool SFileInputHandler::parseOtherFiles()
{
    S3DVisualizerScenario *scenario = m_scenario;
    struct Step
    {
        const char *key;
        const char *status;
    };
    // Files are read in the order of this table, one path for each key. Multicast and IPNE have
    // readers of their own; the other keys go through parseFile, which hands the text on line by
    // line or, for BGP, block by block.
    const Step steps[] = {
        {"FAULT-CONFIG-FILE", "Loading: \t Parsing Fault file information."},
        {"BACKGROUND-TRAFFIC-CONFIG-FILE", "Loading: \t Background Traffic file information."},
        {"MULTICAST-GROUP-FILE", "Loading: \t Multicast group information."},
        {"IPNE-CONFIG-FILE", "Loading: \t IPNE file information."},
        {"BGP-CONFIG-FILE", "Loading: \t BGP file information."},
        {"GSM-NODE-CONFIG-FILE", nullptr},
    };
    for (const Step &step : steps) {
        const QString key = QLatin1String(step.key);
        const QString path = sideFilePathForKey(key);
        if (path.isEmpty())
            continue;
        if (key == QLatin1String("MULTICAST-GROUP-FILE")) {
            // The editor is created before the file is read because it does the reading itself. It
            // is passed to the scenario after a successful read, and deleted here after a failed
            // one.
            auto *editor = new SMulticast(BUFMainWindow::instance());
            editor->setScenario(scenario);
            sideFilesStatus(QLatin1String(step.status));
            if (editor->readMemberFile(path)) {
                if (scenario)
                    scenario->setMulticastEditor(editor);
            } else {
                // The scenario keeps naming the file, so that the next save
                // does not lose the user's reference.
                sideFilesLog(QStringLiteral("ERROR: Multicast group file %1 could not be read; its memberships "
                                            "are not loaded.")
                                 .arg(path));
                delete editor;
            }
        } else if (key == QLatin1String("IPNE-CONFIG-FILE")) {
            // The scenario receives the holder whatever readFile achieved. Without a scenario
            // nobody would keep it, so it is deleted.
            auto *holder = new SIpneConfiguration(path, scenario);
            sideFilesStatus(QLatin1String(step.status));
            holder->readFile();
            if (scenario)
                scenario->setIpneConfiguration(holder);
            else
                delete holder;
        } else {
            // The GSM entry has no text here because parseGsmFile shows its own status.
            if (step.status)
                sideFilesStatus(QLatin1String(step.status));
            // The BGP file is gone through twice: first for the router statements, then by
            // parseFile, which collects the blocks for parseBgpInfo.
            if (key == QLatin1String("BGP-CONFIG-FILE"))
                readBgpRouterStatements(path);
            parseFile(path, key);
        }
    }
    return true;
}

// Returns false when there is no scenario or its global configuration has no APP-CONFIG-FILE
// entry. Once the entry exists the result is true, even if the application file cannot be opened,
// so the return value does not tell whether applications were loaded.
bool SFileInputHandler::parseApplicationInfo()
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return false;
    QString path;
    bool found = false;
    const QList<SModVariableEntry *> entries = scenario->configGlobal()->variables();
    // The first entry with this keyword supplies the path; later ones are ignored.
    for (const SModVariableEntry *entry : entries) {
        if (entry->keyword == QLatin1String("APP-CONFIG-FILE")) {
            path = entry->value;
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    const NodeInput *store = m_nodeInput.get();
    if (!store || !store->rawLines)
        return true;
    int32_t start = SFileIOHandler::instance()->parameterIndexOf("APP-CONFIG-FILE");
    if (start < 0)
        start = 0;
    for (int i = start; i < store->lineCount; ++i) {
        const char *head = store->rawLines[i];
        if (head && std::strstr(head, "APP-CONFIG-FILE")) {
            // parseFile has no branch for this key, so no application is built by this call. What
            // it adds is the error in the log when the file cannot be opened, since the check
            // further down skips such a file silently.
            parseFile(path, QStringLiteral("APP-CONFIG-FILE"));
            break;
        }
    }
    // The scenario level defers its reading while a load runs, so that the
    // applications find their devices: they are built here, once.
    QString readable = path;
    readable.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The text [Optional] stands for an unset path. The temporary QFile that tests whether the
    // file opens is destroyed at the end of the condition, so it is closed again before
    // readApplicationFile runs.
    if (!path.isEmpty() && path.compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) != 0
        && QFile(readable).open(QIODevice::ReadOnly))
        scenario->configGlobal()->readApplicationFile(path);
    return true;
}

// Reads one side file and hands each line to the parser for its key. Blank lines and lines
// starting with # are dropped after trimming, so the parsers receive non-empty text. A file that
// cannot be opened is logged and the load goes on. The messages use the path as given, not the
// form with forward slashes.
void SFileInputHandler::parseFile(const QString &givenPath, const QString &key)
{
    checkFileAbortStatus();
    QString path = givenPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        sideFilesLog(QStringLiteral("ERROR: Not able to open file %1").arg(givenPath));
        return;
    }
    const bool bgp = key == QLatin1String("BGP-CONFIG-FILE");
    QStringList block;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line the address readers refuse costs that line, not the load.
        try {
            if (key == QLatin1String("FAULT-CONFIG-FILE"))
                parseFaultInfo(line, givenPath);
            else if (key == QLatin1String("BACKGROUND-TRAFFIC-CONFIG-FILE"))
                parseBackgroundTrafficInfo(line);
            else if (key == QLatin1String("GSM-NODE-CONFIG-FILE"))
                parseGsmFile(line);
        } catch (const SFileIOException &e) {
            // A cancel by the user travels as the same exception type as a bad line. It has to
            // leave the loop, or the load would carry on after the cancel.
            if (e.code() == SFileIOException::CancelledByUser)
                throw;
            sideFilesLog(QStringLiteral("Error: %1 in line '%2' of file %3").arg(e.message(), line, givenPath));
        }
        if (bgp) {
            sideFilesStatus(QStringLiteral("Loading: \t Parsing bgp file."));
            const QString first = line.section(QLatin1Char(' '), 0, 0).trimmed();
            // A ROUTER line closes the block before it and opens the next. For the lines ROUTER 1,
            // a, ROUTER 2, b the calls receive an empty block, then ROUTER 1 with a, and after the
            // loop ROUTER 2 with b. parseBgpInfo must therefore cope with an empty list.
            if (first == QLatin1String("ROUTER")) {
                parseBgpInfo(block);
                block.clear();
            }
            block.append(line);
        }
    }
    // No ROUTER line follows the last block, so it is handed over here.
    if (bgp)
        parseBgpInfo(block);
}

// ---- applications ----

void SFileInputHandler::parseAppString(const QString &line, S3DVisualizerScenario *scenario, const QString &fileName,
                                       int lineNumber)
{
    // Turns one application line into a link in four steps: the destination kind is read from the
    // second argument, the catalogue dialog for type and kind supplies the variables, source and
    // destination are resolved, and the link is then created and filled from the tokens. Errors up
    // to the resolving step log the reason and drop the line; later ones keep the application.
    if (!scenario)
        return;
    static const QRegularExpression separators(QStringLiteral("[\\t\\s]"));
    QStringList tokens = line.split(separators, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return;
    if (tokens.at(0).compare(QLatin1String("PHONE-CALL"), Qt::CaseInsensitive) == 0)
        tokens[0] = QStringLiteral("UMTS-CALL");
    // Upper case is needed because the catalogue key and the comparisons below are exact. The
    // variable type keeps the bare name, while token 0 may get a suffix and finally becomes the
    // property type of the link.
    tokens[0] = tokens.at(0).toUpper();
    const QString type = tokens.at(0);
    const QString token1 = sideFilesTokenAt(tokens, 1);
    const QString token2 = sideFilesTokenAt(tokens, 2);
    // The cached address look-up belongs to the handler of the running load. It may be used if
    // that handler loads this very scenario; otherwise its index would return interfaces of
    // another one.
    SFileInputHandler *loader = SFileIOHandler::instance()->currentInputHandler().data();
    if (loader && loader->scenario() != scenario)
        loader = nullptr;

    // Destination kind: 0 node or link end, 1 single host, 3 dynamic address.
    static const QStringList singleHostTypes{QStringLiteral("DOS"),  QStringLiteral("JAMMER"),
                                             QStringLiteral("MCBR"), QStringLiteral("HTTP"),
                                             QStringLiteral("HTTPD"), QStringLiteral("MGEN"),
                                             QStringLiteral("CNR-VOICE"), QStringLiteral("JVMF")};
    int kind = 0;
    // The ANET test has to precede the letter test, which would otherwise see such a text as a
    // dynamic address.
    if (singleHostTypes.contains(type) || token2.contains(QLatin1String("ANET"))) {
        kind = 1;
    } else if (IO_HasLetterAndNoColon(token2.toLatin1().constData())) {
        kind = 3;
    } else {
        bool numeric = false;
        token2.toInt(&numeric);
        if (!numeric && token2.contains(QLatin1Char('.'))) {
            // Short dotted texts are filled up from the left to four parts before the look-up: 5.1
            // becomes 0.5.1 and then 0.0.5.1. The padded form serves this test alone; the token
            // itself stays as written.
            QString padded = token2;
            while (padded.split(QLatin1Char('.')).size() < 4)
                padded.prepend(QStringLiteral("0."));
            if (scenario->findLinkEndByName(padded))
                numeric = true;
        }
        // Equal source and destination mean a single host even if both are valid ids: arguments 3
        // and 3 give kind 1, while 1 and 2 give kind 0. A text that is neither an integer nor a
        // known link end also gives kind 1.
        kind = token1 == token2 ? 1 : (numeric ? 0 : 1);
    }
    // Overrides the result above, because a name with ALENET does not contain ANET and its letters
    // would make it a dynamic address.
    if (tokens.size() >= 3 && token2.contains(QLatin1String("ALENET")))
        kind = 1;

    SSDPropertyDialog *dialog = nullptr;
    if (kind == 3) {
        dialog = sideFilesApplicationDialog(type + QStringLiteral("-DYNAMICADDRESS"));
        tokens[0] += QStringLiteral("-DYNAMICADDRESS");
    } else if (kind == 1) {
        // The suffix is added only when the catalogue has such a variant. Otherwise the plain type
        // is used, which matters for destinations such as ::1: they have kind 1 although they may
        // belong to an ordinary two-ended application.
        dialog = sideFilesApplicationDialog(type + QStringLiteral("-SINGLEHOST"));
        if (dialog)
            tokens[0] += QStringLiteral("-SINGLEHOST");
        else
            dialog = sideFilesApplicationDialog(type);
    } else {
        dialog = sideFilesApplicationDialog(type);
    }
    if (!dialog || !dialog->page()) {
        sideFilesLog(QStringLiteral("INFO: ") + tokens.at(0) + QStringLiteral(" application is not supported.\n"));
        return;
    }
    const QList<SVariable *> variables = dialog->page()->hostVariables();
    const bool singleHost = dialog->page()->isSingleHost();
    // Index of the first token offered to the variables. With 1 the source token is itself the
    // value of the first positional variable.
    int start = 1;

    SAbstractPoint *source = sideFilesNodeOf(scenario, token1, loader);
    if (!source) {
        // Dropping it silently would lose the application at the next save.
        sideFilesLog(QStringLiteral("Could not find source node %1 in application").arg(token1));
        return;
    }

    // Stays null for single-host and dynamic-address applications; the link is then created
    // without a destination.
    SAbstractPoint *destination = nullptr;
    if (singleHost) {
        static const QStringList ownStart{
            QStringLiteral("DOS-SINGLEHOST"),     QStringLiteral("JAMMER-SINGLEHOST"),
            QStringLiteral("MCBR-SINGLEHOST"),    QStringLiteral("MGEN-SINGLEHOST"),
            QStringLiteral("HTTP-SINGLEHOST"),    QStringLiteral("HTTPD-SINGLEHOST"),
            QStringLiteral("ALE-SINGLEHOST"),     QStringLiteral("TRAFFIC-GEN-SINGLEHOST"),
            QStringLiteral("TRAFFIC-TRACE-SINGLEHOST"), QStringLiteral("SUPER-APPLICATION-SINGLEHOST")};
        // A single-host page reached under a type name without the suffix starts after the source
        // token, so its variables begin with token 2.
        if (!ownStart.contains(tokens.at(0)) && !tokens.at(0).contains(QLatin1String("-SINGLEHOST"), Qt::CaseInsensitive))
            start = 2;
    } else if (kind != 3) {
        const QString d = token2;
        const bool dotted = d.contains(QLatin1Char('.'));
        const bool colon = d.contains(QLatin1Char(':'));
        auto protocolAccepts = [](const QString &protocol, Qt::CaseSensitivity cs) {
            return protocol.compare(QLatin1String("DUAL_IP"), cs) == 0 || protocol.compare(QLatin1String("DUAL-IP"), cs) == 0;
        };
        // A loopback destination is the source node itself. It needs no link end, but the source
        // has to run IPv4, alone or as a dual stack.
        if ((dotted || colon) && d.startsWith(QLatin1String("127."))) {
            const QString protocol = source->networkProtocol();
            if (protocol.compare(QLatin1String("IP"), Qt::CaseInsensitive) != 0
                && !protocolAccepts(protocol, Qt::CaseInsensitive)) {
                sideFilesLog(QStringLiteral("Application with IPV4 address is configured on node %1 with %2 network type\n")
                                 .arg(source->id())
                                 .arg(protocol));
                return;
            }
            if (!sideFilesValidLoopback(d)) {
                sideFilesLog(QStringLiteral("Warning : Invalid IPv4 Loopback Address '%1' for destination node in line "
                                            "'%2' in the app file.Switching to default Loopback address '127.0.0.1'.")
                                 .arg(d, line));
                tokens[2] = QStringLiteral("127.0.0.1");
                scenario->setKeepModifiedAfterLoad(true);
            }
            destination = source;
        } else if (colon) {
            QList<SInterface *> interfaces;
            source->collectInterfaces(interfaces);
            bool ipv6 = false;
            // One interface with IPv6 or a dual stack is enough for the source to use an IPv6
            // destination, so the search stops at the first.
            for (SInterface *interface : std::as_const(interfaces)) {
                QString protocol;
                if (interface && interface->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, protocol)
                    && (protocol == QLatin1String("IPv6") || protocolAccepts(protocol, Qt::CaseSensitive))) {
                    ipv6 = true;
                    break;
                }
            }
            if (!ipv6) {
                sideFilesLog(QStringLiteral("Application with IPV6 address is configured on node %1 with %2 network type\n")
                                 .arg(source->id())
                                 .arg(source->networkProtocol()));
                return;
            }
            // Both sides are compared as parsed addresses, so ::1 and the long form both count as
            // loopback and lead back to the source.
            if (IO_QStringToIpv6Address(d.trimmed()) == IO_QStringToIpv6Address(QStringLiteral("0:0:0:0:0:0:0:1"))) {
                destination = source;
            } else {
                destination = sideFilesNodeOf(scenario, d, loader);
                if (!destination) {
                    sideFilesLog(QStringLiteral("Could not find destination node for address %1 in application").arg(d));
                    return;
                }
            }
        } else if (dotted) {
            destination = sideFilesNodeOf(scenario, d, loader);
            if (!destination) {
                sideFilesLog(QStringLiteral("Could not find destination node for address %1 in application").arg(d));
                return;
            }
        } else {
            bool ok = false;
            const int id = d.toInt(&ok);
            destination = ok ? qobject_cast<SAbstractPoint *>(scenario->getNodeById(id)) : nullptr;
            if (!destination) {
                sideFilesLog(QStringLiteral("Could not find destination node with id %1 in application").arg(d));
                return;
            }
        }
    }
    // Both ends are checked before anything is created, so a refused application leaves nothing
    // behind in the scenario.
    if (sideFilesDeviceRefused(source) || sideFilesDeviceRefused(destination))
        return;

    // A node holds one HTTPD application. A further line for the same source creates no link; it
    // replaces the stored SOURCE if it names the node by id, and otherwise has no effect.
    if (tokens.at(0) == QLatin1String("HTTPD-SINGLEHOST")) {
        for (SAbstractLink *existing : std::as_const(source->applicationLinks())) {
            if (existing && existing->propertyType() == QLatin1String("HTTPD-SINGLEHOST")) {
                if (AddressMap_GetAddressStringType(token1.toLatin1().constData()) == AddressNodeId)
                    existing->setVariable(new SModVariableEntry(QStringLiteral("SOURCE"), token1, 0));
                return;
            }
        }
    }

    auto *application = new SApplicationLink(source, destination,
                                             kind == 3 ? QStringLiteral("DEST_TYPE_DYNAMIC_ADDRESS") : QString());
    application->setPropertyType(tokens.at(0));
    application->setName(QString());
    scenario->addApplicationLink(application);
    // The parsing functions receive a guarded pointer and test it between steps, so they stop if
    // the link is deleted while its variables are being set.
    const QPointer<SApplicationLink> guarded(application);

    // Fills in the VOIP parameters a line may leave out, so that the variables find them. The
    // index is limited to the list length: with 9 tokens CALL-STATUS goes to index 6 and ACCEPT to
    // 7, with 5 tokens both are appended.
    if (tokens.at(0) == QLatin1String("VOIP")) {
        auto insertAt = [&tokens](int index, const QString &text) {
            tokens.insert(qMin(index, int(tokens.size())), text);
        };
        if (!tokens.contains(QStringLiteral("CALL-STATUS"))) {
            insertAt(6, QStringLiteral("CALL-STATUS"));
            if (!tokens.contains(QStringLiteral("ACCEPT")) && !tokens.contains(QStringLiteral("REJECT")))
                insertAt(7, QStringLiteral("ACCEPT"));
        }
        // Looked up after the insertion above, which may have shifted it. Both inserts use the
        // same index, so the value goes in first and the keyword ends up before it: ENCODING,
        // G.711, PACKETIZATION-INTERVAL.
        const int interval = int(tokens.indexOf(QStringLiteral("PACKETIZATION-INTERVAL")));
        if (interval >= 0 && !tokens.contains(QStringLiteral("ENCODING"))) {
            tokens.insert(interval, QStringLiteral("G.711"));
            tokens.insert(interval, QStringLiteral("ENCODING"));
        }
    } else if ((tokens.at(0) == QLatin1String("HTTP-SINGLEHOST") || tokens.at(0) == QLatin1String("DOS-SINGLEHOST"))
               && tokens.size() > 2) {
        bool ok = false;
        // Token 2 is a count, followed by that many entries. They are merged into one token that
        // takes the place of the count: 2 5 7 becomes the single value "5 7". takeAt uses index 3
        // each time because the list closes up. A negative or unreadable count is treated as 0 and
        // leaves an empty token.
        int n = tokens.at(2).toInt(&ok);
        if (!ok || n < 0)
            n = 0;
        QString joined;
        // A count past the last token joins what there is.
        for (int k = 0; k < n && tokens.size() > 3; ++k)
            joined += QLatin1Char(' ') + tokens.takeAt(3);
        tokens[2] = joined.trimmed();
    }

    int position = start;
    parseVariables(variables, tokens, guarded, position, int(tokens.size()) - start);
    // Cross-check on a copy: everything that reached the link is struck out, so just the type name
    // should remain. Whatever else is left was not understood. That is logged, but the application
    // stays in the scenario.
    QStringList copy = tokens;
    bool ok = true;
    removeAppliedTokens(variables, copy, guarded, ok);
    if (copy.size() > 1 || !ok)
        sideFilesLog(QStringLiteral("Incorrect configuration in line %1 in file %2 : %3").arg(lineNumber).arg(fileName, line));
}

// Works in two phases. Leading variables that are mandatory and have no visible key take their
// tokens by position; from the first keyed or optional variable on, each one searches the
// remaining tokens, so their order in the line is free. The position is shared with the caller and
// moves in the first phase alone. The bound is the last index that may be read, not a count.
void SFileInputHandler::parseVariables(const QList<SVariable *> &variables, QStringList &tokens,
                                       const QPointer<SApplicationLink> &application, int &position, int bound)
{
    if (!application || position > bound)
        return;
    int i = 0;
    while (i < variables.size()) {
        SVariable *v = variables.at(i);
        // Ends the positional phase for good: a mandatory variable without a key that comes after
        // this one is handled by the search below.
        if (sideFilesKeyVisible(v) || v->isOptional())
            break;
        const QString token = sideFilesTokenAt(tokens, position);
        if (!v->hasOptions()) {
            sideFilesStore(application.data(), v->key(), token);
            ++position;
        } else if (sideFilesHasExactOption(v, token)) {
            const SVariableOption *option = v->findOption(token);
            sideFilesStore(application.data(), v->key(), token);
            ++position;
            // The nested call advances the same position, so the next variable at this level
            // continues behind the tokens that the nested ones took.
            if (const QList<SVariable *> *nested = sideFilesNested(option))
                parseVariables(*nested, tokens, application, position, bound);
        } else {
            // The position is not moved, so the next variable is tried on the same token. The
            // message shows the type without the suffix, as the user wrote it.
            QStringList shown = tokens;
            if (!shown.isEmpty())
                shown[0].remove(QStringLiteral("-SINGLEHOST"));
            sideFilesLog(QStringLiteral("<b>Error: </b>'%1' not specified in application: %2")
                             .arg(v->key(), shown.join(QLatin1Char(' ')).trimmed()));
        }
        ++i;
        if (i >= variables.size() || !application)
            return;
        if (position > bound)
            return; // the keyed phase would find nothing past the bound
    }

    // Keyed phase: from the position on entry, which it does not move.
    const int from = position;
    const bool super = sideFilesIsSuper(tokens);
    for (; i < variables.size() && application; ++i) {
        SVariable *v = variables.at(i);
        const QString key = v->key();
        const bool keyVisible = sideFilesKeyVisible(v);
        const bool options = v->hasOptions();
        // The extra test against the list size is needed because a CONDITIONS value, here or in a
        // nested call, shortens the list while the bounds held by outer calls keep their old
        // value.
        for (int j = from; j <= bound && j < tokens.size(); ++j) {
            const QString token = tokens.at(j);
            // Without key and options there is nothing to search for, so the variable takes the
            // token at the start of the range.
            if (!keyVisible && !options) {
                sideFilesStore(application.data(), key, token);
                break;
            }
            if (!keyVisible) {
                // Without a key, the first token that equals one of the option values is taken as
                // the choice.
                if (!sideFilesHasExactOption(v, token))
                    continue;
                const SVariableOption *option = v->findOption(token);
                sideFilesStore(application.data(), key, token);
                if (const QList<SVariable *> *nested = sideFilesNested(option)) {
                    // A local position is used, so nested variables start right after the match
                    // while the other variables at this level still search from the common start.
                    int p = j + 1;
                    parseVariables(*nested, tokens, application, p, bound);
                }
                break;
            }
            const bool chainId = super && key.compare(QLatin1String("CHAIN-ID"), Qt::CaseInsensitive) == 0
                                 && token.compare(QLatin1String("CHAIN-ID"), Qt::CaseInsensitive) == 0;
            const bool conditions = super && key.compare(QLatin1String("CONDITIONS"), Qt::CaseInsensitive) == 0
                                    && token.compare(QLatin1String("CONDITIONS"), Qt::CaseInsensitive) == 0;
            // Keys must match exactly, except for CHAIN-ID and CONDITIONS of a super application,
            // which are accepted in any case.
            if (token != key && !chainId && !conditions)
                continue;
            if (options) {
                const QString next = sideFilesTokenAt(tokens, j + 1);
                const SVariableOption *option = next.isEmpty() ? nullptr : v->findOption(next);
                if (option) {
                    sideFilesStore(application.data(), key, next);
                    if (const QList<SVariable *> *nested = sideFilesNested(option)) {
                        int p = j + 2;
                        parseVariables(*nested, tokens, application, p, bound);
                    }
                } else {
                    // The value is not stored, and a later occurrence of the key is not tried. The
                    // severity follows the variable: a warning if it is optional, an error if not.
                    sideFilesLog(QStringLiteral("<b>%1: </b>Invalid value for '%2' is specified in application: %3")
                                     .arg(v->isOptional() ? QStringLiteral("Warning") : QStringLiteral("Error"), key,
                                          application ? application->name() : QString()));
                }
                break;
            }
            if (chainId) {
                static const QRegularExpression word(QRegularExpression::anchoredPattern(QStringLiteral("\\w+")),
                                                     QRegularExpression::NoPatternOption);
                const QString next = sideFilesTokenAt(tokens, j + 1);
                bool ascii = true;
                for (QChar c : next)
                    if (c.unicode() > 127)
                        ascii = false;
                // The value has to be a non-empty word of ASCII letters, digits and underscores. A
                // refused one does not end the search, so a later CHAIN-ID in the line can still
                // supply the value.
                if (!ascii || !word.match(next).hasMatch())
                    continue;
                sideFilesStore(application.data(), key, next);
                break;
            }
            QString value;
            if (conditions) {
                int used = 0;
                bool error = false;
                QString message;
                SFileIOHandler::checkConditionsExpression(tokens, j + 1, bound, used, error, message);
                if (error) {
                    sideFilesLog(QStringLiteral("<b>Error: </b>Invalid Condition :: %1 ").arg(message));
                } else if (j + 1 < tokens.size()) {
                    // The expression is merged into one token. With j at 5 and 3 tokens used,
                    // tokens 6, 7 and 8 become token 6 and the list shrinks by two. The caller's
                    // list is changed on purpose: removeAppliedTokens later looks for the stored
                    // value as a single token.
                    for (int k = 1; k < used && j + 2 < tokens.size(); ++k)
                        tokens[j + 1] += QLatin1Char(' ') + tokens.takeAt(j + 2);
                    tokens[j + 1] = tokens.at(j + 1).trimmed();
                    value = tokens.at(j + 1);
                }
                // Set back to the last index of the list after the merge. After an error the value
                // stays empty and nothing is stored.
                bound = int(tokens.size()) - 1;
            } else {
                value = sideFilesTokenAt(tokens, j + 1);
            }
            sideFilesStore(application.data(), key, value);
            break;
        }
    }
}

// Strikes the key, if visible, and the value of each stored variable from the list, then does the
// same for the nested variables of the chosen option. The flag is only ever cleared here, so the
// caller has to start it as true; it drops when something stored on the link has no counterpart in
// the line.
void SFileInputHandler::removeAppliedTokens(const QList<SVariable *> &variables, QStringList &tokens,
                                            const QPointer<SApplicationLink> &application, bool &ok)
{
    if (!application)
        return;
    for (SVariable *v : variables) {
        QString value;
        if (!application->getVariable(v->key(), 0, value))
            continue;
        if (sideFilesKeyVisible(v)) {
            const qsizetype at = tokens.indexOf(v->key());
            if (at < 0)
                ok = false;
            else
                tokens.removeAt(at);
        }
        // Removes the first equal token, even if it was written for another variable. That is
        // enough, since what counts is how many tokens are left and not which.
        const qsizetype at = tokens.indexOf(value);
        if (at < 0)
            ok = false;
        else
            tokens.removeAt(at);
        if (v->hasOptions())
            if (const QList<SVariable *> *nested = sideFilesNested(v->findOption(value)))
                removeAppliedTokens(*nested, tokens, application, ok);
    }
}

// ---- faults and background traffic ----

void SFileInputHandler::parseFaultInfo(const QString &line, const QString &fileName)
{
    sideFilesStatus(QString());
    // Token 0 is not examined, token 1 is the address of the faulty interface, and the fault's own
    // values start at token 2. Lines with fewer than three tokens are skipped without a message.
    const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.size() < 3)
        return;
    SInterface *interface = sideFileLinkEnd(tokens.at(1));
    if (!interface) {
        sideFilesLog(QStringLiteral("Incorrect fault file: Could not find interface %1").arg(tokens.at(1)));
        return;
    }
    auto *fault = new SFaults;
    fault->setHierarchy(findParentHierarchy(QString::number(interface->nodeId())));
    interface->faults().append(fault);
    fault->setInterface(interface);

    SFileInputSideFileState &state = sideFileState();
    if (!state.faultTemplateBuilt) {
        // One template per load, from the catalogue's interface fault entry.
        state.faultTemplateBuilt = true;
        // The interface type of the first fault line selects the template for the whole load; the
        // general Interface entry steps in when that type has no fault description.
        const QString key = interface->propertyType().isEmpty() ? QStringLiteral("Interface") : interface->propertyType();
        QDomElement element = sideFilesFindTemplate(key, QStringLiteral("Interface Fault 0"));
        if (element.isNull())
            element = sideFilesFindTemplate(QStringLiteral("Interface"), QStringLiteral("Interface Fault 0"));
        sideFilesBuildVariables(element, state.faultTemplate, state.owned);
    }
    // The bound counts the tokens after the first two: a line of 5 tokens gives 3 to consume,
    // starting at position 2.
    int consumed = 0;
    int position = 2;
    parseFaultVariables(state.faultTemplate, tokens, QPointer<SFaults>(fault), consumed, position,
                        int(tokens.size()) - 2, line, fileName);
}

void SFileInputHandler::parseFaultVariables(const QList<SVariable *> &variables, const QStringList &tokens,
                                            const QPointer<SFaults> &fault, int &consumed, int &position, int bound,
                                            const QString &line, const QString &fileName)
{
    // Position and consumed are shared through the recursion and grow together, so position equals
    // consumed plus 2. Reaching the bound thus means that the last token was used, and it ends all
    // levels. Variables that come after that are not visited and get no default.
    if (!fault || consumed >= bound)
        return;
    for (SVariable *v : variables) {
        const QString key = v->key();
        const QString token = sideFilesTokenAt(tokens, position);
        const bool hasNext = position + 1 < tokens.size();
        if (sideFilesKeyVisible(v) && v->hasOptions()) {
            // The key has to stand at the current position; there is no search as for
            // applications. If key or option does not fit, the variable is skipped and the token
            // is left for the next one.
            const SVariableOption *option = token == key && hasNext ? v->findOption(tokens.at(position + 1)) : nullptr;
            if (option) {
                sideFilesStore(fault.data(), key, tokens.at(position + 1));
                position += 2;
                consumed += 2;
                if (const QList<SVariable *> *nested = sideFilesNested(option))
                    parseFaultVariables(*nested, tokens, fault, consumed, position, bound, line, fileName);
            }
        } else if (sideFilesKeyVisible(v)) {
            if (token == key && hasNext) {
                sideFilesStore(fault.data(), key, tokens.at(position + 1));
                position += 2;
                consumed += 2;
            }
        } else if (v->hasOptions()) {
            QString choice = token;
            // At position 2 nothing has been consumed, and the kind of fault is implied by the
            // first token instead of being written out: REPS means random, anything else static.
            if (position == 2)
                choice = token == QLatin1String("REPS") ? QStringLiteral("RANDOM") : QStringLiteral("STATIC");
            const SVariableOption *option = v->findOption(choice);
            if (!option)
                continue;
            // Static and Random are stored without consuming a token, because the token that led
            // to the choice is itself data. With REPS at position 2, RANDOM is stored and the
            // nested variables start at REPS again.
            if (option->name == QLatin1String("Static") || option->name == QLatin1String("Random")) {
                sideFilesStore(fault.data(), key, option->value);
            } else {
                sideFilesStore(fault.data(), key, token);
                ++position;
                ++consumed;
            }
            if (const QList<SVariable *> *nested = sideFilesNested(option))
                parseFaultVariables(*nested, tokens, fault, consumed, position, bound, line, fileName);
        } else {
            QString value = token;
            if (!value.trimmed().isEmpty()
                && v->attribute(QStringLiteral("type")).trimmed().compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
                QString number;
                QString unit;
                splitNumberAndUnit(value, number, unit);
                bool ok = false;
                // Decimal numbers are checked as double and whole ones as unsigned 64-bit, so
                // large tick counts pass without rounding. A text without a readable number fails
                // and is replaced by the catalogue default; the original value is kept for storing
                // if the check succeeds.
                if (number.contains(QLatin1Char('.')))
                    number.toDouble(&ok);
                else
                    number.toULongLong(&ok, 10);
                if (!ok) {
                    sideFilesLog(QStringLiteral("<b>Information:</b> Incorrect fault Time value: %1, in Fault file: %2, "
                                                "Line: %3 \n")
                                     .arg(value, fileName, line));
                    value = v->attribute(QStringLiteral("default"));
                }
            }
            const QString fallback = v->attribute(QStringLiteral("default")).trimmed();
            if (value.trimmed().isEmpty() && !fallback.isEmpty())
                value = fallback;
            sideFilesStore(fault.data(), key, value);
            ++position;
            ++consumed;
        }
        if (!fault || consumed >= bound)
            return;
    }
}

void SFileInputHandler::parseBackgroundTrafficInfo(const QString &line)
{
    QString text = line;
    // Brackets become blanks, so that values written right up against them still split into
    // separate tokens.
    text.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
    QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return;
    SInterface *interface = sideFileLinkEnd(tokens.at(0));
    // The element is attached to a link, so an interface that has none is handled like an address
    // that was not found.
    SLink3D *link = interface ? interface->attachedLink() : nullptr;
    if (!link) {
        sideFilesLog(QStringLiteral("Incorrect background traffic file: Could not find interface %1").arg(tokens.at(0)));
        return;
    }
    auto *element = new SBackgroundTraffic;
    element->setHierarchy(findParentHierarchy(QString::number(interface->nodeId())));
    element->setLink(link);
    element->setInterface(interface);
    link->backgroundTraffic().append(element);

    SFileInputSideFileState &state = sideFileState();
    const QString key = link->propertyType();
    if (!state.trafficTemplates.contains(key)) {
        QList<SVariable *> list;
        sideFilesBuildVariables(sideFilesFindTemplate(key, QStringLiteral("Background Traffic 0")), list, state.owned);
        state.trafficTemplates.insert(key, list);
    }
    // Drops up to two tokens behind the address, so a b c d e becomes a d e. The address stays at
    // index 0, and the variables start with it.
    for (int k = 0; k < 2 && tokens.size() > 1; ++k)
        tokens.removeAt(1);
    int consumed = 0;
    int position = 0;
    parseBackgroundTrafficVariables(state.trafficTemplates.value(key), tokens, QPointer<SBackgroundTraffic>(element),
                                    consumed, position, int(tokens.size()));
}

void SFileInputHandler::parseBackgroundTrafficVariables(const QList<SVariable *> &variables, const QStringList &tokens,
                                                        const QPointer<SBackgroundTraffic> &element, int &consumed,
                                                        int &position, int bound)
{
    if (!element || consumed >= bound)
        return;
    // Same scheme as for faults, but position and consumed both start at 0 and stay equal. A
    // variable that does not fit the current token consumes nothing, and the next one is tried on
    // the same token.
    for (SVariable *v : variables) {
        const QString key = v->key();
        const QString token = sideFilesTokenAt(tokens, position);
        const bool hasNext = position + 1 < tokens.size();
        if (sideFilesKeyVisible(v)) {
            if (token == key && hasNext) {
                const SVariableOption *option = v->hasOptions() ? v->findOption(tokens.at(position + 1)) : nullptr;
                if (!v->hasOptions() || option) {
                    sideFilesStore(element.data(), key, tokens.at(position + 1));
                    position += 2;
                    consumed += 2;
                    if (const QList<SVariable *> *nested = sideFilesNested(option))
                        parseBackgroundTrafficVariables(*nested, tokens, element, consumed, position, bound);
                }
            }
        } else if (v->hasOptions()) {
            const SVariableOption *option = v->findOption(token);
            if (!option)
                continue;
            sideFilesStore(element.data(), key, token);
            ++position;
            ++consumed;
            if (const QList<SVariable *> *nested = sideFilesNested(option))
                parseBackgroundTrafficVariables(*nested, tokens, element, consumed, position, bound);
        } else {
            sideFilesStore(element.data(), key, token);
            ++position;
            ++consumed;
        }
        if (!element || consumed >= bound)
            return;
    }
}

// ---- GSM ----

void SFileInputHandler::parseGsmFile(const QString &line)
{
    sideFilesStatus(QStringLiteral("Loading: \t Parsing GSM file."));
    const QStringList tokens = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Lines with another first word are skipped without a message, since they are not base station
    // statements.
    if (tokens.isEmpty() || tokens.at(0).compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) != 0)
        return;
    if (tokens.size() < 6) {
        sideFilesLog(QStringLiteral("Error: Incomplete Base station information."));
        return;
    }
    // Six tokens are required, and the neighbours start at the seventh. Token 5 is not stored.
    // With exactly six tokens the neighbour text is empty, and sideFilesStore leaves that variable
    // as it is.
    const QString neighbours = tokens.mid(6).join(QLatin1Char(' '));
    bool ok = false;
    const int id = tokens.at(1).toInt(&ok);
    S3DVisualizerScenario *scenario = m_scenario;
    auto *node = ok && scenario ? qobject_cast<SAbstractPoint *>(scenario->getNodeById(id)) : nullptr;
    if (!node)
        return;
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    // The values go to each interface of the node whose subnet runs GSM, not just the first; other
    // interfaces of the same node are left alone.
    for (SInterface *interface : std::as_const(interfaces)) {
        // An interface that reaches no subnet has no MAC protocol to test.
        SAbstractComponent *subnet = interface ? interface->connectedElement() : nullptr;
        QString mac;
        if (!subnet || !subnet->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, mac)
            || mac.compare(QLatin1String("GSM"), Qt::CaseInsensitive) != 0)
            continue;
        sideFilesStore(interface, QStringLiteral("DUMMY-GSM-LAC"), tokens.at(2));
        sideFilesStore(interface, QStringLiteral("DUMMY-GSM-CELL-ID"), tokens.at(3));
        sideFilesStore(interface, QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), tokens.at(4));
        sideFilesStore(interface, QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"), neighbours);
    }
}

// ---- AS numbers ----

void SFileInputHandler::parseAsNumberStatements()
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return;
    SHierarchy *root = scenario->rootHierarchy();
    bool boxShown = false;
    static const QRegularExpression memberSeparators(QStringLiteral("[\\s\\[\\]]+"));
    const QStringList lines = m_asNumberLines;
    for (const QString &line : lines) {
        // Splits the line at the keyword. In "[1 thru 3] AS-NUMBER 7" the keyword starts at index
        // 11: the number is read from index 20 on, and the first 9 characters, without the closing
        // bracket and the blank, hold the members 1, thru and 3.
        const qsizetype p = line.indexOf(QLatin1String("AS-NUMBER"));
        if (p < 0)
            continue;
        bool ok = false;
        const uint n = line.mid(p + 9).trimmed().toUInt(&ok, 10);
        // Larger values are refused because the number is compared with the hierarchies as a
        // signed int below.
        if (!ok || n > uint(std::numeric_limits<int>::max()))
            continue;
        // A line without members places nothing: an unqualified AS-NUMBER
        // line is the devices' default (a save states it at the scenario
        // level), and a hierarchy made for it would be a new, empty one at
        // every reload.
        const QStringList members = line.left(qMax<qsizetype>(0, p - 2)).split(memberSeparators, Qt::SkipEmptyParts);
        if (members.isEmpty())
            continue;
        SHierarchy *as = nullptr;
        for (const QPointer<SHierarchy> &h : scenario->hierarchies())
            if (h && h->asNumber() == int(n)) {
                as = h.data();
                break;
            }
        if (!as) {
            // The box appears at most once per call and names the first missing system, though
            // hierarchies are created for all of them. In batch mode it is left out, as nobody
            // could close it.
            if (!boxShown) {
                boxShown = true;
                SVisualizerHost *host = SVisualizerHost::instance();
                if (!host || !host->isBatchMode())
                    SMessageBox::warning(BUFMainWindow::instance(), QStringLiteral("Kelio"),
                                         QStringLiteral("No hierarchy exists for autonouous system %1. Creating "
                                                        "hierarchies with default parameters.")
                                             .arg(n),
                                         QMessageBox::Ok);
            }
            as = new SHierarchy(-1, scenario, root);
            scenario->addHierarchy(as);
            as->setAsNumber(n);
            as->setVariable(new SModVariableEntry(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"), 0));
        }

        // Moves a node only if it has no hierarchy or still sits in the root. A node placed
        // elsewhere stays there, and a warning is logged if that hierarchy has a different AS
        // number.
        auto place = [&](SAbstractComponent *node) {
            if (!node)
                return;
            SHierarchy *h = node->hierarchy();
            if (!h || h == root)
                node->setHierarchy(as);
            else if (h->asNumber() != int(n))
                sideFilesLog(QStringLiteral("Warning: Incorrect AS-NUMBER defined for node '%1' in '%2'. Scenario may "
                                            "generate incorrect results.")
                                 .arg(node->id())
                                 .arg(line));
        };
        for (int k = 0; k < members.size(); ++k) {
            const QString &token = members.at(k);
            bool number = false;
            const uint id = token.toUInt(&number, 10);
            if (number) {
                if (id <= uint(std::numeric_limits<int>::max()))
                    place(scenario->getNodeById(int(id)));
                continue;
            }
            if (token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
                // The two ends are ordinary number tokens and are placed by their own pass of the
                // loop, so this branch takes just the ids strictly between them. For 1 thru 4
                // these are 2 and 3. A missing or non-numeric end skips the range.
                if (k == 0 || k + 1 >= members.size())
                    continue;
                bool okA = false;
                bool okB = false;
                const qint64 a = members.at(k - 1).toLongLong(&okA);
                const qint64 b = members.at(k + 1).toLongLong(&okB);
                if (!okA || !okB)
                    continue;
                // The scenario's elements in the range, not every id in it.
                QList<SAbstractComponent *> inRange;
                for (SNode3D *node : scenario->nodes())
                    if (node && node->id() > a && node->id() < b)
                        inRange.append(node);
                for (SSwitch3D *sw : scenario->switches())
                    if (sw && sw->id() > a && sw->id() < b)
                        inRange.append(sw);
                for (SAbstractComponent *c : std::as_const(inRange))
                    place(scenario->getNodeById(c->id()));
                continue;
            }
            uint32_t address = 0;
            int hostBits = 0;
            try {
                // What is neither a number nor thru should be a network address. The reader
                // reports bad text by an exception, and catching it here loses that one member but
                // keeps the rest of the line.
                IO_ParseIpv4NetworkAddress(token.toLatin1().constData(), &address, &hostBits);
            } catch (const SFileIOException &) {
                continue;
            }
            // Room for the longest dotted IPv4 text, 15 characters, and the terminating null.
            char text[16];
            IO_ConvertIpv4AddressToString(address, text);
            SSubnet3D *subnet = scenario->findSubnetByAddress(QString::fromLatin1(text));
            if (!subnet)
                continue;
            SHierarchy *sh = subnet->hierarchy();
            if (!sh || sh == root)
                subnet->setHierarchy(as);
            // The members of the subnet follow it if they are still unplaced. Unlike in place, one
            // that already belongs to another hierarchy is passed over without a warning.
            for (int memberId : subnet->memberIds()) {
                SAbstractComponent *node = scenario->getNodeById(memberId);
                if (!node)
                    continue;
                SHierarchy *h = node->hierarchy();
                if (!h || h == root)
                    node->setHierarchy(as);
            }
        }
    }
}

// ---- Link 16 NPG lines ----

void SFileInputHandler::parseLink16Npg()
{
    checkFileAbortStatus();
    S3DVisualizerScenario *scenario = m_scenario;
    QFile file(m_configFilePath);
    if (!scenario || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    sideFilesStatus(QStringLiteral("Loading: \t Parsing Link 16 file information."));
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]\\{\\}]+"));
    static const QRegularExpression listSeparators(QStringLiteral("[\\s\\,]+"));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.contains(QLatin1String("NPG[")))
            continue;
        QStringList parts = line.split(brackets, Qt::SkipEmptyParts);
        for (QString &part : parts)
            part = part.trimmed();
        if (parts.isEmpty())
            continue;
        QList<SSubnet3D *> targets;
        if (SSubnet3D *subnet = scenario->findSubnetByAddress(parts.at(0))) {
            targets.append(subnet);
        } else {
            const QStringList pieces = parts.at(0).split(QLatin1Char('-'), Qt::SkipEmptyParts);
            if (pieces.size() >= 2)
                if (SSubnet3D *bare = scenario->findSubnetByAddress(pieces.at(1)))
                    targets.append(bare);
        }
        // When the first part leads to no subnet, the line applies to every Link 16 subnet of the
        // scenario.
        if (targets.isEmpty())
            for (SSubnet3D *subnet : scenario->subnets())
                if (subnet && subnet->isLink16Subnet())
                    targets.append(subnet);
        if (targets.isEmpty() || parts.size() < 3)
            continue;
        bool ok = false;
        // The table is keyed by NPG number - 1, as the writer and the editor expect.
        const int number = parts.at(parts.size() - 3).toInt(&ok, 10);
        if (!ok || number < 1)
            continue;
        const int index = number - 1;
        QSet<qint32> members;
        bool afterThru = false;
        bool havePrevious = false;
        qint64 previous = 0;
        bool tooLarge = false;
        const QStringList items = parts.last().split(listSeparators, Qt::SkipEmptyParts);
        for (const QString &item : items) {
            if (item == QLatin1String("thru")) {
                afterThru = true;
                continue;
            }
            bool isNumber = false;
            const qint32 value = item.toInt(&isNumber, 10);
            if (!isNumber)
                continue;
            if (afterThru && havePrevious) {
                // Differences and loop counter are 64-bit: a 32-bit subtraction could overflow,
                // and a 32-bit counter could not get past the largest int to end the loop. A range
                // over the limit rejects the whole line, so no half-filled group is stored.
                if (qint64(value) - previous > MaxQualifierRange) {
                    tooLarge = true;
                    break;
                }
                for (qint64 id = previous; id <= value; ++id)
                    members.insert(qint32(id));
            }
            // A plain value and the end of a range both arrive here and become the possible start
            // of the next range. For 3 thru 6 the 3 is added on its own, then 3 to 6. A descending
            // range adds its two ends only.
            members.insert(value);
            previous = value;
            havePrevious = true;
            afterThru = false;
        }
        if (tooLarge) {
            sideFilesLog(QStringLiteral("Error: Range too large in NPG line '%1'.").arg(line));
            continue;
        }
        for (SSubnet3D *subnet : std::as_const(targets)) {
            // The table is copied, changed and set again as a whole. Entries for other NPG numbers
            // survive, while an earlier set under the same index is replaced, so the last line for
            // a number wins.
            QMap<qint32, QSet<qint32>> table = subnet->npgMembers();
            table.insert(index, members);
            subnet->setNpgMembers(table);
        }
    }
}
