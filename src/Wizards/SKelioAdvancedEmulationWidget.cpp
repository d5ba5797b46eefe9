#include "Wizards/SKelioAdvancedEmulationWidget.h"

#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFMainWindow.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SKelioEmulationData.h"

#include <QTextStream>

namespace {

constexpr int SKelioAdvancedEmulationMaxText = 1999;

QString skelioAdvancedEmulationText(const char *text)
{
    return QString::fromLatin1(text ? text : "").left(SKelioAdvancedEmulationMaxText);
}

} // namespace

SKelioAdvancedEmulationWidget::SKelioAdvancedEmulationWidget(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Advanced Emulation Configuration"));
}

SKelioAdvancedEmulationWidget::~SKelioAdvancedEmulationWidget() = default;

const QStringList &SKelioAdvancedEmulationWidget::keys()
{
    static const QStringList list{
        QStringLiteral("INTERNET-GATEWAY"),
        QStringLiteral("PACKET-SNIFFER-NODE"),
        QStringLiteral("PACKET-SNIFFER-DOT11"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-APP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-UDP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-TCP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-ROUTING"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-MAC"),
        QStringLiteral("FTP-ROOT-DIRECTORY"),
        QStringLiteral("HTTP-ROOT-DIRECTORY"),
        QStringLiteral("EXTERNAL-NODE-DEBUG-LEVEL"),
        QStringLiteral("CLUSTER-HOSTFILE"),
        QStringLiteral("IPNE"),
        QStringLiteral("IPNE-CONFIG-FILE"),
    };
    return list;
}

void SKelioAdvancedEmulationWidget::readConfig(S3DVisualizerScenario *scenario, const NodeInput *store)
{
    if (!scenario || !store || !store->parameterNames)
        return;
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    const QStringList &known = keys();
    for (int i = 0; i < store->lineCount; ++i) {
        const QString name = skelioAdvancedEmulationText(store->parameterNames[i]);
        if (!known.contains(name))
            continue;
        const QString value = skelioAdvancedEmulationText(store->valueTexts ? store->valueTexts[i] : nullptr);
        if (name == QLatin1String("PACKET-SNIFFER-NODE"))
            scenario->setPacketSnifferCommand(QStringLiteral("PACKET-SNIFFER-NODE %1").arg(value));
        else
            data->addVariable(name, value, 0);
    }
}

SKelioAdvancedEmulationWidget *S3DGui::advancedEmulationWidget()
{
    if (!m_advancedEmulationWidget)
        m_advancedEmulationWidget = new SKelioAdvancedEmulationWidget(BUFMainWindow::existingInstance());
    return m_advancedEmulationWidget.data();
}

// ---- writing (scenario writer) ----

void SKelioAdvancedEmulationWidget::writeConfig(S3DVisualizerScenario *scenario, QTextStream &out)
{
    if (!scenario)
        return;
    out << "\n\n# ***** Advanced Emulation Data *****\n\n";
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    for (const QString &key : keys()) {
        if (key == QLatin1String("PACKET-SNIFFER-DOT11"))
            continue;
        if (key == QLatin1String("PACKET-SNIFFER-NODE")) {
            const QString command = scenario->packetSnifferCommand();
            const QStringList parts = command.split(QLatin1Char(' '));
            if (!command.isEmpty() && parts.size() == 2 && parts.at(1).toInt() != -1)
                out << command << '\n';
            continue;
        }
        QString value;
        if (data && data->getVariable(key, 0, value))
            out << key << ' ' << value << '\n';
    }
}
