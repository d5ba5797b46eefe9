#pragma once

#include <QDialog>

class QTableWidget;
class QTextStream;
class S3DVisualizerScenario;
struct NodeInput;

// The virtual node mapping dialog: pairs interface addresses of simulated
// nodes with the addresses of operational hosts.
class SKelioVirtualNodeMappingWidget : public QDialog
{
    Q_OBJECT
public:
    explicit SKelioVirtualNodeMappingWidget(QWidget *parent = nullptr);
    ~SKelioVirtualNodeMappingWidget() override;

    // Reads every KELIO-EXTERNAL-NODE line of a cached configuration into the
    // scenario's working mappings (pairs of one address family only) and
    // commits them.
    void readConfig(S3DVisualizerScenario *scenario, const NodeInput *store);

    QTableWidget *mappingTable() const { return m_table; }

    // ---- writing (scenario writer) ----
    // Commits the working mappings and writes the section header and one
    // "[emulated] KELIO-EXTERNAL-NODE host" line per mapping.
    void writeConfig(S3DVisualizerScenario *scenario, QTextStream &out);

private:
    QTableWidget *m_table = nullptr;
};
