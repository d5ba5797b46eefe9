#pragma once

#include <QDialog>
#include <QStringList>

class QTextStream;
class S3DVisualizerScenario;
struct NodeInput;

// The advanced emulation configuration dialog. Its key list is shared by
// the reading of the configuration section and by the dialog.
class SKelioAdvancedEmulationWidget : public QDialog
{
    Q_OBJECT
public:
    explicit SKelioAdvancedEmulationWidget(QWidget *parent = nullptr);
    ~SKelioAdvancedEmulationWidget() override;

    // The fourteen keys of the section, in the order they are written.
    static const QStringList &keys();

    // Reads the section's keys from a cached configuration into the
    // scenario's emulation settings; a later line of a key replaces an
    // earlier one, qualifiers and indexes are ignored.
    void readConfig(S3DVisualizerScenario *scenario, const NodeInput *store);

    // ---- writing (scenario writer) ----
    // Writes the section header and one line per key the scenario holds, in
    // key-list order (the 802.11 switch never, the sniffer node unless -1).
    void writeConfig(S3DVisualizerScenario *scenario, QTextStream &out);
};
