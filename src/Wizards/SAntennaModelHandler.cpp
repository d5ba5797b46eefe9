#include "Wizards/SAntennaModelHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/SModVariableEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

SAntennaModel::SAntennaModel()
{
    setType(32);
    setPropertyType(QStringLiteral("Antenna"));
}

QString SAntennaModel::modelName() const
{
    QString name;
    getVariable(QStringLiteral("ANTENNA-MODEL-NAME"), 0, name);
    return name;
}

SAntennaModelHandler::SAntennaModelHandler(const QString &filePath)
    : m_filePath(filePath)
{
}

SAntennaModelHandler::~SAntennaModelHandler()
{
    qDeleteAll(m_models);
    m_models.clear();
}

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
    if (m_filePath.isEmpty() || m_filePath.trimmed().compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
        return;
    const QString fileName = QString(m_filePath).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.mid(dot + 1) != QLatin1String("antenna-models")) {
        ConfigLog::error(QStringLiteral("ERROR: Invalid file type selected"));
        return;
    }
    QFile file(QString(m_filePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ConfigLog::error(QStringLiteral("ERROR: Not able to open Antenna Model file"));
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
            readModelBlock(block);
            block.clear();
        }
        block.append(line);
    }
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
        if (pieces.size() < 2) {
            const QString text = QStringLiteral("The Antenna Models file is not in the correct format.");
            if (SMessageBox::isUnattended())
                ConfigLog::error(text);
            else
                SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text);
            delete model;
            return;
        }
        // A later line of the same keyword replaces the earlier value.
        model->addVariable(pieces.at(0), pieces.at(1), 0);
    }
    m_filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = m_filePath.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        model->setSourceFolder(m_filePath.left(slash + 1));
    if (!addModel(model))
        delete model;
}

// ---- writing (scenario writer) ----

bool SAntennaModelHandler::writeFile(const QString &basePath)
{
    if (m_models.isEmpty())
        return true;
    for (const SAntennaModel *model : std::as_const(m_models))
        if (!model || model->modelName().isEmpty())
            return false;
    const QString target = basePath + QStringLiteral(".antenna-models");
    const QString targetFolder = QFileInfo(target).absolutePath();
    QString text;
    QTextStream out(&text);
    for (SAntennaModel *model : std::as_const(m_models)) {
        QSet<QString> arrayKeywords;
        for (const SModVariableEntry *entry : model->variables())
            if (entry->index != 0)
                arrayKeywords.insert(entry->keyword);
        for (SModVariableEntry *entry : model->variables()) {
            if (entry->value.compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
                continue;
            out << entry->keyword;
            if (arrayKeywords.contains(entry->keyword))
                out << '[' << uint(entry->index) << ']';
            if (entry->keyword.contains(QLatin1String("-FILE"))) {
                QString value = entry->value;
                value.replace(QLatin1Char('\\'), QLatin1Char('/'));
                const QString name = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
                const QString source = QDir::isAbsolutePath(value) ? value : QDir(model->sourceFolder()).absoluteFilePath(value);
                const QString destination = targetFolder + QLatin1Char('/') + name;
                if (QFileInfo(source).absoluteFilePath() != QFileInfo(destination).absoluteFilePath()
                    && QFileInfo(source).isFile() && !QFileInfo::exists(destination))
                    QFile::copy(source, destination);
                entry->value = name;
            }
            out << ' ' << entry->value << '\n';
        }
        out << '\n';
    }
    out.flush();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}
