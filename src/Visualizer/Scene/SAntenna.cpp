/*
 * Loads antenna gain patterns from files of four formats and turns them into a reach for each of
 * 360 degrees. readConfiguration() finds the pattern count and resolutions, and loadPatternFile()
 * picks the reader by m_patternFormat. The readers fill m_gains, one row per pattern, and
 * computeRanges() derives m_ranges from it. Format 0 takes its pattern count from the file; the
 * others need count and resolution set beforehand. Lines that cannot be used are skipped, and many
 * of them are gathered into one warning per file.
 */
#include "Visualizer/Scene/SAntenna.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// A gain no point of a file reached: far enough below any real gain that
// its reach is nil.
constexpr double antennaUnreachedGain = -10000.0;

// Without an application or its window the message is dropped, so the readers also work without a
// user interface.
void antennaLogMessage(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            gui->writeToErrorLog(text, false);
}

// Counting "\r" as blank lets files with Windows line ends read like any other.
bool antennaIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the same bytes, not a copy, so the underlying data must outlive it.
QByteArrayView antennaTrimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && antennaIsBlank(text[begin]))
        ++begin;
    while (end > begin && antennaIsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The lines of a whole file, trimmed, with their numbers from 1.
class AntennaLines
{
public:
    // Keeps a reference only; the data must live as long as this object and the lines it hands
    // out.
    explicit AntennaLines(const QByteArray &data) : m_data(data) {}

    // A last line without a newline is still delivered, while a newline at the very end adds no
    // empty line after it.
    bool next(QByteArrayView &line)
    {
        if (m_pos >= m_data.size())
            return false;
        qsizetype end = m_data.indexOf('\n', m_pos);
        if (end < 0)
            end = m_data.size();
        line = antennaTrimmed(QByteArrayView(m_data).sliced(m_pos, end - m_pos));
        m_pos = end + 1;
        // Counts blank and comment lines as well, so that the numbers in warnings match the file.
        ++m_number;
        return true;
    }
    // The next line that is neither empty nor a "#" comment.
    bool nextSignificant(QByteArrayView &line)
    {
        while (next(line))
            if (!line.isEmpty() && line[0] != '#')
                return true;
        return false;
    }
    int number() const { return m_number; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
    int m_number = 0;
};

// At most `limit` words of the line, split at white space; the count of
// words found (never more than the limit).
int antennaWords(QByteArrayView line, QByteArrayView *words, int limit)
{
    // Reaching the limit does not tell whether more words follow. A caller that needs an exact
    // count has to ask for more than it expects. Entries past the returned count keep their old
    // contents.
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && count < limit) {
        while (i < n && antennaIsBlank(line[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !antennaIsBlank(line[i]))
            ++i;
        words[count++] = line.sliced(start, i - start);
    }
    return count;
}

// The same, split at ":" or ","; each word trimmed, empty ones dropped.
int antennaKeyedWords(QByteArrayView line, QByteArrayView *words, int limit)
{
    int count = 0;
    qsizetype start = 0;
    const qsizetype n = line.size();
    while (start <= n && count < limit) {
        qsizetype end = start;
        while (end < n && line[end] != ':' && line[end] != ',')
            ++end;
        const QByteArrayView word = antennaTrimmed(line.sliced(start, end - start));
        // Dropping empty words means that "A::5" gives "A" and "5", and a trailing comma adds
        // nothing.
        if (!word.isEmpty())
            words[count++] = word;
        start = end + 1;
    }
    return count;
}

// Ignores letter case for ASCII letters only; other bytes must match exactly.
bool antennaSameWord(QByteArrayView word, QByteArrayView keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char a = word[i];
        char b = keyword[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// Finds the keyword anywhere in the line, also inside a longer word.
bool antennaContainsWord(QByteArrayView line, QByteArrayView keyword)
{
    for (qsizetype i = 0; i + keyword.size() <= line.size(); ++i)
        if (antennaSameWord(line.sliced(i, keyword.size()), keyword))
            return true;
    return false;
}

// Whole words only, in the C notation whatever the locale; a number that
// is not finite is no number.
bool antennaReal(QByteArrayView word, double &value)
{
    // std::from_chars does not accept a leading plus sign, so one is stepped over.
    const char *begin = word.data();
    const char *end = begin + word.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    // The whole word must be used up: "12dB" is refused, not read as 12. The finite test is needed
    // because from_chars also accepts words such as "inf" and "nan".
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Takes whole numbers only: "3.0" is refused, as is a value beyond 64 bits.
bool antennaInteger(QByteArrayView word, qint64 &value)
{
    const char *begin = word.data();
    const char *end = begin + word.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A count or resolution as the parameters and files give it: a value that
// is no number (or beyond an int) is 0.
int antennaCount(QByteArrayView word)
{
    // "36x" and "3000000000" both come out as 0. The readers in turn refuse a count or resolution
    // of 0, so bad text ends in no table rather than an odd one.
    qint64 value = 0;
    if (!antennaInteger(antennaTrimmed(word), value) || value > std::numeric_limits<int>::max()
        || value < std::numeric_limits<int>::min())
        return 0;
    return int(value);
}

// Lines that point outside the tables have no meaning; each is skipped,
// and the file gets one warning naming the first of them.
class AntennaSkippedLines
{
public:
    void note(int line, const char *reason)
    {
        // Only the first line and its reason are kept; later ones just raise the count.
        if (m_count++ == 0) {
            m_line = line;
            m_reason = QLatin1String(reason);
        }
    }
    void report(const QString &fileName) const
    {
        if (m_count == 0)
            return;
        QString text = QStringLiteral("Warning: antenna file %1, line %2: %3; the line is skipped")
                           .arg(fileName)
                           .arg(m_line)
                           .arg(m_reason);
        // With five skipped lines the text names the first and adds "and 4 more like it".
        if (m_count > 1)
            text += QStringLiteral(", and %1 more like it").arg(m_count - 1);
        antennaLogMessage(text + QLatin1Char('.'));
    }

private:
    int m_count = 0;
    int m_line = 0;
    QString m_reason;
};

// False only when the file cannot be opened. An empty file counts as read and gives no lines.
bool antennaReadFile(const QString &fileName, QByteArray &data)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        antennaLogMessage(QStringLiteral("Error Opening Antenna file, File: %1").arg(fileName));
        return false;
    }
    data = file.readAll();
    return true;
}

// The index at which a point `delta` degrees past the last one is written
// (`steps` entries per full turn), or -1 when it lies beyond `last`.
qint64 antennaNextIndex(qint64 from, double delta, qint64 steps, qint64 last)
{
    // At 360 steps a move of 2.5 degrees goes 3 entries on; at 72 steps a move of 2 degrees is 0.4
    // steps and still goes 1 on, so a new point does not overwrite the one before.
    const double d = delta * double(steps) / 360.0;
    const double index = d <= 1.0 ? double(from + 1) : double(from) + std::ceil(d);
    // Compared as a double before the cast, since a huge angle may not fit an integer. The negated
    // form also turns away a value that is not a number.
    if (!(index <= double(last)))
        return -1;
    return qint64(index);
}

// Entries from+1 to to-1 step linearly from `from`'s gain g0 towards g,
// the point itself standing `d` steps away.
void antennaInterpolate(std::vector<double> &row, qint64 from, qint64 to, double g0, double g, double d)
{
    // With g0 = 0, g = -10 and d = 2.5 the point lands on entry 3, and entries 1 and 2 become -4
    // and -8. The slope uses the unrounded distance. For d up to 1 the two entries are neighbours
    // and the loop does not run.
    for (qint64 k = 1; from + k < to; ++k)
        row[size_t(from + k)] = g0 + (g - g0) * double(k) / d;
}

// The value named by a parameter of the interface or, where it has none,
// of the subnet the interface connects to.
bool antennaSetting(SInterface *interface, const QString &keyword, QString &value)
{
    // The interface's own value wins over the subnet's.
    if (interface->getVariable(keyword, 0, value))
        return true;
    SAbstractComponent *subnet = interface->connectedElement();
    if (!subnet)
        return false;
    // Other kinds of connected element are not asked, even if they hold a parameter of that name.
    const SComponentKind kind = subnet->type();
    if (kind != SComponentKind::WiredSubnet && kind != SComponentKind::WirelessSubnet
        && kind != SComponentKind::Satellite)
        return false;
    return subnet->getVariable(keyword, 0, value);
}

} // namespace

// Only stores its arguments. The third file name goes to m_loadedPatternFile, where
// readConfiguration() picks it up; no file is read before that call.
SAntenna::SAntenna(int interfaceIndex, int currentPattern, double transmitPower, double receiveThreshold,
                   double antennaHeight, double frequency, double antennaLoss, double systemLoss,
                   int propagationModel, double baseGain, int patternFormat, const QString &firstFile,
                   const QString &secondFile, const QString &thirdFile)
    : m_transmitPower(transmitPower),
      m_receiveThreshold(receiveThreshold),
      m_antennaHeight(antennaHeight),
      m_frequency(frequency),
      m_antennaLoss(antennaLoss),
      m_systemLoss(systemLoss),
      m_propagationModel(propagationModel),
      m_baseGain(baseGain),
      m_patternFormat(patternFormat),
      m_firstPatternFile(firstFile),
      m_secondPatternFile(secondFile),
      m_loadedPatternFile(thirdFile),
      m_interfaceIndex(interfaceIndex),
      m_currentPattern(currentPattern)
{
}

SAntenna::~SAntenna() = default;

// An index outside the loaded patterns is ignored and the present choice stays. While the pattern
// count is 0, every index is ignored.
void SAntenna::setCurrentPattern(int index)
{
    if (index >= 0 && index < m_patternCount)
        m_currentPattern = index;
}

void SAntenna::freeTables()
{
    // Assigning new tables gives the memory back, which clear() would not have to do.
    m_gains = Table();
    m_ranges = Table();
}

// Gathers the settings first and loads the files after, because the readers of formats 1 to 3 size
// their tables from the count and resolutions found here. A null scenario stands for the
// application's current one.
void SAntenna::readConfiguration(unsigned int nodeId, S3DVisualizerScenario *scenario)
{
    // Copied before anything is loaded, as loadPatternFile() overwrites m_loadedPatternFile. Empty
    // names are left out and the rest move up: with only the second name set, that file is treated
    // as the first.
    QStringList names;
    for (const QString &name : {m_firstPatternFile, m_secondPatternFile, m_loadedPatternFile})
        if (!name.isEmpty())
            names.append(name);

    // Format 0 skips the lookup, since its file declares the pattern count and its rows have fixed
    // length.
    if (m_patternFormat >= 1 && m_patternFormat <= 3) {
        if (!scenario)
            if (SVisualizerApp *app = SVisualizerApp::existingInstance())
                scenario = app->currentScenario();
        // The range test comes before the cast, so a large id cannot become a negative one.
        SAbstractComponent *element = scenario && nodeId <= unsigned(std::numeric_limits<int>::max())
                                          ? scenario->getNodeById(int(nodeId))
                                          : nullptr;
        auto *node = qobject_cast<SAbstractPoint *>(element);
        // Without the node the settings are unknown, so no file is loaded either.
        if (!node)
            return;
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        SInterface *interface = nullptr;
        // Matched by the interface's own index, not by its position in the list.
        for (SInterface *candidate : std::as_const(interfaces))
            if (candidate && candidate->index() == m_interfaceIndex) {
                interface = candidate;
                break;
            }
        // If no interface matches, the count and resolutions the object already has stay in force,
        // and loading still goes ahead.
        if (interface) {
            const QString countKey = QStringLiteral("ANTENNA-PATTERN-NUM-PATTERNS");
            const QString azimuthKey = QStringLiteral("ANTENNA-PATTERN-AZIMUTH-RESOLUTION");
            const QString elevationKey = QStringLiteral("ANTENNA-PATTERN-ELEVATION-RESOLUTION");
            QString value;
            // "YES" in any letter case sends the lookup to the antenna model named by
            // ANTENNA-MODEL; otherwise the interface or its subnet supplies the numbers directly.
            const bool fromModel =
                antennaSetting(interface, QStringLiteral("DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY"), value)
                && value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
            if (fromModel) {
                QString modelName;
                antennaSetting(interface, QStringLiteral("ANTENNA-MODEL"), modelName);
                const SAntennaModel *model = nullptr;
                for (const SAntennaModel *candidate : scenario->antennaModelHandler()->models())
                    if (candidate && candidate->modelName().compare(modelName, Qt::CaseInsensitive) == 0) {
                        model = candidate;
                        break;
                    }
                // A model name that is not found changes nothing, and a key the model lacks leaves
                // its member as it was.
                if (model) {
                    if (model->getVariable(countKey, 0, value))
                        m_patternCount = antennaCount(value.toLatin1());
                    if (model->getVariable(azimuthKey, 0, value))
                        m_azimuthResolution = antennaCount(value.toLatin1());
                    if (model->getVariable(elevationKey, 0, value))
                        m_elevationResolution = antennaCount(value.toLatin1());
                }
            } else {
                if (antennaSetting(interface, countKey, value))
                    m_patternCount = antennaCount(value.toLatin1());
                if (antennaSetting(interface, azimuthKey, value))
                    m_azimuthResolution = antennaCount(value.toLatin1());
                if (antennaSetting(interface, elevationKey, value))
                    m_elevationResolution = antennaCount(value.toLatin1());
            }
        }
    }

    if (!names.isEmpty()) {
        m_firstPatternFile = names.at(0);
        // For other formats the name is kept but nothing is read.
        if (m_patternFormat >= 0 && m_patternFormat <= 3)
            loadPatternFile(names.at(0));
    }
    if (names.size() >= 2)
        m_secondPatternFile = names.at(1);
    // Loaded after the first file, through the same members: in formats 1 to 3 the tables
    // allocated for this file replace those of the first. The second file is only remembered by
    // name.
    if (names.size() == 3)
        loadPatternFile(names.at(2));
}

// The name is recorded even if it is empty or the file turns out unreadable.
void SAntenna::loadPatternFile(const QString &fileName)
{
    m_loadedPatternFile = fileName;
    if (fileName.isEmpty())
        return;
    switch (m_patternFormat) {
    case 0:
        readTablePatternFile(fileName);
        break;
    case 1:
        readAzimuthPatternFile(fileName);
        break;
    case 2:
        readGridPatternFile(fileName);
        break;
    case 3:
        readNsmaPatternFile(fileName);
        break;
    default:
        break;
    }
    // The reader's return value is not used; the state it left in the object decides whether
    // ranges are computed.
    if (m_patternCount != 0 && hasBothPatterns())
        computeRanges();
}

// Fills a reach for each whole degree from the gain nearest to it. The gain counts twice in the
// exponent, so 10 more gain makes the reach ten times as long under model 0, and about 3.16 times
// under the other, which takes a square root.
void SAntenna::computeRanges()
{
    // Any model other than 0 is treated as 1, and the member itself is changed.
    if (m_propagationModel != 0)
        m_propagationModel = 1;
    // A frequency that gives no wavelength gives no reach at all rather
    // than an infinite one.
    const double wavelength = m_frequency > 0.0 ? 300000000.0 / m_frequency : std::numeric_limits<double>::quiet_NaN();
    // Covers the case of the two tables differing in row count, so neither is indexed past its
    // end.
    const size_t rows = std::min(m_gains.size(), m_ranges.size());
    for (size_t p = 0; p < rows; ++p) {
        const std::vector<double> &gains = m_gains[p];
        std::vector<double> &ranges = m_ranges[p];
        if (gains.empty())
            continue;
        // At 72 steps, degree 2 gives (288 + 360) / 720 = entry 0 and degree 3 gives (432 + 360) /
        // 720 = entry 1. Capping at the last entry matters for rows of exactly 360 gains as well
        // as for shorter ones.
        const qint64 last = qint64(gains.size()) - 1;
        for (qint64 degree = 0; degree < 360 && degree < qint64(ranges.size()); ++degree) {
            // Degree i is the step nearest to it, whatever the resolution.
            const qint64 index = std::min(last, (2 * degree * m_tableSteps + 360) / 720);
            const double g = gains[size_t(index)];
            const double e = (m_transmitPower - m_receiveThreshold - m_systemLoss - 2.0 * m_antennaLoss + 2.0 * g) / 20.0;
            if (m_propagationModel == 0)
                ranges[size_t(degree)] = std::pow(10.0, e) * wavelength / 12.566370614359172;
            else
                ranges[size_t(degree)] = std::sqrt(std::pow(10.0, e) * m_antennaHeight * m_antennaHeight);
        }
    }
}

// The readers ask this before they open the file or touch the tables, so a refused resolution
// leaves earlier tables in place.
bool SAntenna::resolutionAccepted(const QString &fileName, int steps, const char *which)
{
    if (steps >= 1)
        return true;
    antennaLogMessage(QStringLiteral("Warning: antenna file %1 not read: the %2 resolution %3 is below 1.")
                          .arg(fileName, QLatin1String(which))
                          .arg(steps));
    return false;
}

// Sets up one gain row and one range row per pattern. The old tables go first, so after a refusal
// both are empty. m_patternCount is left alone; a caller that wants it cleared does so itself.
bool SAntenna::allocateTables(const QString &fileName, qint64 rowLength, double fill)
{
    freeTables();
    if (m_patternCount <= 0)
        return false;
    // The reach rows of 360 entries count as much as the gain rows.
    if (qint64(m_patternCount) * (rowLength + 360) > maxTableEntries) {
        antennaLogMessage(QStringLiteral("Warning: antenna file %1 not read: %2 patterns of %3 gains and 360 "
                                         "ranges exceed the limit of %4 entries.")
                              .arg(fileName)
                              .arg(m_patternCount)
                              .arg(rowLength)
                              .arg(maxTableEntries));
        return false;
    }
    m_gains.assign(size_t(m_patternCount), std::vector<double>(size_t(rowLength), fill));
    m_ranges.assign(size_t(m_patternCount), std::vector<double>(360, 0.0));
    return true;
}

// Format 0: a line with the pattern count, then lines of pattern, azimuth and gain. "0 90 -3.5"
// sets entry 90 of pattern 0. Azimuths not listed stay at the unreached gain, and the base gain is
// not added in this format.
bool SAntenna::readTablePatternFile(const QString &fileName)
{
    QByteArray data;
    if (!antennaReadFile(fileName, data))
        return false;
    AntennaSkippedLines skipped;
    AntennaLines lines(data);
    QByteArrayView line;
    QByteArrayView words[5];
    while (lines.nextSignificant(line)) {
        // Five words are asked for so that a line of four or more can be told from one of exactly
        // three. The line is not empty, so words[0] is set.
        const int count = antennaWords(line, words, 5);
        if (antennaSameWord(words[0], "NUMBER-OF-RADIATION-PATTERNS")) {
            if (count < 2) {
                skipped.note(lines.number(), "the pattern count is missing");
                continue;
            }
            // A further count line starts over: gains read up to then are dropped.
            freeTables();
            m_patternCount = antennaCount(words[1]);
            m_tableSteps = 360;
            if (m_patternCount < 0) {
                antennaLogMessage(QStringLiteral("Warning: antenna file %1, line %2: a pattern count of %3 is "
                                                 "refused.")
                                      .arg(fileName)
                                      .arg(lines.number())
                                      .arg(m_patternCount));
                // Cleared so that loadPatternFile() does not go on to compute ranges; the same
                // holds for a refused allocation below.
                m_patternCount = 0;
            } else if (m_patternCount != 0 && !allocateTables(fileName, 360, antennaUnreachedGain)) {
                m_patternCount = 0;
            }
            continue;
        }
        // Lines of any other shape are passed over without a warning; only three-word lines that
        // make no sense are noted.
        if (antennaSameWord(words[0], "STEERABLE-PATTERN-SET-REPEAT-ANGLE") || count != 3)
            continue;
        qint64 pattern = 0;
        qint64 azimuth = 0;
        double value = 0.0;
        if (!antennaInteger(words[0], pattern) || !antennaInteger(words[1], azimuth) || !antennaReal(words[2], value))
            skipped.note(lines.number(), "a value is not a number");
        else if (m_gains.empty())
            skipped.note(lines.number(), "no pattern count precedes it");
        else if (pattern < 0 || pattern >= qint64(m_gains.size()))
            skipped.note(lines.number(), "the pattern index is out of range");
        else if (azimuth < 0 || azimuth > 359)
            skipped.note(lines.number(), "the azimuth is outside 0 to 359");
        else
            m_gains[size_t(pattern)][size_t(azimuth)] = value;
    }
    skipped.report(fileName);
    return true;
}

// Format 1: the number of points, then lines of azimuth and gain, with patterns following one
// another. Where a new pattern begins is told from the points themselves. Gaps between points are
// interpolated.
bool SAntenna::readAzimuthPatternFile(const QString &fileName)
{
    if (m_patternCount < 1)
        return false;
    if (!resolutionAccepted(fileName, m_azimuthResolution, "azimuth"))
        return false;
    QByteArray data;
    if (!antennaReadFile(fileName, data))
        return false;
    const qint64 steps = m_azimuthResolution;
    // One entry more than the steps: entry 0 stands for the start of the turn and entry `steps`
    // for its end.
    if (!allocateTables(fileName, steps + 1, antennaUnreachedGain))
        return false;
    m_tableSteps = steps;

    AntennaSkippedLines skipped;
    AntennaLines lines(data);
    QByteArrayView line;
    QByteArrayView words[2];
    qint64 points = 0;
    // The count covers every significant line that follows, including those skipped as unusable.
    if (lines.nextSignificant(line))
        points = std::max(0, antennaCount(line));

    const qint64 patterns = qint64(m_gains.size());
    // `pattern` is the row being filled and `last` its latest written entry; a0 and g0 are the
    // azimuth and gain of the latest accepted point, from which the next one is measured.
    qint64 pattern = -1;
    qint64 last = -1;
    double a0 = 0.0;
    double g0 = 0.0;
    for (qint64 n = 0; n < points && lines.nextSignificant(line); ++n) {
        double a = 0.0;
        double g = 0.0;
        if (antennaWords(line, words, 2) < 2) {
            skipped.note(lines.number(), "it holds fewer than two values");
            continue;
        }
        if (!antennaReal(words[0], a) || !antennaReal(words[1], g)) {
            skipped.note(lines.number(), "a value is not a number");
            continue;
        }
        // A pattern starts with the first point, after a row filled to its end, or when the
        // azimuth returns to 0. The last > 0 test keeps a repeated 0 at the start from opening
        // another pattern.
        const bool restart = pattern < 0 || last == steps || (a == 0.0 && last > 0);
        if (restart) {
            // The pattern being left is completed by holding its last gain up to the end of the
            // turn.
            if (pattern >= 0)
                for (qint64 k = last + 1; k <= steps; ++k)
                    m_gains[size_t(pattern)][size_t(k)] = g0;
            if (pattern + 1 >= patterns) {
                // The last pattern is complete: later points can only
                // start others, which do not exist either.
                if (pattern >= 0)
                    last = steps;
                skipped.note(lines.number(), "it starts a pattern beyond the last one");
                continue;
            }
            ++pattern;
            // The first point goes to entry 0 whatever its azimuth; a0 keeps the real angle for
            // measuring the next one.
            last = 0;
            m_gains[size_t(pattern)][0] = g;
        } else if (a > a0) {
            // Counted from the previous point's entry, not from azimuth 0. At 360 steps, azimuths
            // 0, 0.5 and 1 land on entries 0, 1 and 2.
            const qint64 index = antennaNextIndex(last, a - a0, steps, steps);
            if (index < 0) {
                skipped.note(lines.number(), "it lies beyond the last entry of the pattern");
                continue;
            }
            std::vector<double> &row = m_gains[size_t(pattern)];
            antennaInterpolate(row, last, index, g0, g, (a - a0) * double(steps) / 360.0);
            row[size_t(index)] = g;
            last = index;
        } else {
            // A point that does not move forward is dropped silently, and a0 and g0 keep their
            // values.
            continue;
        }
        a0 = a;
        g0 = g;
    }
    // Added after all interpolation, once per load, because the rows were newly allocated above.
    // Entries no point reached are raised as well.
    for (std::vector<double> &row : m_gains)
        for (double &gain : row)
            gain += m_baseGain;
    skipped.report(fileName);
    return true;
}

// Format 2: lines of elevation, azimuth and gain forming a grid per pattern. Only one elevation
// row ends up in the tables: the one holding the largest gain of all patterns, used for every
// pattern.
bool SAntenna::readGridPatternFile(const QString &fileName)
{
    if (m_patternCount < 1)
        return false;
    // The second resolution is looked at only if the first passes, so at most one warning appears.
    if (!resolutionAccepted(fileName, m_azimuthResolution, "azimuth")
        || !resolutionAccepted(fileName, m_elevationResolution, "elevation"))
        return false;
    QByteArray data;
    if (!antennaReadFile(fileName, data))
        return false;
    const qint64 steps = m_azimuthResolution;
    const qint64 lastRow = m_elevationResolution;
    if (!allocateTables(fileName, steps + 1, 0.0))
        return false;
    m_tableSteps = steps;

    // A row the file does not give is a copy of the row before it, so a
    // pattern's grid keeps only the rows written, each with the first grid
    // row it stands for: the memory follows the file, not the resolutions.
    struct WrittenRow
    {
        // Rows are appended in rising order of this index, which the final lookup relies on.
        qint64 first;
        std::vector<double> cells;
    };
    const qint64 patterns = qint64(m_gains.size());
    std::vector<std::vector<WrittenRow>> grids(static_cast<size_t>(patterns));

    AntennaSkippedLines skipped;
    AntennaLines lines(data);
    QByteArrayView line;
    QByteArrayView words[3];
    qint64 pattern = -1;
    // Counts cells over all patterns, to be held against the same limit as the tables.
    qint64 writtenCells = 0;
    bool pastLastPattern = false;
    qint64 row = 0;
    double e0 = 0.0;
    qint64 column = 0;
    double a0 = 0.0;
    double g0 = 0.0;
    // Fills the rest of the current row with its last gain and marks it full. It needs a started
    // pattern, since it works on that pattern's newest row.
    auto finishRow = [&]() {
        std::vector<double> &cells = grids[size_t(pattern)].back().cells;
        for (qint64 k = column + 1; k <= steps; ++k)
            cells[size_t(k)] = g0;
        column = steps;
    };
    while (lines.nextSignificant(line)) {
        double e = 0.0;
        double a = 0.0;
        double g = 0.0;
        if (antennaWords(line, words, 3) < 3) {
            skipped.note(lines.number(), "it holds fewer than three values");
            continue;
        }
        if (!antennaReal(words[0], e) || !antennaReal(words[1], a) || !antennaReal(words[2], g)) {
            skipped.note(lines.number(), "a value is not a number");
            continue;
        }
        // Elevation 0 with azimuth 0 opens a new pattern, so the row in hand is completed first.
        if (e == 0.0 && a == 0.0) {
            if (pattern >= 0 && !pastLastPattern)
                finishRow();
            if (pattern + 1 >= patterns) {
                // From here on, points are skipped until the end of the file. The last real row
                // was finished just above, and the flag keeps it from being finished again.
                pastLastPattern = true;
                skipped.note(lines.number(), "it starts a pattern beyond the last one");
                continue;
            }
            ++pattern;
            // Counted but not tested: there is at most one such row per pattern, and
            // allocateTables() has already limited those.
            writtenCells += steps + 1;
            grids[size_t(pattern)].push_back({0, std::vector<double>(size_t(steps + 1), 0.0)});
            grids[size_t(pattern)].back().cells[0] = g;
            row = 0;
            e0 = 0.0;
            column = 0;
            a0 = a;
            g0 = g;
            continue;
        }
        if (pattern < 0) {
            skipped.note(lines.number(), "the file does not start at elevation 0, azimuth 0");
            continue;
        }
        if (pastLastPattern) {
            skipped.note(lines.number(), "it belongs to a pattern beyond the last one");
            continue;
        }
        // A full row ends by itself: the next point opens a new row even if its azimuth is not 0.
        // A row that is not full ends when the azimuth returns to 0 at a higher elevation.
        const bool rowFull = column == steps;
        if (!rowFull && !(a == 0.0 && e > e0)) {
            // A point that does not move forward within the row is dropped without a note.
            if (!(a > a0))
                continue;
            // The same placing as in the azimuth format, with the row's latest column as the
            // starting point.
            const qint64 index = antennaNextIndex(column, a - a0, steps, steps);
            if (index < 0) {
                skipped.note(lines.number(), "it lies beyond the last entry of the row");
                continue;
            }
            std::vector<double> &cells = grids[size_t(pattern)].back().cells;
            antennaInterpolate(cells, column, index, g0, g, (a - a0) * double(steps) / 360.0);
            cells[size_t(index)] = g;
            column = index;
            a0 = a;
            g0 = g;
            continue;
        }
        // A new row: the later elevation decides how many rows on.
        const double s = (e - e0) * double(lastRow) / 180.0;
        // With 90 elevation steps over 180 degrees, going from elevation 0 to 10 is 5 steps and
        // leads to row 5; rows 1 to 4 then count as copies of row 0. A move of one step or less
        // still goes one row on.
        const double next = s <= 1.0 ? double(row + 1) : double(row) + std::ceil(s);
        if (!(next <= double(lastRow))) {
            skipped.note(lines.number(), "it lies beyond the last elevation row");
            continue;
        }
        // A file that writes many rows of a fine grid could need far more
        // than the tables do; such a file is refused as a whole.
        writtenCells += steps + 1;
        if (writtenCells > maxTableEntries) {
            antennaLogMessage(QStringLiteral("Warning: antenna file %1 not read: its grid rows exceed the limit "
                                             "of %2 entries.")
                                  .arg(fileName)
                                  .arg(maxTableEntries));
            // The tables were allocated before reading began, so they are released here too and no
            // blank gains remain.
            freeTables();
            return false;
        }
        // Must come before the new row is appended, because finishRow() works on the newest one.
        if (!rowFull)
            finishRow();
        row = qint64(next);
        grids[size_t(pattern)].push_back({row, std::vector<double>(size_t(steps + 1), 0.0)});
        grids[size_t(pattern)].back().cells[0] = g;
        column = 0;
        e0 = e;
        a0 = a;
        g0 = g;
    }
    // Completes the row the file ended in. If a pattern beyond the last one was met, that was
    // already done.
    if (pattern >= 0 && !pastLastPattern)
        finishRow();

    // The largest cell, first found scanning pattern by pattern, row by row:
    // a copied row can never be strictly larger than the row it copies, so
    // the rows written are enough; a pattern no point reached is all base.
    const double baseOnly = m_baseGain + 0.0;
    // Starts from the very first cell, and only a strictly larger one replaces it, so among equal
    // gains the first found decides the row.
    double best = grids[0].empty() ? baseOnly : m_baseGain + grids[0].front().cells[0];
    qint64 bestRow = 0;
    for (const std::vector<WrittenRow> &grid : grids) {
        if (grid.empty()) {
            if (baseOnly > best) {
                best = baseOnly;
                bestRow = 0;
            }
            continue;
        }
        for (const WrittenRow &written : grid)
            for (double cell : written.cells)
                if (m_baseGain + cell > best) {
                    best = m_baseGain + cell;
                    // The pattern is not recorded: the row applies to all of them.
                    bestRow = written.first;
                }
    }
    // Takes from each pattern the last written row at or before bestRow. If bestRow is 5 and a
    // pattern wrote rows 0 and 8, its row 0 stands for row 5. A pattern without rows gets the base
    // gain throughout.
    for (qint64 p = 0; p < patterns; ++p) {
        std::vector<double> &gains = m_gains[size_t(p)];
        const WrittenRow *source = nullptr;
        for (const WrittenRow &written : grids[size_t(p)]) {
            if (written.first > bestRow)
                break;
            source = &written;
        }
        for (qint64 k = 0; k <= steps; ++k)
            gains[size_t(k)] = m_baseGain + (source ? source->cells[size_t(k)] : 0.0);
    }
    skipped.report(fileName);
    return true;
}

// Format 3: a file of cuts, of which the first suitable one is used. Two layouts are understood: a
// line that starts with the polarisation and gives the number of points, and keyed lines that
// describe the cut before its points.
bool SAntenna::readNsmaPatternFile(const QString &fileName)
{
    if (m_patternCount < 1)
        return false;
    if (!resolutionAccepted(fileName, m_azimuthResolution, "azimuth"))
        return false;
    // This format fills a single row whatever count was configured, and the member keeps that
    // value even if the file cannot be opened.
    m_patternCount = 1;
    QByteArray data;
    if (!antennaReadFile(fileName, data))
        return false;
    const qint64 steps = m_azimuthResolution;
    if (!allocateTables(fileName, steps + 1, antennaUnreachedGain))
        return false;
    m_tableSteps = steps;
    // Stays valid to the end, as the tables are not reallocated after this.
    std::vector<double> &cut = m_gains[0];

    AntennaSkippedLines skipped;
    AntennaLines lines(data);
    QByteArrayView line;
    QByteArrayView words[3];
    bool revised = false;
    bool firstLine = true;
    bool accepted = false;
    QByteArray cutType;
    QByteArray polarisation;
    qint64 declaredPoints = 0;

    // The points of the one cut read, then its half turn so that entry 0
    // holds the gain at 0 degrees.
    auto readCut = [&](qint64 points, bool keyed) {
        // The lambda draws from the same line reader as the main loop, which therefore resumes
        // after the last point. Skipped lines use up the declared number too.
        qint64 previous = 0;
        for (qint64 n = 0; n < points && lines.nextSignificant(line); ++n) {
            // Keyed files separate angle and gain by a comma or colon, the others by white space.
            const int count = keyed ? antennaKeyedWords(line, words, 2) : antennaWords(line, words, 2);
            double angle = 0.0;
            double g = 0.0;
            if (count < 2) {
                skipped.note(lines.number(), "it holds fewer than two values");
                continue;
            }
            if (!antennaReal(words[0], angle) || !antennaReal(words[1], g)) {
                skipped.note(lines.number(), "a value is not a number");
                continue;
            }
            if (angle < -180.0 || angle > 180.0) {
                skipped.note(lines.number(), "the angle is outside -180 to 180");
                continue;
            }
            // Shifts -180..180 to 0..steps, rounding down. At 360 steps, angle -90 goes to entry
            // 90 and angle 90 to entry 270.
            const qint64 index = std::min(steps, qint64((angle + 180.0) * double(steps) / 360.0));
            // Entries in between are interpolated only when moving forward; a point at or behind
            // the previous entry just overwrites its own.
            if (index > previous) {
                const double v = cut[size_t(previous)];
                for (qint64 k = 1; previous + k < index; ++k)
                    cut[size_t(previous + k)] = v + (g - v) * double(k) / double(index - previous);
            }
            cut[size_t(index)] = g;
            previous = index;
        }
        // Swapping the halves brings negative angles behind the positive ones: at 360 steps, angle
        // 90 moves from entry 270 to 90, and -90 from 90 to 270.
        const qint64 half = steps / 2;
        for (qint64 j = 0; j < half; ++j)
            std::swap(cut[size_t(j)], cut[size_t(half + j)]);
    };

    while (lines.nextSignificant(line)) {
        // Only the first significant line decides the layout; REVNUM further down has no effect.
        if (firstLine) {
            firstLine = false;
            revised = antennaContainsWord(line, "REVNUM");
        }
        if (antennaSameWord(line, "NONE"))
            continue;
        if (!revised) {
            const int count = antennaWords(line, words, 2);
            const std::string_view first(words[0].data(), size_t(words[0].size()));
            // Compared with exact letter case, unlike the keys further down.
            if (first == "HH" || first == "VV") {
                // One cut is enough: later ones are passed over, and their points match no key
                // below.
                if (accepted)
                    continue;
                if (count < 2) {
                    skipped.note(lines.number(), "the number of points is missing");
                    continue;
                }
                accepted = true;
                // The count is worked out before the call, which matters because readCut() reuses
                // `words` for the points.
                readCut(std::max(0, antennaCount(words[1])), false);
                continue;
            }
        }
        // Also reached in the other layout for lines that do not start with HH or VV, so keyed
        // descriptions work there as well.
        const int count = antennaKeyedWords(line, words, 2);
        if (count == 0)
            continue;
        const QByteArrayView key = words[0];
        const QByteArrayView value = count > 1 ? words[1] : QByteArrayView();
        if (antennaSameWord(key, "PATCUT")) {
            // Stored in upper case, so the comparison further down does not depend on the file's
            // letter case. The value stays in force until the key appears again.
            cutType = value.toByteArray().toUpper();
        } else if (antennaSameWord(key, "POLARI")) {
            polarisation = value.toByteArray().toUpper();
        } else if (antennaSameWord(key, "NUPOIN")) {
            // A missing or unreadable number gives 0, and the cut is then taken with no points.
            declaredPoints = antennaCount(value);
        } else if (antennaSameWord(key, "XORIEN") || antennaSameWord(key, "YORIEN") || antennaSameWord(key, "ZORIEN")) {
            // Named only so that these lines are not taken for the one that sets off reading
            // below.
            continue;
        } else if (!accepted && (polarisation == "H/H" || polarisation == "V/V")
                   && (cutType == "AZ" || cutType == "H")) {
            // Reached by the first line that is none of the keys above, once polarisation and cut
            // type fit. That line itself is used up; the points are read from the next one on.
            accepted = true;
            readCut(std::max<qint64>(0, declaredPoints), true);
        }
    }
    // Runs whether or not a cut was found; without one, the row holds the unreached gain plus the
    // base gain.
    for (double &gain : cut)
        gain += m_baseGain;
    skipped.report(fileName);
    return true;
}
