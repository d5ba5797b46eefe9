#include "Wizards/SPhyChannelMaskWizard.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SConfigGlobal.h"
#include "Visualizer/SVisualizerApp.h"

#include <QStringList>

SPhyChannelMaskWizard::SPhyChannelMaskWizard(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("PHY Channel List Editor"));
}

SPhyChannelMaskWizard::~SPhyChannelMaskWizard() = default;

SConfigGlobal *SPhyChannelMaskWizard::settingsFor(SAbstractComponent *element)
{
    if (auto *global = qobject_cast<SConfigGlobal *>(element))
        return global;
    if (element) {
        if (S3DVisualizerScenario *scenario = element->lookupScenario())
            return scenario->configGlobal();
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->configGlobal() : nullptr;
}

int SPhyChannelMaskWizard::channelCount() const
{
    QString text;
    if (!m_settings || !m_settings->getVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), 0, text))
        return 1;
    return text.trimmed().toInt();
}

QString SPhyChannelMaskWizard::channelName(int index) const
{
    QString name;
    if (m_settings && m_settings->getVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), index, name) && !name.isEmpty())
        return name;
    return QStringLiteral("channel%1").arg(index);
}

QString SPhyChannelMaskWizard::channelNamesFromIndices(const QString &text)
{
    if (text == QLatin1String("-1"))
        return QString();
    if (!text.isEmpty() && !text.at(0).isDigit())
        return text;
    const int count = channelCount();
    QStringList names;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int index = piece.trimmed().toInt();
        QString stored;
        const bool named = m_settings
            && m_settings->getVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), index, stored);
        if (named || index < count)
            names.append(channelName(index));
    }
    return names.join(QLatin1Char(','));
}

QString SPhyChannelMaskWizard::getMaskValue(const QString &keyword, SAbstractComponent *element, const QString &value)
{
    m_settings = settingsFor(element);
    if (keyword.isEmpty())
        return QString();
    QString working = value;
    if (element)
        element->getVariable(keyword, 0, working);
    const QString converted = channelNamesFromIndices(working);
    // Unnamed channels go by "channel" + index here too, so a scenario
    // without channel names keeps its lists.
    QStringList configured;
    const int count = channelCount();
    for (int i = 0; i < count; ++i)
        configured.append(channelName(i));
    QStringList kept;
    for (const QString &piece : converted.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (configured.contains(piece))
            kept.append(piece);
    if (kept.isEmpty())
        m_resultList = channelName(0);
    else
        m_resultList = kept.join(QLatin1Char(','));
    return m_resultList;
}
