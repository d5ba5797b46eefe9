// Side files of a save, part two: node positions, weather, annotations,
// display settings, BGP and GSM.

#include "ScenarioIO/SFileOutputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QDomElement>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Writes a number in plain decimal notation, never with an exponent, so 1.5 with 7 decimals
// becomes "1.5000000". An infinite or not-a-number value would come out as a word, so callers
// check their coordinates before the text reaches a staged file.
QString sfoSceneFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Whether a field may be written as it is: no blank, control character or
// "#" (what the writer's field check refuses, without its report).
bool sfoSceneFieldClean(const QString &text)
{
    // A "#" anywhere in the field is refused, not just at its start.
    if (text.contains(QLatin1Char('#')))
        return false;
    for (const QChar c : text)
        if (c.isSpace() || c.unicode() < 0x20)
            return false;
    // Empty text has no character to refuse and so passes. A caller that needs a value must test
    // isEmpty() as well, as the waypoint times do.
    return true;
}

// Turns a time text with its unit into a number that rows can be sorted by. Sorting the texts
// themselves would put "10S" before "9S".
qint64 sfoSceneNanoseconds(const QString &time)
{
    // The parser is handed a mutable char pointer, so it works on this local copy, which lives
    // until the call has returned.
    QByteArray bytes = time.toLatin1();
    return TimeStringToNanoseconds(bytes.data());
}

// One finished line of the node position file with its sort key. The line already carries its
// element id and line feed, so after sorting the rows are simply joined.
struct SfoScenePositionRow
{
    qint64 nanoseconds = 0;
    QString line;
};

// The hierarchy's "AS" parameter as an AS number; false when absent, not a
// number, or the all-ones value that stands for "none".
bool sfoSceneAsNumber(SHierarchy *hierarchy, quint32 &number)
{
    // On every false return "number" keeps what the caller had in it, so the result must be tested
    // before the number is used.
    QString text;
    if (!hierarchy || !hierarchy->getVariable(QStringLiteral("AS"), 0, text))
        return false;
    bool ok = false;
    // Surrounding blanks are tolerated: " 65001 " gives 65001. A negative number, a text with
    // letters or a value above 32 bits fails the conversion. Zero is accepted as an AS number
    // here.
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value == 0xFFFFFFFFu)
        return false;
    number = quint32(value);
    return true;
}

// Names a hierarchy for error reports. It accepts null, because the reports about a missing AS
// number are also made for a node that has no hierarchy at all.
QString sfoSceneHierarchyLabel(SHierarchy *hierarchy)
{
    return hierarchy ? QStringLiteral("hierarchy %1").arg(hierarchy->id()) : QStringLiteral("no hierarchy");
}

// Host bits of an IPv4 mask: its trailing zero bits, 32 for a zero mask.
int sfoSceneIpv4HostBits(const QString &mask)
{
    bool ok = false;
    const quint32 value = QHostAddress(mask.trimmed()).toIPv4Address(&ok);
    if (!ok || value == 0)
        return 32;
    return std::countr_zero(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Node position file
// ---------------------------------------------------------------------------

bool SFileOutputHandler::writeNodePositionFile()
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Device position information."));
    // The path is claimed before the scenario is tested, so the claim happens even when the method
    // then returns false at once. The other writers here keep the same order.
    const QString path = claimSideFilePath(QStringLiteral("NODE-POSITION-FILE"), QStringLiteral("nodes"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;

    // Devices that a non-default group places otherwise than from a file.
    QSet<int> placedByGroup;
    // The loop starts at 1 because the first group in the list is the default one, which places
    // nothing itself.
    const QList<SGroupData *> groups = scenario->groups();
    for (qsizetype g = 1; g < groups.size(); ++g) {
        SGroupData *group = groups.at(g);
        if (!group)
            continue;
        // A group that has no placement variable leaves this text empty. That is not "FILE", so
        // its members count as placed by the group and get no initial row under "GROUP" placement.
        QString placement;
        group->getVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), group->groupIndex(), placement);
        if (placement.compare(QLatin1String("FILE"), Qt::CaseInsensitive) == 0)
            continue;
        for (int id : group->memberIds())
            placedByGroup.insert(id);
    }

    // Nodes and switches are merged into one list, nodes first. The set of pointers keeps a device
    // that occurs more than once from being written twice, while the list keeps the order, which
    // decides between rows of equal time.
    QList<SNode3D *> elements;
    QSet<const SNode3D *> listed;
    for (SNode3D *node : scenario->nodes())
        if (node && !listed.contains(node)) {
            listed.insert(node);
            elements.append(node);
        }
    for (SSwitch3D *device : scenario->switches())
        if (device && !listed.contains(device)) {
            listed.insert(device);
            elements.append(device);
        }

    QList<SfoScenePositionRow> rows;
    // Set by an element whose initial position belongs in the file. It is kept apart from "rows"
    // because a refused row must still count as content.
    bool hasContent = false;
    for (SNode3D *element : std::as_const(elements)) {
        QString placement;
        // An element without a placement is skipped with its waypoints, and so is one whose
        // placement is neither file nor group.
        if (!element->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement))
            continue;
        bool initial = false;
        // "FILE" may stand anywhere in the placement text, while "GROUP" must be the whole of it.
        // A group-placed element gets an initial row unless a group outside the default one places
        // it otherwise. Its waypoints are written in both cases.
        if (placement.contains(QLatin1String("FILE"), Qt::CaseInsensitive))
            initial = true;
        else if (placement.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0)
            initial = !placedByGroup.contains(element->id());
        else
            continue;
        // Labels name an element in a report only: they are made when a
        // value is refused, not for each of a hundred thousand rows.
        const auto label = [element] { return elementLabel(element); };
        const QString id = QString::number(element->id());
        if (initial) {
            const SVector3 p = element->absolutePosition();
            // Both angles start as "0", so an element that sets neither still fills its two
            // columns. They stay texts and are copied to the row as the user entered them, unlike
            // the angles of a waypoint, which are numbers and get formatted.
            QString azimuth = QStringLiteral("0");
            QString elevation = QStringLiteral("0");
            element->getVariable(QStringLiteral("AZIMUTH"), 0, azimuth);
            element->getVariable(QStringLiteral("ELEVATION"), 0, elevation);
            // A quick test without reports, which spares the cost of a label for each good row. If
            // it fails, the checks below go through the same values again in order, this time with
            // a label, and stop at the first one refused.
            const bool clean = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)
                && sfoSceneFieldClean(azimuth) && sfoSceneFieldClean(elevation);
            if (clean
                || (sideFileNumberOk(label(), QStringLiteral("position"), p.x)
                    && sideFileNumberOk(label(), QStringLiteral("position"), p.y)
                    && sideFileNumberOk(label(), QStringLiteral("position"), p.z)
                    && sideFileFieldOk(label(), QStringLiteral("AZIMUTH"), azimuth)
                    && sideFileFieldOk(label(), QStringLiteral("ELEVATION"), elevation))) {
                // The initial position has time 0 and sort key 0, so it sorts ahead of any
                // waypoint with a later time. Element 12 at (1.5, 2, 0) gives "12 0
                // (1.50000000000000, 2.00000000000000, 0.00000000000000) 0 0" when no angle is
                // set.
                rows.append({0,
                             id + QStringLiteral(" 0 (") + sfoSceneFixed(p.x, 14) + QStringLiteral(", ")
                                 + sfoSceneFixed(p.y, 14) + QStringLiteral(", ") + sfoSceneFixed(p.z, 14)
                                 + QStringLiteral(") ") + azimuth + QLatin1Char(' ') + elevation
                                 + QLatin1Char('\n')});
            }
            // The ".nodes" key line follows the placement, whether or not
            // this row could be written (the save then fails anyway).
            hasContent = true;
        }
        for (const QPointer<SWayPoint> &waypoint : element->waypoints()) {
            // The list holds guarded pointers, which become null when their waypoint is destroyed.
            if (!waypoint)
                continue;
            // Number and unit are joined without a blank, for instance "10" and "S" to "10S",
            // since a blank would split the time into two columns.
            const QString time = waypoint->timeText() + waypoint->timeUnit();
            const SVector3 p = waypoint->absolutePosition();
            const bool clean = sfoSceneFieldClean(time) && !time.isEmpty() && std::isfinite(p.x)
                && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(waypoint->azimuth())
                && std::isfinite(waypoint->elevation());
            if (!clean) {
                const QString waypointLabel = label() + QStringLiteral(", waypoint %1").arg(waypoint->id());
                // Reports the first value refused.
                if (sideFileFieldOk(waypointLabel, QStringLiteral("time"), time) && !time.isEmpty()
                    && sideFileNumberOk(waypointLabel, QStringLiteral("position"), p.x)
                    && sideFileNumberOk(waypointLabel, QStringLiteral("position"), p.y)
                    && sideFileNumberOk(waypointLabel, QStringLiteral("position"), p.z)
                    && sideFileNumberOk(waypointLabel, QStringLiteral("azimuth"), waypoint->azimuth()))
                    sideFileNumberOk(waypointLabel, QStringLiteral("elevation"), waypoint->elevation());
                continue;
            }
            // The row is sorted by the parsed time but shows the time as entered. Positions have
            // 14 decimals and the angles six significant digits, so an azimuth of 123.4567 is
            // written as 123.457.
            rows.append({sfoSceneNanoseconds(time),
                         id + QLatin1Char(' ') + time + QStringLiteral(" (") + sfoSceneFixed(p.x, 14)
                             + QStringLiteral(", ") + sfoSceneFixed(p.y, 14) + QStringLiteral(", ")
                             + sfoSceneFixed(p.z, 14) + QStringLiteral(") ")
                             + QString::number(waypoint->azimuth(), 'g', 6) + QLatin1Char(' ')
                             + QString::number(waypoint->elevation(), 'g', 6) + QLatin1Char('\n')});
        }
    }

    // The test is on hasContent and not on the rows: when a file placement exists but its row was
    // refused, the file is still staged and the method returns true, so the key line is kept.
    if (!hasContent) {
        noteStaleSideFile(path, path);
        return false;
    }
    // Rows of equal time keep the order they were made in.
    std::stable_sort(rows.begin(), rows.end(), [](const SfoScenePositionRow &a, const SfoScenePositionRow &b) {
        // The comparison must stay strict, with "less than" and not "less or equal", or the sort
        // would lose its defined order for equal times.
        return a.nanoseconds < b.nanoseconds;
    });
    QString text;
    // The total length is added up first so that the text is allocated once. With a hundred
    // thousand rows, growing it line by line would copy it again and again.
    qsizetype size = 0;
    for (const SfoScenePositionRow &row : std::as_const(rows))
        size += row.line.size();
    text.reserve(size);
    for (const SfoScenePositionRow &row : std::as_const(rows))
        text += row.line;
    stageSideFile(QStringLiteral("NODE-POSITION-FILE"), path, text);
    return true;
}

// ---------------------------------------------------------------------------
// Weather file
// ---------------------------------------------------------------------------

bool SFileOutputHandler::writeWeatherFile()
{
    const QString path = claimSideFilePath(QStringLiteral("WEATHER-CONFIG-FILE"), QStringLiteral("weather"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;
    const QList<QPointer<SWeather3D>> &patterns = scenario->weatherPatterns();
    // The status line appears just for scenarios that have patterns; with none, the method goes on
    // quietly to the stale file handling at its end.
    if (!patterns.isEmpty())
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Weather information."));

    QString text;
    // Counts the patterns written, not those visited. If the second of three is refused, the file
    // holds WEATHER-PATTERN[0] and WEATHER-PATTERN[1], without a gap.
    int number = 0;
    for (const QPointer<SWeather3D> &pattern : patterns) {
        if (!pattern)
            continue;
        const QString label = elementLabel(pattern);
        // Collects the verdict on the whole pattern, its waypoints included. The checks are
        // chained with &&, so the first refusal ends them and a pattern yields at most one report
        // from them. An empty polarization is refused too, since it would leave its column out.
        bool ok = sideFileNumberOk(label, QStringLiteral("height"), pattern->height())
            && sideFileNumberOk(label, QStringLiteral("intensity"), pattern->intensity())
            && sideFileFieldOk(label, QStringLiteral("polarization"), pattern->polarization())
            && !pattern->polarization().isEmpty();
        const QVector<SVector3> polygon = pattern->scenarioPolygon();
        QStringList points;
        for (const SVector3 &p : polygon) {
            ok = ok && sideFileNumberOk(label, QStringLiteral("polygon"), p.x)
                && sideFileNumberOk(label, QStringLiteral("polygon"), p.y);
            // Corners become "x,y" pairs, later joined by semicolons and without blanks, so the
            // polygon stays one field. Points are added even after a refusal; that does no harm,
            // because the block is then dropped.
            points.append(sfoSceneFixed(p.x, 7) + QLatin1Char(',') + sfoSceneFixed(p.y, 7));
        }
        // A pattern with corners (0,0) and (1,0) starts as "WEATHER-PATTERN[0]
        // (0.0000000,0.0000000;1.0000000,0.0000000) ", followed by height, intensity, polarization
        // and hierarchy id. The id goes through the same formatter, so hierarchy 3 is written as
        // 3.0000000.
        QString block = QStringLiteral("WEATHER-PATTERN[%1] (").arg(number) + points.join(QLatin1Char(';'))
            + QStringLiteral(") ") + sfoSceneFixed(pattern->height(), 7) + QLatin1Char(' ')
            + sfoSceneFixed(pattern->intensity(), 7) + QLatin1Char(' ') + pattern->polarization() + QLatin1Char(' ')
            + sfoSceneFixed(pattern->hierarchyId(), 7) + QLatin1Char('\n');
        // Each waypoint line starts with the number of its pattern, which ties it to the heading
        // above. Once something is refused, the remaining waypoints are passed over without
        // further checks.
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints()) {
            if (!waypoint || !ok)
                continue;
            const QString time = waypoint->timeText() + waypoint->timeUnit();
            const SVector3 p = waypoint->absolutePosition();
            const QString waypointLabel = label + QStringLiteral(", waypoint %1").arg(waypoint->id());
            ok = sideFileFieldOk(waypointLabel, QStringLiteral("time"), time) && !time.isEmpty()
                && sideFileNumberOk(waypointLabel, QStringLiteral("position"), p.x)
                && sideFileNumberOk(waypointLabel, QStringLiteral("position"), p.y);
            block += QString::number(number) + QLatin1Char(' ') + time + QStringLiteral(" (") + sfoSceneFixed(p.x, 7)
                + QLatin1Char(',') + sfoSceneFixed(p.y, 7) + QStringLiteral(")\n");
        }
        // A refused pattern leaves out its heading and waypoints together, and its number goes to
        // the next pattern. Writing part of a block would leave waypoint lines that refer to an
        // incomplete pattern.
        if (!ok)
            continue;
        text += block + QLatin1Char('\n');
        ++number;
    }

    // Reached with no patterns at all as well as with every pattern refused. Nothing is staged
    // then, and a file from an earlier save is handed over as stale.
    if (text.isEmpty()) {
        noteStaleSideFile(path, QStringLiteral("Weather Filecouldn't get deleted"));
        return false;
    }
    stageSideFile(QStringLiteral("WEATHER-CONFIG-FILE"), path, text);
    // The extension recorded for the key decides the result, so this must be asked after staging.
    return !writtenSideFileExtension(QStringLiteral("WEATHER-CONFIG-FILE")).isEmpty();
}

// ---------------------------------------------------------------------------
// Annotation and display settings files
// ---------------------------------------------------------------------------

QString SFileOutputHandler::escapeAnnotationText(const QString &text)
{
    // Puts the text in quotes on a single line, because the annotation file has one line for each
    // annotation. The text a"b becomes "a\"b", and a line break becomes a backslash followed by n.
    // Eight spare characters cover the two quotes and a few escapes before the string has to grow.
    QString escaped;
    escaped.reserve(text.size() + 8);
    escaped += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Working through the source one character at a time means that a backslash added here is
        // not escaped a second time, which would happen with successive replacements over the
        // whole text.
        if (c == QLatin1Char('\\')) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('"')) {
            escaped += QStringLiteral("\\\"");
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            // A carriage return, alone or before a line feed, is a line break.
            escaped += QStringLiteral("\\n");
            // The line feed of a pair is skipped, so a carriage return with a line feed yields one
            // escaped break and not two. The bound is tested first, as a carriage return may be
            // the last character.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            escaped += c;
        }
    }
    escaped += QLatin1Char('"');
    return escaped;
}

bool SFileOutputHandler::writeAnnotationFile()
{
    const QString path = claimSideFilePath(QStringLiteral("GUI-ANNOTATION-CONFIG-FILE"), QStringLiteral("ann"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;
    const QList<QPointer<SAnnotation>> &annotations = scenario->annotations();
    if (!annotations.isEmpty())
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Annotation information."));

    QString text;
    for (const QPointer<SAnnotation> &annotation : annotations) {
        if (!annotation)
            continue;
        const SVector3 p = annotation->absolutePosition();
        const QString label = elementLabel(annotation);
        // A refused coordinate drops this annotation alone; the others are still written. The
        // lines carry no running number, so leaving one out does not shift the rest.
        if (!sideFileNumberOk(label, QStringLiteral("position"), p.x)
            || !sideFileNumberOk(label, QStringLiteral("position"), p.y)
            || !sideFileNumberOk(label, QStringLiteral("position"), p.z))
            continue;
        SHierarchy *hierarchy = annotation->hierarchy();
        // An annotation without a hierarchy is filed under id 0. The text may hold blanks and "#",
        // since it is quoted and escaped, and therefore does not go through the field check that
        // other values need.
        text += QString::number(hierarchy ? hierarchy->id() : 0) + QLatin1Char(' ') + sfoSceneFixed(p.x, 14)
            + QLatin1Char(' ') + sfoSceneFixed(p.y, 14) + QLatin1Char(' ') + sfoSceneFixed(p.z, 14)
            + QLatin1Char(' ') + escapeAnnotationText(annotation->text()) + QLatin1Char('\n');
    }
    if (text.isEmpty()) {
        noteStaleSideFile(path, QStringLiteral("Annotation file couldn't get deleted"));
        return false;
    }
    stageSideFile(QStringLiteral("GUI-ANNOTATION-CONFIG-FILE"), path, text);
    return !writtenSideFileExtension(QStringLiteral("GUI-ANNOTATION-CONFIG-FILE")).isEmpty();
}

void SFileOutputHandler::writeDisplaySettingsFile()
{
    const QString path = claimSideFilePath(QStringLiteral("GUI-DISPLAY-SETTINGS-FILE"), QStringLiteral("display"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    // Without a scenario or GUI states there are no settings to store, and the method ends without
    // a report and without marking the save as failed. The failures further down set
    // m_sideFileFailed, because this method has no result that could tell the caller.
    SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    if (!states)
        return;

    // The settings are made in a fresh file of their own, so that no key of
    // an old file survives, and then staged like every other side file.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        reportError(QStringLiteral("%1 could not be created: %2").arg(path, folder.errorString()));
        m_sideFileFailed = true;
        return;
    }
    const QString scratch = folder.filePath(QStringLiteral("settings.display"));
    QByteArray bytes;
    // The states write to a path rather than to memory, so the settings take a detour over the
    // scratch file and are read back from there.
    if (!states->writeSettingsFile(scratch)) {
        reportError(QStringLiteral("%1 could not be written: the settings could not be stored.").arg(path));
        m_sideFileFailed = true;
        return;
    }
    QFile file(scratch);
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
        m_sideFileFailed = true;
        return;
    }
    bytes = file.readAll();
    // Staging takes text, so the bytes are decoded as UTF-8. Everything has been read by now, and
    // the scratch file may vanish with its folder.
    stageSideFile(QStringLiteral("GUI-DISPLAY-SETTINGS-FILE"), path, QString::fromUtf8(bytes));
}

// ---------------------------------------------------------------------------
// BGP file
// ---------------------------------------------------------------------------

bool SFileOutputHandler::writeBgpFile()
{
    const QString path = claimSideFilePath(QStringLiteral("BGP-CONFIG-FILE"), QStringLiteral("bgp"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;

    SFileIOHandler *io = SFileIOHandler::instance();
    const QList<SLink3D *> &links = scenario->links();
    // Network records per hierarchy, gathered once per save.
    QList<QPair<SHierarchy *, QList<SSubnetAddress *>>> records;
    // The list keeps the order of the hierarchies, and a position in it identifies the hierarchy
    // in the index built below.
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (!hierarchy)
            continue;
        QList<SSubnetAddress *> networks;
        hierarchy->networkAddresses(networks);
        records.append({hierarchy.data(), networks});
    }
    // Address text -> the records of the first hierarchy holding it, in
    // order: one pass here, where a walk of every record per advertised
    // network made a save of many routers take minutes.
    QHash<QString, QPair<qsizetype, QList<SSubnetAddress *>>> recordsByText;
    for (qsizetype e = 0; e < records.size(); ++e) {
        for (SSubnetAddress *record : std::as_const(records.at(e).second)) {
            if (!record)
                continue;
            const QString text = record->addressText();
            auto it = recordsByText.find(text);
            if (it == recordsByText.end())
                recordsByText.insert(text, {e, {record}});
            else if (it->first == e)
                it->second.append(record);
        }
    }

    // The NETWORK field of a network text, and whether it may be written.
    QHash<QString, QPair<QString, bool>> fields;
    auto fieldOf = [&fields, &recordsByText](const QString &network) -> const QPair<QString, bool> & {
        auto cached = fields.constFind(network);
        if (cached != fields.constEnd())
            return cached.value();
        // An address that no record matches keeps this bare "N" as its field.
        QString field = QStringLiteral("N");
        const auto matches = recordsByText.constFind(network);
        if (matches != recordsByText.constEnd()) {
            const QByteArray latin = network.toLatin1();
            const int kind = AddressMap_GetAddressStringType(latin.constData());
            for (SSubnetAddress *record : std::as_const(matches->second)) {
                if (kind == 1)
                    field += QString::number(sfoSceneIpv4HostBits(record->mask())) + QLatin1Char('-') + network;
                else if (kind == 2)
                    field += QString::number(128 - record->prefixLength().trimmed().toInt()) + QLatin1Char('-')
                        + network;
            }
        }
        // The verdict is stored with the field, so a network used by many routers is scanned once.
        // A false verdict has reported nothing yet; writeNetwork makes the report, with the label
        // of the router concerned.
        return fields.insert(network, {field, sfoSceneFieldClean(field)}).value();
    };

    // What a router advertises: every network of its hierarchy once (the
    // scenario's hidden point-to-point network aside), then those of its
    // own links, less the ones it excludes. The format repeats the whole
    // hierarchy under each router, so the hierarchy's part is gathered
    // and its lines made once per hierarchy, not once per router.
    struct HierarchyNetworks
    {
        // Keeps the order in which the hierarchy lists its networks, which is also the order of
        // the output lines. The set beside it holds the same addresses for quick lookups.
        QStringList texts;
        QSet<QString> seen;
        // The finished NETWORK lines for a router that excludes nothing. They may be used as they
        // stand just while linesClean is true; otherwise the networks are written one by one, so
        // that the refused field is reported for the router.
        QString lines;
        bool linesClean = true;
    };
    QHash<const SHierarchy *, HierarchyNetworks> byHierarchy;
    // Each step may be missing, and the result is then null. Comparing a network with a null
    // result excludes nothing, because the callers have already skipped null networks.
    auto hiddenNetworkOf = [](SHierarchy *hierarchy) -> const SSubnetAddress * {
        S3DVisualizerScenario *owner = hierarchy ? hierarchy->scenario() : nullptr;
        SSubnetAddressManager *manager = owner ? owner->subnetAddressManager() : nullptr;
        SSubnet3D *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
        return hidden ? hidden->subnetAddress() : nullptr;
    };
    // The hierarchy must not be null, as it is dereferenced here; the router loop tests it first.
    // The reference returned lies in byHierarchy, which a router extends at most once, while
    // fieldOf adds to a different hash, so it stays valid for the whole router.
    auto networksOf = [&](SHierarchy *hierarchy) -> const HierarchyNetworks & {
        auto cached = byHierarchy.constFind(hierarchy);
        if (cached != byHierarchy.constEnd())
            return cached.value();
        HierarchyNetworks gathered;
        const SSubnetAddress *hidden = hiddenNetworkOf(hierarchy);
        QList<SSubnetAddress *> networks;
        hierarchy->networkAddresses(networks);
        for (const SSubnetAddress *network : std::as_const(networks)) {
            if (!network || network == hidden)
                continue;
            const QString address = network->addressText();
            // Duplicates are recognised by address text and not by record, so two networks with
            // the same address produce one line.
            if (gathered.seen.contains(address))
                continue;
            gathered.seen.insert(address);
            gathered.texts.append(address);
            const QPair<QString, bool> &field = fieldOf(address);
            gathered.linesClean = gathered.linesClean && field.second;
            gathered.lines += QStringLiteral("NETWORK ") + field.first + QLatin1Char('\n');
        }
        return byHierarchy.insert(hierarchy, gathered).value();
    };

    // Link interfaces by IPv4 address, the first in link order as the
    // plain search finds it: one index per save instead of a walk over
    // every link for each neighbour.
    QHash<QString, SInterface *> interfacesByIpv4;
    bool interfacesIndexed = false;
    auto findPeer = [&](const QString &address) -> QPointer<SInterface> {
        const QByteArray bytes = address.toLatin1();
        // Addresses of other kinds go through the general search over the links; the index below
        // knows IPv4 addresses alone.
        if (AddressMap_GetAddressStringType(bytes.constData()) != AddressIpv4)
            return io->findComponentByAddress(links, address);
        // The address is parsed and printed again so that its spelling follows the library's
        // before the lookup, which compares texts exactly. Host bits and the node id flag are
        // required by the call but not used.
        uint32_t value = 0;
        int hostBits = 0;
        bool isNodeId = false;
        bool valid = false;
        IO_ParseIpv4AddressString(bytes.constData(), &value, &hostBits, &isNodeId, &valid);
        if (!valid)
            return nullptr;
        char printed[16] = {};
        IO_ConvertIpv4AddressToString(value, printed);
        // The index is built at the first IPv4 neighbour, so a scenario without one never pays for
        // it. The separate flag matters when no link has an interface: testing for an empty index
        // would walk the links again for every neighbour.
        if (!interfacesIndexed) {
            interfacesIndexed = true;
            for (SLink3D *link : links) {
                if (!link)
                    continue;
                // The source end is entered before the destination end, and an address already
                // present is left alone. This keeps the first interface in link order when several
                // share an address.
                for (SInterface *end : {link->sourceInterface(), link->destinationInterface()})
                    if (end && !interfacesByIpv4.contains(end->ipv4Address()))
                        interfacesByIpv4.insert(end->ipv4Address(), end);
            }
        }
        return interfacesByIpv4.value(QString::fromLatin1(printed), nullptr);
    };

    QString text;
    for (SNode3D *node : scenario->nodes()) {
        if (!node)
            continue;
        QList<SBgpNeighbor *> neighbours;
        for (const QPointer<SBgpNeighbor> &neighbour : node->bgpNeighbors())
            if (neighbour)
                neighbours.append(neighbour.data());
        // A router without living neighbour entries gets no block, even if it has other BGP
        // variables set.
        if (neighbours.isEmpty())
            continue;
        const QString label = elementLabel(node);
        quint32 as = 0;
        // The router's own AS number comes from its hierarchy and stands in the heading of the
        // block. Without it the router is reported and skipped, and the remaining routers are
        // still written.
        if (!sfoSceneAsNumber(node->hierarchy(), as)) {
            reportError(QStringLiteral("%1: %2 has no usable AS number; its BGP block was not written.")
                            .arg(label, sfoSceneHierarchyLabel(node->hierarchy())));
            continue;
        }
        // As with the weather patterns, the block is built apart and joins the file text after all
        // its checks have passed. The chained checks mean that the first refused value is the one
        // reported.
        bool ok = true;
        QString block = QStringLiteral("ROUTER %1 BGP %2\n").arg(node->id()).arg(as);

        // Takes the stored verdict when the field is clean and calls the reporting check
        // otherwise. The line is appended either way, since a refused block is discarded as a
        // whole.
        auto writeNetwork = [&](const QString &network) {
            const QPair<QString, bool> &field = fieldOf(network);
            ok = ok && (field.second || sideFileFieldOk(label, QStringLiteral("NETWORK"), field.first));
            block += QStringLiteral("NETWORK ") + field.first + QLatin1Char('\n');
        };
        SHierarchy *hierarchy = node->hierarchy();
        if (hierarchy && hierarchy->scenario() && hierarchy->scenario()->subnetAddressManager()) {
            const HierarchyNetworks &shared = networksOf(hierarchy);
            const QStringList excludedList = node->excludedNetworks();
            const QSet<QString> excluded(excludedList.cbegin(), excludedList.cend());
            // The usual case copies the prepared lines at once. If the router excludes one of
            // three networks, the other branch writes the remaining two one by one, in the same
            // order.
            if (excluded.isEmpty() && shared.linesClean) {
                block += shared.lines;
            } else {
                for (const QString &network : shared.texts)
                    if (!excluded.contains(network))
                        writeNetwork(network);
            }
            const SSubnetAddress *hidden = hiddenNetworkOf(hierarchy);
            // Networks of the router's own links that its hierarchy did not list, each taken once.
            // An excluded address is entered here too, so a second link on the same network is
            // settled by the set.
            QSet<QString> own;
            for (const SLink3D *link : node->links()) {
                const SSubnetAddress *network = link ? link->linkAddress() : nullptr;
                if (!network || network == hidden)
                    continue;
                const QString address = network->addressText();
                if (shared.seen.contains(address) || own.contains(address))
                    continue;
                own.insert(address);
                if (!excluded.contains(address))
                    writeNetwork(address);
            }
        }

        for (SBgpNeighbor *neighbour : std::as_const(neighbours)) {
            const QString address = neighbour->neighbor();
            // An empty address is refused together with the whole router block, as the NEIGHBOR
            // lines would lack their key.
            ok = ok && sideFileFieldOk(label, QStringLiteral("NEIGHBOR"), address) && !address.isEmpty();
            const QPointer<SInterface> peer = findPeer(address);
            bool resolved = !peer.isNull();
            if (resolved) {
                SAbstractPoint *owner = peer->node();
                SHierarchy *peerHierarchy = owner ? owner->hierarchy() : nullptr;
                // The remote AS is looked up from the peer's hierarchy and not stored with the
                // neighbour, so it follows a later change of that hierarchy's "AS" parameter.
                quint32 remote = 0;
                if (!sfoSceneAsNumber(peerHierarchy, remote)) {
                    // Without an AS the peering cannot be described: its
                    // lines are left out.
                    reportError(QStringLiteral("%1: neighbour %2 lies in %3, which has no usable AS number; its "
                                               "lines were not written.")
                                    .arg(label, address, sfoSceneHierarchyLabel(peerHierarchy)));
                    // Leaves out this neighbour with its variables. "ok" is untouched, so the
                    // router keeps its block and its other neighbours.
                    continue;
                }
                block += QStringLiteral("NEIGHBOR ") + address + QStringLiteral(" REMOTE-AS ")
                    + QString::number(remote) + QLatin1Char('\n');
            } else {
                // A neighbour whose address belongs to no link interface is logged but not
                // refused. It gets no REMOTE-AS line, and of its variables just WEIGHT is still
                // written, as the conditions below require a resolved peer for the others.
                logMessage(tr("Improper Interface Address in BGP configuration for Router:%1").arg(node->id()), true);
            }
            for (const SModVariableEntry *entry : neighbour->variables()) {
                if (!entry)
                    continue;
                if (entry->keyword == QLatin1String("WEIGHT")) {
                    ok = ok && sideFileFieldOk(label, entry->keyword, entry->value);
                    block += QStringLiteral("NEIGHBOR ") + address + QStringLiteral(" WEIGHT ") + entry->value
                        + QLatin1Char('\n');
                } else if (entry->keyword == QLatin1String("DEFAULT-METRIC") && resolved) {
                    ok = ok && sideFileFieldOk(label, entry->keyword, entry->value);
                    block += QStringLiteral("NEIGHBOR ") + address + QStringLiteral(" DEFAULT-METRIC ") + entry->value
                        + QLatin1Char('\n');
                } else if (entry->keyword == QLatin1String("ROUTE-REFLECTOR-CLIENT") && resolved
                           && entry->value.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) {
                    block += QStringLiteral("NEIGHBOR ") + address + QStringLiteral(" ROUTE-REFLECTOR-CLIENT \n");
                }
            }
        }

        for (const SModVariableEntry *entry : node->variables()) {
            if (!entry)
                continue;
            const QString &keyword = entry->keyword;
            if (keyword == QLatin1String("DEFAULT-LOCAL-PREFERENCE") || keyword == QLatin1String("DEFAULT-METRIC")
                || keyword == QLatin1String("BGP-PROBE-IGP-INTERVAL")) {
                ok = ok && sideFileFieldOk(label, keyword, entry->value);
                block += keyword + QLatin1Char(' ') + entry->value + QLatin1Char('\n');
            } else if (keyword == QLatin1String("NO SYNCHRONIZATION")) {
                // This keyword is itself a negation, so its line appears when the stored value is
                // NO. The two keywords in the next branch appear for YES. All three are written as
                // a bare keyword without a value.
                if (entry->value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
                    block += keyword + QLatin1Char('\n');
            } else if (keyword == QLatin1String("NO-ADVERTISEMENT-FROM-IGP")
                       || keyword == QLatin1String("NO-REDISTRIBUTION-TO-OSPF")) {
                if (entry->value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
                    block += keyword + QLatin1Char('\n');
            }
        }
        if (!ok)
            continue;
        // Two line feeds close each block, which leaves blank lines between routers.
        text += block + QStringLiteral("\n\n");
    }

    if (text.isEmpty()) {
        noteStaleSideFile(path, QStringLiteral("BGP Filecouldn't get deleted"));
        return false;
    }
    stageSideFile(QStringLiteral("BGP-CONFIG-FILE"), path, text);
    // A path that is already set is kept; the claimed path is filled in just when there is none.
    if (m_bgpFile.isEmpty())
        m_bgpFile = path;
    return !writtenSideFileExtension(QStringLiteral("BGP-CONFIG-FILE")).isEmpty();
}

// ---------------------------------------------------------------------------
// GSM file
// ---------------------------------------------------------------------------

QString SFileOutputHandler::gsmCatalogueDefault(const QString &keyword)
{
    // Searching for the entry, rather than testing the value, lets an empty default count as
    // cached. A keyword without a default is then looked up in the catalogue once and not again
    // for every base station.
    const auto cached = m_gsmDefaults.constFind(keyword);
    if (cached != m_gsmDefaults.constEnd())
        return cached.value();
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    QString value;
    // The cell parameters may sit on the device's pages rather than the
    // interface's: a base station placed with nothing set still takes the
    // defaults its dialog shows. Each dialog is made from the catalogue when
    // no one opened it.
    const QList<SVariable *> *variables = nullptr;
    for (const QString &dialog : {QStringLiteral("Interface"), QStringLiteral("Device")}) {
        // Called for its effect alone, and before the variables are asked for.
        registry->getPropertyDialog(dialog);
        variables = registry->getVariables(dialog, keyword);
        if (variables && !variables->isEmpty())
            break;
    }
    if (variables) {
        for (SVariable *variable : *variables) {
            if (!variable)
                continue;
            // The default is read from the element's siblings: starting at the parent, the first
            // child whose "key" matches the keyword supplies it. When the list holds several
            // variables, a later one with a match replaces the value of an earlier one.
            const QDomNode parent = variable->element().parentNode();
            for (QDomElement child = parent.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (child.attribute(QStringLiteral("key")).compare(keyword, Qt::CaseInsensitive) == 0) {
                    value = child.attribute(QStringLiteral("default"));
                    break;
                }
            }
        }
    }
    m_gsmDefaults.insert(keyword, value);
    return value;
}

bool SFileOutputHandler::writeGsmFile()
{
    const QString path = claimSideFilePath(QStringLiteral("GSM-NODE-CONFIG-FILE"), QStringLiteral("gsm"));
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return false;

    enum { Other, Mobile, Base, Centre };
    // GSM-NODE-TYPE decides whenever it is set, even to an unknown value, which gives Other. The
    // network protocol is consulted only when the type is absent, and GSM-LAYER3 then makes the
    // node a mobile. The int casts give all returns one type, as the lambda's deduced result
    // requires.
    auto kindOf = [](SNode3D *node) {
        QString type;
        if (node->getVariable(QStringLiteral("GSM-NODE-TYPE"), 0, type)) {
            if (type.compare(QLatin1String("GSM-MS"), Qt::CaseInsensitive) == 0)
                return int(Mobile);
            if (type.compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) == 0)
                return int(Base);
            if (type.compare(QLatin1String("GSM-MSC"), Qt::CaseInsensitive) == 0)
                return int(Centre);
            return int(Other);
        }
        QString protocol;
        if (node->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, protocol)
            && protocol.compare(QLatin1String("GSM-LAYER3"), Qt::CaseInsensitive) == 0)
            return int(Mobile);
        return int(Other);
    };

    // Members in hierarchy order, then node order; interfaces mapped to the
    // base station or centre that owns them, for one pass over the links.
    QList<QPair<SNode3D *, int>> members;
    // Lets the pass over the links tell from an interface which station or centre it belongs to.
    // Mobiles are not entered, so a link to a mobile looks like one to an unrelated node.
    QHash<const SInterface *, QPair<SNode3D *, int>> owners;
    QHash<const SNode3D *, QList<SInterface *>> interfacesOf;
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (!hierarchy)
            continue;
        QList<QPointer<SNode3D>> nodes;
        hierarchy->memberNodes(nodes);
        for (const QPointer<SNode3D> &node : std::as_const(nodes)) {
            if (!node)
                continue;
            const int kind = kindOf(node.data());
            if (kind == Other)
                continue;
            members.append({node.data(), kind});
            if (kind == Mobile)
                continue;
            QList<SInterface *> interfaces;
            node->collectInterfaces(interfaces);
            // Later loops over interfacesOf call each interface without a null test and rely on
            // this removal. It also keeps null out of the owners, so a link end without an
            // interface finds no owner.
            interfaces.removeAll(nullptr);
            for (SInterface *interface : std::as_const(interfaces))
                if (!owners.contains(interface))
                    owners.insert(interface, {node.data(), kind});
            interfacesOf.insert(node.data(), interfaces);
        }
    }

    // Accepts a null interface and then reports "not set", so a station without a suitable
    // interface falls through to the next source of the value.
    auto interfaceValue = [](SInterface *interface, const QString &keyword, QString &value) {
        return interface && interface->getVariable(keyword, 0, value);
    };
    // The base station's entry as a centre lists it.
    auto centreEntry = [&](SNode3D *station) -> QString {
        // The first interface that has a cell id or a location area supplies the values. The area
        // falls back to the catalogue default; the cell id is first sought on the station itself.
        // Station 7 with area 10 and cell 3 is listed as "7-10-3".
        SInterface *cell = nullptr;
        for (SInterface *interface : interfacesOf.value(station))
            if (interface->hasVariable(QStringLiteral("DUMMY-GSM-CELL-ID"))
                || interface->hasVariable(QStringLiteral("DUMMY-GSM-LAC"))) {
                cell = interface;
                break;
            }
        QString lac;
        if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-LAC"), lac))
            lac = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-LAC"));
        QString cellId;
        if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-CELL-ID"), cellId)
            && !station->getVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), 0, cellId))
            cellId = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-CELL-ID"));
        return QString::number(station->id()) + QLatin1Char('-') + lac + QLatin1Char('-') + cellId;
    };

    QHash<const SNode3D *, int> centreOfStation;
    QHash<const SNode3D *, QStringList> stationsOfCentre;
    for (SLink3D *link : scenario->links()) {
        if (!link)
            continue;
        // An end with no known owner becomes Other and matches neither case below. What counts is
        // a link between a station and a centre, in either direction.
        const auto source = owners.value(link->sourceInterface(), {nullptr, int(Other)});
        const auto destination = owners.value(link->destinationInterface(), {nullptr, int(Other)});
        if (source.second == Base && destination.second == Centre) {
            // The first such link in link order decides which centre the station's own row names.
            // A station linked to two centres is still listed by both.
            if (!centreOfStation.contains(source.first))
                centreOfStation.insert(source.first, destination.first->id());
            stationsOfCentre[destination.first].append(centreEntry(source.first));
        } else if (source.second == Centre && destination.second == Base) {
            if (!centreOfStation.contains(destination.first))
                centreOfStation.insert(destination.first, source.first->id());
            stationsOfCentre[source.first].append(centreEntry(destination.first));
        }
    }

    QStringList mobiles;
    QStringList stations;
    QStringList centres;
    for (const auto &member : std::as_const(members)) {
        SNode3D *node = member.first;
        const QString label = elementLabel(node);
        if (member.second == Mobile) {
            mobiles.append(QString::number(node->id()));
        } else if (member.second == Base) {
            // The station's row needs four values, so an interface with any one of the four
            // keywords is taken as the cell here. Missing values fall back as in centreEntry: to
            // the catalogue, with the station in between for the cell id.
            SInterface *cell = nullptr;
            for (SInterface *interface : interfacesOf.value(node))
                if (interface->hasVariable(QStringLiteral("DUMMY-GSM-LAC"))
                    || interface->hasVariable(QStringLiteral("DUMMY-GSM-CELL-ID"))
                    || interface->hasVariable(QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"))
                    || interface->hasVariable(QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"))) {
                    cell = interface;
                    break;
                }
            QString lac;
            if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-LAC"), lac))
                lac = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-LAC"));
            QString cellId;
            if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-CELL-ID"), cellId)
                && !node->getVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), 0, cellId))
                cellId = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-CELL-ID"));
            QString range;
            if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), range))
                range = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"));
            QString neighbours;
            if (!interfaceValue(cell, QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"), neighbours))
                neighbours = gsmCatalogueDefault(QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"));
            // The reader skips the centre field but counts it: a station
            // without a centre gets 0, which names no node.
            const auto centre = centreOfStation.constFind(node);
            const QString centreId =
                centre == centreOfStation.constEnd() ? QStringLiteral("0") : QString::number(centre.value());
            // The first three values must be present and free of blanks, because the columns are
            // told apart by position. The neighbour list comes last and may be empty or hold
            // several words, so it gets a different check.
            const bool ok = sideFileFieldOk(label, QStringLiteral("DUMMY-GSM-LAC"), lac) && !lac.isEmpty()
                && sideFileFieldOk(label, QStringLiteral("DUMMY-GSM-CELL-ID"), cellId) && !cellId.isEmpty()
                && sideFileFieldOk(label, QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), range) && !range.isEmpty()
                && checkWritableValue(QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"), neighbours, node);
            if (!ok) {
                if (lac.isEmpty() || cellId.isEmpty() || range.isEmpty())
                    reportError(QStringLiteral("%1: the base station lacks a location area, cell id or channel "
                                               "range and was not written.")
                                    .arg(label));
                continue;
            }
            // The neighbour list has its runs of white space reduced to single blanks, so it
            // cannot break the line. If it is empty, the final trim removes the separator left
            // behind: "7 10 3 1-5 0" for station 7 without centre or neighbours.
            stations.append(QStringList{QString::number(node->id()), lac.trimmed(), cellId.trimmed(),
                                        range.trimmed(), centreId, neighbours.simplified()}
                                .join(QLatin1Char(' '))
                                .trimmed());
        } else if (member.second == Centre) {
            // A centre that no base station is linked to is left out without a report.
            const QStringList served = stationsOfCentre.value(node);
            if (served.isEmpty())
                continue;
            bool ok = true;
            // Each station entry must be a single field, as the entries are separated by blanks.
            // One refused entry drops the whole centre line, so no centre is written with a
            // shortened list.
            for (const QString &entry : served)
                ok = ok && sideFileFieldOk(label, QStringLiteral("base station"), entry);
            if (ok)
                centres.append(QString::number(node->id()) + QLatin1Char(' ') + served.join(QLatin1Char(' ')));
        }
    }

    // Each section gets its heading just when it has rows. The text is therefore empty exactly
    // when all three lists are, and the test below can rely on that.
    QString text;
    if (!mobiles.isEmpty()) {
        text += QStringLiteral("\n\n# GSM-MS [NodeId]\n");
        for (const QString &entry : std::as_const(mobiles))
            text += QStringLiteral("GSM-MS ") + entry + QLatin1Char('\n');
    }
    if (!stations.isEmpty()) {
        text += QStringLiteral("\n\n# GSM-BS [NodeId] [LAC] [CellId] [ChannelRange] [MSC NodeId] [Neigh.BS Info]\n");
        for (const QString &entry : std::as_const(stations))
            text += QStringLiteral("GSM-BS ") + entry + QLatin1Char('\n');
    }
    if (!centres.isEmpty()) {
        text += QStringLiteral("\n\n# GSM-MSC [NodeId] [Linked BSInfo]\n");
        for (const QString &entry : std::as_const(centres))
            text += QStringLiteral("GSM-MSC ") + entry + QLatin1Char('\n');
    }
    if (text.isEmpty()) {
        noteStaleSideFile(path, QStringLiteral("GSM Filecouldn't get deleted"));
        return false;
    }
    stageSideFile(QStringLiteral("GSM-NODE-CONFIG-FILE"), path, text);
    return true;
}
