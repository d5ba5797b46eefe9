/*
 * Holds the packet tracer's recent files and time precision in one store for the whole process and
 * keeps them in a file. STracerSettings objects share that store: constructing one reads the file
 * into it, destroying one writes it back. bindFile() has to come first, because with an empty path
 * read() and write() do nothing. readFrom() and serialize() must agree on the format, a string
 * list followed by the precision.
 */
#include "PacketTracer/STracerSettings.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {

struct STracerSettingsValues
{
    QString path;
    QStringList recent;
    int precision = STracerSettings::DefaultPrecision;
};

// Created on first use, so it is ready even for callers that run during static initialization.
STracerSettingsValues &tracerSettingsValues()
{
    static STracerSettingsValues v;
    return v;
}

} // namespace

STracerSettings::STracerSettings()
{
    read();
}

STracerSettings::~STracerSettings()
{
    write();
}

void STracerSettings::bindFile(const QString &path)
{
    tracerSettingsValues().path = path;
}

QString STracerSettings::filePath()
{
    return tracerSettingsValues().path;
}

QString STracerSettings::defaultFilePath()
{
    return BorvaleManagerApp::userFilePath(QStringLiteral("tracer.rc"));
}

QStringList STracerSettings::recentFiles() const
{
    return tracerSettingsValues().recent;
}

void STracerSettings::addRecentFile(const QString &path)
{
    QStringList &recent = tracerSettingsValues().recent;
    // Removed before it is prepended, so a path occurs once: adding C to A, B, C gives C, A, B.
    recent.removeAll(path);
    recent.prepend(path);
    // The oldest entries are at the end and go first.
    while (recent.size() > MaxRecentFiles)
        recent.removeLast();
    write();
}

void STracerSettings::removeRecentFile(const QString &path)
{
    tracerSettingsValues().recent.removeAll(path);
    write();
}

int STracerSettings::timePrecision() const
{
    return tracerSettingsValues().precision;
}

void STracerSettings::setTimePrecision(int precision)
{
    // Limits the value to 0 to 6, so 9 becomes 6. Only memory changes here; the file follows with
    // the next write(), at the latest from the destructor.
    tracerSettingsValues().precision = qBound(0, precision, 6);
}

// Strings read before an error stay in the list, while the precision then keeps its default.
void STracerSettings::readFrom(QIODevice *device, QStringList *recent, int *precision)
{
    recent->clear();
    // A file that stores no precision (a fresh one) keeps the default: a
    // precision of 0 would show every time under a second as 0.
    *precision = DefaultPrecision;
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    in >> count;
    // Strings are read one by one, each checked against what the file still
    // holds, so a corrupt count or length never reserves memory.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 bytes = 0;
        in >> bytes;
        if (in.status() != QDataStream::Ok)
            break;
        // QDataStream writes this length for a null string, and no text bytes follow it.
        if (bytes == 0xffffffffu) {
            recent->append(QString());
            continue;
        }
        // The text is UTF-16 with two bytes per character, so an odd length can't be valid.
        if ((bytes & 1) || qint64(bytes) > device->bytesAvailable()) {
            in.setStatus(QDataStream::ReadCorruptData);
            break;
        }
        const QByteArray data = device->read(bytes);
        QString text(int(bytes / 2), Qt::Uninitialized);
        // The high byte comes first: bytes 0x01 and 0x05 make the character 0x0105.
        for (int k = 0; k < text.size(); ++k)
            text[k] = QChar(ushort((uchar(data[2 * k]) << 8) | uchar(data[2 * k + 1])));
        recent->append(text);
    }
    if (in.status() != QDataStream::Ok)
        return;
    qint32 value = 0;
    in >> value;
    if (in.status() == QDataStream::Ok)
        *precision = qBound(0, int(value), 6);
}

// Version and byte order must match readFrom(). One path "ab" with precision 3 takes 16 bytes:
// count 1, length 4, four bytes of text and the precision.
QByteArray STracerSettings::serialize(const QStringList &recent, int precision)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::BigEndian);
    out << recent << qint32(precision);
    return bytes;
}

void STracerSettings::read()
{
    STracerSettingsValues &v = tracerSettingsValues();
    if (v.path.isEmpty())
        return;
    QFile file(v.path);
    // If the file can't be opened, the values already in memory stay as they are.
    if (!file.open(QIODevice::ReadOnly))
        return;
    readFrom(&file, &v.recent, &v.precision);
}

void STracerSettings::write() const
{
    const STracerSettingsValues &v = tracerSettingsValues();
    if (v.path.isEmpty())
        return;
    BUFSaveFile file(v.path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(serialize(v.recent, v.precision));
    file.commit();
}
