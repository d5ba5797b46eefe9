#pragma once

#include <QString>

#include <atomic>
#include <functional>

class SStatFileData;

// Reads one ".stat" file into an SStatFileData and writes its parse log
// (the ".pdata" file). Touches no widget and shows no box, so it can run on
// a worker thread: the caller reports the outcome.
class SStatFileParser
{
public:
    enum Outcome {
        Parsed,
        CannotOpen, // the log ends "File could not be opened!"; no box
        EmptyFile, // a zero-byte file
        NoUsableLine, // not a single usable line
        Cancelled,
    };

    // Lines longer than this are incomplete and skipped to their line feed.
    static constexpr int MaxLineBytes = 1024 * 1024;

    SStatFileParser();
    ~SStatFileParser();
    SStatFileParser(const SStatFileParser &) = delete;
    SStatFileParser &operator=(const SStatFileParser &) = delete;

    // Called now and then with the bytes read so far and the file size.
    void setProgressCallback(std::function<void(qint64 done, qint64 total)> callback);
    // Checked every few thousand lines; a set flag abandons the parse.
    void setCancelFlag(const std::atomic_bool *flag);

    // Parses the file named by data's path into data. Success shows as a
    // line count above 0; a null record does nothing.
    Outcome parse(SStatFileData *data);

    // The warning the analyzer shows for an outcome; empty when none.
    static QString messageFor(Outcome outcome);
    // "<per-user folder>/Analyzer_data": where the parse logs go.
    static QString logFolder();
    // The parse log of a ".stat" path: its base name less the last five
    // characters, plus ".pdata", in logFolder().
    static QString logPathFor(const QString &statPath);

private:
    struct Private;
    Private *d;
};
