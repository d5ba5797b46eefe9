#include "PacketTracer/Readers/STraceFile.h"

#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include <QApplication>
#include <QGuiApplication>

#include <memory>
#include <vector>

namespace {

struct Registry
{
    std::vector<std::unique_ptr<STraceFileEntry>> entries;
    int current = 0;
    QString lastError;
};

Registry &registry()
{
    static Registry r;
    return r;
}

class WaitCursor
{
public:
    WaitCursor()
        : m_on(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

} // namespace

STraceFile::STraceFile(QObject *parent)
    : QObject(parent)
{
}

STraceFile::~STraceFile() = default;

STraceFileEntry *STraceFile::currentEntry() const
{
    Registry &r = registry();
    if (r.current < 0 || size_t(r.current) >= r.entries.size())
        return nullptr;
    return r.entries[size_t(r.current)].get();
}

void STraceFile::setCurrentIndex(int index) { registry().current = index; }
int STraceFile::currentIndex() const { return registry().current; }
int STraceFile::fileCount() const { return int(registry().entries.size()); }

void STraceFile::addFile()
{
    registry().entries.push_back(std::make_unique<STraceFileEntry>());
}

void STraceFile::removeFile(int index)
{
    Registry &r = registry();
    if (index < 0 || size_t(index) >= r.entries.size())
        return;
    r.entries.erase(r.entries.begin() + index);
}

bool STraceFile::clearCurrentFile()
{
    if (STraceFileEntry *e = currentEntry()) {
        WaitCursor wait;
        e->data.clear();
    }
    return true;
}

int STraceFile::indexOfFile(const QString &path) const
{
    const Registry &r = registry();
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i]->data.path() == path)
            return int(i);
    }
    return int(r.entries.size()) - 1;
}

bool STraceFile::load(const QString &path)
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return false;
    WaitCursor wait;
    STraceSnapshotReader reader(path, this);
    e->data = reader.read();
    const bool ok = !path.isEmpty() && e->data.path() == path;
    registry().lastError = ok ? QString() : e->data.errorString();
    return ok;
}

QString STraceFile::lastError() const
{
    return registry().lastError;
}

STraceFileData STraceFile::currentFileData() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data : STraceFileData();
}

QString STraceFile::currentFilePath() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.path() : QString();
}

bool STraceFile::hasRecords() const
{
    STraceFileEntry *e = currentEntry();
    return e && e->data.fileSize() != 0;
}

quint64 STraceFile::recordCount() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.recordCount() : 0;
}

QString STraceFile::recordText(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.recordText(record) : QString();
}

QString STraceFile::protocolName(int number) const
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return {};
    for (const auto &entry : e->data.protocolMap()) {
        if (entry.first == number)
            return entry.second;
    }
    return {};
}

QStringList STraceFile::protocolNames() const
{
    QStringList names;
    if (STraceFileEntry *e = currentEntry()) {
        for (const auto &entry : e->data.protocolMap())
            names.append(entry.second);
    }
    return names;
}

void STraceFile::slotAbortFileLoad(bool abort)
{
    STraceLoad::setAborted(abort);
}

void STraceFile::slotAbortFileLoad()
{
    STraceLoad::setAborted(true);
}
