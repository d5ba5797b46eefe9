#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>

#include <array>

// c with its red, green and blue multiplied by factor, each truncated toward
// zero and capped at 255 (no lower cap: a negative factor is the caller's
// business); opaque. The bar graphs darken their outlines with 0.5.
QColor scaleColor(const QColor &c, double factor);

// The display properties that every live graph of a scenario shares: legend,
// grid, plot background, bar shading and tool tips. Short-lived: made where
// the settings are needed, read, destroyed. It reads the scenario's
// "GraphSettings" file when made and writes it back when destroyed while the
// save flag is set; whoever only applies the settings clears the flag.
class CGraphSettings
{
public:
    // The values' places; the file holds them in this order. The unnamed
    // places between are kept and written like the others but nothing shows
    // them.
    enum Index {
        ShowLegend = 0,           // bool
        LegendColor = 1,          // QColor
        LegendPicture = 2,        // QString, null: no picture
        GridIntervalsX = 3,       // int
        GridIntervalsY = 4,       // int
        BackgroundMode = 5,       // int: 0 none (white), 1 constant, 2 gradient
        BackgroundColor1 = 6,     // QColor: the constant colour, gradient top
        BackgroundColor2 = 7,     // QColor: gradient bottom
        BarShadesEnabled = 8,     // bool
        BarShadeMode = 9,         // int: 1 vertical gradient, 2 horizontal
                                  // gradient, 3 vertical pipe, 4 horizontal pipe
        ShowToolTips = 22,        // bool ("Show Values on Graph")
        ValueCount = 23
    };

    // The defaults, then what the current scenario's settings file holds.
    CGraphSettings();
    // The defaults, then what the file at path holds; that file is also the
    // one a later save goes to.
    explicit CGraphSettings(const QString &path);
    // Writes the file when the save flag is still set.
    ~CGraphSettings();

    CGraphSettings(const CGraphSettings &) = delete;
    CGraphSettings &operator=(const CGraphSettings &) = delete;

    // The value at index 0 to 22; a null QVariant for any other index.
    QVariant value(int index) const;
    // Stores v unchanged when index is 0 to 22 and v can be converted to that
    // place's type; anything else is ignored.
    void setValue(int index, const QVariant &v);

    // Reads the 23 values from a file. A missing file changes nothing. A file
    // that ends early or holds a value that cannot be read keeps the values
    // read before it, leaves the rest as they were, and puts one line naming
    // the file in the error log.
    void load(const QString &path);
    // Writes the 23 values; a file that cannot be written is named in the
    // error log.
    void save(const QString &path);
    // Writes the settings file when the save flag is set.
    void saveIfRequested();

    // The type each place must hold (symbolic QMetaType ids).
    static int typeAt(int index);
    // The defaults the constructor stores.
    static QVariant defaultValue(int index);

    // The file's bytes for the values held: big-endian, no header, exactly
    // 23 values in index order.
    QByteArray toBytes() const;
    // Reads values from the bytes in index order until they end or one
    // cannot be read; returns how many were read. The values read are kept,
    // the others stay as they were. Never allocates more than the bytes hold.
    int fromBytes(const QByteArray &bytes);

    // Where the current scenario's settings are written: the folder of its
    // configuration file; for a scenario inside the installation the same
    // relative folder under the per-user folder; the per-user folder itself
    // for an untitled scenario or none.
    static QString settingsFilePath();
    // The same for a given configuration file path.
    static QString settingsFilePathFor(const QString &configPath, bool untitled);
    // Where the settings are read from: the written path when that file
    // exists, else, for a scenario inside the installation, the file beside
    // the configuration file.
    static QString settingsReadPathFor(const QString &configPath, bool untitled);

    // Set: the destructor writes the file. The constructor sets it.
    bool saveFlag = true;

private:
    void storeDefaults();
    QString savePath() const;

    std::array<QVariant, ValueCount> m_values;
    // Empty: the current scenario's file, looked up when saving.
    QString m_path;
};

// Hands the settings to every open graph widget of the current view
// container (through their ApplySettings(CGraphSettings*) slot); nothing for
// a null pointer or when no graph is open.
void applyGraphSettings(const CGraphSettings *s);
