#pragma once

#include "PacketTracer/Readers/SSearchSpec.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class STraceFile;

// An ordered queue of search rules tested against the stored text of the
// records of the current trace file. It owns the condition and user data of
// every rule it holds.
class STraceFileRecordFinder : public QObject
{
    Q_OBJECT
public:
    STraceFileRecordFinder();
    ~STraceFileRecordFinder() override;

    virtual int addRule(const QString &key, SSearchCondition *condition, const QStringList &values);
    virtual int addRule(const QString &key, SSearchCondition *condition, const QString &value);
    virtual void setRule(int index, const QString &key, SSearchCondition *condition, const QStringList &values);
    virtual void setRule(int index, const QString &key, SSearchCondition *condition, const QString &value);
    virtual void setValueList(const QString &key, const QStringList &values);
    virtual void setValue(const QString &key, const QString &value);
    virtual void setCondition(const QString &key, SSearchCondition *condition);
    virtual void moveUp(int index);
    virtual void moveUp(const QString &key);
    virtual void moveDown(int index);
    virtual void moveDown(const QString &key);
    virtual void removeRule(int index);
    virtual void removeRule(const QString &key);
    virtual void clear();
    virtual void setMatchAny(bool any);
    // Searches the table's rows (the shown records in file order) from the
    // start row; the found row, or 0 with found false.
    virtual quint64 find(quint64 startRow, bool &found, bool forward);
    virtual bool matches(quint64 record, QStringView text);
    virtual bool ruleEvaluated(quint64 record, int rule, bool result);

    int ruleCount() const;
    QString ruleKey(int index) const;
    SSearchCondition *ruleCondition(int index) const;
    QString ruleValue(int index) const;
    QStringList ruleValueList(int index) const;
    bool isValueList(int index) const;
    QStringList describeRule(int index) const;
    SSearchSpecUserData *ruleUserData(int index) const;
    void setRuleUserData(int index, SSearchSpecUserData *data);
    bool matchAny() const;
    const SSearchSpec *rule(int index) const;

signals:
    void progress(int percent);

protected:
    STraceFile *file() const;
    int indexOfKey(const QString &key) const;
    // A record's text as the rules read it: its lines without line feeds.
    QString recordText(quint64 record) const;
    void storeMatchAny(bool any);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The finder used as a filter: a SHOW rule keeps the records that satisfy
// it, a HIDE rule hides them; every record of the file is tested once.
class STraceFileRecordFilter : public STraceFileRecordFinder
{
    Q_OBJECT
public:
    STraceFileRecordFilter();
    ~STraceFileRecordFilter() override;

    void setMatchAny(bool any) override;
    quint64 find(quint64 startRow, bool &found, bool forward) override;
    bool matches(quint64 record, QStringView text) override;
    bool ruleEvaluated(quint64 record, int rule, bool result) override;

    // True (SHOW) also for a rule without user data.
    bool strategy(int index) const;
    void setStrategy(int index, bool show);
    // One pass over the records; the hidden ones are applied together at
    // the end. A cancel during the pass leaves the shown records as they were.
    void apply();
    // Stops a running apply at its next progress step.
    void cancel() { m_cancelled = true; }
    bool wasCancelled() const { return m_cancelled; }

private:
    std::unique_ptr<STraceFile> m_file;
    std::vector<quint64> m_hidden;
    bool m_cancelled = false;
};
