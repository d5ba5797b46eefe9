// The AS ids of hierarchies and the server lists of applications, as Apply
// corrects them.

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <set>

namespace {

// Compared through serversSame, so an entry may spell the keyword in any case.
const QString kServersListKey = QStringLiteral("LIST-OF-SERVERS");
// Compared exactly with propertyType() when a node's applications are searched for an existing
// server.
const QString kServersHttpServer = QStringLiteral("HTTPD-SINGLEHOST");

bool serversSame(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Null when no application is running or it has no current scenario; the callers treat that as
// nothing to check or to change.
S3DVisualizerScenario *serversCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Without an application or its GUI the message is dropped. The text goes into a line with markup,
// after a bold "Error:".
void serversLogError(const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(QStringLiteral("<b>Error:</b> ") + text, true);
}

// Accepts only the ASCII digits 0 to 9, so signs, dots and digits of other scripts fail: "12"
// passes, while "-3", "1.2" and an empty token do not.
bool serversAllDigits(const QString &token)
{
    if (token.isEmpty())
        return false;
    for (const QChar c : token)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A token made of digits only, as an id; false for anything else and for
// a number no id can reach.
bool serversNodeId(const QString &token, int &id)
{
    if (!serversAllDigits(token))
        return false;
    bool ok = false;
    id = token.toInt(&ok);
    return ok;
}

// An AS text that names a number at all; its sign and size are the
// correction's business.
bool serversAsNumber(const QString &text, qint64 &number)
{
    bool ok = false;
    number = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// Corrects the AS entries of a hierarchy in place before they are written: negative, zero or
// duplicate ids are replaced by the scenario's next free one, with a warning for each replacement.
// It returns true on every path, so it never stops Apply by itself.
bool SSDPropertyDialogWidget::correctAsIds(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!component || component->type() != SComponentKind::Hierarchy)
        return true;
    S3DVisualizerScenario *scenario = serversCurrentScenario();
    if (!scenario)
        return true;
    for (SModVariableEntry *entry : std::as_const(entries)) {
        if (!serversSame(entry->keyword, QStringLiteral("AS")))
            continue;
        // A text that is no number is left alone here; checkAsValues is the method that warns
        // about it and takes it back.
        qint64 number = 0;
        if (!serversAsNumber(entry->value, number))
            continue;
        // Stays -1 while the typed id is acceptable, which the test after the branches reads as
        // nothing to correct.
        int newId = -1;
        if (number < 0) {
            newId = scenario->nextFreeAsId();
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("AS Id for hierarchy %1 cannot be negative %2, changing it to %3.")
                                            .arg(component->id())
                                            .arg(number)
                                            .arg(newId));
        } else if (number == 0) {
            newId = scenario->nextFreeAsId();
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("AS Id for hierarchy %1 cannot be zero, changing it to %2.")
                                            .arg(component->id())
                                            .arg(newId));
        } else {
            // Follows the id through the loop: once a duplicate is replaced, the hierarchies still
            // to come are compared with the new id. If 3 is taken and the next free id is 7, a
            // later hierarchy holding 7 leads to another draw.
            qint64 current = number;
            for (const QPointer<SHierarchy> &other : scenario->hierarchies()) {
                // The hierarchy being edited is skipped, or keeping its own id would count as a
                // duplicate. The QPointer test passes over hierarchies that have been deleted.
                if (!other || other.data() == component || other->asNumber() != current)
                    continue;
                newId = scenario->nextFreeAsId();
                current = newId;
                SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                            QStringLiteral("AS Id for hierarchy %1 is duplicate, changing it to %2.")
                                                .arg(component->id())
                                                .arg(newId));
            }
        }
        if (newId < 0)
            continue;
        entry->value = QString::number(newId);
        // The entry is what gets written, but the page shows the variable and its editor, so all
        // three receive the new id; otherwise the page would keep showing the refused one.
        if (const QList<SVariable *> *variables = variablesOfKey(entry->keyword))
            if (!variables->isEmpty()) {
                SVariable *variable = variables->first();
                variable->setValue(entry->value);
                if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                    editor->setValue(entry->value);
            }
    }
    return true;
}

// Drops an AS change that has not been applied yet and gives its id back to the scenario. The
// first pending list that belongs to the component decides: if it holds no AS entry at this index,
// nothing happens.
void SSDPropertyDialogWidget::releasePendingAsId(SAbstractComponent *component, int index)
{
    for (SSDPendingList &list : d->pendingChanges) {
        if (list.key != component || !list.component)
            continue;
        SModVariableEntry *entry = list.find(QStringLiteral("AS"), index);
        if (!entry)
            return;
        // The entry leaves the list before it is deleted below, so the list never holds a dangling
        // pointer. Positions remembered for the list no longer fit once an entry is gone, hence
        // forgetPositions().
        list.entries.removeAll(entry);
        list.forgetPositions();
        qint64 number = 0;
        if (S3DVisualizerScenario *scenario = serversCurrentScenario())
            if (serversAsNumber(entry->value, number) && number > 0 && number <= std::numeric_limits<int>::max())
                scenario->releaseAsId(int(number));
        delete entry;
        return;
    }
}

// Keeps the AS variable in step with AS-SYSTEM once that has been written: YES makes sure the
// element has an id, and any other value takes the id away. Only index 0 is followed, since AS is
// stored at index 0 too.
void SSDPropertyDialogWidget::asSystemEntryWritten(SAbstractComponent *element, const SModVariableEntry &entry)
{
    if (!element || entry.index != 0 || !serversSame(entry.keyword, QStringLiteral("AS-SYSTEM")))
        return;
    // A single element is given or loses an AS only when it is a hierarchy;
    // in a group edit every member is.
    if (!groupEditor() && element->type() != SComponentKind::Hierarchy)
        return;
    S3DVisualizerScenario *scenario = serversCurrentScenario();
    QString stored;
    qint64 held = 0;
    // An AS counts as held only if it is stored, reads as a number and is positive. A stored "0"
    // is therefore replaced on YES, and is removed without being released on any other value.
    const bool holds = element->getVariable(QStringLiteral("AS"), 0, stored) && serversAsNumber(stored, held) && held > 0;
    if (serversSame(entry.value, QStringLiteral("YES"))) {
        // An element that already has an id keeps it, so writing YES twice does not use up a
        // second one.
        if (holds || !scenario)
            return;
        int id = scenario->nextFreeAsId();
        // Asks again while the id offered is below 1, with a limit of 1024 further tries so that
        // Apply cannot hang here.
        for (int tries = 0; id < 1 && tries < 1024; ++tries)
            id = scenario->nextFreeAsId();
        element->setVariable(new SModVariableEntry(QStringLiteral("AS"), QString::number(id), 0));
        return;
    }
    // The id is released for use by others before the variable goes; the removal below also
    // happens when there was nothing to release.
    if (holds && scenario && held <= std::numeric_limits<int>::max())
        scenario->releaseAsId(int(held));
    element->removeVariable(QStringLiteral("AS"), 0);
}

// Takes AS entries that are not numbers out of the pending changes, with a warning. Numbers that
// are negative, zero or duplicate pass, because correctAsIds can repair those, while a text like
// "abc" gives it nothing to work from.
void SSDPropertyDialogWidget::checkAsValues(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!component)
        return;
    // A text the hierarchy cannot store would leave it with its old id while
    // the page shows another; it is refused here, before anything is written.
    bool hierarchies = component->type() == SComponentKind::Hierarchy;
    // In a group edit the component itself need not be a hierarchy; a single hierarchy among the
    // members is enough, since the entry would be written to it as well.
    if (!hierarchies && groupEditor() && groupCompList())
        for (SAbstractComponent *member : *groupCompList())
            if (member && member->type() == SComponentKind::Hierarchy) {
                hierarchies = true;
                break;
            }
    if (!hierarchies)
        return;
    // takeBack changes the entries during the loop, so the loop runs over a snapshot and asks the
    // walk whether each entry is still pending before reading it.
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        if (!walk.pending(entry) || !serversSame(entry->keyword, QStringLiteral("AS")))
            continue;
        qint64 number = 0;
        if (serversAsNumber(entry->value, number))
            continue;
        // The message is built before takeBack, because it quotes the value of the entry that is
        // about to be withdrawn.
        SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                    QStringLiteral("AS Id for hierarchy %1 must be a number, %2 is not applied.")
                                        .arg(component->id())
                                        .arg(entry->value));
        takeBack(entries, entry);
    }
}

// Validates and corrects each pending server list, then puts the result into the entry, the editor
// and the variable. It returns true on every path, a refused list included; the refusal shows in
// the entry having been taken back.
bool SSDPropertyDialogWidget::checkServerLists(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        if (!walk.pending(entry) || !serversSame(entry->keyword, kServersListKey))
            continue;
        const QList<SVariable *> *variables = variablesOfKey(entry->keyword.toUpper());
        if (!variables || variables->isEmpty())
            continue;
        SVariable *variable = variables->first();
        QString value = entry->value;
        if (!value.trimmed().isEmpty()) {
            // The address check comes first and its result goes on to correctNodeList, which
            // removes ids that cannot be servers. The false makes that method report in a message
            // box and not in the error log.
            value = validateNodeAddressList(value, false, component ? component->lookupScenario() : nullptr);
            correctNodeList(component, variable, value, false);
        }
        // A list that names no server left is no list: as if left empty.
        if (value.trimmed().isEmpty()) {
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("[Required] field cannot be empty."));
            // The entry must not be used after this; the method returns at once, and neither
            // editor nor variable is touched.
            takeBack(entries, entry);
            return true;
        }
        entry->value = value;
        if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
            editor->setValue(value);
        variable->setValue(value);
    }
    return true;
}

// Works on value in place. A server list loses the single node ids that are unused, belong to
// switches or to ATM devices that are not end systems, or name the component itself, and one
// report names them all. The check against the options at the end applies to other keys too.
void SSDPropertyDialogWidget::correctNodeList(SAbstractComponent *component, SVariable *variable, QString &value,
                                              bool toLog)
{
    if (!variable || value.isEmpty())
        return;
    const QString key = variable->key();
    if (key.isEmpty())
        return;

    // The text "[Required]" is what an unfilled field holds, not a list, so it is not split into
    // tokens.
    if (serversSame(key, kServersListKey) && !serversSame(value, QStringLiteral("[Required]"))) {
        static const QRegularExpression commas(QStringLiteral(","));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        QStringList tokens;
        // Commas and blanks both separate, in any mixture, and empty pieces are dropped: "3, 5
        // thru 8 12" gives 3, 5, thru, 8 and 12.
        for (const QString &part : value.split(commas))
            for (const QString &token : part.split(blanks))
                if (!token.isEmpty())
                    tokens.append(token);

        S3DVisualizerScenario *scenario = serversCurrentScenario();
        QString missing;
        QStringList switches;
        QStringList atmDevices;
        QStringList kept;
        bool selfReference = false;
        // A range is kept whole: dropping one of its ends would leave a
        // "thru" without it.
        QList<bool> inRange(tokens.size(), false);
        for (qsizetype i = 0; i < tokens.size(); ++i)
            if (serversSame(tokens.at(i), QStringLiteral("thru")))
                for (qsizetype j = qMax<qsizetype>(0, i - 1); j <= qMin(tokens.size() - 1, i + 1); ++j)
                    inRange[j] = true;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const QString &token = tokens.at(i);
            // Ranges, addresses and host names are not single node ids: they
            // stay as written.
            if (!scenario || inRange.at(i) || !serversAllDigits(token)) {
                kept.append(token);
                continue;
            }
            int id = 0;
            // Digits too many for an int fail the conversion and are reported as missing, just
            // like an id that no device uses.
            if (!serversNodeId(token, id) || !scenario->isDeviceIdUsed(id)) {
                missing += token + QLatin1Char(' ');
                continue;
            }
            SAbstractComponent *node = scenario->getNodeById(id);
            const SComponentKind kind = node ? node->type() : SComponentKind::Unset;
            // The tests run in this order and a token lands in one group only, so a switch that is
            // also the component itself is reported as a switch. An id in use without a node
            // object has the kind Unset and is kept unless it is the component's own.
            if (kind == SComponentKind::Switch)
                switches.append(token);
            else if (kind == SComponentKind::AtmDevice && !S3DVisualizerScenario::isAtmEndSystem(node))
                atmDevices.append(token);
            else if (component && id == component->id())
                selfReference = true;
            else
                kept.append(token);
        }
        const QString corrected = kept.join(QLatin1Char(' ')).trimmed();
        const QString name = variable->attribute(QStringLiteral("name"));
        QString problem;
        if (!missing.isEmpty())
            problem += QStringLiteral("%1 [ %2 ] that does not exists").arg(name, missing);
        if (!switches.isEmpty())
            problem += QStringLiteral(",contains switches [ %1 ]").arg(switches.join(QLatin1Char(' ')).trimmed());
        if (!atmDevices.isEmpty())
            problem += QStringLiteral(",contains ATM devices [ %1 ]").arg(atmDevices.join(QLatin1Char(' ')).trimmed());
        if (selfReference)
            problem += QStringLiteral(",contains self reference");
        // The value is rewritten only when something was dropped; a list without problems keeps
        // its commas and spacing as typed.
        if (!problem.trimmed().isEmpty()) {
            QString report = QStringLiteral("%1 Application ").arg(component ? component->propertyType() : QString())
                + problem.trimmed()
                + QStringLiteral(" in scenario configuration for '%1' parameter.").arg(name);
            // When every token was dropped there is no corrected value to quote, and value becomes
            // empty. For a list "4" on component 4, checkServerLists then finds it empty and takes
            // the entry back.
            if (!corrected.isEmpty())
                report += QStringLiteral(" This has been auto corrected with value [%1].").arg(corrected);
            if (toLog)
                serversLogError(report);
            else
                SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), report);
            if (value != corrected)
                value = corrected;
        }
    }

    // A variable of type Selection may only hold one of its options; another value falls back to
    // the default attribute. An empty value is left empty.
    const QList<SVariableOption *> *options = variable->options();
    if (options && !options->isEmpty() && !value.isEmpty()
        && serversSame(variable->attribute(QStringLiteral("type")), QStringLiteral("Selection"))
        && !variable->findOption(value))
        value = variable->attribute(QStringLiteral("default"));
}

// Makes sure that the nodes named in a written list run an HTTP server. The list is first expanded
// into single entries, ids as well as interface names or addresses; then each entry is resolved to
// a node, whose server is updated or added.
void SSDPropertyDialogWidget::ensureServerApplications(const QString &list)
{
    S3DVisualizerScenario *scenario = serversCurrentScenario();
    if (!scenario)
        return;
    static const QRegularExpression separators(QStringLiteral("[\\s,]"));
    const QStringList tokens = list.split(separators, Qt::SkipEmptyParts);

    // A set of texts: a node named twice, or inside a range and alone, gets
    // one server.
    std::set<QString> entries;
    int previous = 0;
    bool through = false;
    for (const QString &token : tokens) {
        int id = 0;
        if (serversNodeId(token, id) && id > 0) {
            // For "3 thru 6" the 3 is already in the set when 6 arrives; the loop adds 3, 4 and 5,
            // and the 6 follows below. A range that does not rise, such as "6 thru 3", gives only
            // its two ends.
            if (through && previous > 0 && previous < id) {
                // The limit keeps a mistyped end from filling the set with a huge number of ids.
                // Only the filling is skipped: both ends still count as entries of their own.
                if (qint64(id) - qint64(previous) > IO_MaxRangeIds)
                    serversLogError(QStringLiteral("Server range %1 thru %2 is wider than %3 ids and is not expanded.")
                                        .arg(previous)
                                        .arg(id)
                                        .arg(IO_MaxRangeIds));
                else
                    for (int n = previous; n < id; ++n)
                        entries.insert(QString::number(n));
            }
            entries.insert(QString::number(id));
            previous = id;
            through = false;
            continue;
        }
        if (serversSame(token, QStringLiteral("thru"))) {
            through = true;
            continue;
        }
        through = false;
        const QByteArray latin = token.toLatin1();
        // What is left is kept only if it is not a node id by its address type, so that it can be
        // looked up as the name of a link end below.
        if (AddressMap_GetAddressStringType(latin.constData()) != AddressNodeId)
            entries.insert(token);
    }

    // New servers are added to the scene of the hierarchy in view, or of the root when there is
    // none. Without a scene no server can be added, but existing ones are still updated.
    SHierarchy *hierarchy = scenario->currentHierarchy().data();
    if (!hierarchy)
        hierarchy = scenario->rootHierarchy();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    for (const QString &entry : entries) {
        int id = 0;
        const bool isNumber = serversNodeId(entry, id);
        SAbstractPoint *node = nullptr;
        if (isNumber) {
            node = qobject_cast<SAbstractPoint *>(scenario->getNodeById(id));
        } else if (SInterface *end = scenario->findLinkEndByName(entry)) {
            node = end->node();
        }
        if (!node)
            continue;
        SAbstractLink *server = nullptr;
        for (SAbstractLink *application : node->applicationLinks())
            if (application && application->propertyType() == kServersHttpServer) {
                server = application;
                break;
            }
        // An existing server is reused for a node id only. An interface name goes on to get an
        // application of its own, whose SOURCE is that name.
        if (server && isNumber) {
            server->setVariable(new SModVariableEntry(QStringLiteral("SOURCE"), entry, 0));
            continue;
        }
        // The order of these tests matters: the server is added by the second one, so isNumber has
        // to come last. A numeric entry is finished once the server exists, while a name still
        // needs its SOURCE set.
        if (!scene || !scene->addHttpServerApplication(node) || isNumber)
            continue;
        if (!node->applicationLinks().isEmpty())
            if (SAbstractLink *added = node->applicationLinks().last())
                added->setVariable(new SModVariableEntry(QStringLiteral("SOURCE"), entry, 0));
    }
}

// The component is not used: the servers belong to the nodes named in the list, not to the element
// that holds it.
void SSDPropertyDialogWidget::serverEntryWritten(SAbstractComponent *, const SModVariableEntry &entry)
{
    // Servers are set up only for a list that is written, so that a refused
    // Apply or a Cancel leaves the scenario without them.
    if (serversSame(entry.keyword, kServersListKey))
        ensureServerApplications(entry.value);
}
