// A weather pattern's text form: the points are the pieces with a "," between
// the first "(" and the first ")" (none when either is missing or the ")"
// comes first); every number stored is finite, every point lies at the
// pattern's height, and the point text reads back as the polygon.
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// Built on the first call and handed back on each later one, so all inputs of a process share one
// scenario. It is created after the QApplication.
S3DVisualizerScenario *fuzzWeatherScenario()
{
    static S3DVisualizerScenario *scenario = nullptr;
    if (scenario)
        return scenario;
    // QApplication keeps references to argc and argv for its whole life, so they are static like
    // the application itself.
    static int argc = 1;
    static char name[] = "fuzz_weather_text";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(scenario);
    return scenario;
}

// Counts the points straight from the text, as a yardstick for the parsed pattern: "(1,2;3;4,5)"
// has three pieces, two of them with a comma, so 2.
qsizetype expectedPoints(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close < open)
        return 0;
    qsizetype count = 0;
    // Empty brackets still split into one empty piece, which has no comma and counts as 0.
    const QStringList pieces = text.mid(open + 1, close - open - 1).split(QLatin1Char(';'));
    for (const QString &piece : pieces)
        if (piece.contains(QLatin1Char(',')))
            ++count;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    S3DVisualizerScenario *scenario = fuzzWeatherScenario();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SWeather3D pattern(text, scenario);

    if (pattern.points().size() != expectedPoints(text))
        std::abort();
    const double height = pattern.height();
    if (!std::isfinite(height) || !std::isfinite(pattern.intensity()))
        std::abort();
    for (const SVector3 &p : pattern.points())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.z != height)
            std::abort();

    const QStringList numbers = pattern.pointsText().split(QLatin1Char(' '));
    // A pattern without points must still give six blank-separated pieces; returning here also
    // keeps first() below off an empty list.
    if (pattern.points().isEmpty()) {
        if (numbers.size() != 6)
            std::abort();
        return 0;
    }
    // Three numbers a point; this must hold before the indexed reads in the loop.
    if (numbers.size() != pattern.points().size() * 3)
        std::abort();
    for (qsizetype i = 0; i < pattern.points().size(); ++i) {
        const SVector3 &p = pattern.points().at(i);
        bool okX = false, okY = false, okZ = false;
        if (numbers.at(3 * i).toDouble(&okX) != p.x || numbers.at(3 * i + 1).toDouble(&okY) != p.y
            || numbers.at(3 * i + 2).toDouble(&okZ) != p.z || !okX || !okY || !okZ)
            std::abort();
    }
    if (pattern.firstPoint() != pattern.points().first())
        std::abort();
    return 0;
}
