#pragma once

#include <QByteArray>
#include <QLocale>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace KelioTest {

// A run that promises every outside tool a test needs (.ci/run sets
// KELIO_REQUIRE_GL=1, CI services set CI): there a missing one is a failure,
// not a pass that checked nothing.
bool promisedRun();

// True in a data row whose tag ends with "comma locale": such a row reads
// its file under a CommaLocale.
bool commaLocaleRow();

// For the scope of the object, numbers are written with a decimal comma:
// the C library's LC_NUMERIC and Qt's default locale both switch to a comma
// locale, and both come back when the scope ends. A reader that follows the
// user's locale then reads "1.5" as 1 or not at all.
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    // False when the system has no comma locale (scripts/deps.sh makes one).
    bool active() const { return m_active; }

private:
    QByteArray m_oldNumeric;
    QLocale m_oldQt;
    bool m_active = false;
};

// For the scope of the object, every write that would make a file longer
// than `bytes` fails, as on a full disk, whatever the user's rights; the
// children the process starts meet the same limit. Only regular files are
// limited: pipes and terminals are not.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes = 0);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit m_old{};
    struct sigaction m_oldSignal{};
};

} // namespace KelioTest

// Skips a test whose condition this machine lacks, except in a promised run,
// where the lack is a failure.
#define KELIO_SKIP_UNLESS_PROMISED(why)                                                                  \
    do {                                                                                                 \
        if (KelioTest::promisedRun())                                                                    \
            QFAIL(why ", which this run promises");                                                      \
        QSKIP(why);                                                                                      \
    } while (false)

#define KELIO_NO_COMMA_LOCALE "No locale with a decimal comma (scripts/deps.sh makes de_DE.UTF-8)"

// Declares a CommaLocale named `name` for the rest of the scope; without a
// comma locale the test skips, or fails in a promised run.
#define KELIO_COMMA_LOCALE(name)                                                                         \
    KelioTest::CommaLocale name;                                                                         \
    if (!name.active())                                                                                  \
        KELIO_SKIP_UNLESS_PROMISED(KELIO_NO_COMMA_LOCALE)

// The same for a row that asks for it: `name` is a std::optional holding
// the CommaLocale when `wanted`; reset() ends it early.
#define KELIO_COMMA_LOCALE_IF(name, wanted)                                                              \
    std::optional<KelioTest::CommaLocale> name;                                                          \
    if (wanted) {                                                                                        \
        name.emplace();                                                                                  \
        if (!name->active())                                                                             \
            KELIO_SKIP_UNLESS_PROMISED(KELIO_NO_COMMA_LOCALE);                                           \
    }
