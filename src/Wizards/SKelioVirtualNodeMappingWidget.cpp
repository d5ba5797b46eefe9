#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFMainWindow.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SKelioEmulationData.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

SKelioVirtualNodeMappingWidget::SKelioVirtualNodeMappingWidget(QWidget *parent)
    : QDialog(parent)
    , m_table(new QTableWidget(0, 2, this))
{
    setWindowTitle(QStringLiteral("Virtual Node Mapping"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
}

SKelioVirtualNodeMappingWidget::~SKelioVirtualNodeMappingWidget() = default;

namespace {

// No qualifier, or one made of node ids and "thru" ranges ("1", "2 thru 5",
// "{1, 3}"): the line sets the devices' own choice.
bool namesNodes(const QString &qualifier)
{
    if (qualifier.trimmed().isEmpty())
        return true;
    static const QRegularExpression separators(QStringLiteral("[\\s,{}]+"));
    const QStringList words = qualifier.split(separators, Qt::SkipEmptyParts);
    bool number = false;
    for (const QString &word : words) {
        if (word.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0)
            continue;
        bool ok = false;
        word.toUInt(&ok);
        if (!ok)
            return false;
        number = true;
    }
    return number;
}

} // namespace

void SKelioVirtualNodeMappingWidget::readConfig(S3DVisualizerScenario *scenario, const NodeInput *store)
{
    m_table->setRowCount(0);
    if (!scenario)
        return;
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    working->clear();
    if (store && store->parameterNames) {
        for (int i = 0; i < store->lineCount; ++i) {
            const char *name = store->parameterNames[i];
            if (!name || qstrcmp(name, "KELIO-EXTERNAL-NODE") != 0)
                continue;
            const QString qualifier = QString::fromLatin1(store->qualifierTexts ? store->qualifierTexts[i] : nullptr);
            // The devices' own "Kelio External Node" choice shares the keyword
            // but names nodes (or all of them), not an emulated address: it is
            // no mapping.
            if (namesNodes(qualifier))
                continue;
            const QString value = QString::fromLatin1(store->valueTexts ? store->valueTexts[i] : nullptr);
            const QHostAddress emulated(qualifier.trimmed());
            const QHostAddress host(value.trimmed());
            // Both addresses of one family, or both no address at all.
            if (emulated.protocol() != host.protocol()) {
                SFileInputHandler::writeToErrorLog(
                    QStringLiteral("Incorrect value for parameter %1").arg(QString::fromLatin1(name)));
                continue;
            }
            working->addMapping(qualifier, value);
        }
    }
    *scenario->committedVirtualNodeData() = *working;
}

SKelioVirtualNodeMappingWidget *S3DGui::virtualNodeMappingWidget()
{
    if (!m_virtualNodeMappingWidget)
        m_virtualNodeMappingWidget = new SKelioVirtualNodeMappingWidget(BUFMainWindow::existingInstance());
    return m_virtualNodeMappingWidget.data();
}

// ---- writing (scenario writer) ----

void SKelioVirtualNodeMappingWidget::writeConfig(S3DVisualizerScenario *scenario, QTextStream &out)
{
    if (!scenario)
        return;
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    if (working)
        *scenario->committedVirtualNodeData() = *working;
    out << "\n\n# ***** Virtual Node Data *****\n\n";
    if (!working)
        return;
    for (int i = 0; i < working->count(); ++i) {
        // A mapping without an emulated address would make a line without
        // qualifier.
        if (working->emulatedAddressAt(i).trimmed().isEmpty())
            continue;
        out << QStringLiteral("[%1] %2 %3\n").arg(working->emulatedAddressAt(i), working->key(), working->hostAddressAt(i));
    }
}
