#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QPushButton;
class QTableWidget;
class SAbstractComponent;
class SConfigGlobal;

// The PHY channel list editor: one check box per channel of the scenario;
// the result is a list of channel names separated by commas. The scenario
// writer and the value editor use it unshown, to normalise channel lists.
class SPhyChannelMaskWizard : public QDialog
{
    Q_OBJECT
public:
    explicit SPhyChannelMaskWizard(QWidget *parent = nullptr);
    ~SPhyChannelMaskWizard() override;

    // The largest channel count the table is built for.
    static constexpr qint64 MaxTableChannels = 65536;

    void setListName(const QString &name) { m_listName = name; }
    // Loads the channels and the list, then runs the dialog modally; the
    // caller reads resultList() afterwards, whatever closed it.
    void execWithMask(const QString &mask);
    // Fills the table from the scenario's channels and the given list
    // (split from exec() so the dialog can be driven without a loop).
    void loadChannels(const QString &mask);
    QString resultList() const { return m_resultList; }
    QString pendingList() const { return m_pendingList; }
    QTableWidget *table() { ensureForm(); return m_table; }
    QPushButton *applyButton() { ensureForm(); return m_applyButton; }
    QPushButton *okButton() { ensureForm(); return m_okButton; }
    QPushButton *cancelButton() { ensureForm(); return m_cancelButton; }

    // The channel list to write for keyword: the element's own value of the
    // keyword (else value) converted to names, reduced to configured names,
    // or channel 0's name when none is left. Empty for an empty keyword.
    QString getMaskValue(const QString &keyword, SAbstractComponent *element, const QString &value);
    // An index list ("0,2") as a name list; "-1" gives empty, a name list
    // comes back unchanged, indices past the channel count without a name
    // are dropped.
    QString channelNamesFromIndices(const QString &text);
    // The ascending indices of the channels the name list names.
    QString channelIndicesFromNames(const QString &names);

    // The scenario-level element whose channels are used: the element
    // itself at scenario level, else its scenario's, else the current one.
    static SConfigGlobal *settingsFor(SAbstractComponent *element);
    void setSettings(SConfigGlobal *settings) { m_settings = settings; }

public slots:
    void slotOnStateChanged(int state);
    void slotOnOkClicked();
    bool slotOnApplyClicked();
    void slotOnRejectClicked();

private:
    void ensureForm();
    qint64 channelCount() const;
    QString channelName(qint64 index) const;
    // Indices (below the count) whose name is set and not empty.
    QMap<qint64, QString> namedChannels() const;
    // Whether name is the name of channel index (below the count).
    bool isChannelName(const QString &name, const QMap<qint64, QString> &named, qint64 count) const;
    void fillTable(const QString &mask);

    QString m_resultList = QStringLiteral("1");
    QString m_pendingList;
    SConfigGlobal *m_settings = nullptr;
    QMap<int, QString> m_channels;
    QString m_listName;
    QTableWidget *m_table = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
