// Load, save, load and save again: the second save must give the same bytes
// as the first, for every shipped sample and the loader fixtures, and the
// round trip must not invent elements or lines the scenario never had.

#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Copies the regular files of one folder (not its sub-folders).
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files)
        QFile::copy(file.absoluteFilePath(), to + QLatin1Char('/') + file.fileName());
}

// Name -> bytes of the files a save left in a folder.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files)
        contents.insert(file.fileName(), readAll(file.absoluteFilePath()));
    return contents;
}

// The first line that differs, with its neighbours, for a failure message.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    const qsizetype n = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (left.at(i) != right.at(i))
            return QStringLiteral("line %1: first save \"%2\", second save \"%3\"")
                .arg(i + 1)
                .arg(QString::fromLatin1(left.at(i)), QString::fromLatin1(right.at(i)));
    }
    if (left.size() != right.size())
        return QStringLiteral("the first save has %1 lines, the second %2").arg(left.size()).arg(right.size());
    return QString();
}

QString number(double v)
{
    // Rounded so that a position read back from its shortest text compares
    // equal; a relative error far above that is a real move.
    return QString::number(v, 'g', 12);
}

QString pointText(SAbstractPoint *point)
{
    const SVector3 p = point->absolutePosition();
    return number(p.x) + QLatin1Char(' ') + number(p.y) + QLatin1Char(' ') + number(p.z);
}

QString hierarchyText(const SAbstractComponent *element)
{
    const SHierarchy *h = element ? element->hierarchy() : nullptr;
    return h ? QString::number(h->id()) : QStringLiteral("none");
}

QString parameter(const SModVariables *element, const char *key)
{
    QString value;
    element->getVariable(QLatin1String(key), 0, value);
    return value;
}

QString entriesText(const SModVariables *element)
{
    QStringList texts;
    for (const SModVariableEntry *entry : element->variables())
        if (entry)
            texts.append(entry->keyword + QLatin1Char('=') + entry->value);
    texts.sort();
    return texts.join(u' ');
}

QString sortedIds(const QSet<int> &ids)
{
    QList<int> list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    QStringList texts;
    for (int id : list)
        texts.append(QString::number(id));
    return texts.join(u',');
}

// What a user sees of a loaded scenario, one sorted line per element: kinds,
// ids, names, icons, hierarchy membership, addresses, subnet and hierarchy
// positions and extents, background traffic. Two loads of files that say
// the same give the same lines. Device positions only on request: a
// generated placement draws them again at every load, and only some kinds
// are drawn on the same points from a saved copy.
QStringList modelSummary(S3DVisualizerScenario *scenario, bool devicePositions = false,
                         const QList<int> &unpositioned = {})
{
    QStringList lines;
    auto device = [&lines, devicePositions, &unpositioned](SNode3D *node) {
        QStringList addresses;
        for (SInterface *i : node->interfaces())
            if (i)
                addresses.append(i->ipv4Address() + QLatin1Char('/') + i->ipv6Address());
        QString line = QStringLiteral("device %1 %2 %3 h=%4 name=%5 icon=%6 model=%7 if=%8")
                           .arg(node->id())
                           .arg(QString::fromLatin1(node->metaObject()->className()), node->propertyType(),
                                hierarchyText(node), parameter(node, "HOSTNAME"), node->iconPath(),
                                parameter(node, "GUI-NODE-3D-ICON"), addresses.join(u' '));
        if (devicePositions && !unpositioned.contains(node->id()))
            line += QStringLiteral(" at ") + pointText(node);
        lines.append(line);
    };
    for (SNode3D *node : scenario->nodes())
        if (node)
            device(node);
    for (SSwitch3D *node : scenario->switches())
        if (node)
            device(node);
    // The default subnet of unlinked devices is never drawn: it has no
    // place a user could see.
    const SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet)
            lines.append(QStringLiteral("subnet type=%1 %2 %3 members=%4 h=%5 at %6")
                             .arg(int(subnet->type()))
                             .arg(subnet->propertyType(), subnet->subnetAddressText(), sortedIds(subnet->memberIds()),
                                  hierarchyText(subnet), subnet == hidden ? QStringLiteral("-") : pointText(subnet)));
    for (SLink3D *link : scenario->links()) {
        if (!link)
            continue;
        auto end = [](SInterface *i) {
            return i ? QString::number(i->nodeId()) + QLatin1Char('@') + i->ipv4Address() : QStringLiteral("-");
        };
        QStringList ends{end(link->sourceInterface()), end(link->destinationInterface())};
        // A member link drawn from a device to its subnet or satellite is
        // the same as one the loader draws the other way.
        if (link->type() == SComponentKind::SatelliteLink || link->type() == SComponentKind::SubnetLink
            || link->type() == SComponentKind::WirelessSubnetLink)
            ends.sort();
        QString line = QStringLiteral("link type=%1 %2 %3 h=%4")
                           .arg(int(link->type()))
                           .arg(ends.at(0), ends.at(1), hierarchyText(link));
        for (SBackgroundTraffic *traffic : link->backgroundTraffic())
            if (traffic)
                line += QStringLiteral(" traffic{%1}").arg(entriesText(traffic));
        lines.append(line);
    }
    for (const QPointer<SHierarchy> &h : scenario->hierarchies()) {
        if (!h || h == scenario->rootHierarchy())
            continue;
        const QRectF b = h->bounds();
        lines.append(QStringLiteral("hierarchy %1 parent=%2 as=%3 constrained=%4 at %5 extent %6 %7 %8 %9 icon=%10 model=%11")
                         .arg(h->id())
                         .arg(hierarchyText(h))
                         .arg(h->asNumber())
                         .arg(h->isConstrained())
                         .arg(pointText(h.data()), number(b.x()), number(b.y()), number(b.width()), number(b.height()),
                              parameter(h.data(), "GUI-NODE-2D-ICON"), parameter(h.data(), "GUI-NODE-3D-ICON")));
    }
    lines.sort();
    return lines;
}

// The lines only one of two summaries has; empty when they agree.
QString summaryDifference(const QStringList &before, const QStringList &after)
{
    QStringList lost;
    QStringList gained;
    for (const QString &line : before)
        if (!after.contains(line))
            lost.append(line);
    for (const QString &line : after)
        if (!before.contains(line))
            gained.append(line);
    if (lost.isEmpty() && gained.isEmpty())
        return QString();
    return QStringLiteral("lost:\n  %1\ngained:\n  %2")
        .arg(lost.join(QStringLiteral("\n  ")), gained.join(QStringLiteral("\n  ")));
}


// Joins two elements as the link tool does.
void joinWithLink(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
    QVERIFY(scenario->subnetAddressManager()->assignLinkAddress(link));
    scenario->addLink(link, false);
    link->setHierarchy(scenario->rootHierarchy());
}

// What a new user builds first, each element as the palette and the tools
// make it: routers placed from a device model, a wireless subnet placed from
// one that three of them join, a point-to-point link and an application.
// The device models are the installation's, so the scenario is made while
// KELIO_HOME names it.
S3DVisualizerScenario *firstDesign()
{
    const QByteArray home = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    auto restore = qScopeGuard([&home] { qputenv("KELIO_HOME", home); });
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SGuiStates *states = scenario->guiStates();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto arm = [states](const char *item, const char *model) {
        states->setCurrentTool(QStringLiteral("Devices"));
        states->setCurrentToolsetItem(QLatin1String(item));
        states->setCurrentToolsetItemDetail(QLatin1String(model));
    };
    arm("Device", "Edge-Router");
    QList<SNode3D *> routers;
    for (int i = 0; i < 4; ++i) {
        auto *router = new SNode3D(0, scenario->rootHierarchy());
        manager->assignPointAddress(router);
        router->setDisplayPosition(100 + 100 * i, 100, 0);
        scenario->addNode(router);
        routers.append(router);
    }
    arm("WirelessSubnet", "WiFi-Cell");
    auto *cell = new SSubnet3D(SComponentKind::WirelessSubnet, 0, scenario->rootHierarchy());
    manager->assignPointAddress(cell);
    cell->setDisplayPosition(250, 300, 0);
    scenario->addSubnet(cell);
    arm("", "");
    for (int i = 0; i < 3; ++i)
        joinWithLink(scenario, routers.at(i), cell);
    joinWithLink(scenario, routers.at(2), routers.at(3));
    auto *application = new SApplicationLink(routers.at(0), routers.at(3), QString());
    application->setPropertyType(QStringLiteral("CBR"));
    scenario->addApplicationLink(application);
    application->setHierarchy(scenario->rootHierarchy());
    return scenario;
}

// The palette's element kinds: (category, item, model) of every tool of the
// standard toolset that places one device, switch, satellite or subnet.
struct PaletteTool
{
    QString name;
    QString category;
    QString item;
    QString model;
};

QList<PaletteTool> standardPaletteTools()
{
    QFile file(KelioTest::stageDir() + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    static const QStringList placed{QStringLiteral("DEVICE"), QStringLiteral("SWITCH"), QStringLiteral("ATM"),
                                    QStringLiteral("SATELLITE"), QStringLiteral("WIRED-SUBNET"),
                                    QStringLiteral("WIRELESS-SUBNET")};
    QList<PaletteTool> tools;
    for (QDomElement category = document.documentElement().firstChildElement(QStringLiteral("category"));
         !category.isNull(); category = category.nextSiblingElement(QStringLiteral("category")))
        for (QDomElement tool = category.firstChildElement(QStringLiteral("subcategory")); !tool.isNull();
             tool = tool.nextSiblingElement(QStringLiteral("subcategory")))
            if (placed.contains(tool.attribute(QStringLiteral("type"))))
                tools.append({tool.attribute(QStringLiteral("name")), tool.attribute(QStringLiteral("categorytype")),
                              tool.attribute(QStringLiteral("propertytype")), tool.attribute(QStringLiteral("usermodel"))});
    return tools;
}

// The drop-down parameters of an element kind's main page and their
// choices, in catalogue order.
QList<QPair<QString, QStringList>> mainPageChoices(const QString &item)
{
    QFile file(KelioTest::stageDir() + QStringLiteral("/gui/settings/components/") + item.toLower()
               + QStringLiteral(".cmp"));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    QList<QPair<QString, QStringList>> choices;
    const QDomElement page = document.documentElement().firstChildElement(QStringLiteral("category"));
    for (QDomElement variable = page.firstChildElement(QStringLiteral("variable")); !variable.isNull();
         variable = variable.nextSiblingElement(QStringLiteral("variable"))) {
        if (variable.attribute(QStringLiteral("type")) != QLatin1String("Selection"))
            continue;
        QStringList values;
        for (QDomElement option = variable.firstChildElement(QStringLiteral("option")); !option.isNull();
             option = option.nextSiblingElement(QStringLiteral("option")))
            values.append(option.attribute(QStringLiteral("value")));
        choices.append({variable.attribute(QStringLiteral("key")), values});
    }
    return choices;
}

// A left press on the root's scene with the palette tool armed: the element
// the canvas places there, with its model's parameters. Null when none.
SAbstractPoint *placeArmed(S3DVisualizerScenario *scenario, double x, double y)
{
    const auto before = [scenario] {
        QList<SAbstractPoint *> points;
        for (SNode3D *node : scenario->nodes())
            points.append(node);
        for (SSwitch3D *sw : scenario->switches())
            points.append(sw);
        for (SSubnet3D *subnet : scenario->subnets())
            points.append(subnet);
        return points;
    };
    const QList<SAbstractPoint *> old = before();
    SHierarchy *root = scenario->rootHierarchy();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    root->scene()->buildContextMenu(root->toLocalCoordinates(x, y, 0), &press, nullptr);
    for (SAbstractPoint *point : before())
        if (!old.contains(point))
            return point;
    return nullptr;
}

} // namespace

class TestRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void saveTwiceGivesSameBytes_data();
    void saveTwiceGivesSameBytes();
    void reloadGivesSameModel_data();
    void reloadGivesSameModel();
    void unseededPlacesAsItsCopy();
    void designedElementsComeBack();
    void deviceIconsAreRead();
    void servicesKeepTrafficAndGateway();
    void vlanDemoKeepsItsVlans();
    void link16DemoKeepsNpgsAndAleNetworks();
    void defaultsWrittenOnce();
    void globalGroupDefaultIsNoGroup();
    void interfaceAddressesNotRepeated();
    void sideFileKeyLinesFollowThisSave_data();
    void sideFileKeyLinesFollowThisSave();
    void writtenSideFileNamedOnce();
    void firstDesignReloadsSilently();
    void firstDesignNamesInstalledPictures();
    void placedKindsReloadSilently_data();
    void placedKindsReloadSilently();

private:
    // Loads path into a new current scenario; the messages the load logged
    // go to log.
    S3DVisualizerScenario *load(const QString &path, QStringList *log = nullptr);
    bool save(S3DVisualizerScenario *scenario, const QString &path);
    // Loads source and saves it as target; the saved file's bytes.
    QByteArray loadAndSave(const QString &source, const QString &target);

    KelioTest::TemporaryHome m_home;
    KelioTest::BoxRecorder m_boxes;
    QTemporaryDir m_work;
};

void TestRoundTrip::initTestCase()
{
    KelioTest::loadCatalogueWithoutSimulator();
    QVERIFY(m_work.isValid());
}

void TestRoundTrip::cleanup()
{
    KelioTest::closeAll();
}

S3DVisualizerScenario *TestRoundTrip::load(const QString &path, QStringList *log)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    const qsizetype start = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    const bool loaded = SFileIOHandler::instance()->loadScenario(path, scenario);
    QDir::setCurrent(saved);
    if (log) {
        *log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(start);
        for (const KelioTest::ShownBox &box : m_boxes.boxes())
            log->append(box.text);
    }
    m_boxes.clear();
    return loaded ? scenario : nullptr;
}

bool TestRoundTrip::save(S3DVisualizerScenario *scenario, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString saved = QDir::currentPath();
    const bool written = SFileIOHandler::instance()->saveScenario(path, scenario->fileName(), scenario, false);
    QDir::setCurrent(saved);
    return written;
}

QByteArray TestRoundTrip::loadAndSave(const QString &source, const QString &target)
{
    S3DVisualizerScenario *scenario = load(source);
    if (!scenario)
        return QByteArray();
    const bool written = save(scenario, target);
    KelioTest::closeAll();
    return written ? readAll(target) : QByteArray();
}

void TestRoundTrip::saveTwiceGivesSameBytes_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // Device positions are compared too, except for the devices listed in
    // "redrawn": the copy's placement draws them again on other points.
    QTest::addColumn<bool>("positions");
    QTest::addColumn<QList<int>>("redrawn");
    // Every shipped sample: a folder holding the ".config" of its own name.
    const QDir samples(KelioTest::stageDir() + QStringLiteral("/scenarios"));
    for (const QString &sample : samples.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!QFileInfo::exists(samples.filePath(sample + QLatin1Char('/') + sample + QStringLiteral(".config"))))
            continue;
        // Device 11 has a mobility model and no placement of its own, so
        // the model stores FILE for it: the copy holds it on the point it
        // was drawn on and leaves the RANDOM draws to device 12 alone, and
        // the UNIFORM devices 1 and 2 draw from the same generator after
        // them.
        const QList<int> redrawn = sample == QLatin1String("placement-demo") ? QList<int>{1, 2, 12} : QList<int>();
        QTest::newRow(qPrintable(sample)) << samples.filePath(sample) << sample << true << redrawn;
    }
    const QString fixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/");
    // Devices without any NODE-PLACEMENT are placed UNIFORM on the default
    // terrain, as their copy is.
    QTest::newRow("networks") << fixtures + QStringLiteral("networks") << QStringLiteral("mixed") << true
                              << QList<int>();
    QTest::newRow("placement kinds") << fixtures + QStringLiteral("placement") << QStringLiteral("kinds") << true
                                     << QList<int>();
    QTest::newRow("placement grid") << fixtures + QStringLiteral("placement") << QStringLiteral("grid") << true
                                    << QList<int>();
    QTest::newRow("component") << fixtures + QStringLiteral("spine") << QStringLiteral("component") << true
                               << QList<int>();
    QTest::newRow("realistic") << fixtures + QStringLiteral("parameters") << QStringLiteral("realistic") << true
                               << QList<int>();
    // One behaviour each: a satellite, nodes named only by hierarchies,
    // a wired subnet, hierarchy extents in both coordinate systems, device
    // icons, a node with a single-stack link beside a dual-stack subnet.
    for (const char *name : {"sat", "componentonly", "wired", "extents", "extentslatlon", "icons", "dualmixed"})
        QTest::newRow(name) << fixtures + QStringLiteral("roundtrip") << QString::fromLatin1(name) << true
                            << QList<int>();
    // RANDOM and UNIFORM devices of a file without SEED stay where they were
    // drawn: the copy's seed is the one they were placed with.
    QTest::newRow("unseeded") << fixtures + QStringLiteral("roundtrip") << QStringLiteral("unseeded") << true
                              << QList<int>();
}

void TestRoundTrip::saveTwiceGivesSameBytes()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const QString root = m_work.path() + QLatin1Char('/') + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString original = root + QStringLiteral("/scenarios/original");
    copyFolder(folder, original);
    const QString file = QLatin1Char('/') + name + QStringLiteral(".config");

    QStringList log;
    S3DVisualizerScenario *scenario = load(original + file, &log);
    QVERIFY2(scenario, qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(save(scenario, root + QStringLiteral("/first") + file));
    KelioTest::closeAll();

    // A file this program wrote holds no line its own reader drops.
    QStringList dropped;
    ConfigLog::Sink previous = ConfigLog::setSink([&dropped](const QString &text, bool) {
        if (text.contains(QLatin1String("ignoring current line")))
            dropped.append(text);
    });
    scenario = load(root + QStringLiteral("/first") + file, &log);
    ConfigLog::setSink(std::move(previous));
    QVERIFY2(scenario, qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(QLatin1Char('\n'))));
    QVERIFY(save(scenario, root + QStringLiteral("/second") + file));
    KelioTest::closeAll();

    const QMap<QString, QByteArray> first = folderContents(root + QStringLiteral("/first"));
    const QMap<QString, QByteArray> second = folderContents(root + QStringLiteral("/second"));
    QCOMPARE(second.keys(), first.keys());
    QStringList differences;
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (it.key() != QLatin1String("ErrorLog.txt") && second.value(it.key()) != it.value())
            differences.append(it.key() + QStringLiteral(": ") + firstDifference(it.value(), second.value(it.key())));
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
}

void TestRoundTrip::reloadGivesSameModel_data()
{
    saveTwiceGivesSameBytes_data();
}

void TestRoundTrip::reloadGivesSameModel()
{
    // What was saved reloads to what was loaded, element for element.
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, positions);
    QFETCH(QList<int>, redrawn);
    const QString root = m_work.path() + QStringLiteral("/model/") + QString(QTest::currentDataTag()).replace(u' ', u'_');
    const QString original = root + QStringLiteral("/scenarios/original");
    copyFolder(folder, original);
    const QString file = QLatin1Char('/') + name + QStringLiteral(".config");

    QStringList log;
    S3DVisualizerScenario *scenario = load(original + file, &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    const QStringList before = modelSummary(scenario, positions, redrawn);
    QVERIFY(save(scenario, root + QStringLiteral("/first") + file));
    // The save itself leaves the model as it found it.
    const QString changedBySave = summaryDifference(before, modelSummary(scenario, positions, redrawn));
    KelioTest::closeAll();
    QVERIFY2(changedBySave.isEmpty(), qPrintable(changedBySave));

    scenario = load(root + QStringLiteral("/first") + file, &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    const QString changedByReload = summaryDifference(before, modelSummary(scenario, positions, redrawn));
    KelioTest::closeAll();
    QVERIFY2(changedByReload.isEmpty(), qPrintable(changedByReload));
}

void TestRoundTrip::unseededPlacesAsItsCopy()
{
    // A file without SEED keeps seed 0 in the scenario, yet its devices
    // stand where the same file with the "SEED 1" a save writes puts them.
    const QString folder = m_work.path() + QStringLiteral("/unseeded");
    QDir().mkpath(folder);
    const QByteArray text = readAll(QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/roundtrip/unseeded.config"));
    QVERIFY(!text.contains("\nSEED"));
    auto positions = [this, &folder](const QByteArray &content, const QString &name, int *seed) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringList();
        file.write(content);
        file.close();
        S3DVisualizerScenario *scenario = load(file.fileName());
        QStringList points;
        if (!scenario)
            return points;
        *seed = scenario->configGlobal()->seed();
        for (SNode3D *node : scenario->nodes())
            points.append(QString::number(node->id()) + QLatin1Char(' ') + pointText(node));
        KelioTest::closeAll();
        return points;
    };
    int unseededSeed = -1;
    int seededSeed = -1;
    const QStringList unseeded = positions(text, QStringLiteral("unseeded.config"), &unseededSeed);
    const QStringList seeded = positions(text + "SEED 1\n", QStringLiteral("seeded.config"), &seededSeed);
    QCOMPARE(unseeded.size(), 6);
    QCOMPARE(unseeded, seeded);
    QCOMPARE(unseededSeed, 0);
    QCOMPARE(seededSeed, 1);
    // Another seed draws other points, so the comparison above means something.
    int otherSeed = -1;
    QVERIFY(positions(text + "SEED 2\n", QStringLiteral("other.config"), &otherSeed) != unseeded);
}

void TestRoundTrip::designedElementsComeBack()
{
    // Elements made as the designer makes them: a device on no network, one
    // that only its hierarchy names, a wired subnet and a satellite, each
    // with members joined by the link tool.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto join = [scenario](SAbstractPoint *a, SAbstractPoint *b) {
        QVERIFY(KelioTest::joinWithLink(scenario, a, b));
    };
    KelioTest::addDevice(scenario);
    auto *box = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(box);
    box->setBounds(100, 200, 300, 150);
    box->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("true"), 0));
    box->setPosition(250, 275, 0);
    KelioTest::addDevice(scenario)->setHierarchy(box);

    auto *wired = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    wired->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC802.3"), 0));
    manager->assignPointAddress(wired);
    scenario->addSubnet(wired);
    wired->setPosition(300, 400, 0);
    for (int i = 0; i < 2; ++i)
        join(KelioTest::addDevice(scenario), wired);

    auto *satellite = new SSatellite(0, scenario->rootHierarchy());
    satellite->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("SATCOM"), 0));
    scenario->addNode(satellite);
    for (int i = 0; i < 2; ++i)
        join(KelioTest::addDevice(scenario), satellite);

    const QStringList before = modelSummary(scenario);
    const QString path = m_work.path() + QStringLiteral("/designed/scenarios/d/d.config");
    QVERIFY(save(scenario, path));
    KelioTest::closeAll();
    QStringList log;
    scenario = load(path, &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    const QString changed = summaryDifference(before, modelSummary(scenario));
    KelioTest::closeAll();
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
}

void TestRoundTrip::deviceIconsAreRead()
{
    // A device's icon line reaches the icon the views draw, NODE-ICON when
    // no GUI-NODE-2D-ICON line names one, and comes back after a save.
    const QString folder = m_work.path() + QStringLiteral("/icons/scenarios/icons");
    copyFolder(QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/roundtrip"), folder);
    const QList<QPair<int, QString>> expected = {
        {1, QStringLiteral("router.png")}, {2, QStringLiteral("laptop.png")}, {3, QStringLiteral("laptop.png")},
        {4, QStringLiteral("pc.png")}, {5, QString()}};
    QString path = folder + QStringLiteral("/icons.config");
    for (int round = 0; round < 2; ++round) {
        QStringList log;
        S3DVisualizerScenario *scenario = load(path, &log);
        QVERIFY2(scenario, qPrintable(log.join(u'\n')));
        for (const auto &[id, icon] : expected) {
            auto *node = qobject_cast<SNode3D *>(scenario->getNodeById(id));
            QVERIFY(node);
            // Without a line the device keeps the default its kind draws.
            if (icon.isEmpty())
                QVERIFY(!node->hasVariable(QStringLiteral("GUI-NODE-2D-ICON")));
            else
                QCOMPARE(node->iconPath(), icon);
        }
        const QString saved = m_work.path() + QStringLiteral("/icons/round%1/icons.config").arg(round);
        QVERIFY(save(scenario, saved));
        KelioTest::closeAll();
        const QByteArray text = readAll(saved);
        QVERIFY(text.contains("\n[1]             GUI-NODE-2D-ICON router.png\n"));
        QVERIFY(!text.contains("[5]             GUI-NODE-2D-ICON"));
        path = saved;
    }
}

void TestRoundTrip::servicesKeepTrafficAndGateway()
{
    // The background traffic times come back, and the file states one
    // gateway protocol, the one a BGP file needs.
    const QString original = m_work.path() + QStringLiteral("/services/scenarios/services-demo");
    copyFolder(KelioTest::stageDir() + QStringLiteral("/scenarios/services-demo"), original);
    const QString first = m_work.path() + QStringLiteral("/services/first/services-demo.config");
    const QByteArray text = loadAndSave(original + QStringLiteral("/services-demo.config"), first);
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains("EXTERIOR-GATEWAY-PROTOCOL NONE"));
    QVERIFY(text.contains("\nEXTERIOR-GATEWAY-PROTOCOL BGPv4\n"));
    QCOMPARE(readAll(m_work.path() + QStringLiteral("/services/first/services-demo.bgtraffic")),
             QByteArray("[190.0.1.1] LINK-BACKGROUND-TRAFFIC[0] 5S 50S 0.5 \n"));

    QStringList log;
    S3DVisualizerScenario *scenario = load(first, &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    QString gateway;
    scenario->configGlobal()->getVariable(QStringLiteral("EXTERIOR-GATEWAY-PROTOCOL"), 0, gateway);
    QCOMPARE(gateway, QStringLiteral("BGPv4"));
    // The two AS hierarchies and no empty one for the devices' AS default.
    int hierarchies = 0;
    for (const QPointer<SHierarchy> &h : scenario->hierarchies())
        hierarchies += h && h != scenario->rootHierarchy();
    QCOMPARE(hierarchies, 2);
    KelioTest::closeAll();
}

void TestRoundTrip::vlanDemoKeepsItsVlans()
{
    // The sample loads without a complaint, its switch with four ports and
    // both VLANs, and what its first save wrote saves to the same text.
    const QString original = m_work.path() + QStringLiteral("/vlans/scenarios/vlan-demo");
    copyFolder(KelioTest::stageDir() + QStringLiteral("/scenarios/vlan-demo"), original);
    QStringList log;
    S3DVisualizerScenario *scenario = load(original + QStringLiteral("/vlan-demo.config"), &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    QVERIFY2(log.isEmpty(), qPrintable(log.join(u'\n')));
    QCOMPARE(scenario->switches().size(), qsizetype(1));
    SSwitch3D *sw = scenario->switches().first();
    QCOMPARE(sw->ports().size(), qsizetype(4));
    const SSwitch3D::VlanTable vlans = sw->vlanInfo();
    QCOMPARE(vlans.keys(), (QList<int>{10, 20}));
    QCOMPARE(vlans.value(10)->memberSet(), QStringLiteral("{1,2,3}"));
    QCOMPARE(vlans.value(20)->memberSet(), QStringLiteral("{3,4}"));
    QCOMPARE(vlans.value(20)->untaggedMemberSet(), QStringLiteral("{4}"));
    QCOMPARE(scenario->applicationLinks().size(), qsizetype(1));
    const QString first = m_work.path() + QStringLiteral("/vlans/first/vlan-demo.config");
    QVERIFY(save(scenario, first));
    KelioTest::closeAll();

    const QByteArray text = readAll(first);
    for (const char *line : {"SWITCH-VLAN-MEMBER-SET[10] {1,2,3}", "SWITCH-VLAN-MEMBER-SET[20] {3,4}",
                             "SWITCH-VLAN-UNTAGGED-MEMBER-SET[20] {4}"})
        QVERIFY2(text.contains(line), line);
    const QString second = m_work.path() + QStringLiteral("/vlans/second/vlan-demo.config");
    QCOMPARE(loadAndSave(first, second), text);
    QCOMPARE(readAll(m_work.path() + QStringLiteral("/vlans/second/vlan-demo.app")),
             readAll(m_work.path() + QStringLiteral("/vlans/first/vlan-demo.app")));
}

void TestRoundTrip::link16DemoKeepsNpgsAndAleNetworks()
{
    // Each NPG comes back under its own number, and the ALE networks by name.
    const QString original = m_work.path() + QStringLiteral("/link16/scenarios/link16-demo");
    copyFolder(KelioTest::stageDir() + QStringLiteral("/scenarios/link16-demo"), original);
    QStringList log;
    S3DVisualizerScenario *scenario = load(original + QStringLiteral("/link16-demo.config"), &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    QVERIFY2(log.isEmpty(), qPrintable(log.join(u'\n')));
    SSubnet3D *link16 = nullptr;
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet && subnet->isLink16Subnet())
            link16 = subnet;
    QVERIFY(link16);
    const QMap<qint32, QSet<qint32>> npgs{{0, {1, 2, 3, 4, 5}}, {1, {1, 2, 3}}, {6, {4, 5}}};
    QCOMPARE(link16->npgMembers(), npgs);
    const QHash<QString, QStringList> networks{{QStringLiteral("NORTH"), {"1", "2"}},
                                               {QStringLiteral("SOUTH"), {"3", "4", "5"}}};
    QCOMPARE(scenario->aleNetworks(), networks);
    const QString first = m_work.path() + QStringLiteral("/link16/first/link16-demo.config");
    QVERIFY(save(scenario, first));
    KelioTest::closeAll();
    // Byte for byte what the sample holds.
    QCOMPARE(readAll(first), readAll(original + QStringLiteral("/link16-demo.config")));
}

void TestRoundTrip::defaultsWrittenOnce()
{
    // The global level states the emulation keys (and the type defaults)
    // itself; a reloaded file hands them to the emulation data too, which
    // must not repeat them. A default named like a statement is no line.
    struct Case
    {
        const char *tag;
        QByteArray lines;
        QByteArray gateway;
    };
    const QList<Case> cases = {
        {"defaults", "", "INTERNET-GATEWAY NO\n"},
        {"set", "INTERNET-GATEWAY YES\n", "INTERNET-GATEWAY YES\n"},
    };
    for (const Case &c : cases) {
        const QString folder = m_work.path() + QStringLiteral("/defaults/") + QLatin1String(c.tag);
        const QString original = folder + QStringLiteral("/scenarios/d/d.config");
        QVERIFY(writeText(original, "VERSION 5.1\nEXPERIMENT-NAME d\nSUBNET N8-192.168.1.0 { 1 thru 2 }\n"
                                    "NODE-PLACEMENT UNIFORM\n" + c.lines));
        const QByteArray first = loadAndSave(original, folder + QStringLiteral("/first/d.config"));
        QStringList log;
        S3DVisualizerScenario *scenario = load(folder + QStringLiteral("/first/d.config"), &log);
        QVERIFY2(scenario, c.tag);
        QVERIFY2(!log.join(u'\n').contains(QLatin1String("SUBNET string")), qPrintable(log.join(u'\n')));
        QVERIFY2(!log.join(u'\n').contains(QLatin1String("not both")), qPrintable(log.join(u'\n')));
        QVERIFY(save(scenario, folder + QStringLiteral("/second/d.config")));
        KelioTest::closeAll();
        const QByteArray second = readAll(folder + QStringLiteral("/second/d.config"));
        for (const QByteArray &text : {first, second}) {
            QCOMPARE(text.count(c.gateway), 1);
            QCOMPARE(text.count("\nINTERNET-GATEWAY "), 1);
            QCOMPARE(text.count("\nPACKET-SNIFFER-ENABLE-APP "), 1);
            QVERIFY(!text.contains("\nDUMMY-SUBNET "));
            QVERIFY(!text.contains("-CHANNEL-MASK "));
            QVERIFY(text.contains("\nPHY-LISTENABLE-CHANNELS "));
        }
        QCOMPARE(second, first);
    }
}

void TestRoundTrip::globalGroupDefaultIsNoGroup()
{
    // "MOBILITY-GROUP 0" without an index is the devices' group default,
    // not the member list of a group: no group, no group lines.
    struct Case
    {
        const char *tag;
        QByteArray lines;
        QList<int> groups;
    };
    const QList<Case> cases = {
        {"default", "MOBILITY-GROUP 0\n", {}},
        {"indexed members", "GUI-GROUP-NAME[2] g\nGUI-GROUP-MEMBERS[2] {1, 2}\nMOBILITY-GROUP 0\n", {2}},
        {"unindexed member list", "MOBILITY-GROUP {1 thru 2}\n", {0}},
        {"unindexed settings alone", "GROUP-SEED 1\nGROUP-NODE-PLACEMENT RANDOM\nMOBILITY-GROUP-PAUSE 30S\n", {}},
        {"unindexed settings of a named group", "MOBILITY-GROUP-PAUSE 20S\nGUI-GROUP-NAME[0] g\n", {0}},
    };
    for (const Case &c : cases) {
        const QString path = m_work.path() + QStringLiteral("/groups/scenarios/g/") + QString::fromLatin1(c.tag).replace(u' ', u'_')
                             + QStringLiteral(".config");
        QVERIFY(writeText(path, "VERSION 5.1\nSUBNET N8-192.168.1.0 { 1 thru 2 }\nNODE-PLACEMENT UNIFORM\n" + c.lines));
        S3DVisualizerScenario *scenario = load(path);
        QVERIFY2(scenario, c.tag);
        QList<int> ids;
        for (const SNodeGroup *group : scenario->nodeGroups())
            ids.append(group->id());
        QVERIFY2(ids == c.groups, c.tag);
        // Settings reach group 0 whichever comes first, name or setting.
        if (!ids.isEmpty() && c.lines.contains("MOBILITY-GROUP-PAUSE 20S"))
            QCOMPARE(scenario->nodeGroups().first()->setting(QStringLiteral("MOBILITY-GROUP-PAUSE")), QStringLiteral("20S"));
        KelioTest::closeAll();
    }
}

void TestRoundTrip::interfaceAddressesNotRepeated()
{
    // Interface addresses that the file gives as interface lines are the
    // addresses the subnets assign; they come back as address lines only,
    // never as per-node lines or network lines on the second save.
    const QString original = m_work.path() + QStringLiteral("/addresses/scenarios/a/a.config");
    QVERIFY(writeText(original, "VERSION 5.1\nSUBNET N8-192.168.1.0 { 1 thru 2 }\nSUBNET N8-192.168.2.0 { 3, 4 }\n"
                                "LINK N2-190.0.1.0 { 1, 3 }\nNODE-PLACEMENT UNIFORM\n"));
    const QByteArray first = loadAndSave(original, m_work.path() + QStringLiteral("/addresses/first/a.config"));
    QVERIFY(!first.isEmpty());
    const QByteArray second =
        loadAndSave(m_work.path() + QStringLiteral("/addresses/first/a.config"), m_work.path() + QStringLiteral("/addresses/second/a.config"));
    static const QRegularExpression perNode(QStringLiteral("^\\[\\d+( thru \\d+)?\\]\\s+IP(V6)?-ADDRESS "),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression perNetwork(QStringLiteral("^\\[ N\\d+-[0-9.]+ \\] IPV6-ADDRESS "),
                                               QRegularExpression::MultilineOption);
    for (const QByteArray &text : {first, second}) {
        const QString s = QString::fromLatin1(text);
        QVERIFY2(!perNode.match(s).hasMatch(), qPrintable(perNode.match(s).captured()));
        QVERIFY2(!perNetwork.match(s).hasMatch(), qPrintable(perNetwork.match(s).captured()));
    }
    QCOMPARE(second, first);
}

void TestRoundTrip::sideFileKeyLinesFollowThisSave_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("member file") << QByteArray("MULTICAST-GROUP-FILE old.member\n");
    QTest::newRow("antenna models") << QByteArray("ANTENNA-MODEL-CONFIG-FILE old.antenna-models\n");
}

void TestRoundTrip::sideFileKeyLinesFollowThisSave()
{
    // The file names a side file with no content: this save writes none,
    // so no key line may name one (nor keep the old name).
    QFETCH(QByteArray, line);
    const QString key = QString::fromLatin1(line.left(line.indexOf(' ')));
    const QString folder = m_work.path() + QStringLiteral("/keys/") + QString(QTest::currentDataTag()).replace(u' ', u'_');
    const QString original = folder + QStringLiteral("/scenarios/k/k.config");
    QVERIFY(writeText(original, "VERSION 5.1\nSUBNET N8-192.168.1.0 { 1 thru 2 }\nNODE-PLACEMENT UNIFORM\n" + line));
    const QByteArray text = loadAndSave(original, folder + QStringLiteral("/first/k.config"));
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.contains(QByteArray(key.toLatin1() + ' ')), text.constData());
}

void TestRoundTrip::writtenSideFileNamedOnce()
{
    // A member file this save writes is named once, by its new name, though
    // the scenario level held the old one.
    const QString original = m_work.path() + QStringLiteral("/named/scenarios/multicast-demo");
    copyFolder(KelioTest::stageDir() + QStringLiteral("/scenarios/multicast-demo"), original);
    const QString target = m_work.path() + QStringLiteral("/named/out/renamed.config");
    const QByteArray text = loadAndSave(original + QStringLiteral("/multicast-demo.config"), target);
    QCOMPARE(text.count("MULTICAST-GROUP-FILE "), 1);
    QVERIFY(text.contains("\nMULTICAST-GROUP-FILE renamed.member\n"));
    QVERIFY(QFileInfo::exists(m_work.path() + QStringLiteral("/named/out/renamed.member")));
}

void TestRoundTrip::firstDesignReloadsSilently()
{
    // A scenario the program saved reloads without a message.
    S3DVisualizerScenario *scenario = firstDesign();
    QCOMPARE(scenario->nodes().size(), 4);
    const QString path = m_work.path() + QStringLiteral("/first-design/scenarios/d/d.config");
    QVERIFY(save(scenario, path));
    KelioTest::closeAll();
    QStringList log;
    QVERIFY(load(path, &log));
    KelioTest::closeAll();
    QVERIFY2(log.isEmpty(), qPrintable(log.join(u'\n')));
}

void TestRoundTrip::firstDesignNamesInstalledPictures()
{
    // The routers' model names its picture "router.png": the file says so
    // too, not where this installation keeps it, and the name comes back.
    S3DVisualizerScenario *scenario = firstDesign();
    const QString path = m_work.path() + QStringLiteral("/first-design-pictures/scenarios/d/d.config");
    QVERIFY(save(scenario, path));
    KelioTest::closeAll();
    const QByteArray text = readAll(path);
    QVERIFY2(text.contains(" GUI-NODE-2D-ICON router.png\n"), text.constData());
    QVERIFY2(!text.contains(QFile::encodeName(KelioTest::stageDir())), text.constData());
    scenario = load(path);
    QVERIFY(scenario);
    QCOMPARE(scenario->nodes().size(), 4);
    for (SNode3D *node : scenario->nodes())
        QCOMPARE(node->iconPath(), QStringLiteral("router.png"));
    KelioTest::closeAll();
}

void TestRoundTrip::placedKindsReloadSilently_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QList<PaletteTool> tools = standardPaletteTools();
    QVERIFY(!tools.isEmpty());
    for (const PaletteTool &tool : tools) {
        const QList<QPair<QString, QStringList>> choices = mainPageChoices(tool.item);
        if (choices.isEmpty())
            QTest::addRow("%s: defaults", qPrintable(tool.name))
                << tool.category << tool.item << tool.model << QString() << QString();
        for (const auto &[key, values] : choices)
            for (const QString &value : values)
                QTest::addRow("%s: %s %s", qPrintable(tool.name), qPrintable(key), qPrintable(value))
                    << tool.category << tool.item << tool.model << key << value;
    }
}

void TestRoundTrip::placedKindsReloadSilently()
{
    // Five of a kind placed from the palette, the first given one choice of
    // its main page: what the program saved reloads without a message, to
    // the same elements and the same choice.
    QFETCH(QString, category);
    QFETCH(QString, item);
    QFETCH(QString, model);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray home = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    auto restore = qScopeGuard([&home] { qputenv("KELIO_HOME", home); });
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // As under a view: unlinked devices join the default subnet.
    scenario->rootHierarchy()->createScene();
    SGuiStates *states = scenario->guiStates();
    states->setCurrentTool(category);
    states->setCurrentToolsetItem(item);
    states->setCurrentToolsetItemDetail(model);
    // Devices are linked as the link tool joins them: the first two by a
    // link of their kind once three are placed, the others left on the
    // default subnet, where the later ones take the addresses the linked
    // pair gave up.
    QList<SAbstractPoint *> placed;
    for (int i = 0; i < 5; ++i) {
        states->setPlacingComponent(true);
        placed.append(placeArmed(scenario, 100 + 150 * i, 300));
        QVERIFY(placed.last());
        states->setPlacingComponent(false);
        if (i == 2 && (item == QLatin1String("Device") || item == QLatin1String("ATM")))
            QVERIFY(KelioTest::joinWithLink(scenario, placed.at(0), placed.at(1)));
    }
    if (!key.isEmpty())
        placed.first()->setVariable(new SModVariableEntry(key, value, 0));
    const int id = placed.first()->id();
    const QStringList before = modelSummary(scenario);
    m_boxes.clear();

    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    const QString folder = QString::fromLatin1(QTest::currentDataTag()).replace(unsafe, QStringLiteral("_"));
    const QString path = m_work.path() + QStringLiteral("/kinds/scenarios/") + folder + QStringLiteral("/k.config");
    const qsizetype start = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    const bool saved = save(scenario, path);
    QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(start);
    QVERIFY2(saved && log.isEmpty(), qPrintable(log.join(u'\n')));
    KelioTest::closeAll();

    scenario = load(path, &log);
    QVERIFY2(scenario, qPrintable(log.join(u'\n')));
    QVERIFY2(log.isEmpty(), qPrintable(log.join(u'\n')));
    const QString changed = summaryDifference(before, modelSummary(scenario));
    QString reloaded;
    if (!key.isEmpty())
        if (SAbstractComponent *element = scenario->getNodeById(id))
            element->getVariable(key, 0, reloaded);
    KelioTest::closeAll();
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    QCOMPARE(reloaded, value);
}

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
