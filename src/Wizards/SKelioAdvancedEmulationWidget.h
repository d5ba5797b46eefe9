#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QTextStream;
class S3DVisualizerScenario;
class SKelioCustomNodeListModel;
struct NodeInput;

namespace Ui {
class AdvancedEmulation;
}

// The advanced emulation configuration dialog. Its key list is shared by
// the reading and writing of the configuration section and by the dialog;
// the same class brings the packet-filter switches and the internet gateway
// to a live emulation run.
class SKelioAdvancedEmulationWidget : public QDialog
{
    Q_OBJECT
public:
    explicit SKelioAdvancedEmulationWidget(QWidget *parent = nullptr);
    ~SKelioAdvancedEmulationWidget() override;

    Ui::AdvancedEmulation *form() const { return m_ui; }
    S3DVisualizerScenario *scenario() const { return m_scenario.data(); }

    // The fourteen keys of the section, in the order they are written.
    static const QStringList &keys();

    // Reads the section's keys from a cached configuration into the
    // scenario's emulation settings; a later line of a key replaces an
    // earlier one, qualifiers and indexes are ignored.
    // laterLinesFirst: the store holds each name's lines latest first (as
    // the loader groups them), so it is read backwards to meet the lines in
    // file order.
    void readConfig(S3DVisualizerScenario *scenario, const NodeInput *store, bool laterLinesFirst = false);

    // ---- the dialog ----
    // Fills the dialog from the scenario and runs it modally.
    void openDialog(S3DVisualizerScenario *scenario);
    // Fills the dialog from the scenario without showing it.
    void loadDialog(S3DVisualizerScenario *scenario);
    void loadSnifferCheckBoxes(S3DVisualizerScenario *scenario);
    // Stores the dialog into its scenario; always true.
    bool applySettings();
    bool isLegacyIpneEnabled() const;

    // ---- live commands ----
    // The five packet-filter switches, to a live run that is not stepping:
    // all of them when forced, else those that differ from the stored ones.
    void sendPacketSnifferSettings(S3DVisualizerScenario *scenario, bool force);
    // Tints the internet gateway node; sends nothing.
    void markInternetGateway(S3DVisualizerScenario *scenario);
    // What a live emulation run gets at its start: the mappings, the five
    // switches, the sniffed node, then the gateway's tint.
    static void startEmulationRun(S3DVisualizerScenario *scenario);

    // ---- writing (scenario writer) ----
    // Writes the section header and one line per key the scenario holds, in
    // key-list order (the 802.11 switch never, the sniffer node unless -1;
    // a value that would break its line is left out).
    void writeConfig(S3DVisualizerScenario *scenario, QTextStream &out);

public slots:
    void slotOkClicked();
    void slotApplyClicked();
    void slotCancelClicked();
    void slotIPNECheckBoxStateChanged(int state);
    void slotIPNEFileSelectionButtonClicked();
    void slotClusterFileSelectionButtonClicked();
    void slotPSIDOT11Clicked();
    void slotEnableApply();

private:
    void chooseFile(bool ipne);

    Ui::AdvancedEmulation *m_ui;
    QPointer<S3DVisualizerScenario> m_scenario;
    SKelioCustomNodeListModel *m_gatewayModel;
};
