/*
 * Reads an ".antenna-models" text file into SAntennaModel objects and writes them out again next
 * to a scenario. Reading cuts the text into blocks at the ANTENNA-MODEL-NAME lines and turns each
 * block into a model. Writing has two stages: prepareFile works out the text, the file copies, the
 * renames and the messages without changing disk or models, then writeFile carries them out and
 * updates the models only if everything succeeded. A failed read sets m_readDamaged, which stops
 * writeFile from replacing that same file.
 */
#include "Wizards/SAntennaModelHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QDir>
#include <QDomDocument>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <functional>

SAntennaModel::SAntennaModel()
{
    setType(SComponentKind::AntennaModel);
    setPropertyType(QStringLiteral("Antenna"));
}

QString SAntennaModel::modelName() const
{
    QString name;
    // Index 0 is where readModelBlock stores the values it reads.
    getVariable(QStringLiteral("ANTENNA-MODEL-NAME"), 0, name);
    return name;
}

SAntennaModelHandler::SAntennaModelHandler(const QString &filePath)
    : m_filePath(filePath)
{
}

// The handler owns the models in m_models, so pointers to them end with it.
SAntennaModelHandler::~SAntennaModelHandler()
{
    qDeleteAll(m_models);
    m_models.clear();
}

// True means the handler has taken ownership; on false the model still belongs to the caller,
// which has to delete it as readModelBlock does. Names are compared exactly, and the first model
// of a name wins.
bool SAntennaModelHandler::addModel(SAntennaModel *model)
{
    if (!model)
        return false;
    const QString name = model->modelName();
    for (const SAntennaModel *held : std::as_const(m_models)) {
        if (held->modelName() == name)
            return false;
    }
    m_models.append(model);
    return true;
}

void SAntennaModelHandler::readFile()
{
    // An empty path or the "[Optional]" placeholder means that no file was chosen, which is not an
    // error.
    if (m_filePath.isEmpty() || m_filePath.trimmed().compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
        return;
    m_filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = QString(m_filePath).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the part after the last dot counts, in exact case: "site.v2.antenna-models" passes,
    // "site.Antenna-Models" does not.
    if (dot < 0 || fileName.mid(dot + 1) != QLatin1String("antenna-models")) {
        ConfigLog::error(QStringLiteral("ERROR: Invalid file type selected"));
        return;
    }
    QFile file(m_filePath);
    // A folder, device or pipe is never opened: a pipe would block.
    if (!QFileInfo(m_filePath).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ConfigLog::error(QStringLiteral("ERROR: Not able to open Antenna Model file"));
        // From here on writeFile refuses to write to this path, because the models in memory do
        // not stand for what the file holds.
        m_readDamaged = true;
        return;
    }
    QTextStream in(&file);
    QStringList block;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.contains(QLatin1String("ANTENNA-MODEL-NAME"))) {
            // A name line ends the block before it and opens its own. At the first name line of a
            // file that starts with one, the block is still empty and readModelBlock ignores it.
            readModelBlock(block);
            block.clear();
        }
        block.append(line);
    }
    // No name line follows the last block, so it has to be handed over here or the last model
    // would be lost.
    readModelBlock(block);
}

void SAntennaModelHandler::readModelBlock(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    auto *model = new SAntennaModel;
    for (const QString &line : lines) {
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        // A keyword without a value rejects the whole block, but not the file: models from other
        // blocks are kept, and the damage mark guards the file against being overwritten with that
        // partial set. An unattended run logs the message, since nobody could close a box.
        if (pieces.size() < 2) {
            const QString text = QStringLiteral("The Antenna Models file is not in the correct format.");
            if (SMessageBox::isUnattended())
                ConfigLog::error(text);
            else
                SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text);
            delete model;
            m_readDamaged = true;
            return;
        }
        // A later line of the same keyword replaces the earlier value.
        model->addVariable(pieces.at(0), pieces.at(1), 0);
    }
    m_filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = m_filePath.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its final slash: "C:/ant/x.antenna-models" gives "C:/ant/". prepareFile
    // resolves relative file values against it.
    if (slash >= 0)
        model->setSourceFolder(m_filePath.left(slash + 1));
    if (!addModel(model))
        delete model;
}

// ---- writing (scenario writer) ----

QList<SAntennaModelHandler::Default> SAntennaModelHandler::catalogueDefaults()
{
    QList<Default> list;
    SDomDocumentHolder *holder = SDomDocumentHolder::existingInstance();
    QDomDocument *document = holder ? holder->getComponentDocument(QStringLiteral("Antenna")) : nullptr;
    if (!document)
        return list;
    // Calls itself for the variables inside an option, which a lambda can do only through a named
    // std::function captured by reference.
    std::function<Default(const QDomElement &)> make = [&make](const QDomElement &element) {
        Default parameter;
        parameter.key = element.attribute(QStringLiteral("key"));
        // Kept apart from the text, because a missing default attribute and an empty one both read
        // as an empty string.
        parameter.hasDefault = element.hasAttribute(QStringLiteral("default"));
        parameter.text = element.attribute(QStringLiteral("default"));
        for (QDomElement option = element.firstChildElement(); !option.isNull(); option = option.nextSiblingElement()) {
            if (option.tagName().compare(QLatin1String("option"), Qt::CaseInsensitive) != 0)
                continue;
            QList<Default> dependents;
            for (QDomElement sub = option.firstChildElement(); !sub.isNull(); sub = sub.nextSiblingElement())
                if (sub.tagName().compare(QLatin1String("variable"), Qt::CaseInsensitive) == 0)
                    dependents.append(make(sub));
            parameter.options.append({option.attribute(QStringLiteral("value")), dependents});
        }
        return parameter;
    };
    // Tables in document order; a parameter key met twice (a table of a
    // name seen before) is taken from its first table only.
    QSet<QString> seen;
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &parent) {
        for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName().compare(QLatin1String("variable"), Qt::CaseInsensitive) == 0) {
                const QString key = child.attribute(QStringLiteral("key"));
                if (!key.isEmpty() && !seen.contains(key)) {
                    seen.insert(key);
                    list.append(make(child));
                }
            } else {
                // Only elements that are not variables are walked into. Variables nested in an
                // option depend on that option and are already collected by make; listing them
                // here would make them unconditional.
                walk(child);
            }
        }
    };
    walk(document->documentElement());
    return list;
}

// Adds the catalogue defaults that the lines lack, then follows the option matching the current
// value into its dependents. Say a parameter is missing, its default is "A", and option "A" has a
// dependent with default "5": both lines are added. If the lines already hold "B" for it, that
// value stays and the dependents of "A" are passed over.
void SAntennaModelHandler::fillDefaults(const QList<Default> &parameters, QList<Line> &lines)
{
    for (const Default &parameter : parameters) {
        const QString key = parameter.key.trimmed();
        QString current;
        bool found = false;
        for (const Line &line : std::as_const(lines))
            if (line.keyword.trimmed() == key && line.index == 0) {
                current = line.value;
                found = true;
                break;
            }
        if (!found && parameter.hasDefault) {
            current = parameter.text;
            // An empty value would make a line the reader refuses.
            if (!current.contains(QLatin1String("[Required]")) && !current.trimmed().isEmpty())
                lines.append({parameter.key, current, 0, nullptr});
        }
        for (const auto &option : parameter.options) {
            if (option.first.compare(current, Qt::CaseInsensitive) == 0 && !option.second.isEmpty()) {
                fillDefaults(option.second, lines);
                break;
            }
        }
    }
}

namespace {
// Why a referenced file cannot be read; empty when it can.
QString antennaRefusedSource(const QString &value, const QFileInfo &info)
{
    const QString name = value.section(QLatin1Char('/'), -1);
    // Tested before the disk is asked, since these values resolve to a directory and would
    // otherwise be reported as a folder.
    if (value.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it names no file");
    if (info.isDir())
        return QStringLiteral("it names a folder");
    if (!info.isFile())
        return QStringLiteral("it names a device or pipe, not a file");
    if (!info.isReadable())
        return QStringLiteral("the file cannot be read");
    return QString();
}
} // namespace

// Collects a whole save in a Prepared and leaves its execution to the caller. Referenced files are
// gathered flat in the target's folder, so the written value shrinks to the bare file name. A file
// that cannot be carried adds an error, but its line is still written with the value unchanged.
SAntennaModelHandler::Prepared SAntennaModelHandler::prepareFile(const QString &basePath, const QString &scenarioFolder,
                                                                 const QList<Default> &defaults)
{
    Prepared prepared;
    prepared.target = basePath + QStringLiteral(".antenna-models");
    const QString targetFolder = QFileInfo(prepared.target).absolutePath();
    QHash<QString, QString> sourceOfName;
    QTextStream out(&prepared.text);
    for (SAntennaModel *model : std::as_const(m_models)) {
        if (!model)
            continue;
        if (model->modelName().isEmpty()) {
            prepared.warnings.append(QStringLiteral("Warning: an antenna model without a name was not written to %1.")
                                         .arg(prepared.target));
            continue;
        }
        QList<Line> lines;
        for (const SModVariableEntry *entry : model->variables())
            lines.append({entry->keyword, entry->value, entry->index, entry});
        // The lines are a copy, so defaults reach the written text without being added to the
        // model.
        fillDefaults(defaults, lines);
        // One index other than 0 makes a keyword an array, and then all its lines carry an index:
        // values at 0 and 1 are written as KEY[0] and KEY[1], while a keyword with index 0 alone
        // has no brackets.
        QSet<QString> arrayKeywords;
        for (const Line &line : std::as_const(lines))
            if (line.index != 0)
                arrayKeywords.insert(line.keyword);
        QString block;
        for (const Line &line : std::as_const(lines)) {
            // Such a line is dropped only after the defaults were filled in, so its presence has
            // already kept the catalogue default from taking its place.
            if (line.value.trimmed().compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
                continue;
            QString value = line.value;
            if (line.keyword.contains(QLatin1String("-FILE"))) {
                QString normalised = value;
                normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
                const QString name = normalised.section(QLatin1Char('/'), -1);
                const QString base = model->sourceFolder().isEmpty() ? scenarioFolder : model->sourceFolder();
                // Example: "patterns/a.dat" with the source folder "C:/ant/" and the base path
                // "D:/sc/run" gives the source "C:/ant/patterns/a.dat", the destination
                // "D:/sc/a.dat" and the written value "a.dat".
                const QString source = QDir::cleanPath(QDir::isAbsolutePath(normalised)
                                                           ? normalised
                                                           : QDir(base).absoluteFilePath(normalised));
                const QString destination = QDir::cleanPath(targetFolder + QLatin1Char('/') + name);
                const QString refused = antennaRefusedSource(normalised, QFileInfo(source));
                auto error = [&](const QString &why) {
                    prepared.errors.append(QStringLiteral("Error: antenna model %1, %2: %3 was not copied: %4.")
                                               .arg(model->modelName(), line.keyword, source, why));
                };
                // exists() follows links, so a link whose target is gone needs the isSymLink test
                // to reach the error branch instead of passing as a plain value. Empty names, "."
                // and ".." are sent on to the refusal for the same reason.
                if (!QFileInfo(source).exists() && !QFileInfo(source).isSymLink()
                    && name != QLatin1String(".") && name != QLatin1String("..") && !name.isEmpty()) {
                    // Not a file this save can carry (some "-FILE" keywords
                    // hold a choice, not a path): the value stays as it is.
                } else if (!refused.isEmpty()) {
                    error(refused);
                } else if (sourceOfName.contains(name) && sourceOfName.value(name) != source) {
                    // In the flat target folder two different sources of one name would overwrite
                    // each other, so the first keeps the name and the later one is reported.
                    error(QStringLiteral("another file of the name %1 is copied by this save").arg(name));
                } else {
                    // No copy is needed for a file already in place or already queued by an
                    // earlier line; the value is shortened all the same.
                    if (source != destination && !sourceOfName.contains(name))
                        prepared.copies.append({source, destination});
                    sourceOfName.insert(name, source);
                    value = name;
                    if (line.origin)
                        prepared.renames.append({const_cast<SModVariableEntry *>(line.origin), name});
                }
            }
            block += line.keyword;
            if (arrayKeywords.contains(line.keyword))
                block += QLatin1Char('[') + QString::number(uint(line.index)) + QLatin1Char(']');
            block += QLatin1Char(' ') + value + QLatin1Char('\n');
        }
        out << block << '\n';
    }
    out.flush();
    return prepared;
}

bool SAntennaModelHandler::writeFile(const QString &basePath)
{
    Prepared prepared = prepareFile(basePath, QFileInfo(basePath).absolutePath(), catalogueDefaults());
    bool ok = prepared.errors.isEmpty();
    const QString own = QFileInfo(m_filePath).absoluteFilePath();
    // Checked before any copy is made. Only the file whose reading failed is protected: saving
    // under another path goes ahead.
    if (m_readDamaged && QFileInfo(prepared.target).absoluteFilePath() == own) {
        ConfigLog::error(QStringLiteral("Error: %1 was not written: reading it failed, and what it holds would be lost.")
                             .arg(prepared.target));
        return false;
    }
    for (const Copy &copy : std::as_const(prepared.copies)) {
        QFile source(copy.source);
        BUFSaveFile destination(copy.destination);
        if (!source.open(QIODevice::ReadOnly) || !destination.open(QIODevice::WriteOnly)
            || destination.write(source.readAll()) < 0 || !destination.commit()) {
            // A failed copy does not end the save; the remaining copies and the models file are
            // still attempted, and the result is false.
            prepared.errors.append(QStringLiteral("Error: %1 could not be copied to %2.").arg(copy.source, copy.destination));
            ok = false;
        }
    }
    if (prepared.text.isEmpty()) {
        // With no model to write, a file left from an earlier save would bring old models back, so
        // it is removed. If there is none, that counts as success.
        if (QFileInfo::exists(prepared.target) && !QFile::remove(prepared.target))
            ok = false;
    } else {
        BUFSaveFile file(prepared.target);
        const QByteArray bytes = prepared.text.toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            prepared.errors.append(QStringLiteral("Error: %1 could not be written: %2").arg(prepared.target, file.errorString()));
            ok = false;
        }
    }
    // The renames wait for full success because a shortened value no longer tells where the source
    // lies; after a failure the models keep their old paths for another try. They point into the
    // models' entries, which therefore must not be removed between prepareFile and this loop.
    if (ok)
        for (const auto &rename : std::as_const(prepared.renames))
            rename.first->value = rename.second;
    // Warnings are logged with the errors but leave the result as it is.
    for (const QString &line : std::as_const(prepared.errors) + prepared.warnings)
        ConfigLog::error(line);
    return ok;
}
