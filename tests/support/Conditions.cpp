/*
 * Decides whether missing tools count as failures, and puts process-wide settings into a special
 * state for the life of an object. The constructors save the old locale or file size limit and the
 * destructors put it back, so nested objects must end in reverse order.
 */
#include "support/Conditions.h"

#include <QTest>
#include <QtGlobal>

#include <clocale>

namespace KelioTest {

bool promisedRun()
{
    const QString ci = qEnvironmentVariable("CI").toLower();
    // CI set to "false" or "0", in any letter case, counts as not set.
    return qEnvironmentVariableIntValue("KELIO_REQUIRE_GL") == 1
           || (!ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0"));
}

bool commaLocaleRow()
{
    const char *tag = QTest::currentDataTag();
    return tag && QByteArray(tag).endsWith("comma locale");
}

CommaLocale::CommaLocale()
    : m_oldNumeric(std::setlocale(LC_NUMERIC, nullptr))
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        const char *set = std::setlocale(LC_NUMERIC, name);
        // An accepted name is not enough; the decimal point itself must be a comma.
        if (set && std::localeconv()->decimal_point[0] == ',') {
            m_active = true;
            break;
        }
    }
    if (!m_active) {
        std::setlocale(LC_NUMERIC, m_oldNumeric.constData());
        return;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

CommaLocale::~CommaLocale()
{
    if (!m_active)
        return;
    std::setlocale(LC_NUMERIC, m_oldNumeric.constData());
    QLocale::setDefault(m_oldQt);
}

FullDisk::FullDisk(rlim_t bytes)
{
    // Past the limit the kernel sends SIGXFSZ, which would end the process;
    // ignored, the write fails with EFBIG instead.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &m_oldSignal);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    // Only the soft limit drops; the hard limit stays, so the destructor can raise it again
    // without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FullDisk::~FullDisk()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    sigaction(SIGXFSZ, &m_oldSignal, nullptr);
}

} // namespace KelioTest
