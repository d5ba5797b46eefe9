/*
 * Keeps a key-to-text table and a separate pair of date and time texts, both seeded from the
 * build's constants on first use and held for the life of the process. Setters replace these
 * values in place. The GUI date is not stored: guiBuildDate() parses the current pair on each
 * call.
 */
#include "BUFVersionInfo.h"

#include <QLocale>
#include <QMap>
#include <QStringList>

// Written by the build (BUFBuildInfo.cpp.in).
namespace BUFBuildInfo {
extern const char *const kVersion;
extern const char *const kBuild;
extern const char *const kDate;
extern const char *const kGuiDate;
extern const char *const kGuiTime;
} // namespace BUFBuildInfo

namespace {

QMap<QString, QString> &table()
{
    static QMap<QString, QString> values = [] {
        QMap<QString, QString> m;
        const auto put = [&m](const char *key, const char *value) {
            const QString v = QString::fromUtf8(value).trimmed();
            // A blank build value leaves its key out, so versionInfoValue() gives "Not found" for
            // it.
            if (!v.isEmpty())
                m.insert(QString::fromLatin1(key), v);
        };
        put("Version", BUFBuildInfo::kVersion);
        put("Build", BUFBuildInfo::kBuild);
        put("Date", BUFBuildInfo::kDate);
        return m;
    }();
    return values;
}

} // namespace

void BUFVersionInfo::setValue(const QString &key, const QString &value)
{
    table().insert(key, value.trimmed());
}

void BUFVersionInfo::clear()
{
    table().clear();
}

QString BUFVersionInfo::value(const QString &key)
{
    return table().value(key);
}

bool BUFVersionInfo::contains(const QString &key)
{
    return table().contains(key);
}

QDateTime BUFVersionInfo::parseGuiBuildDate(const QString &dateText, const QString &timeText)
{
    QString joined = QStringLiteral("%1, %2").arg(dateText, timeText);
    // The comma becomes a second space, which the format's two spaces match: "Wed -D10/09/2013"
    // and "07:12 -DPM" end as "Wed 10/09/2013  07:12 PM", read as 19:12.
    joined.replace(QLatin1Char(','), QLatin1Char(' '));
    joined.remove(QStringLiteral("-D"));
    return QLocale::c().toDateTime(joined.trimmed(), QStringLiteral("ddd MM/dd/yyyy  hh:mm AP"));
}

namespace {

QStringList &guiBuildTexts()
{
    static QStringList texts{QString::fromLatin1(BUFBuildInfo::kGuiDate), QString::fromLatin1(BUFBuildInfo::kGuiTime)};
    return texts;
}

} // namespace

QDateTime BUFVersionInfo::guiBuildDate()
{
    return parseGuiBuildDate(guiBuildTexts().at(0), guiBuildTexts().at(1));
}

void BUFVersionInfo::setGuiBuildTexts(const QString &dateText, const QString &timeText)
{
    guiBuildTexts() = {dateText, timeText};
}

QString versionInfoValue(const QString &key)
{
    // Testing the key, not the text, keeps a value set to blank, which gives an empty text, apart
    // from a missing one.
    if (!BUFVersionInfo::contains(key))
        return QStringLiteral("Not found");
    return BUFVersionInfo::value(key);
}
