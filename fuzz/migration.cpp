// Migration commands and lines: the input is split at its first byte 0x01
// into a command file and the lines of a version 4.0 store; each line is
// parsed and migrated as the reader would, and a device-model store is
// migrated from the same lines.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterMigration.h"
#include "ConfigFileParser/SFileIOException.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

// Builds parameter changes from the command part, then migrates the remaining lines in two ways:
// one by one as they are parsed into a version 4.0 store, and all together from raw copies in a
// second store. The changes must be complete before the first line is migrated, since both ways
// use the same object. An exception with code 0 is accepted, and one with another code traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Without a 0x01 byte the whole input is commands and there are no lines to migrate.
    const int split = input.indexOf('\x01');
    const QByteArray commandText = split < 0 ? input : input.left(split);
    const QByteArray lineText = split < 0 ? QByteArray() : input.mid(split + 1);

    auto changes = std::make_unique<ParameterChanges>();
    IO_InitNodeInput(&changes->store, false);
    for (const QByteArray &line : commandText.split('\n')) {
        // Cuts a comment off at the first '#', so "A B # x" becomes "A B" and a line holding only
        // a comment is skipped.
        const QByteArray trimmed = line.left(line.indexOf('#') < 0 ? line.size() : line.indexOf('#')).trimmed();
        if (trimmed.isEmpty() || trimmed.contains('\0'))
            continue;
        // Grows the store before writing, because a full store has no slot at index lineCount.
        if (changes->store.lineCount == changes->store.slotCapacity)
            IO_GrowNodeInput(&changes->store);
        changes->store.rawLines[changes->store.lineCount] = new char[size_t(trimmed.size()) + 1];
        // The extra byte copies the terminating null that QByteArray keeps after its data.
        memcpy(changes->store.rawLines[changes->store.lineCount], trimmed.constData(), size_t(trimmed.size()) + 1);
        ++changes->store.lineCount;
    }
    changes = IO_MakeParameterChanges(std::move(changes));

    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    IO_ParseParameterLine("VERSION 4.0", store.get());
    ++store->lineCount;
    std::unique_ptr<NodeInput> models(IO_NewNodeInput(false));
    try {
        for (const QByteArray &line : lineText.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.contains('\0'))
                continue;
            if (models->lineCount == models->slotCapacity)
                IO_GrowNodeInput(models.get());
            models->rawLines[models->lineCount] = new char[size_t(trimmed.size()) + 1];
            memcpy(models->rawLines[models->lineCount], trimmed.constData(), size_t(trimmed.size()) + 1);
            // Counted before the parse below, so the model store also holds lines that the parser
            // rejects.
            ++models->lineCount;
            if (!IO_ParseParameterLine(trimmed.constData(), store.get()))
                continue;
            bool handled = false;
            bool drop = false;
            // Works on the line just parsed, which sits at index lineCount and is not counted yet.
            // Keeping it means raising the count.
            IO_MigrateParameterLine(store.get(), changes.get(), handled, drop);
            if (!drop)
                ++store->lineCount;
            else {
                delete[] store->rawLines[store->lineCount];
                // The freed slot is cleared so that no stale pointer stays behind, and the
                // uncounted index serves the next line.
                store->rawLines[store->lineCount] = nullptr;
            }
        }
        IO_ApplyParameterChanges(models.get(), changes.get(), 4.0);
    } catch (const SFileIOException &e) {
        if (e.code() != 0)
            __builtin_trap();
    }
    return 0;
}
