#pragma once

#include <QDialog>
#include <QString>

class SAbstractComponent;
class SConfigGlobal;

// The PHY channel list editor. The scenario writer uses it unshown, only to
// normalise channel lists: a list of channel names separated by commas,
// from the channels of the element's own scenario.
class SPhyChannelMaskWizard : public QDialog
{
    Q_OBJECT
public:
    explicit SPhyChannelMaskWizard(QWidget *parent = nullptr);
    ~SPhyChannelMaskWizard() override;

    // The channel list to write for keyword: the element's own value of the
    // keyword (else value) converted to names, reduced to configured names,
    // or channel 0's name when none is left. Empty for an empty keyword.
    QString getMaskValue(const QString &keyword, SAbstractComponent *element, const QString &value);
    // An index list ("0,2") as a name list; "-1" gives empty, a name list
    // comes back unchanged, indices past the channel count without a name
    // are dropped.
    QString channelNamesFromIndices(const QString &text);

    // The scenario-level element whose channels are used: the element
    // itself at scenario level, else its scenario's, else the current one.
    static SConfigGlobal *settingsFor(SAbstractComponent *element);

private:
    int channelCount() const;
    QString channelName(int index) const;

    SConfigGlobal *m_settings = nullptr;
    QString m_resultList = QStringLiteral("1");
};
