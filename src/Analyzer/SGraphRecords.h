#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>
#include <tuple>
#include <vector>

class SToolWidget;

// One legend entry: its label, its colour and the id under which the views
// look the colour up (a port or connection id, or a line index).
struct LegendData
{
    QString text;
    QColor color;
    int id = 0;

    bool operator==(const LegendData &) const = default;
};
using LegendDataVector = QVector<LegendData>;

// The part of a server-side segment that came from one client.
struct ClientValue
{
    QString client;
    double value = 0.0;

    bool operator==(const ClientValue &) const = default;
};

// The clients of a server-side segment. Most segments have none, so an
// empty list is one null pointer: a big graph's segments stay small and
// its bars walk less memory. Copies share the values until one changes.
class ClientValueList
{
public:
    ClientValueList() = default;
    ClientValueList(std::initializer_list<ClientValue> values);

    qsizetype size() const { return m_d ? qsizetype(m_d->values.size()) : 0; }
    bool isEmpty() const { return size() == 0; }

    const ClientValue *begin() const { return m_d ? m_d->values.data() : nullptr; }
    const ClientValue *end() const { return begin() + size(); }
    const ClientValue &operator[](qsizetype i) const { return begin()[i]; }

    // Writable access copies values still shared with another list first.
    ClientValue *begin() { return m_d ? m_d->values.data() : nullptr; }
    ClientValue *end() { return begin() + size(); }
    ClientValue &operator[](qsizetype i) { return begin()[i]; }

    void append(ClientValue value);
    void clear() { m_d.reset(); }

    bool operator==(const ClientValueList &other) const;

private:
    struct Values : QSharedData
    {
        std::vector<ClientValue> values;
    };
    QSharedDataPointer<Values> m_d;
};

// One stacked segment of a bar or histogram column.
struct PortConData
{
    int portConId = 0;
    double value = 0.0;
    double drawValue = 0.0;
    ClientValueList clients;

    bool operator==(const PortConData &) const = default;
};

// The stacked segments of one bar or column. A build puts the segments of
// all its bars in one array, and each bar sees its run of it, so a big
// graph is a few large blocks rather than one small block per bar. Copies
// share the segments until one changes: a list that changes its segments
// first takes them into an array of its own.
class PortConList
{
public:
    struct Block : QSharedData
    {
        std::vector<PortConData> segments;
    };

    PortConList() = default;
    PortConList(const QVector<PortConData> &segments);
    PortConList(std::initializer_list<PortConData> segments);
    // The run [from, from + count) of block; an empty run holds no block.
    // Only block is asked here: a non-const QSharedDataPointer, such as
    // m_block, copies its data when merely tested.
    PortConList(const QSharedDataPointer<Block> &block, qsizetype from, qsizetype count)
        : m_block(count > 0 ? block : QSharedDataPointer<Block>())
        , m_from(count > 0 && block ? qint32(from) : 0)
        , m_count(count > 0 && block ? qint32(count) : 0)
    {
        Q_ASSERT(!m_block || (from >= 0 && size_t(from + count) <= m_block.constData()->segments.size()));
    }

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    const PortConData *constData() const { return m_block ? m_block.constData()->segments.data() + m_from : nullptr; }
    const PortConData *begin() const { return constData(); }
    const PortConData *end() const { return constData() + m_count; }
    const PortConData &operator[](qsizetype i) const { return constData()[i]; }

    // Writable access gives the list an array of its own first.
    PortConData *data();
    PortConData *begin() { return data(); }
    PortConData *end() { return data() + m_count; }
    PortConData &operator[](qsizetype i) { return data()[i]; }

    void append(PortConData segment);
    void clear();
    QVector<PortConData> toVector() const;

    bool operator==(const PortConList &other) const;

private:
    // The list's segments as a whole array, copied out of a bigger one it
    // sees a run of; a whole array is copied only once changed while shared.
    std::vector<PortConData> &ownSegments(qsizetype capacity);

    QSharedDataPointer<Block> m_block;
    qint32 m_from = 0;
    qint32 m_count = 0;
};

// One bar: a node, an address or an experiment.
struct GraphData
{
    QString label;
    QString nodeName;
    double xPos = -1.0;
    PortConList segments;

    bool operator==(const GraphData &) const = default;
};
using GraphDataVector = QVector<GraphData>;

// One histogram column.
struct NewHistogramData
{
    double interval = 0.0;
    double xPos = -1.0;
    PortConList segments;
};
using NewHistogramDataVector = QVector<NewHistogramData>;

struct LinePoint
{
    QString label;
    double x = 0.0;
    double y = 0.0;
};

struct LineData
{
    QVector<LinePoint> points;
};

// What a bar thumbnail hands its big view: the visible bars, already in the
// thumbnail's units, and the extents the view scales them with.
struct Thumbnail2BarGraph
{
    GraphDataVector data;
    double xRange = 0.0;
    double yRange = 0.0;
    double barWidth = 0.0;
    double yMin = 0.0;
    double yLabelFactor = 1.0;
};

struct Thumbnail2NewHistogramGraph
{
    NewHistogramDataVector data;
    double xRange = 0.0;
    double yRange = 0.0;
    double binDrawWidth = 0.0;
    double yMin = 0.0;
    double xMin = 0.0;
    double xSpan = 0.0;
    double yLabelFactor = 1.0;
};

struct Thumbnail2LineGraph
{
    QList<LineData> data;
    double xRange = 0.0;
    double yRange = 0.0;
    double yMin = 0.0;
    double yLabelFactor = 1.0;
};

// The display settings of one graph. Colour getters never answer an
// invalid colour.
class SGraphViewSetting
{
public:
    explicit SGraphViewSetting(int graphType = 0);
    SGraphViewSetting(const SGraphViewSetting &other);
    SGraphViewSetting &operator=(const SGraphViewSetting &other);

    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on) { m_showGrid = on; }
    bool showLegend() const { return m_showLegend; }
    void setShowLegend(bool on) { m_showLegend = on; }
    bool barShade() const { return m_barShade; }
    void setBarShade(bool on) { m_barShade = on; }
    bool logScale() const { return m_logScale; }
    void setLogScale(bool on) { m_logScale = on; }
    // 0 "Flat", 1 "Linear Gradient".
    int backgroundShade() const { return m_backgroundShade; }
    void setBackgroundShade(int style) { m_backgroundShade = style; }

    QColor flatColor() const;
    void setFlatColor(const QColor &color);
    QColor topColor() const;
    void setTopColor(const QColor &color);
    QColor bottomColor() const;
    void setBottomColor(const QColor &color);
    QColor legendBackground() const;
    void setLegendBackground(const QColor &color);

    LegendDataVector legendData() const { return m_legendData; }
    void setLegendData(const LegendDataVector &data) { m_legendData = data; }
    int graphType() const { return m_graphType; }
    void setGraphType(int type) { m_graphType = type; }

private:
    bool m_showGrid = true;
    bool m_showLegend = true;
    bool m_barShade = false;
    bool m_logScale = false;
    int m_backgroundShade = 0;
    QColor m_flatColor = Qt::white;
    QColor m_topColor = Qt::white;
    QColor m_bottomColor = Qt::white;
    QColor m_legendBackground = QColor(255, 255, 255, 255);
    LegendDataVector m_legendData;
    int m_graphType = 0;
};

// How one graph tab's graph was made.
struct SGraphDataPrivate
{
    GraphDataVector data;
    QStringList legendKeys;
    QString layer;
    QString protocol;
    QString metric;
    double binWidth = -1.0;
    double maxBinWidth = 0.0;
    int combineMode = 0;
    // 0 node-wise, 1 by IP address: graphs of both comparisons stay open side by side.
    int compareBy = 0;
    bool secondFlag = false;
    SToolWidget *toolWidget = nullptr;
};

using SGraphKey = std::tuple<QString, QString, QString>;

class SGraphData
{
public:
    SGraphData();
    virtual ~SGraphData();
    SGraphData(const SGraphData &) = delete;
    SGraphData &operator=(const SGraphData &) = delete;

    virtual void setData(const QPair<GraphDataVector, QStringList> &data);
    virtual void setKey(const QString &layer, const QString &protocol, const QString &metric);
    const SGraphDataPrivate &key() const { return *m_d; }
    SGraphDataPrivate *privateData() const { return m_d; }
    QStringList &legendKeys() { return m_d->legendKeys; }
    QString metric() const { return m_d->metric; }
    QString layer() const { return m_d->layer; }
    QString protocol() const { return m_d->protocol; }
    bool matchesKey(const QString &layer, const QString &protocol, const QString &metric) const;
    SGraphKey keyCopy() const { return {m_d->layer, m_d->protocol, m_d->metric}; }
    void setBinWidth(double width) { m_d->binWidth = width; }
    double binWidth() const { return m_d->binWidth; }
    void setLegend(const LegendDataVector &legend) { *m_legend = legend; }
    LegendDataVector legend() const { return *m_legend; }
    // 0 bar graph, 1 histogram, 2 line graph.
    virtual int graphType() const = 0;
    void setMaxBinWidth(double width) { m_d->maxBinWidth = width; }
    double maxBinWidth() const { return m_d->maxBinWidth; }
    void setCombineMode(int mode) { m_d->combineMode = mode; }
    int combineMode() const { return m_d->combineMode; }
    void setCompareBy(int compareBy) { m_d->compareBy = compareBy; }
    int compareBy() const { return m_d->compareBy; }
    // Set when the graph's entry holds more than one file.
    void setSecondFlag(bool on) { m_d->secondFlag = on; }
    bool secondFlag() const { return m_d->secondFlag; }
    void setToolWidget(SToolWidget *widget) { m_d->toolWidget = widget; }
    SToolWidget *toolWidget() const { return m_d->toolWidget; }
    GraphDataVector data() const { return m_d->data; }

private:
    SGraphDataPrivate *m_d;
    LegendDataVector *m_legend;
};

class SBarGraphData : public SGraphData
{
public:
    int graphType() const override { return 0; }
};

class SHistogramData : public SGraphData
{
public:
    int graphType() const override { return 1; }
};

class SLineGraphData : public SGraphData
{
public:
    int graphType() const override { return 2; }
    QList<LineData> &lines() { return m_lines; }
    QStringList &lineNames() { return m_lineNames; }

private:
    QList<LineData> m_lines;
    QStringList m_lineNames;
};

// 1 a histogram, 2 a line graph, anything else a bar graph.
SGraphData *createGraphData(int type);

// Registers the records with the meta-type system (idempotent).
void registerGraphMetaTypes();

Q_DECLARE_METATYPE(SGraphViewSetting)
Q_DECLARE_METATYPE(GraphData)
Q_DECLARE_METATYPE(LegendData)
Q_DECLARE_METATYPE(NewHistogramData)
Q_DECLARE_METATYPE(LineData)
Q_DECLARE_METATYPE(Thumbnail2BarGraph)
Q_DECLARE_METATYPE(Thumbnail2NewHistogramGraph)
Q_DECLARE_METATYPE(Thumbnail2LineGraph)

// The metric-tree item roles that keep a graph's settings between openings.
namespace SMetricItemRole {
constexpr int BarSettings = Qt::UserRole + 1;
constexpr int HistogramSettings = Qt::UserRole + 2;
constexpr int BinWidth = Qt::UserRole + 3;
} // namespace SMetricItemRole
