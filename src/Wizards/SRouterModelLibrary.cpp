#include "Wizards/SRouterModelLibrary.h"

#include "PropertyDialog/SModVariableEntry.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/SVisualizerApp.h"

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

void reportError(const QString &message)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(message);
}

QString locateResource(const QString &name)
{
    // Icons named by a model are looked up in the installation's icon
    // folders; a name that is found nowhere stays as written.
    if (QFileInfo::exists(name))
        return name;
    const QString home = kelioHome();
    static const char *const folders[] = {"/gui/icons/3Dvisualizer/", "/gui/icons/3Dvisualizer/icons/", "/gui/icons/",
                                          "/gui/icons/palette/", "/gui/icons/devices/", "/"};
    for (const char *folder : folders) {
        const QString candidate = home + QLatin1String(folder) + name;
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return name;
}
} // namespace

SRouterModel::SRouterModel()
    : m_filePath(userModelFile())
{
}

QString SRouterModel::userModelFile()
{
    return QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/Toolsets/user.device-models");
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

SRouterModelLibrary::~SRouterModelLibrary()
{
    qDeleteAll(m_models);
}

void SRouterModelLibrary::load()
{
    const QString home = kelioHome();
    findModelFiles(home + QStringLiteral("/libraries"));
    findModelFiles(home + QStringLiteral("/addons"));
    m_files.append(home + QStringLiteral("/gui/devices/default.device-models"));
    m_files.append(SRouterModel::userModelFile());
    for (const QString &file : std::as_const(m_files))
        readModelFile(file);
}

void SRouterModelLibrary::findModelFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.fileName().endsWith(QLatin1String(".device-models")))
            continue;
        QString path = info.canonicalFilePath();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!m_files.contains(path, Qt::CaseInsensitive))
            m_files.append(path);
    }
}

void SRouterModelLibrary::readModelFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QStringList block;
    QList<int> numbers;
    int lineNumber = 0;
    QString line;
    while (in.readLineInto(&line)) {
        ++lineNumber;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.contains(QLatin1String("ROUTER-MODEL"))) {
            readModelBlock(block, path, numbers);
            block.clear();
            numbers.clear();
        }
        block.append(trimmed);
        numbers.append(lineNumber);
    }
    readModelBlock(block, path, numbers);
}

void SRouterModelLibrary::readModelBlock(const QStringList &lines, const QString &filePath,
                                         const QList<int> &lineNumbers)
{
    if (lines.isEmpty())
        return;
    static const QRegularExpression arrayKeyword(QStringLiteral("^(.*)\\[([0-9]+)\\]$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    auto *model = new SRouterModel;
    model->setFilePath(filePath);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        QString keyword = words.first();
        QString value = words.size() == 1 ? QStringLiteral(" ") : words.mid(1).join(QLatin1Char(' '));
        if (keyword.compare(QLatin1String("NODE-ICON"), Qt::CaseInsensitive) == 0)
            keyword = QStringLiteral("GUI-NODE-2D-ICON");
        int index = 0;
        const QRegularExpressionMatch match = arrayKeyword.match(keyword);
        if (match.hasMatch()) {
            bool ok = false;
            const qulonglong n = match.captured(2).toULongLong(&ok);
            if (!ok || n > 65535) {
                reportError(QStringLiteral("ERROR: Array index out of range in [%1] at line %2: %3")
                                .arg(filePath)
                                .arg(i < lineNumbers.size() ? lineNumbers.at(i) : int(i + 1))
                                .arg(line));
                continue;
            }
            keyword = match.captured(1);
            index = int(n);
        }
        model->addVariable(keyword, value, index);
    }
    const QString name = model->modelName();
    for (const SRouterModel *existing : std::as_const(m_models)) {
        if (existing->modelName().compare(name, Qt::CaseInsensitive) == 0) {
            delete model;
            return;
        }
    }
    m_models.append(model);
}

SRouterModel *SRouterModelLibrary::findModel(const QString &name) const
{
    for (SRouterModel *model : m_models)
        if (model->modelName().compare(name, Qt::CaseInsensitive) == 0)
            return model;
    return nullptr;
}

int SRouterModelLibrary::modelTypeOf(const SRouterModel *model)
{
    QString kind;
    if (!model || !model->getVariable(QStringLiteral("#%TYPE"), 0, kind))
        return 42;
    kind = kind.toUpper();
    if (kind == QLatin1String("DEVICE"))
        return 0;
    if (kind == QLatin1String("SWITCH"))
        return 1;
    if (kind == QLatin1String("SATELLITE"))
        return 3;
    if (kind == QLatin1String("WIRED-SUBNET"))
        return 5;
    if (kind == QLatin1String("WIRELESS-SUBNET"))
        return 6;
    return 42;
}

void SRouterModelLibrary::applyModel(const SRouterModel *model, SAbstractComponent *element) const
{
    if (!model || !element)
        return;
    const QString home = kelioHome();
    for (const SModVariableEntry *entry : model->variables()) {
        SModVariableEntry copy(*entry);
        if (copy.keyword.startsWith(QLatin1Char('#')))
            continue;
        if (copy.keyword.contains(QLatin1String("ICON"), Qt::CaseInsensitive))
            copy.value = locateResource(copy.value);
        if (copy.keyword.compare(QLatin1String("HOSTNAME"), Qt::CaseInsensitive) == 0) {
            element->setVariable(new SModVariableEntry(QStringLiteral("HOSTNAME"),
                                                       copy.value + QString::number(element->id()), 0));
            continue;
        }
        if (copy.keyword.compare(QLatin1String("ROUTER-MODEL"), Qt::CaseInsensitive) == 0)
            continue;
        if (copy.keyword.endsWith(QLatin1String("-FILE")))
            copy.value.replace(QLatin1String("$KELIO_HOME"), home);
        element->setVariable(new SModVariableEntry(copy));
    }
}

void SRouterModelLibrary::removeFiles()
{
    for (const QString &file : std::as_const(m_files))
        QFile::remove(file);
}

void SRouterModelLibrary::writeModel()
{
    // Files of the installation are never deleted or rewritten (it is
    // read-only at run time); the user's files are.
    const QString home = QDir(kelioHome()).canonicalPath();
    const QString installation = home.isEmpty() ? QString() : home + QLatin1Char('/');
    auto isUserFile = [&installation](const QString &path) {
        if (installation.isEmpty())
            return true;
        const QFileInfo info(path);
        const QString folder = QDir(info.absolutePath()).canonicalPath() + QLatin1Char('/');
        return !folder.startsWith(installation);
    };
    for (const QString &file : std::as_const(m_files))
        if (isUserFile(file))
            QFile::remove(file);
    for (SRouterModel *model : std::as_const(m_models)) {
        if (!isUserFile(model->filePath()))
            continue;
        QDir().mkpath(QFileInfo(model->filePath()).absolutePath());
        QFile file(model->filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            continue;
        QTextStream out(&file);
        for (SModVariableEntry *entry : model->variables()) {
            if (entry->keyword == QLatin1String("isDeviceModelComponent"))
                continue;
            out << entry->keyword;
            if (entry->index >= 0)
                out << '[' << entry->index << ']';
            out << ' ' << entry->value << '\n';
        }
        for (SModVariableEntry *entry : model->variables())
            if (entry->index == -1)
                model->setEntryIndex(entry, 0);
        out << "\n\n";
    }
}
