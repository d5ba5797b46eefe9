/*
 * Builds the hierarchy tree from the COMPONENT lines of the configuration file and tells the
 * loader which hierarchy an element belongs to. parseComponentStatement fills two maps, from
 * member text to hierarchy id and from hierarchy id to its members, and the findParentHierarchy
 * overloads read the first of them. Members are stored in canonical spelling, so a look-up has to
 * use the same text: a node number, a network address or H with a number. Devices that only these
 * lines name are created from the same map afterwards. Links move out of the root last, once both
 * of their ends have an owner.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

// Judges by the first letter alone, in either case; callers read the number behind it with mid(1),
// so H3 names hierarchy 3.
bool hierarchyReadIsReference(const QString &member)
{
    return member.startsWith(QLatin1Char('H')) || member.startsWith(QLatin1Char('h'));
}

// A member's canonical text: networks as their network address text; node
// ids, hierarchy references and anything unclassifiable as written.
QString hierarchyReadCanonicalMember(const QString &member)
{
    // The conversion is called for its success flag only. Numbers and hierarchy references leave
    // here, before the address classifier gets to see them, so node 12 stays the text 12.
    bool isNumber = false;
    member.toLongLong(&isNumber);
    if (isNumber || hierarchyReadIsReference(member))
        return member;
    const QByteArray bytes = member.toLatin1();
    switch (AddressMap_GetAddressStringType(bytes.constData())) {
    case AddressIpv4: {
        uint32_t address = 0;
        int hostBits = 0;
        // The host bits are needed to parse the text but are not part of the result: a member
        // written with an N8- prefix is stored under the bare network address.
        IO_ParseIpv4NetworkAddress(bytes.constData(), &address, &hostBits);
        char text[32] = {};
        IO_ConvertIpv4AddressToString(address, text);
        return QString::fromLatin1(text);
    }
    case AddressIpv6: {
        unsigned char network[16] = {};
        int prefixLength = 0;
        // The SLA spelling carries three numbers from which the 16 address bytes are composed; any
        // other IPv6 text is parsed as a network with a prefix. The prefix length is dropped in
        // both cases.
        if (member.contains(QLatin1String("SLA"), Qt::CaseInsensitive)) {
            uint32_t tla = 0, nla = 0, sla = 0;
            IO_ParseIpv6NetworkAddress(bytes.constData(), &tla, &nla, &sla);
            AddressMap_MakeSlaAddress(tla, nla, sla, &prefixLength, network);
        } else {
            IO_ParseNetworkAddress(bytes.constData(), network, &prefixLength);
        }
        char text[64] = {};
        IO_ConvertIpv6AddressToString(network, text, false);
        return QString::fromLatin1(text);
    }
    default:
        return member;
    }
}

double hierarchyReadNumber(const QString &token)
{
    // A token that is no number counts as 0, so a malformed coordinate does not end the statement.
    bool ok = false;
    const double value = token.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

// Appends the next token to out without clearing it, so callers have to pass an empty string.
// Blanks end a token, quotes protect blanks and = signs and are themselves dropped, and an
// unquoted = is a token of its own. AS = "my net" gives AS, then =, then my net. False comes back
// only when position is already at the end on entry; several trailing blanks therefore yield one
// last empty token with true.
bool SFileInputHandler::nextQuotedToken(QString &out, const QString &text, int &position)
{
    if (position >= text.size())
        return false;
    bool quoted = false;
    while (position < text.size()) {
        const QChar c = text.at(position);
        if (quoted) {
            ++position;
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                out.append(c);
            continue;
        }
        if (c.isSpace()) {
            ++position;
            if (!out.isEmpty())
                return true;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            ++position;
            continue;
        }
        // With text already gathered the position stays on the =, so the next call returns the
        // sign itself. AS=5 is split like AS = 5.
        if (c == QLatin1Char('=')) {
            if (out.isEmpty()) {
                ++position;
                out.append(c);
            }
            return true;
        }
        out.append(c);
        ++position;
    }
    return true;
}

// Looks the id up in an index built on demand from the scenario's list. The first hierarchy in
// list order wins when an id occurs twice. m_hierarchyByIdCount holds the list length the index
// was built for, so equal lengths mean no new walk.
SHierarchy *SFileInputHandler::hierarchyById(int id) const
{
    if (!m_scenario)
        return nullptr;
    const QList<QPointer<SHierarchy>> &list = m_scenario->hierarchies();
    if (m_hierarchyByIdCount != list.size()) {
        // A grown list only adds its tail; anything else is read again.
        qsizetype from = 0;
        if (m_hierarchyByIdCount >= 0 && m_hierarchyByIdCount < list.size())
            from = m_hierarchyByIdCount;
        else
            m_hierarchyById.clear();
        for (qsizetype i = from; i < list.size(); ++i) {
            const QPointer<SHierarchy> &h = list.at(i);
            if (h && !m_hierarchyById.contains(h->id()))
                m_hierarchyById.insert(h->id(), h);
        }
        m_hierarchyByIdCount = list.size();
    }
    SHierarchy *found = m_hierarchyById.value(id).data();
    if (!found && m_hierarchyById.contains(id)) {
        // A hierarchy went away: look again in list order.
        m_hierarchyByIdCount = -1;
        // The count of -1 makes this call clear and refill the index. Null entries are left out
        // when it is filled, so the retry finds either a live hierarchy or no key at all, and goes
        // no deeper.
        return hierarchyById(id);
    }
    return found;
}

// A member that no statement lists gets id 0, and the root also serves when an id has no
// hierarchy. The text must be spelled as parseComponentStatement stored it.
SHierarchy *SFileInputHandler::findParentHierarchy(const QString &member) const
{
    if (!m_scenario)
        return nullptr;
    SHierarchy *root = m_scenario->rootHierarchy();
    const int id = m_memberHierarchy.value(member, 0);
    SHierarchy *found = hierarchyById(id);
    return found ? found : root;
}

// Turns the element into the member text its kind is listed under: hierarchy 4 is looked up as H4,
// a subnet by its network address, a device by its plain number. Null and links give the root.
SHierarchy *SFileInputHandler::findParentHierarchy(const SAbstractComponent *element) const
{
    if (!m_scenario)
        return nullptr;
    if (!element)
        return m_scenario->rootHierarchy();
    switch (element->type()) {
    case SComponentKind::Hierarchy:
        if (m_memberHierarchy.isEmpty())
            return m_scenario->rootHierarchy();
        return findParentHierarchy(QStringLiteral("H%1").arg(element->id()));
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet:
        if (const auto *subnet = qobject_cast<const SSubnet3D *>(element))
            return findParentHierarchy(subnet->subnetAddressText());
        {
            // Not a subnet object: the id -1 names no hierarchy.
            SHierarchy *none = hierarchyById(-1);
            return none ? none : m_scenario->rootHierarchy();
        }
    default:
        // Links are numbered apart from nodes and no statement lists them:
        // looked up by id they took the hierarchy of the node that shares
        // the number. They start in the root; the links of one hierarchy
        // move into it once every element exists.
        if (qobject_cast<const SAbstractLink *>(element))
            return m_scenario->rootHierarchy();
        return findParentHierarchy(QString::number(element->id()));
    }
}

// Returns the hierarchy already entered in the table, or creates one and enters it in both the
// scenario and the table. An existing one moves under parent only when parent has an owner itself;
// otherwise it stays where it is.
SHierarchy *SFileInputHandler::getReadHierarchy(int id, QHash<int, SHierarchy *> &table, SHierarchy *parent)
{
    if (SHierarchy *found = table.value(id, nullptr)) {
        if (parent && parent->hierarchy())
            found->setHierarchy(parent);
        return found;
    }
    auto *hierarchy = new SHierarchy(id, m_scenario, parent);
    m_scenario->addHierarchy(hierarchy);
    table.insert(id, hierarchy);
    return hierarchy;
}

// Of the numbers behind the member list, entries 1 to 3 are the position and entries 4 and 5 the
// width and height. After placing the hierarchy, the child hierarchies it lists are attached to
// it.
void SFileInputHandler::placeHierarchy(SHierarchy *hierarchy, const double numbers[7],
                                       const QHash<int, SHierarchy *> &table)
{
    const double x = numbers[1], y = numbers[2], z = numbers[3], w = numbers[4], h = numbers[5];
    // The position is the centre while the bounds start at a corner, so x 100 with width 40 gives
    // a left edge of 80. An unconstrained hierarchy ignores its width and height and takes over
    // the bounds of its owner.
    if (hierarchy->isConstrained()) {
        hierarchy->setBounds(x - w / 2, y - h / 2, w, h);
    } else if (SHierarchy *owner = hierarchy->parentHierarchy()) {
        const QRectF &bounds = owner->bounds();
        hierarchy->writeBoundsVariables(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
    hierarchy->setPosition(x, y, z);

    const QSet<QString> members = m_hierarchyMembers.value(hierarchy->id());
    QStringList references;
    for (const QString &member : members) {
        if (hierarchyReadIsReference(member))
            references.append(member);
    }
    references.sort(); // set order is not an order to act in
    for (const QString &member : std::as_const(references)) {
        SHierarchy *child = table.value(member.mid(1).toInt(), nullptr);
        // The table holds only hierarchies entered so far. A child whose statement follows later
        // is skipped here and finds this parent through the member map when its own turn comes.
        if (!child || child == hierarchy)
            continue;
        child->setHierarchy(hierarchy);
        QString corner;
        // Half the display size is subtracted to turn the corner into a centre: a corner at 200,
        // 100 and a display of 40 by 20 give the position 180, 90.
        if (child->getVariable(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), 0, corner) && child->isConstrained()) {
            const QPair<double, double> point = SConfigGlobal::parsePoint(corner);
            const QRectF display = child->displayBounds();
            child->setPosition(point.first - display.width() / 2, point.second - display.height() / 2, 0);
        }
    }
}

// Translates one key of a statement's tail into variables. Keys arrive in upper case, and a bare
// word arrives with an empty value, which is how CONSTRAINED can stand alone; a value written for
// it is not used.
void SFileInputHandler::applyHierarchySetting(SHierarchy *hierarchy, const QString &key, const QString &value)
{
    // A = that was not part of a complete key, sign and value triple arrives here as a key and
    // sets nothing.
    if (key == QLatin1String("="))
        return;
    if (key == QLatin1String("CONSTRAINED")) {
        hierarchy->addVariable(key, QStringLiteral("true"), 0);
        return;
    }
    if (key == QLatin1String("AS")) {
        hierarchy->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"), 0);
        hierarchy->addVariable(key, value, 0);
        return;
    }
    if (key == QLatin1String("BG")) {
        hierarchy->addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), value, 0);
        return;
    }
    if (key == QLatin1String("ICON")) {
        static const QRegularExpression image(QStringLiteral(".png|.jpg|.bmp|.jpeg|.xpm"));
        static const QRegularExpression model(QStringLiteral(".3ds|.mao"));
        // Exactly two parts separated by a tab are accepted, otherwise nothing is set. An unquoted
        // tab would already have ended the token, so the value has to be quoted in the file.
        const QStringList parts = value.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            return;
        QString lastKey, lastValue;
        for (const QString &part : parts) {
            if (image.match(part).hasMatch()) {
                lastKey = QStringLiteral("GUI-NODE-2D-ICON");
                lastValue = part;
            } else if (model.match(part).hasMatch()) {
                lastKey = QStringLiteral("GUI-NODE-3D-ICON");
                lastValue = part;
            } else {
                continue;
            }
            hierarchy->addVariable(lastKey, lastValue, 0);
        }
        if (lastKey.isEmpty())
            hierarchy->addVariable(QStringLiteral("ICON"), value, 0);
        else
            hierarchy->addVariable(lastKey, lastValue, 0);
        return;
    }
    hierarchy->addVariable(key, value, 0);
}

// Reads the configuration file in two steps: the lines are gathered into one body per id text,
// then each body is applied in turn. AS-NUMBER lines are put aside on the way when a BGP
// configuration file exists.
void SFileInputHandler::parseComponentStatement()
{
    if (!m_scenario)
        return;
    checkFileAbortStatus();
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Loading: \t Generating hierarchy and components relation."));
    SHierarchy *root = m_scenario->rootHierarchy();
    if (!root)
        return;
    // The root covers the whole terrain. Unconstrained hierarchies directly below it copy these
    // bounds in placeHierarchy, so they have to be set first.
    if (SConfigGlobal *global = m_scenario->configGlobal()) {
        const QRectF rect = *global->terrainRect();
        root->writeBoundsVariables(rect.x(), rect.y(), rect.width(), rect.height());
    }
    QHash<int, SHierarchy *> table;
    // With the root entered as 0, a statement for id 0, or one whose id is no number, applies to
    // the root instead of creating a hierarchy.
    table.insert(0, root);

    QFile file(m_configFilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;

    // Whether AS-NUMBER lines wait for the AS-number pass: asked once.
    int asPassReady = -1;
    auto asPass = [this, &asPassReady]() {
        if (asPassReady < 0) {
            QString value;
            int level = LevelNone;
            // Fallback on: an unindexed BGP-CONFIG-FILE line names the file too.
            retriveParameterForGlobalLevel(QStringLiteral("BGP-CONFIG-FILE"), 0, value, nullptr, level, true);
            asPassReady = (level != LevelNone && !value.isEmpty() && QFileInfo(value).isFile()) ? 1 : 0;
        }
        return asPassReady == 1;
    };

    // The map orders its keys as text, so the statement of hierarchy 10 is applied before that of
    // hierarchy 2. Parents and children can therefore come in either order.
    QMap<QString, QString> bodies;
    while (!file.atEnd()) {
        QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        if (line.contains(QLatin1String("AS-NUMBER")) && asPass()) {
            m_asNumberLines.append(line);
            continue;
        }
        if (!line.startsWith(QLatin1String("COMPONENT")))
            continue;
        const qsizetype brace = line.indexOf(QLatin1Char('{'));
        QString idText, body;
        if (brace >= 0) {
            // COMPONENT has nine letters. From COMPONENT 2 { 5 H3 } 0 10 20 the id text is 2, and
            // the body runs from behind the opening brace to the end of the line, closing brace
            // included.
            idText = line.mid(9, brace - 9).trimmed();
            body = line.mid(brace + 1);
        } else {
            idText = line.mid(9).trimmed();
            body = line.mid(1);
        }
        auto it = bodies.find(idText);
        if (it == bodies.end())
            bodies.insert(idText, body);
        else
            it.value() += QLatin1Char(' ') + body;
    }

    static const QRegularExpression memberSeparators(QStringLiteral("[\\s{}]+"));
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it) {
        bool ok = false;
        int id = it.key().toInt(&ok);
        if (!ok)
            id = 0;
        SHierarchy *hierarchy = getReadHierarchy(id, table, root);
        // Starts from the members already known for the number, since ids written as 2 and 02 are
        // two bodies but one hierarchy.
        QSet<QString> members = m_hierarchyMembers.value(id);

        const QString &body = it.value();
        const qsizetype close = body.indexOf(QLatin1Char('}'));
        const QString memberPart = close >= 0 ? body.left(close) : body;
        const QString settingsPart = close >= 0 ? body.mid(close + 1) : QString();
        const QStringList memberTexts = memberPart.split(memberSeparators, Qt::SkipEmptyParts);
        for (const QString &text : memberTexts) {
            const QString canonical = hierarchyReadCanonicalMember(text);
            // A later insert replaces the earlier one, so a member listed by two hierarchies
            // belongs to the one applied last.
            m_memberHierarchy.insert(canonical, id);
            members.insert(canonical);
        }
        m_hierarchyMembers.insert(id, members);

        int position = 0;
        // Up to seven tokens are read as numbers and a shorter tail leaves the rest at 0. The
        // position carries over, so the settings loop goes on right behind them.
        double numbers[7] = {};
        for (double &number : numbers) {
            QString token;
            if (!nextQuotedToken(token, settingsPart, position))
                break;
            number = hierarchyReadNumber(token);
        }
        // The owner is taken from the statements applied so far. A parent that is applied later
        // attaches this hierarchy itself, in placeHierarchy.
        if (hierarchy != root)
            hierarchy->setHierarchy(findParentHierarchy(static_cast<const SAbstractComponent *>(hierarchy)));

        QStringList tokens;
        // The token has to be cleared between calls, because nextQuotedToken appends to what it is
        // given.
        for (QString token; nextQuotedToken(token, settingsPart, position); token.clear())
            tokens.append(token);
        for (qsizetype i = 0; i < tokens.size();) {
            const QString key = tokens.at(i).toUpper();
            QString value;
            // AS = 5 is taken as one setting and moves on by three tokens; anything else is a key
            // without a value and moves on by one.
            if (i + 2 < tokens.size() && tokens.at(i + 1) == QLatin1String("=")) {
                value = tokens.at(i + 2);
                i += 3;
            } else {
                i += 1;
            }
            applyHierarchySetting(hierarchy, key, value);
        }
        // Runs after the settings, because placing depends on whether the hierarchy is
        // constrained.
        if (hierarchy != root)
            placeHierarchy(hierarchy, numbers, table);
    }
}

// Creates a plain device for every positive node number the statements list that the scenario
// lacks at the time of the call. Passes that create switches, ATM nodes or satellites have to come
// first, or their numbers would be taken by plain devices.
void SFileInputHandler::createHierarchyOnlyDevices()
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return;
    QList<int> ids;
    for (auto it = m_memberHierarchy.cbegin(); it != m_memberHierarchy.cend(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok, 10);
        // Network addresses and hierarchy references fail the conversion and drop out here.
        if (ok && id > 0 && !isNodeAlreadyInserted(id))
            ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids)) {
        auto *device = new SNode3D(id, nullptr);
        device->setHierarchy(findParentHierarchy(static_cast<const SAbstractComponent *>(device)));
        scenario->addNode(device);
        if (QPointer<SInterface> interface = device->defaultInterface())
            interface->setHierarchy(device->hierarchy());
    }
}

// Returns the first hierarchy that carries this AS number, or makes one, and moves the router, if
// given, into it. Routers of one AS thus share a hierarchy.
SHierarchy *SFileInputHandler::createHierarchyForRouter(SAbstractPoint *router, int asNumber)
{
    if (!m_scenario)
        return nullptr;
    for (const QPointer<SHierarchy> &h : m_scenario->hierarchies()) {
        if (h && h->asNumber() == asNumber) {
            if (router)
                router->setHierarchy(h);
            return h;
        }
    }
    auto *hierarchy = new SHierarchy(-1, m_scenario, nullptr);
    hierarchy->setHierarchy(findParentHierarchy(static_cast<const SAbstractComponent *>(hierarchy)));
    // The new hierarchy is put where the router is shown; the position is read before the router
    // moves into it.
    if (router) {
        const SVector3 position = router->displayPosition();
        hierarchy->setDisplayPosition(position.x, position.y, position.z);
    }
    hierarchy->setAsNumber(unsigned(asNumber));
    hierarchy->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"), 0);
    m_scenario->addHierarchy(hierarchy);
    if (router)
        router->setHierarchy(hierarchy);
    return hierarchy;
}

SHierarchy *SFileInputHandler::createHierarchyForRouter(SHierarchy *parent, int asNumber)
{
    Q_UNUSED(parent)
    return createHierarchyForRouter(static_cast<SAbstractPoint *>(nullptr), asNumber);
}

void SFileInputHandler::addLinksToRespectiveHierarchies()
{
    if (!m_scenario)
        return;
    // Only a link whose two ends share an owner moves into that hierarchy; one that joins two
    // hierarchies stays where it is. Both ends need their final owner before this runs.
    for (SLink3D *link : m_scenario->links()) {
        if (!link || !link->source() || !link->destination())
            continue;
        SHierarchy *sourceOwner = link->source()->hierarchy();
        if (link->hierarchy() != sourceOwner && sourceOwner == link->destination()->hierarchy())
            link->setHierarchy(sourceOwner);
    }
}
