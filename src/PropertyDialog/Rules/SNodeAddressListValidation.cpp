#include "PropertyDialog/Rules/SNodeAddressListValidation.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <set>

namespace {

bool nodeAddressListIsId(const QString &token, qint64 &id)
{
    bool ok = false;
    id = token.toLongLong(&ok);
    return ok && id > 0 && id <= std::numeric_limits<int>::max();
}

void nodeAddressListReport(const QString &notice, bool reportToLog)
{
    if (reportToLog) {
        const QString text = QStringLiteral("<b>Information:</b> ") + notice;
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (app && app->gui())
            app->gui()->writeToErrorLog(text, false);
        else
            ConfigLog::warning(text);
        return;
    }
    SMessageBox::information(BUFMainWindow::instance(), QStringLiteral("Kelio"), notice);
}

} // namespace

QString validateNodeAddressList(QString text, bool reportToLog, S3DVisualizerScenario *scenario)
{
    if (!scenario) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        scenario = app ? app->currentScenario() : nullptr;
    }
    if (!scenario)
        return QString();

    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);

    std::set<QString> entries;
    QString hostNames;
    qint64 previous = -1;
    bool pending = false;
    for (const QString &token : tokens) {
        qint64 id = 0;
        if (nodeAddressListIsId(token, id)) {
            if (pending && previous > 0) {
                // A range wider than any scenario can hold is not expanded:
                // it would only cost memory.
                if (previous < id && id - previous <= IO_MaxRangeIds)
                    for (qint64 n = previous; n < id; ++n)
                        entries.insert(QString::number(n));
                pending = false;
            }
            entries.insert(QString::number(id));
            previous = id;
            continue;
        }
        if (token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            pending = true;
            continue;
        }
        const QByteArray latin = token.toLatin1();
        if (IO_HasLetterAndNoColon(latin.constData())) {
            hostNames += token + QLatin1Char(' ');
            continue;
        }
        if (AddressMap_GetAddressStringType(latin.constData()) != 0)
            entries.insert(token);
    }

    QString retained;
    QString missing;
    for (const QString &entry : entries) {
        qint64 id = 0;
        const bool known = nodeAddressListIsId(entry, id) ? scenario->getNodeById(int(id)) != nullptr
                                                          : scenario->interfaceAddressExists(entry);
        if (known)
            retained += entry + QLatin1Char(' ');
        else
            missing += entry + QLatin1Char(' ');
    }
    if (!missing.isEmpty())
        nodeAddressListReport(QStringLiteral("Node/Address with Ids [ %1 ] does not exists in current scenario, "
                                             "removing these values from scenario configuration.")
                                  .arg(missing),
                              reportToLog);
    retained += hostNames;
    return retained.trimmed();
}
