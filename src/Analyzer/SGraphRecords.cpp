/*
 * Implements the value records behind the graph views and the objects that hold one graph's data.
 * The two list types build no storage for an empty list and copy shared storage only on a change;
 * a PortConList may also see just a run of a larger array, which ownSegments turns into an array
 * of its own before a write. SGraphViewSetting replaces invalid colours with white and answers
 * gradient colours according to the background shade. SGraphData owns its data and legend blocks,
 * and createGraphData picks the subclass by type number.
 */
#include "Analyzer/SGraphRecords.h"

#include <algorithm>

namespace {

QColor validOrWhite(const QColor &color)
{
    return color.isValid() ? color : QColor(Qt::white);
}

} // namespace

ClientValueList::ClientValueList(std::initializer_list<ClientValue> values)
{
    if (values.size() == 0)
        return;
    m_d = new Values;
    m_d->values.assign(values);
}

void ClientValueList::append(ClientValue value)
{
    if (!m_d)
        m_d = new Values;
    m_d->values.push_back(std::move(value));
}

bool ClientValueList::operator==(const ClientValueList &other) const
{
    // The sizes are compared first because std::equal reads as many values from other as this list
    // has.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

PortConList::PortConList(const QVector<PortConData> &segments)
{
    if (segments.isEmpty())
        return;
    m_block.reset(new Block);
    m_block->segments.assign(segments.cbegin(), segments.cend());
    m_count = qint32(segments.size());
}

PortConList::PortConList(std::initializer_list<PortConData> segments)
{
    if (segments.size() == 0)
        return;
    m_block.reset(new Block);
    m_block->segments.assign(segments);
    m_count = qint32(segments.size());
}

// Turns a run into a whole array: a list that sees segments 3 and 4 of an array of ten gets a new
// array of two, and m_from goes from 3 to 0. capacity leaves room for an append that follows.
std::vector<PortConData> &PortConList::ownSegments(qsizetype capacity)
{
    if (!m_block) {
        m_block.reset(new Block);
    } else if (m_from != 0 || size_t(m_count) != m_block.constData()->segments.size()) {
        QSharedDataPointer<Block> own(new Block);
        own->segments.reserve(size_t(std::max<qsizetype>(capacity, m_count)));
        // constData still reads through the old block and m_from, so both may change only after
        // this copy.
        own->segments.assign(constData(), constData() + m_count);
        m_block.swap(own);
        m_from = 0;
    }
    // Non-const access copies an array still shared with another list.
    return m_block->segments;
}

PortConData *PortConList::data()
{
    // Answers null for an empty list, as constData does, instead of allocating a block just to
    // point at.
    if (m_count == 0)
        return nullptr;
    return ownSegments(m_count).data();
}

void PortConList::append(PortConData segment)
{
    // The count is raised last, because ownSegments compares it with the array's size and copies
    // that many segments. Taking the segment by value lets a list append one of its own elements.
    ownSegments(m_count + 1).push_back(std::move(segment));
    ++m_count;
}

void PortConList::clear()
{
    m_block.reset();
    m_from = 0;
    m_count = 0;
}

QVector<PortConData> PortConList::toVector() const
{
    return QVector<PortConData>(begin(), end());
}

bool PortConList::operator==(const PortConList &other) const
{
    return m_count == other.m_count && std::equal(begin(), end(), other.begin());
}

SGraphViewSetting::SGraphViewSetting(int graphType)
    : m_graphType(graphType)
{
}

SGraphViewSetting::SGraphViewSetting(const SGraphViewSetting &other)
{
    *this = other;
}

SGraphViewSetting &SGraphViewSetting::operator=(const SGraphViewSetting &other)
{
    // More than a shortcut: a flat record assigned to itself would otherwise lose its stored top
    // and bottom colours to the flat one.
    if (this == &other)
        return *this;
    // Colours go through the other record's getters, so a "Flat" record
    // hands its flat colour on as top and bottom colour.
    m_legendData = other.m_legendData;
    m_graphType = other.m_graphType;
    m_showGrid = other.m_showGrid;
    m_showLegend = other.m_showLegend;
    m_barShade = other.m_barShade;
    m_logScale = other.m_logScale;
    m_backgroundShade = other.m_backgroundShade;
    m_flatColor = other.flatColor();
    m_topColor = other.topColor();
    m_bottomColor = other.bottomColor();
    m_legendBackground = other.legendBackground();
    return *this;
}

QColor SGraphViewSetting::flatColor() const
{
    return validOrWhite(m_flatColor);
}

void SGraphViewSetting::setFlatColor(const QColor &color)
{
    m_flatColor = validOrWhite(color);
}

QColor SGraphViewSetting::topColor() const
{
    // With a red flat colour and a blue stored top colour, shade 1 answers blue and shade 0 red;
    // any other shade, such as -1, gives light grey.
    if (m_backgroundShade == 1)
        return validOrWhite(m_topColor);
    if (m_backgroundShade == 0)
        return flatColor();
    return QColor(Qt::lightGray);
}

void SGraphViewSetting::setTopColor(const QColor &color)
{
    m_topColor = validOrWhite(color);
}

QColor SGraphViewSetting::bottomColor() const
{
    if (m_backgroundShade == 1)
        return validOrWhite(m_bottomColor);
    if (m_backgroundShade == 0)
        return flatColor();
    return QColor(Qt::lightGray);
}

void SGraphViewSetting::setBottomColor(const QColor &color)
{
    m_bottomColor = validOrWhite(color);
}

QColor SGraphViewSetting::legendBackground() const
{
    return validOrWhite(m_legendBackground);
}

void SGraphViewSetting::setLegendBackground(const QColor &color)
{
    m_legendBackground = validOrWhite(color);
}

SGraphData::SGraphData()
    : m_d(new SGraphDataPrivate)
    , m_legend(new LegendDataVector)
{
}

SGraphData::~SGraphData()
{
    // The tool widget in the block is only pointed to and is not deleted with it.
    delete m_d;
    delete m_legend;
}

void SGraphData::setData(const QPair<GraphDataVector, QStringList> &data)
{
    m_d->data = data.first;
    m_d->legendKeys = data.second;
}

void SGraphData::setKey(const QString &layer, const QString &protocol, const QString &metric)
{
    m_d->layer = layer;
    m_d->protocol = protocol;
    m_d->metric = metric;
}

bool SGraphData::matchesKey(const QString &layer, const QString &protocol, const QString &metric) const
{
    // compareBy takes no part in the match: a node-wise and an address-wise graph of one metric
    // both match the same key.
    return m_d->layer == layer && m_d->protocol == protocol && m_d->metric == metric;
}

// The caller owns the result. An unknown type such as 7 gives a bar graph, whose graphType() is
// then 0 rather than 7.
SGraphData *createGraphData(int type)
{
    switch (type) {
    case 1:
        return new SHistogramData;
    case 2:
        return new SLineGraphData;
    default:
        return new SBarGraphData;
    }
}

void registerGraphMetaTypes()
{
    // The static is initialised on the first call only, so later calls skip the registrations.
    // Registered names let these types travel through queued signals.
    static const bool done = [] {
        qRegisterMetaType<SGraphViewSetting>("SGraphViewSetting");
        qRegisterMetaType<GraphDataVector>("GraphDataVector");
        qRegisterMetaType<LegendDataVector>("LegendDataVector");
        qRegisterMetaType<NewHistogramDataVector>("NewHistogramDataVector");
        qRegisterMetaType<QList<LineData>>("QList<LineData>");
        qRegisterMetaType<Thumbnail2BarGraph>("Thumbnail2BarGraph");
        qRegisterMetaType<Thumbnail2NewHistogramGraph>("Thumbnail2NewHistogramGraph");
        qRegisterMetaType<Thumbnail2LineGraph>("Thumbnail2LineGraph");
        return true;
    }();
    Q_UNUSED(done)
}
