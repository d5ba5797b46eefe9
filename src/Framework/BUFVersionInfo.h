#pragma once

#include <QDateTime>
#include <QString>

// The process-wide version table of the installation: "Version", "Build" and
// "Date" (as "yyyy-MM-dd:HHmm"), filled from the build on first use. The
// about dialog and the configuration reader only read it.
namespace BUFVersionInfo {

// Values are kept trimmed.
void setValue(const QString &key, const QString &value);
// Empties the table (the build's values do not come back).
void clear();
// The value, or an empty text when the key is missing.
QString value(const QString &key);
bool contains(const QString &key);

// The date and time the GUI was built, from the build's two texts such as
// "Wed -D10/09/2013" and "07:12 -DPM"; invalid when they do not parse.
QDateTime parseGuiBuildDate(const QString &dateText, const QString &timeText);
QDateTime guiBuildDate();
// Replaces the build's two texts, as another build would have written them.
void setGuiBuildTexts(const QString &dateText, const QString &timeText);

} // namespace BUFVersionInfo

// The table's text for the key, or "Not found" when the key is missing.
QString versionInfoValue(const QString &key);
