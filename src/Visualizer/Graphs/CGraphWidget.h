#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CGraph;
class CGraphDataSet;
class CGraphSettings;
class QLabel;
class QStackedWidget;

// The container of one live graph: a caption above a stack of graph pages,
// the data set the graphs draw, and the stored graph settings applied to
// every graph it registers. Subclasses decide which metric values concern
// them and build their series and graphs.
class CGraphWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CGraphWidget(QWidget *parent = nullptr);
    // Leaves the current view container's list of open graph widgets.
    ~CGraphWidget() override;

    virtual QList<unsigned> metricIds() const = 0;
    // One metric record as text: "node metric value time".
    virtual void processRecordText(const QString &record) = 0;
    // One value of a node's metric at a simulation time in nanoseconds, or,
    // with finished true, the end of the run. Invokable: the view container
    // knows its graphs only as widgets.
    Q_INVOKABLE virtual void processMetricValue(int node, int metric, double value, qint64 time,
                                                bool finished) = 0;
    virtual void build() = 0;

    // Builds at once when not yet built, so the graphs exist before values
    // arrive even if the widget is never shown.
    void ensureBuilt();
    bool isBuilt() const { return m_built; }

    void addPage(QWidget *page);
    // Registers g once and applies the stored settings to it.
    void addGraph(CGraph *g);
    CGraph *graphAt(int i) const;
    int graphCount() const { return int(m_graphs.size()); }
    void refreshCurrentGraph();

    CGraphDataSet *dataSet() const { return m_dataSet.get(); }
    QStackedWidget *pageStack() const { return m_pageStack; }
    QWidget *firstPage() const { return m_firstPage; }
    QString caption() const;

    // The start of the live run the widget was made in.
    qint64 runStamp() const { return m_runStamp; }
    void setRunStamp(qint64 stamp) { m_runStamp = stamp; }

public slots:
    void ShowPropertiesDialog();
    void setCaption(const QString &text);
    // Null does nothing.
    void ApplySettings(CGraphSettings *settings);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStackedWidget *m_pageStack = nullptr;
    QLabel *m_caption = nullptr;
    std::unique_ptr<CGraphDataSet> m_dataSet;
    QList<CGraph *> m_graphs;
    QList<QWidget *> m_pages;
    QWidget *m_firstPage = nullptr;
    qint64 m_runStamp = 0;
    bool m_built = false;
};

// The open graph widgets of the current view container, closed ones null.
QList<QPointer<CGraphWidget>> graphWidgetList();
// Out of range is ignored.
void removeGraphWidgetAt(QList<QPointer<CGraphWidget>> &list, int i);
