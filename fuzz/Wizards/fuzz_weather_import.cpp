// Any bytes as a ".weather" file imported by the weather editor into a small
// Cartesian or latitude/longitude scenario that holds one pattern already
// (the first byte picks which). The pattern held before stays as it was;
// every skipped line is named in the log; nothing with under three points, a
// number that is not finite or a unit outside the seven gets in; and the
// scenario's weather file written and imported again gives the same
// patterns.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWeatherWizard.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Tells whether the height, the intensity and each point coordinate are finite. A pattern without
// points passes, so the caller tests the point count itself.
bool fuzzWeatherFinite(const SWeather3D *pattern)
{
    if (!std::isfinite(pattern->height()) || !std::isfinite(pattern->intensity()))
        return false;
    for (const SVector3 &p : pattern->points())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// The text the scenario writer gives a pattern list, numbers from 0.
QByteArray fuzzWeatherText(const QList<SWeather3D *> &patterns)
{
    QByteArray text;
    int number = 0;
    // The C locale keeps the decimal sign a point whatever the system locale, which leaves the
    // comma free to separate x from y. Each number gets seven decimals: 10 becomes "10.0000000".
    const auto fixed = [](double v) { return QLocale::c().toString(v, 'f', 7).toUtf8(); };
    for (SWeather3D *pattern : patterns) {
        // Uses the place in the list and not the pattern's own number, so a pattern numbered 5
        // that comes first is written as 0.
        text += "WEATHER-PATTERN[" + QByteArray::number(number) + "] (";
        const QVector<SVector3> polygon = pattern->scenarioPolygon();
        // The semicolon goes before each point but the first, so there is none at the end:
        // "(x,y;x,y;x,y)".
        for (qsizetype i = 0; i < polygon.size(); ++i)
            text += (i ? ";" : "") + fixed(polygon.at(i).x) + ',' + fixed(polygon.at(i).y);
        text += ") " + fixed(pattern->height()) + ' ' + fixed(pattern->intensity()) + ' ' +
            pattern->polarization().toUtf8() + " 0\n";
        // Waypoint lines start with the number of their pattern, so they must be written before
        // the number moves on. Time and unit are joined without a space, as in "0 5S (x,y)".
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints()) {
            const SVector3 p = waypoint->absolutePosition();
            text += QByteArray::number(number) + ' ' + waypoint->timeText().toUtf8() + waypoint->timeUnit().toUtf8() +
                " (" + fixed(p.x) + ',' + fixed(p.y) + ")\n";
        }
        ++number;
    }
    return text;
}

} // namespace

// Imports a known pattern, then the fuzzed bytes, and checks the first against its earlier text
// and the rest against the import rules. What was imported is then written and read into a second
// scenario.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static because QApplication refers to argc and argv throughout its life, which spans many
    // calls.
    static int argc = 1;
    static char name[] = "fuzz_weather_import";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    // Runs once, after the block above has set the environment that Qt reads at construction.
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        ConfigLog::setSink([](const QString &, bool) {});
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        return a;
    }();
    Q_UNUSED(app)
    Q_UNUSED(home)
    if (size < 1)
        return 0;

    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    // An odd first byte selects latitude/longitude: '1' (49) does, '0' (48) gives Cartesian. That
    // byte is not part of the imported file. The coordinate system is set before either import.
    const bool latLon = data[0] % 2 == 1;
    settings->coordinateSystem = latLon ? 1 : 0;
    settings->terrainDimensions[0] = 1500;
    settings->terrainDimensions[1] = 1500;

    // Both variants hold a triangle numbered 4 with one waypoint at 5S, written in the coordinates
    // of the chosen system. The number 4 matters again when the imported patterns are checked.
    const QByteArray held = latLon ? QByteArray("WEATHER-PATTERN[4] (34.1,-119.9;34.2,-119.9;34.2,-119.8) 900 1 "
                                                "HORIZONTAL 0\n4 5S (34.15,-119.85)\n")
                                   : QByteArray("WEATHER-PATTERN[4] (10,10;100,10;100,100) 900 1 HORIZONTAL 0\n"
                                                "4 5S (50,50)\n");
    if (SWeatherWizard::importWeatherBytes(scenario, held, QStringLiteral("held.weather")).created != 1)
        std::abort();
    // Keeps both the pointer and the text: the pointer shows a replaced or moved pattern, the text
    // a changed one.
    SWeather3D *first = scenario->weatherPatterns().constFirst();
    const QByteArray before = fuzzWeatherText({first});

    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const SWeatherWizard::ImportResult result =
        SWeatherWizard::importWeatherBytes(scenario, bytes, QStringLiteral("fuzz.weather"));
    if (scenario->weatherPatterns().constFirst() != first || fuzzWeatherText({first}) != before)
        std::abort();
    // The reported count must match the list exactly: the held pattern plus one entry for each
    // pattern created.
    if (scenario->weatherPatterns().size() != 1 + result.created)
        std::abort();
    QList<SWeather3D *> imported;
    // Starts at 1 to pass over the held pattern.
    for (qsizetype i = 1; i < scenario->weatherPatterns().size(); ++i) {
        SWeather3D *pattern = scenario->weatherPatterns().at(i);
        // An imported pattern must be numbered above the held 4, even if the file itself says 4,
        // so that the two cannot share a number.
        if (pattern->points().size() < 3 || !fuzzWeatherFinite(pattern) || pattern->patternNumber() <= 4)
            std::abort();
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints()) {
            static const QStringList units{"NS", "US", "MS", "S", "M", "H", "D"};
            bool ok = false;
            // The time text must parse as a whole in the C locale. Zero is accepted; a negative,
            // infinite or unreadable time is not.
            const double time = QLocale::c().toDouble(waypoint->timeText(), &ok);
            if (!units.contains(waypoint->timeUnit()) || !ok || !std::isfinite(time) || time < 0)
                std::abort();
        }
        imported.append(pattern);
    }
    for (const QString &line : result.log)
        if (line.startsWith(QLatin1String("ERROR: Invalid line")) && !line.contains(QLatin1String("fuzz.weather")))
            std::abort();

    // Written and read back: the same patterns.
    if (!imported.isEmpty()) {
        // Only the imported patterns are written, so the second scenario, which starts without the
        // held one, should create exactly that many.
        const QByteArray written = fuzzWeatherText(imported);
        // The settings are copied before the import so that the text is read under the same
        // coordinate system it was written in.
        auto *again = new S3DVisualizerScenario;
        visualizer->addScenario(again);
        *again->configGlobal()->settings() = *settings;
        const SWeatherWizard::ImportResult reread =
            SWeatherWizard::importWeatherBytes(again, written, QStringLiteral("again.weather"));
        QList<SWeather3D *> readBack;
        for (const QPointer<SWeather3D> &pattern : again->weatherPatterns())
            readBack.append(pattern.data());
        // The count is compared first, because the loop below uses positions in one list to index
        // the other.
        if (reread.created != imported.size())
            std::abort();
        // Compares the number of points and waypoints and the polarization. Coordinates are left
        // out: they passed through text with seven decimals and may come back rounded.
        for (qsizetype i = 0; i < imported.size(); ++i)
            if (imported.at(i)->points().size() != readBack.at(i)->points().size()
                || imported.at(i)->waypoints().size() != readBack.at(i)->waypoints().size()
                || imported.at(i)->polarization() != readBack.at(i)->polarization())
                std::abort();
        visualizer->removeScenario(again);
    }
    visualizer->removeScenario(scenario);
    return 0;
}
