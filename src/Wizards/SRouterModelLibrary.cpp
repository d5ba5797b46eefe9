/*
 * Loads device models from text files, applies them to scenario elements, recognises which model
 * an element was built from, and saves changed files. load collects the file paths first and then
 * reads them in order; the first model of a name wins. Each file gets a record of its blocks, its
 * readability and a signature of its models, and writeModel relies on that record to skip
 * unchanged files, to refuse unreadable ones and to keep blocks that gave no model. Installation
 * files are redirected to a copy under the per-user folder, both when saving and when a path is
 * added.
 */
#include "Wizards/SRouterModelLibrary.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SToolsetInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {
QString kelioHome()
{
    return qEnvironmentVariable("KELIO_HOME");
}

// Without an application or its GUI the message is dropped, so loading also works before either
// exists.
void reportError(const QString &message)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(message);
}

// The canonical installation folder with a trailing "/"; empty without one.
QString installationPrefix()
{
    // canonicalPath is empty for a folder that does not exist, which counts as no installation.
    // The trailing "/" keeps "/opt/kelio2" from passing as part of "/opt/kelio".
    const QString home = kelioHome();
    if (home.isEmpty())
        return QString();
    const QString canonical = QDir(home).canonicalPath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

// A model as the file holds it; with forSignature, index -1 reads as 0 so
// that a save's own index change is no change.
void appendModelText(QString &out, const SRouterModel *model, bool forSignature)
{
    // Writes one variable a line: index 3 gives "NAME[3] value", a negative index gives "NAME
    // value". The component marker is left out of the file, and two empty lines end the model.
    for (const SModVariableEntry *entry : model->variables()) {
        if (entry->keyword == QLatin1String("isDeviceModelComponent"))
            continue;
        out += entry->keyword;
        const int index = forSignature && entry->index < 0 ? 0 : entry->index;
        if (index >= 0)
            out += QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        out += QLatin1Char(' ') + entry->value + QLatin1Char('\n');
    }
    out += QLatin1String("\n\n");
}

} // namespace

// A new model belongs to the user's file until setFilePath says otherwise.
SRouterModel::SRouterModel()
    : m_filePath(userModelFile())
{
}

QString SRouterModel::userFolder()
{
    // The folder itself, without the separator the per-user service ends it
    // with: the copies of installation files are named below it.
    return QDir::cleanPath(BorvaleManagerApp::userFilePath(QString()));
}

QString SRouterModel::userModelFile()
{
    return userFolder() + QStringLiteral("/Toolsets/user.device-models");
}

QString SRouterModel::modelName() const
{
    QString name;
    getVariable(QStringLiteral("ROUTER-MODEL"), 0, name);
    return name;
}

SRouterModelLibrary::SRouterModelLibrary(const QString &)
{
}

// A file that simply does not exist counts as readable, so a missing user file does not make this
// false.
bool SRouterModelLibrary::allFilesRead() const
{
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        if (!it->readable)
            return false;
    return true;
}

SRouterModelLibrary::~SRouterModelLibrary()
{
    // The library owns its models; pointers handed out by findModel end with it.
    qDeleteAll(m_models);
}

// Maps an installation file to its per-user copy and returns other paths unchanged, so callers
// test "result equals path" to learn that a file may be written. With the installation at
// /opt/kelio, /opt/kelio/gui/x.device-models becomes gui/x.device-models below the user folder.
QString SRouterModelLibrary::writablePathOf(const QString &path)
{
    const QString installation = installationPrefix();
    if (installation.isEmpty())
        return path;
    const QFileInfo info(path);
    // The folder is resolved rather than the file, so the mapping also works for a file that does
    // not exist yet. A folder that does not exist falls back to the plain absolute path.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    const QString canonical = folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
    if (!canonical.startsWith(installation))
        return path;
    return SRouterModel::userFolder() + QLatin1Char('/') + canonical.mid(installation.size());
}

void SRouterModelLibrary::addFile(const QString &path)
{
    // A changed installation file was copied to the per-user folder; that
    // copy is read in its place.
    QString chosen = path;
    const QString writable = writablePathOf(path);
    if (writable != path && QFileInfo(writable).isFile())
        chosen = writable;
    // The copy's path replaces the original in the list, so models read from it carry the copy as
    // their file.
    m_files.append(chosen);
}

void SRouterModelLibrary::load()
{
    // The order decides between namesakes: libraries come before add-ons, then the default file,
    // and the user's file last. A user model named like an earlier one is therefore not loaded,
    // though its text is kept for saving.
    const QString home = kelioHome();
    findModelFiles(home + QStringLiteral("/libraries"));
    findModelFiles(home + QStringLiteral("/addons"));
    addFile(home + QStringLiteral("/gui/devices/default.device-models"));
    m_files.append(SRouterModel::userModelFile());
    for (const QString &file : std::as_const(m_files))
        readModelFile(file);
}

void SRouterModelLibrary::findModelFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    // Sorted, so that which namesake wins does not depend on the file system.
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The ending is compared with case, so "X.DEVICE-MODELS" is passed over.
        if (info.isSymLink() || !info.fileName().endsWith(QLatin1String(".device-models")))
            continue;
        // The canonical form gives one spelling per file, which the duplicate check below needs.
        QString path = info.canonicalFilePath();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        found.append(path);
    }
    found.sort();
    for (const QString &path : std::as_const(found))
        if (!m_files.contains(path))
            addFile(path);
}

// Splits a file into blocks, loads those it can as models, and records the blocks in file order.
// The record is what lets writeModel rebuild the file later without losing the blocks that gave no
// model.
void SRouterModelLibrary::readModelFile(const QString &path)
{
    FileRecord &record = m_records[path];
    record.segments.clear();
    QFile file(path);
    // exists follows links, so it is also false for a link whose target is gone. Such a link is
    // marked unreadable, while a plainly missing file stays writable and can be created by a save.
    if (!file.exists()) {
        record.readable = !QFileInfo(path).isSymLink();
        return;
    }
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        record.readable = false;
        reportError(QStringLiteral("Error: %1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // Checked before anything is parsed, so a read that broke off halfway adds no models and bars
    // the file from being rewritten.
    if (file.error() != QFileDevice::NoError) {
        record.readable = false;
        reportError(QStringLiteral("Error: %1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    record.readable = true;
    // Models from this index on come from this file; the signature at the end is taken over just
    // those.
    const qsizetype firstNew = m_models.size();
    // A text ending in a line break splits into one empty piece too many. It is dropped, or kept
    // text would gain an empty line.
    QStringList lines = decodeLibraryFileText(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // These three describe the block being gathered: its trimmed non-blank lines, their line
    // numbers for error messages, and its text including blank lines.
    QStringList block;
    QList<int> numbers;
    QString raw;
    // Ends the current block and starts an empty one. A stretch of only blank lines has no lines
    // for a model but does have raw text, so it is kept as a text segment.
    auto finish = [&]() {
        if (block.isEmpty() && raw.isEmpty())
            return;
        const bool loaded = readModelBlock(block, path, numbers);
        // A block that gave no model is kept as it stands; its file is
        // looked up by reference since readModelBlock may not touch it.
        m_records[path].segments.append({loaded, loaded ? QString() : raw});
        block.clear();
        numbers.clear();
        raw.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // A line holding this word anywhere starts a new block, so the block before it must be
        // finished before the line is added. Lines ahead of the first such line form a block of
        // their own.
        if (trimmed.contains(QLatin1String("ROUTER-MODEL")))
            finish();
        // Added before the blank-line test, so that a block kept as text retains its empty lines.
        raw += line + QLatin1Char('\n');
        if (trimmed.isEmpty())
            continue;
        block.append(trimmed);
        numbers.append(int(i + 1));
    }
    // The last block has no following header line to end it.
    finish();
    QList<SRouterModel *> fromFile;
    for (qsizetype i = firstNew; i < m_models.size(); ++i)
        fromFile.append(m_models.at(i));
    // This is the state writeModel compares with to see whether the file's models have changed.
    m_records[path].signature = signatureOf(fromFile);
}

// Turns the lines of one block into a model and returns whether the library took it. False means
// no lines or a name already present without regard to case; the caller then keeps the raw text.
bool SRouterModelLibrary::readModelBlock(const QStringList &lines, const QString &filePath,
                                         const QList<int> &lineNumbers)
{
    if (lines.isEmpty())
        return false;
    auto *model = new SRouterModel;
    model->setFilePath(filePath);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Words at runs of white space (as a "\\s+" split would give).
        QStringList words;
        for (qsizetype c = 0; c < line.size();) {
            while (c < line.size() && line.at(c).isSpace())
                ++c;
            const qsizetype start = c;
            while (c < line.size() && !line.at(c).isSpace())
                ++c;
            if (c > start)
                words.append(line.mid(start, c - start));
        }
        if (words.isEmpty())
            continue;
        QString keyword = words.first();
        // A keyword without a value gets a single blank. Runs of white space inside a value shrink
        // to one: "NAME a   b" has the value "a b".
        QString value = words.size() == 1 ? QStringLiteral(" ") : words.mid(1).join(QLatin1Char(' '));
        // The old keyword is translated on reading, so a rewritten file carries the new one.
        if (keyword.compare(QLatin1String("NODE-ICON"), Qt::CaseInsensitive) == 0)
            keyword = QStringLiteral("GUI-NODE-2D-ICON");
        int index = 0;
        // "NAME[3]" is NAME at index 3; only the last bracket pair counts.
        const qsizetype open = keyword.endsWith(QLatin1Char(']')) ? keyword.lastIndexOf(QLatin1Char('[')) : -1;
        // At least one character must stand between the brackets. For "NAME[3]" open is 4 and the
        // size 7, and 6 < 7 holds; for "NAME[]" the size is 6 and the test fails. A keyword with
        // empty or non-digit brackets stays whole, at index 0.
        bool digits = open >= 0 && open + 2 < keyword.size();
        for (qsizetype c = open + 1; digits && c < keyword.size() - 1; ++c)
            digits = keyword.at(c) >= QLatin1Char('0') && keyword.at(c) <= QLatin1Char('9');
        if (digits) {
            bool ok = false;
            // For "NAME[3]" this takes one character from position 5. ok is false for a number too
            // large for the type, which is handled like one above MaxIndex.
            const qulonglong n = QStringView(keyword).mid(open + 1, keyword.size() - open - 2).toULongLong(&ok);
            if (!ok || n > qulonglong(SModVariableEntry::MaxIndex)) {
                reportError(QStringLiteral("ERROR: Array index out of range in [%1] at line %2: %3")
                                .arg(filePath)
                                .arg(i < lineNumbers.size() ? lineNumbers.at(i) : int(i + 1))
                                .arg(line));
                // Only this line is skipped; the rest of the model is still loaded.
                continue;
            }
            keyword.truncate(open);
            index = int(n);
        }
        model->addVariable(keyword, value, index);
    }
    const QString name = model->modelName().toCaseFolded();
    // The set holds the folded names of the loaded models to spare a scan per block. It is rebuilt
    // when its size no longer matches the model list.
    if (m_nameIndex.size() != m_models.size() || m_nameIndex.isEmpty()) {
        m_nameIndex.clear();
        for (const SRouterModel *existing : std::as_const(m_models))
            m_nameIndex.insert(existing->modelName().toCaseFolded());
    }
    // The rejected model is not in the list yet, so it has to be deleted here.
    if (m_nameIndex.contains(name)) {
        delete model;
        return false;
    }
    m_nameIndex.insert(name);
    m_models.append(model);
    return true;
}

SRouterModel *SRouterModelLibrary::findModel(const QString &name) const
{
    for (SRouterModel *model : m_models)
        if (model->modelName().compare(name, Qt::CaseInsensitive) == 0)
            return model;
    return nullptr;
}

// Reads the type from the model's own "#%TYPE" entry, without regard to case. A null model, a
// missing entry and an unknown word all give Unset.
SComponentKind SRouterModelLibrary::modelTypeOf(const SRouterModel *model)
{
    QString kind;
    if (!model || !model->getVariable(QStringLiteral("#%TYPE"), 0, kind))
        return SComponentKind::Unset;
    kind = kind.toUpper();
    if (kind == QLatin1String("DEVICE"))
        return SComponentKind::Device;
    if (kind == QLatin1String("SWITCH"))
        return SComponentKind::Switch;
    if (kind == QLatin1String("SATELLITE"))
        return SComponentKind::Satellite;
    if (kind == QLatin1String("WIRED-SUBNET"))
        return SComponentKind::WiredSubnet;
    if (kind == QLatin1String("WIRELESS-SUBNET"))
        return SComponentKind::WirelessSubnet;
    return SComponentKind::Unset;
}

// Copies the model's variables onto an element, changing those that depend on the element or the
// installation. What is skipped or changed here has its counterpart in modelBuiltFrom, and the two
// must be kept in step.
void SRouterModelLibrary::applyModel(const SRouterModel *model, SAbstractComponent *element) const
{
    if (!model || !element)
        return;
    const QString home = kelioHome();
    // Pictures keep the name the model gives them: the views find the file
    // when they draw it, and a scenario saved with the name opens on any
    // installation, where a path into this one would not.
    for (const SModVariableEntry *entry : model->variables()) {
        SModVariableEntry copy(*entry);
        // Entries starting with "#", such as "#%TYPE", describe the model itself and are not given
        // to the element.
        if (copy.keyword.startsWith(QLatin1Char('#')))
            continue;
        if (copy.keyword.compare(QLatin1String("GSM-NODE-TYPE"), Qt::CaseInsensitive) == 0
            && copy.value.compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) == 0) {
            // The cell id comes from the element's own scenario, which need
            // not be the one on show.
            S3DVisualizerScenario *scenario = element->lookupScenario();
            if (!scenario) {
                SVisualizerApp *app = SVisualizerApp::existingInstance();
                scenario = app ? app->currentScenario() : nullptr;
            }
            // Without any scenario the cell id is 0. The node type itself is still set further
            // down, as this branch does not skip it.
            const int cell = scenario ? scenario->nextFreeGsmCellId() : 0;
            element->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QString::number(cell), 0));
        }
        // The element's id is appended to tell hosts of one model apart: "router" on element 7
        // becomes "router7".
        if (copy.keyword.compare(QLatin1String("HOSTNAME"), Qt::CaseInsensitive) == 0) {
            element->setVariable(new SModVariableEntry(QStringLiteral("HOSTNAME"),
                                                       copy.value + QString::number(element->id()), 0));
            continue;
        }
        // The element does not receive the model's name; modelBuiltFrom finds it again by
        // comparing values.
        if (copy.keyword.compare(QLatin1String("ROUTER-MODEL"), Qt::CaseInsensitive) == 0)
            continue;
        if (copy.keyword.endsWith(QLatin1String("-FILE")))
            copy.value.replace(QLatin1String("$KELIO_HOME"), home);
        element->setVariable(new SModVariableEntry(copy));
    }
}

// Returns the name of the model whose compared variables are all present on the element with equal
// values, or an empty text.
QString SRouterModelLibrary::modelBuiltFrom(const SAbstractComponent *element) const
{
    if (!element)
        return {};
    const QString home = kelioHome();
    // A model whose parameters are a subset of another's matches wherever
    // that one does: the one that explains the most parameters wins.
    const SRouterModel *best = nullptr;
    // Starting at 0 with a strict comparison means that a model with nothing to compare never
    // wins, and that of two equal counts the earlier model stays. If one model matches on 2
    // variables and another on 5, the second is chosen.
    int bestCount = 0;
    for (const SRouterModel *model : m_models) {
        if (modelTypeOf(model) != element->type())
            continue;
        int compared = 0;
        bool carried = true;
        for (const SModVariableEntry *entry : model->variables()) {
            const QString &keyword = entry->keyword;
            // These are the entries applyModel leaves out or alters: a host name carries the
            // element's id by then and would not match.
            if (keyword.startsWith(QLatin1Char('#'))
                || keyword.compare(QLatin1String("ROUTER-MODEL"), Qt::CaseInsensitive) == 0
                || keyword.compare(QLatin1String("HOSTNAME"), Qt::CaseInsensitive) == 0)
                continue;
            QString expected = entry->value;
            // The same replacement as in applyModel, since the element holds the expanded path.
            if (keyword.endsWith(QLatin1String("-FILE")))
                expected.replace(QLatin1String("$KELIO_HOME"), home);
            QString value;
            // An index of -1 is looked up as 0. One missing or different value rules the model
            // out.
            if (!element->getVariable(keyword, qMax(entry->index, 0), value)
                || value.compare(expected, Qt::CaseInsensitive) != 0) {
                carried = false;
                break;
            }
            ++compared;
        }
        if (carried && compared > bestCount) {
            best = model;
            bestCount = compared;
        }
    }
    return best ? best->modelName() : QString();
}

void SRouterModelLibrary::removeFiles()
{
    // Only per-user files may go; the installation is never written.
    for (const QString &file : std::as_const(m_files))
        if (writablePathOf(file) == file)
            QFile::remove(file);
}

// Each list keeps the order of m_models, which writeModel needs to put models back into their
// file's places.
QHash<QString, QList<SRouterModel *>> SRouterModelLibrary::modelsByFile() const
{
    QHash<QString, QList<SRouterModel *>> byFile;
    for (SRouterModel *model : m_models)
        byFile[model->filePath()].append(model);
    return byFile;
}

// Condenses a list of models into one number that depends on their order. An index of -1 counts as
// 0, so the index change made after a save does not make the file look changed again.
size_t SRouterModelLibrary::signatureOf(const QList<SRouterModel *> &models)
{
    size_t digest = size_t(models.size());
    for (const SRouterModel *model : models) {
        for (const SModVariableEntry *entry : model->variables()) {
            if (entry->keyword == QLatin1String("isDeviceModelComponent"))
                continue;
            digest = qHashMulti(digest, entry->keyword, entry->value, entry->index < 0 ? 0 : entry->index);
        }
        // The count closes each model, so that a variable moving from the end of one model to the
        // start of the next also changes the result.
        digest = qHashMulti(digest, model->variables().size());
    }
    return digest;
}

// Saves the files whose models differ from their record and carries on after a failure, so false
// can mean that some files were written and others not. Messages go to the given list, or to the
// error log without one.
bool SRouterModelLibrary::writeModel(QStringList *errors)
{
    // Files in library order, then those only models name, in model order.
    QStringList paths = m_files;
    for (const SRouterModel *model : std::as_const(m_models))
        if (!paths.contains(model->filePath()))
            paths.append(model->filePath());
    const QHash<QString, QList<SRouterModel *>> byFile = modelsByFile();
    bool ok = true;
    auto fail = [&](const QString &message) {
        ok = false;
        if (errors)
            errors->append(message);
        else
            reportError(message);
    };
    for (const QString &path : std::as_const(paths)) {
        // This iterator is used until the new record is complete; m_records must not be changed
        // before that.
        const auto found = m_records.constFind(path);
        const QList<SRouterModel *> models = byFile.value(path);
        // Also compares a file whose models are all gone: its empty list no longer matches the
        // record, so it is rewritten rather than skipped.
        if (found != m_records.constEnd() && found->signature == signatureOf(models))
            continue;
        if (found == m_records.constEnd() && models.isEmpty())
            continue;
        if (found != m_records.constEnd() && !found->readable) {
            fail(QStringLiteral("Error: %1 was not written: it could not be read, so what it holds would be lost.")
                     .arg(path));
            continue;
        }
        QString text;
        // Models fill the recorded places in order and kept text stays where it was. With the
        // places model, text, model and the models a, b, c the file becomes a, text, b, c; with a
        // alone it becomes a, text.
        qsizetype next = 0;
        if (found != m_records.constEnd()) {
            for (const Segment &segment : found->segments) {
                if (!segment.model)
                    text += segment.text;
                else if (next < models.size())
                    appendModelText(text, models.at(next++), false);
            }
        }
        // Models beyond the recorded places go to the end of the file.
        while (next < models.size())
            appendModelText(text, models.at(next++), false);

        const QString target = writablePathOf(path);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            fail(QStringLiteral("Error: %1 could not be written: its folder could not be made.").arg(target));
            continue;
        }
        BUFSaveFile file(target);
        const QByteArray bytes = text.toUtf8();
        // A short write counts as a failure too. After a failure the models and the record are
        // left as they were, so the next call tries this file again.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            fail(QStringLiteral("Error: %1 could not be written: %2").arg(target, file.errorString()));
            continue;
        }
        // Only a written file turns the editor's index -1 into 0.
        for (SRouterModel *model : models) {
            for (SModVariableEntry *entry : model->variables())
                if (entry->index == -1)
                    model->setEntryIndex(entry, 0);
            // For an installation file this moves the models to the per-user copy, under which the
            // next call will group them.
            model->setFilePath(target);
        }
        FileRecord record;
        record.readable = true;
        for (qsizetype i = 0; i < models.size(); ++i)
            record.segments.append({true, QString()});
        if (found != m_records.constEnd()) {
            // Unloaded blocks keep their place among the models.
            record.segments.clear();
            qsizetype placed = 0;
            for (const Segment &segment : found->segments) {
                if (!segment.model)
                    record.segments.append(segment);
                else if (placed < models.size()) {
                    // One place is recorded per model written; places left over from removed
                    // models are dropped, so the record matches the new file.
                    record.segments.append({true, QString()});
                    ++placed;
                }
            }
            for (; placed < models.size(); ++placed)
                record.segments.append({true, QString()});
        }
        // Taken after the index change, so an unmodified library is skipped on the next call.
        record.signature = signatureOf(models);
        // The copy takes over the original's position in m_files, which keeps the file order. A
        // path that only models name is not in that list, hence the check of the index.
        if (target != path) {
            m_records.remove(path);
            const qsizetype at = m_files.indexOf(path);
            if (at >= 0)
                m_files[at] = target;
        }
        m_records.insert(target, record);
    }
    return ok;
}
