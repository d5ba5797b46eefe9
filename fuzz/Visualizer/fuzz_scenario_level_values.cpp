// Values of the scenario-level keywords that react, set one a line ("<k>
// value", the keyword picked by the line's first character) on the settings
// of a scenario holding a few devices. Nothing may crash; no settings field
// and no device position may become NaN or infinite; a channel count past
// 16 bits, and a size or corner that is not two finite numbers (sizes not
// negative), is refused: not stored, and no device moves.
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QApplication>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// Applies one keyword value per line to the SConfigGlobal of a scenario built anew for each input.
// CORNERS goes to validateTerrainCorners alone; other keywords are stored with setVariable, and
// the loop works out for itself whether the value had to be refused, then compares the variable
// and the device positions with those from before. check looks over settings and positions after
// each stored line, and accepted values stay in force for the lines that follow. Table order
// matters: the loop knows the three number-pair keywords by their index, 0 to 2.
const char *const kKeywords[] = {
    "TERRAIN-DIMENSIONS",        "TERRAIN-SOUTH-WEST-CORNER",     "TERRAIN-NORTH-EAST-CORNER",
    "COORDINATE-SYSTEM",         "DUMMY-ALTITUDES",               "DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY",
    "TERRAIN-DATA-TYPE",         "DEM-FILENAME",                  "DTED-FILENAME",
    "CARTESIAN-FILENAME",        "TERRAIN-FEATURES-FILENAME",     "GUI-BACKGROUND-IMAGE-FILENAME",
    "MULTICAST-GROUP-FILE",      "APP-CONFIG-FILE",               "CORNERS",
};
constexpr int kKeywordCount = int(sizeof(kKeywords) / sizeof(kKeywords[0]));

bool finite(const SVector3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void check(SConfigGlobal *settings, const QList<SNode3D *> &devices)
{
    const SScenarioSettings *s = settings->settings();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(s->terrainDimensions[i]) || !std::isfinite(s->southWestCorner[i])
            || !std::isfinite(s->northEastCorner[i]))
            std::abort();
    const QRectF &r = s->terrainRect;
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        std::abort();
    // The altitude range has to include zero: -5 to 30 passes, 10 to 30 aborts.
    if (!std::isfinite(s->altitudeRange.first) || !std::isfinite(s->altitudeRange.second)
        || s->altitudeRange.first > 0 || s->altitudeRange.second < 0)
        std::abort();
    if (s->terrainDimensions[0] < 0 || s->terrainDimensions[1] < 0)
        std::abort();
    for (SNode3D *device : devices)
        if (!finite(device->absolutePosition()))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Function statics are initialised in the order control reaches them, so the platform is set
    // before app is constructed.
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    Q_UNUSED(platform);
    // The corner check's box must never wait for a person.
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});

    S3DVisualizerScenario scenario;
    SConfigGlobal *settings = scenario.configGlobal();
    settings->updateHierarchyBounds();
    QList<SNode3D *> devices;
    // The devices run along a falling diagonal: (100, 1400), (500, 1100), (900, 800) and (1300,
    // 500).
    for (int i = 0; i < 4; ++i) {
        auto *device = new SNode3D(0, scenario.rootHierarchy());
        scenario.addNode(device);
        device->setPosition(100.0 + 400 * i, 1400.0 - 300 * i, 5);
        devices.append(device);
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        // The character code modulo 15 picks the entry: 'K' is 75 and gives 0, TERRAIN-DIMENSIONS;
        // 'A' is 65 and gives 5, the channel count. Adding a keyword changes what existing inputs
        // pick.
        const int pick = int(line.at(0).unicode() % kKeywordCount);
        const QString keyword = QLatin1String(kKeywords[pick]);
        const QString value = line.mid(1).trimmed();
        if (keyword == QLatin1String("CORNERS")) {
            // With no bar the index is -1, and left(-1) returns the whole string, so the value
            // becomes the first corner and the second is empty.
            const qsizetype bar = value.indexOf(QLatin1Char('|'));
            settings->validateTerrainCorners(value.left(bar), bar < 0 ? QString() : value.mid(bar + 1));
            continue;
        }
        // Taken anew for each line, because an accepted value from an earlier line may have moved
        // the devices.
        QList<SVector3> before;
        for (SNode3D *device : devices)
            before.append(device->absolutePosition());
        const bool hadValue = settings->hasVariable(keyword);
        QString oldValue;
        settings->getVariable(keyword, 0, oldValue);

        settings->setVariable(new SModVariableEntry(keyword, value, 0));

        bool refused = false;
        const bool pair = pick <= 2;
        if (pair) {
            double a = 0;
            double b = 0;
            // A pair that does not read is refused for all three keywords; a negative number only
            // for the dimensions, since a corner may lie below zero.
            refused = !SConfigGlobal::readPair(value, a, b) || (pick == 0 && (a < 0 || b < 0));
        }
        if (keyword == QLatin1String("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")) {
            bool ok = false;
            const qlonglong count = value.toLongLong(&ok);
            // Only text that reads as an integer is judged: "70000" and "-1" must be refused,
            // "65535" must not, and for "abc" no refusal is expected.
            refused = ok && (count < 0 || count > 65535);
        }
        // The comparison runs one way: a refused value must leave no trace, while an accepted one
        // is not compared with what was stored.
        if (refused) {
            QString now;
            settings->getVariable(keyword, 0, now);
            // Presence is compared as well as text, since a missing variable and one stored empty
            // could read alike.
            if (settings->hasVariable(keyword) != hadValue || now != oldValue)
                std::abort();
            for (int i = 0; i < devices.size(); ++i)
                if (!(devices.at(i)->absolutePosition() == before.at(i)))
                    std::abort();
        }
        check(settings, devices);
    }
    return 0;
}
