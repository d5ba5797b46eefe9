/*
 * Holds 23 display values as QVariants and moves them to and from a small binary file without a
 * header. A constructor stores the defaults, then load passes the file's bytes to fromBytes, where
 * a Reader decodes them place by place until one fails. Saving goes the other way, from toBytes
 * into a save file that is committed at the end. kTypes drives both directions, so it has to agree
 * with defaultValue and the Index places. The path functions decide which file is read and which
 * is written.
 */
#include "Visualizer/Graphs/CGraphSettings.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/StartUp.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>

#include <cmath>

namespace {

// Entry i fixes how place i looks in the file: four bytes for Bool and Int, eleven for QColor, a
// length and its characters for QString. The file does not mark its types, so changing or moving
// an entry makes existing files read wrongly.
constexpr int kTypes[CGraphSettings::ValueCount] = {
    QMetaType::Bool,    QMetaType::QColor, QMetaType::QString, QMetaType::Int,    QMetaType::Int,
    QMetaType::Int,     QMetaType::QColor, QMetaType::QColor,  QMetaType::Bool,   QMetaType::Int,
    QMetaType::Bool,    QMetaType::QColor, QMetaType::QString, QMetaType::Int,    QMetaType::Int,
    QMetaType::Int,     QMetaType::Bool,   QMetaType::QColor,  QMetaType::QColor, QMetaType::QString,
    QMetaType::Bool,    QMetaType::Bool,   QMetaType::Bool,
};

const QLatin1String kFileName("GraphSettings");

// The colour spec bytes the file knows.
constexpr quint8 kInvalidSpec = 0;
constexpr quint8 kRgbSpec = 1;
// Stands in the length field of a null text. It cannot clash with a real length, which is even
// because each character takes two bytes.
constexpr quint32 kNullString = 0xFFFFFFFFu;

void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void putU32(QByteArray &out, quint32 v)
{
    putU16(out, quint16(v >> 16));
    putU16(out, quint16(v & 0xFFFF));
}

// A bounded big-endian cursor: every read first checks that its bytes are
// there, so a length field can never make it reach past the end.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_data(bytes) {}

    qsizetype remaining() const { return m_data.size() - m_pos; }

    bool u8(quint8 &v)
    {
        if (remaining() < 1)
            return false;
        v = quint8(m_data[m_pos++]);
        return true;
    }
    bool u16(quint16 &v)
    {
        quint8 hi = 0;
        quint8 lo = 0;
        // The full width is checked before the first byte is taken, so a number cut off by the end
        // leaves both the cursor and v untouched.
        if (remaining() < 2 || !u8(hi) || !u8(lo))
            return false;
        v = quint16((hi << 8) | lo);
        return true;
    }
    bool u32(quint32 &v)
    {
        quint16 hi = 0;
        quint16 lo = 0;
        if (remaining() < 4 || !u16(hi) || !u16(lo))
            return false;
        v = (quint32(hi) << 16) | lo;
        return true;
    }
    // A 32-bit length in bytes, then big-endian UTF-16 units: a length of 4 followed by 0x0061 and
    // 0x0062 gives "ab".
    bool text(QString &v)
    {
        quint32 bytes = 0;
        if (!u32(bytes))
            return false;
        if (bytes == kNullString) {
            v = QString();
            return true;
        }
        // Checked before anything is allocated: a corrupt length must not
        // make the reader reserve gigabytes.
        if ((bytes & 1u) || qsizetype(bytes) > remaining())
            return false;
        QString s(qsizetype(bytes / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            quint16 unit = 0;
            u16(unit);
            s[i] = QChar(unit);
        }
        // Zero bytes is an empty, not a null, text.
        v = s.isNull() ? QString(QLatin1String("")) : s;
        return true;
    }
    // Eleven bytes: the spec byte, then alpha, red, green, blue and a fifth word that is read but
    // not used. An invalid colour has its words consumed too, so that the next value starts at the
    // right byte.
    bool color(QColor &v)
    {
        quint8 spec = 0;
        quint16 c[5] = {};
        if (remaining() < 11 || !u8(spec))
            return false;
        for (quint16 &word : c)
            u16(word);
        if (spec == kInvalidSpec) {
            v = QColor();
            return true;
        }
        if (spec != kRgbSpec)
            return false;
        v = QColor::fromRgba64(c[1], c[2], c[3], c[0]);
        return true;
    }

private:
    // Only a reference, so the byte array must outlive the reader.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// The added slash keeps /a/bc from counting as inside /a/b. Only folder is cleaned here, so path
// must arrive clean. An empty folder is refused because the bare slash would otherwise match every
// absolute Unix path.
bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString cleanFolder = QDir::cleanPath(folder);
    return path == cleanFolder || path.startsWith(cleanFolder + u'/');
}

QString userFolder()
{
    return QDir::cleanPath(BorvaleManagerApp::userFilePath(QString()));
}

} // namespace

// With factor 0.5 a component of 255 gives 127.5 and is cut to 127; with 1.5 a component of 200
// gives 300 and is capped at 255. The alpha of c is not carried over.
QColor scaleColor(const QColor &c, double factor)
{
    const auto scale = [factor](int component) {
        const int p = int(std::trunc(double(component) * factor));
        // A colour cannot hold a negative component (QColor would turn
        // invalid), so a negative factor gives black rather than nothing.
        return p > 255 ? 255 : (p < 0 ? 0 : p);
    };
    return QColor(scale(c.red()), scale(c.green()), scale(c.blue()), 255);
}

// The defaults go in first because load leaves alone whatever it cannot read. m_path stays empty,
// so savePath looks up the active scenario again when saving, and the file written need not be the
// one read here.
CGraphSettings::CGraphSettings()
{
    storeDefaults();
    const S3DVisualizerScenario *scenario =
        SVisualizerApp::activeScenario();
    if (scenario)
        load(settingsReadPathFor(scenario->fileName(), scenario->isUntitled()));
    else
        load(settingsReadPathFor(QString(), true));
}

CGraphSettings::CGraphSettings(const QString &path)
    : m_path(path)
{
    storeDefaults();
    load(path);
}

CGraphSettings::~CGraphSettings()
{
    saveIfRequested();
}

void CGraphSettings::storeDefaults()
{
    for (int i = 0; i < ValueCount; ++i)
        m_values[i] = defaultValue(i);
}

int CGraphSettings::typeAt(int index)
{
    return index >= 0 && index < ValueCount ? kTypes[index] : QMetaType::UnknownType;
}

// The type returned for each place must match kTypes. Places without a name in Index need a
// default too, as the file holds them all.
QVariant CGraphSettings::defaultValue(int index)
{
    switch (index) {
    case 0: case 8: case 10: case 16: case 20: case 21: case 22:
        return QVariant(true);
    case 1: case 11:
        return QVariant(QColor(Qt::white));
    case 2: case 12: case 19:
        return QVariant(QString());
    case 3: case 4: case 13: case 14: case 15:
        return QVariant(5);
    case 5:
        return QVariant(2);
    case 6:
        return QVariant(QColor(255, 255, 0));
    case 7:
        return QVariant(QColor(255, 255, 255));
    case 9:
        return QVariant(4);
    case 17:
        return QVariant(QColor(128, 128, 128));
    case 18:
        return QVariant(QColor(Qt::black));
    default:
        return QVariant();
    }
}

QVariant CGraphSettings::value(int index) const
{
    if (index < 0 || index >= ValueCount)
        return QVariant();
    return m_values[index];
}

// The check compares types, not contents. The value keeps its own type here and is converted only
// when toBytes writes it.
void CGraphSettings::setValue(int index, const QVariant &v)
{
    if (index < 0 || index >= ValueCount)
        return;
    if (!v.canConvert(QMetaType(kTypes[index])))
        return;
    m_values[index] = v;
}

// The defaults come to 134 bytes: 14 Bool and Int values of 4, 6 colours of 11 and 3 null texts of
// 4. A text that is set adds two bytes for each UTF-16 unit.
QByteArray CGraphSettings::toBytes() const
{
    QByteArray out;
    out.reserve(160);
    for (int i = 0; i < ValueCount; ++i) {
        const QVariant &v = m_values[i];
        switch (kTypes[i]) {
        case QMetaType::Bool:
        case QMetaType::Int:
            // A Bool becomes 0 or 1. A negative Int wraps, so -1 is written as 0xFFFFFFFF, and
            // fromBytes turns it back through qint32.
            putU32(out, quint32(v.toInt()));
            break;
        case QMetaType::QString: {
            const QString s = v.toString();
            if (s.isNull()) {
                putU32(out, kNullString);
                break;
            }
            putU32(out, quint32(s.size()) * 2);
            for (QChar ch : s)
                putU16(out, ch.unicode());
            break;
        }
        case QMetaType::QColor: {
            const QColor c = v.value<QColor>();
            if (!c.isValid()) {
                out.append(char(kInvalidSpec));
                putU16(out, 0xFFFF);
                for (int k = 0; k < 4; ++k)
                    putU16(out, 0);
                break;
            }
            const QRgba64 rgba = c.rgba64();
            out.append(char(kRgbSpec));
            putU16(out, rgba.alpha());
            putU16(out, rgba.red());
            putU16(out, rgba.green());
            putU16(out, rgba.blue());
            putU16(out, 0);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// Each value is stored as soon as it is read, so when place i fails, the places before it hold the
// file's values and i is also their count. Nothing marks where the next value starts, so reading
// cannot resume after a bad one. Bytes after the last value are ignored.
int CGraphSettings::fromBytes(const QByteArray &bytes)
{
    Reader in(bytes);
    for (int i = 0; i < ValueCount; ++i) {
        switch (kTypes[i]) {
        case QMetaType::Bool: {
            quint32 v = 0;
            if (!in.u32(v))
                return i;
            m_values[i] = QVariant(v != 0);
            break;
        }
        case QMetaType::Int: {
            quint32 v = 0;
            if (!in.u32(v))
                return i;
            m_values[i] = QVariant(int(qint32(v)));
            break;
        }
        case QMetaType::QString: {
            QString v;
            if (!in.text(v))
                return i;
            m_values[i] = QVariant(v);
            break;
        }
        case QMetaType::QColor: {
            QColor v;
            if (!in.color(v))
                return i;
            m_values[i] = QVariant(v);
            break;
        }
        default:
            return i;
        }
    }
    return ValueCount;
}

// A file that cannot be opened is passed over silently, which is normal before the first save. An
// empty file does open, yields 0 values and is logged.
void CGraphSettings::load(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // The whole file at once: 23 values are a few hundred bytes, and a
    // picture path of a few kilobytes at most. Anything past that cap cannot
    // be a settings file, and the values it would hold count as unreadable.
    constexpr qint64 kMaxBytes = 1 << 20;
    const QByteArray bytes = file.read(kMaxBytes);
    file.close();
    if (fromBytes(bytes) < ValueCount)
        ConfigLog::error(QStringLiteral("The graph settings file \"%1\" is incomplete or damaged; the values "
                                        "that could not be read keep their defaults.")
                             .arg(QDir::toNativeSeparators(path)));
}

void CGraphSettings::save(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!path.isEmpty())
        QDir().mkpath(folder);
    // A save file: a failed write leaves the previous file whole instead of
    // a truncated one that the next read would take as damaged.
    BUFSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit()) {
        ConfigLog::error(
            QStringLiteral("The graph settings could not be written to \"%1\".").arg(QDir::toNativeSeparators(path)));
    }
}

// The flag is not cleared here, so a save made on request does not cancel the one in the
// destructor.
void CGraphSettings::saveIfRequested()
{
    if (saveFlag)
        save(savePath());
}

QString CGraphSettings::savePath() const
{
    return m_path.isEmpty() ? settingsFilePath() : m_path;
}

QString CGraphSettings::settingsFilePath()
{
    const S3DVisualizerScenario *scenario =
        SVisualizerApp::activeScenario();
    if (!scenario)
        return settingsFilePathFor(QString(), true);
    return settingsFilePathFor(scenario->fileName(), scenario->isUntitled());
}

QString CGraphSettings::settingsFilePathFor(const QString &configPath, bool untitled)
{
    if (untitled || configPath.isEmpty())
        return userFolder() + u'/' + kFileName;
    const QString folder = QDir::cleanPath(QFileInfo(configPath).absolutePath());
    const QString home = kelioHome();
    // The installation is not ours to write: its scenarios keep their
    // settings in the per-user folder, under the same relative folder.
    if (isInside(folder, home)) {
        // With the installation at /k and the scenario in /k/a/b, relative is a/b and the file
        // goes to a/b under the per-user folder. For a scenario directly in /k, cleanPath drops
        // the lone dot and the per-user folder itself is used.
        const QString relative = QDir(QDir::cleanPath(home)).relativeFilePath(folder);
        return QDir::cleanPath(userFolder() + u'/' + relative) + u'/' + kFileName;
    }
    return folder + u'/' + kFileName;
}

// For an installed scenario the user's own file wins over the shipped one as soon as it exists.
// Elsewhere both candidates are the same path, so before the first save load finds nothing there
// and the defaults stay.
QString CGraphSettings::settingsReadPathFor(const QString &configPath, bool untitled)
{
    const QString written = settingsFilePathFor(configPath, untitled);
    if (untitled || configPath.isEmpty() || QFileInfo::exists(written))
        return written;
    // Not saved yet by this user: what the installation ships.
    return QDir::cleanPath(QFileInfo(configPath).absolutePath()) + u'/' + kFileName;
}
