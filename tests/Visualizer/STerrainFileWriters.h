#pragma once

// Writers of the three terrain elevation formats for tests, benchmarks and
// fuzz seeds: geographic DEM files (type A, B and C records), DTED files
// (UHL, DSI, ACC, data records and trailers) and Cartesian grids, each from
// a height function. Damaged variants are made by patching the good bytes
// at the field offsets below.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>

namespace TerrainFiles {

// ---- DEM ------------------------------------------------------------------------

// Byte offsets of the type A fields.
enum DemOffset : int {
    DemName = 0,
    DemLevel = 144,
    DemPattern = 150,
    DemPlanimetric = 156,
    DemZone = 162,
    DemProjection = 168, // 15 fields of 24
    DemGroundUnit = 528,
    DemElevationUnit = 534,
    DemSides = 540,
    DemCorners = 546, // SW, NW, NE, SE as (x, y), 24 each
    DemMinimum = 738,
    DemMaximum = 762,
    DemAngle = 786,
    DemAccuracy = 810,
    DemResolution = 816, // x, y, z: 12 each
    DemRows = 852,
    DemColumns = 858,
};

constexpr int DemVoid = -32767;

struct DemSpec
{
    double south = 34 * 3600.0; // arc seconds
    double west = -120 * 3600.0;
    double step = 3.0; // arc seconds between samples, both ways
    int profiles = 3;
    int points = 3;
    double zResolution = 1.0;
    double minimum = 0.0;
    double maximum = 1000.0;
    int accuracy = 0; // 1 appends a type C record
    char exponent = 'E'; // 'D' writes Fortran exponents
    QByteArray lineEnd;   // written after every 1024-byte block ("", "\n", "\r\n")
    // The stored value of profile p, point k (DemVoid for a void).
    std::function<int(int, int)> value = [](int p, int k) { return 100 + 10 * p + k; };

    double north() const { return south + step * (points - 1); }
    double east() const { return west + step * (profiles - 1); }
};

inline QByteArray demReal(double value, int width, char exponent)
{
    char text[64];
    std::snprintf(text, sizeof text, width == 12 ? "%12.6E" : "%24.15E", value);
    QByteArray out(text);
    if (exponent != 'E')
        out.replace('E', exponent);
    return out.rightJustified(width, ' ');
}

// Appends `value` right-justified to `width` (never cut), as demInt gives
// it: the samples of a large grid go through here without a string each.
inline void appendDemInt(QByteArray &out, long long value, int width = 6)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[n++] = '-';
    if (width > n)
        out.append(qsizetype(width - n), ' ');
    while (n > 0)
        out.append(digits[--n]);
}

inline QByteArray demInt(long long value, int width = 6)
{
    QByteArray out;
    appendDemInt(out, value, width);
    return out;
}

inline QByteArray demBlock(QByteArray bytes, const QByteArray &lineEnd)
{
    if (bytes.size() % 1024)
        bytes.append(QByteArray(1024 - bytes.size() % 1024, ' '));
    return bytes + lineEnd;
}

inline QByteArray demTypeA(const DemSpec &s)
{
    QByteArray a = QByteArray("KELIO TEST QUADRANGLE").leftJustified(144, ' ');
    a += demInt(1) + demInt(1) + demInt(0) + demInt(0);
    for (int i = 0; i < 15; ++i)
        a += demReal(0.0, 24, s.exponent);
    a += demInt(3) + demInt(2) + demInt(4);
    const double corners[8] = {s.west, s.south, s.west, s.north(), s.east(), s.north(), s.east(), s.south};
    for (double c : corners)
        a += demReal(c, 24, s.exponent);
    a += demReal(s.minimum, 24, s.exponent) + demReal(s.maximum, 24, s.exponent) + demReal(0.0, 24, s.exponent);
    a += demInt(s.accuracy);
    a += demReal(s.step, 12, 'E') + demReal(s.step, 12, 'E') + demReal(s.zResolution, 12, 'E');
    a += demInt(1) + demInt(s.profiles);
    return a;
}

inline QByteArray demBytes(const DemSpec &s)
{
    QByteArray out = demBlock(demTypeA(s), s.lineEnd);
    out.reserve(out.size() + qsizetype(s.profiles) * (s.points * 6 + 1200));
    for (int p = 0; p < s.profiles; ++p) {
        QByteArray b = demInt(1) + demInt(p + 1) + demInt(s.points) + demInt(1);
        b += demReal(s.west + p * s.step, 24, s.exponent) + demReal(s.south, 24, s.exponent);
        b += demReal(0.0, 24, s.exponent) + demReal(s.minimum, 24, s.exponent) + demReal(s.maximum, 24, s.exponent);
        b.reserve(b.size() + qsizetype(s.points) * 6 + 1024);
        for (int k = 0; k < s.points; ++k)
            appendDemInt(b, s.value(p, k));
        out += demBlock(b, s.lineEnd);
    }
    if (s.accuracy == 1) {
        QByteArray c;
        for (int i = 0; i < 10; ++i)
            c += demInt(i);
        out += demBlock(c, s.lineEnd);
    }
    return out;
}

// Overwrites a field at `offset`, right-justified to `width`.
inline QByteArray patched(QByteArray bytes, int offset, const QByteArray &text, int width)
{
    bytes.replace(offset, width, text.rightJustified(width, ' ').left(width));
    return bytes;
}

// ---- DTED -----------------------------------------------------------------------

enum DtedOffset : int {
    DtedUhl = 0,
    DtedDsi = 80,
    DtedAcc = 80 + 648,
    DtedData = 80 + 648 + 2700,
};

constexpr int DtedVoidSample = 0x10000;

struct DtedSpec
{
    QByteArray southWest = "340000N1200000W"; // DSI latitude (7) and longitude (8)
    QByteArray northEast = "340600N1195400W";
    int longitudeTenths = 30;
    int latitudeTenths = 30;
    int lines = 121;
    int points = 121;
    QByteArray trailers; // appended after the data records
    // Metres at line i, point k; DtedVoidSample for a void.
    std::function<int(int, int)> value = [](int i, int k) { return 100 + i + k; };
};

// A height as DTED stores it: sign and magnitude, big-endian.
inline int dtedWordValue(int value)
{
    return value == DtedVoidSample ? 0xFFFF : (value < 0 ? 0x8000 | (-value & 0x7FFF) : value & 0x7FFF);
}

inline QByteArray dtedWord(int value)
{
    const int word = dtedWordValue(value);
    QByteArray out;
    out += char(word >> 8);
    out += char(word & 0xFF);
    return out;
}

inline QByteArray dtedLabel(const QByteArray &start)
{
    return start.leftJustified(80, ' ');
}

inline QByteArray dtedBytes(const DtedSpec &s)
{
    QByteArray uhl = dtedLabel("UHL1");
    uhl.replace(20, 4, QByteArray::number(s.longitudeTenths).rightJustified(4, '0'));
    uhl.replace(24, 4, QByteArray::number(s.latitudeTenths).rightJustified(4, '0'));
    uhl.replace(47, 4, QByteArray::number(s.lines).rightJustified(4, '0'));
    uhl.replace(51, 4, QByteArray::number(s.points).rightJustified(4, '0'));
    QByteArray dsi = QByteArray("DSI").leftJustified(648, ' ');
    dsi.replace(204, 30, QByteArray(s.southWest + QByteArray("340000N1200000W")));
    dsi.replace(234, 15, s.northEast);
    QByteArray out = uhl + dsi + QByteArray("ACC").leftJustified(2700, ' ');
    // The records are written in place: a 3601-line file has 13 million
    // samples.
    const qsizetype recordSize = 2 * qsizetype(s.points) + 12;
    const qsizetype start = out.size();
    out.append(qsizetype(s.lines) * recordSize, '\0');
    for (int i = 0; i < s.lines; ++i) {
        char *record = out.data() + start + i * recordSize;
        record[0] = char(0xAA);
        char *sample = record + 8;
        for (int k = 0; k < s.points; ++k) {
            const int word = dtedWordValue(s.value(i, k));
            *sample++ = char(word >> 8);
            *sample++ = char(word & 0xFF);
        }
    }
    return out + s.trailers;
}

// ---- Cartesian grids ----------------------------------------------------------

// "rows columns unitCode", then rows x columns words from f(row, column).
inline QByteArray cartesianBytes(int rows, int columns, const std::function<int(int, int)> &f, int unitCode = 1)
{
    QByteArray out = QByteArray::number(rows) + ' ' + QByteArray::number(columns) + ' '
                     + QByteArray::number(unitCode) + '\n';
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            out += QByteArray::number(f(i, j)) + (j + 1 == columns ? '\n' : ' ');
    }
    return out;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace TerrainFiles
