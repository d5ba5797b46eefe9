// Random bars, bins and lines through every strip and view into an image,
// with random drags, rubber bands, zoom-outs, paging, log scale, collapse
// and settings. Any warning the painter would give about a coordinate ends
// the run: non-finite or absurd coordinates never reach it.

#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SHistogramGraphView.h"
#include "Analyzer/SLineGraphView.h"
#include "Analyzer/SThumbnailHistogramView.h"
#include "Analyzer/SThumbnailLineView.h"
#include "Analyzer/SThumbnailView.h"
#include "Manager/SMessageBox.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Reads the input front to back; past its end every read is zero.
struct Reader
{
    // Borrowed from the caller and not copied, so the buffer has to outlive the reader.
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    // One byte backs each draw, so the result stays within 0 to 255 however large n is. An n of
    // zero or less gives 0 and consumes no input.
    int small(int n) { return n > 0 ? byte() % n : 0; }
    // The first byte picks the kind of number, and selectors 6 to 9 take the next eight bytes as a
    // raw double, which may itself be non-finite. Once the input has run out the selector is 0, so
    // every further value is NaN.
    double value()
    {
        switch (byte() % 10) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 1e308;
        case 4:
            return -double(byte());
        case 5:
            return 0.0;
        default: {
            double v = 0;
            // A braced list is evaluated left to right, so the eight bytes keep their input order.
            // Copying them with memcpy turns the bits into a double without an aliasing violation.
            uint8_t raw[8] = {byte(), byte(), byte(), byte(), byte(), byte(), byte(), byte()};
            std::memcpy(&v, raw, sizeof v);
            return v;
        }
        }
    }
    // Half of the selectors give a number from 0 to 15, so bars often share a label and a jump to
    // a node can hit an existing one. Exhausted input gives a null string.
    QString label()
    {
        switch (byte() % 6) {
        case 0:
            return QString();
        case 1:
            return QString(1 << 20, QLatin1Char('7')); // a 1 MiB label
        case 2:
            return QStringLiteral("name");
        default:
            return QString::number(byte() % 16);
        }
    }
};

// Builds the event as Qt reports a left-button drag: a move names no changed button but has the
// left one held, and a release names the left button with none held any more. The same point
// serves as local and global position.
void pointerEvent(QWidget *w, QEvent::Type type, QPointF p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, p, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void draw(QWidget &w)
{
    // An image with a zero side would be null and could not be painted on, so each side is at
    // least one pixel.
    QImage image(w.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
}

// Performs 0 to 23 random actions on the strip and paints both widgets after each, so a bad
// coordinate shows up at the step that caused it. If the input ends midway, the remaining steps
// are all mouse moves to (-20, -20), since each read then gives 0.
template <class Strip>
void play(Reader &r, Strip &strip, SGraphView &view)
{
    const int steps = r.small(24);
    for (int i = 0; i < steps; ++i) {
        // The offset of -20 lets points fall outside the widget to the left and above, as happens
        // when a drag leaves it.
        const QPointF p(r.small(300) - 20, r.small(200) - 20);
        switch (r.small(11)) {
        case 0:
            pointerEvent(&strip, QEvent::MouseMove, p);
            break;
        case 1:
            pointerEvent(&strip, QEvent::MouseButtonPress, p);
            break;
        case 2:
            pointerEvent(&strip, QEvent::MouseButtonRelease, p);
            break;
        case 3:
            // The second rectangle may start at up to -50, reach beyond the first one or have no
            // area, so zooming also meets bands that cover little or none of the graph.
            strip.slotRubberBandRegion(QRect(0, 0, r.small(600), r.small(400)),
                                       QRect(r.small(600) - 50, r.small(400) - 50, r.small(600), r.small(400)));
            break;
        case 4:
            strip.zoomOut();
            break;
        case 5:
            strip.slotGotoFirstNode();
            strip.slotGotoNextNode();
            break;
        case 6:
            strip.slotGotoLastNode();
            strip.slotGotoPrevNode();
            break;
        case 7:
            strip.slotCollapseGraph(r.byte() & 1);
            break;
        case 8: {
            // The graph type is carried over from the strip, because the settings have to go on
            // matching the kind of graph it draws. The options set below come from the input.
            SGraphViewSetting s(strip.settings().graphType());
            s.setLogScale(r.byte() & 1);
            s.setBarShade(r.byte() & 1);
            s.setShowGrid(r.byte() & 1);
            s.setBackgroundShade(r.small(3));
            s.setTopColor(QColor(r.byte(), r.byte(), r.byte()));
            strip.slotUpdateGraphSettings(s);
            break;
        }
        case 9:
            strip.resize(r.small(300) + 1, r.small(200) + 1);
            view.resize(r.small(900) + 1, r.small(700) + 1);
            break;
        default:
            strip.slotGotoNode(r.label());
            break;
        }
        strip.layoutMarker();
        draw(strip);
        draw(view);
    }
}

// Makes 0 to 11 bars of 0 to 3 segments each, so an empty graph and a bar without segments both
// occur.
GraphDataVector bars(Reader &r)
{
    GraphDataVector out;
    const int n = r.small(12);
    for (int i = 0; i < n; ++i) {
        GraphData bar;
        bar.label = bar.nodeName = r.label();
        const int segments = r.small(4);
        for (int s = 0; s < segments; ++s) {
            // The first number runs from -1 to 2, while the legend's entries carry 0, 1 and -1, so
            // a segment may have no matching entry. The two values are drawn independently and
            // keep no order between them.
            PortConData seg{r.small(4) - 1, r.value(), r.value(), {}};
            // Client values are not made to add up to the segment's own values.
            if (r.byte() & 1) {
                seg.clients.append({QStringLiteral("a"), r.value()});
                seg.clients.append({QStringLiteral("b"), r.value()});
            }
            bar.segments.append(seg);
        }
        out.append(bar);
    }
    return out;
}

const LegendDataVector &legend()
{
    static const LegendDataVector l = {{"[0]", Qt::red, 0}, {"[1]", Qt::green, 1}, {"No Interface", Qt::blue, -1}};
    return l;
}

} // namespace

// One input selects a kind of graph, fills a strip connected to its view, and drives both through
// play(). An empty input takes the bar case with no bars and no steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static like the application, which is created on the first input and reused by later ones.
    static int argc = 1;
    static char name[] = "fuzz_graph_views";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        // Nobody is there to close a message box, so the responder answers Ok.
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        // Turns a warning or anything more severe into an abort, which the fuzzer records as a
        // crash. Debug and info messages are dropped. It is installed after the application is
        // constructed, so warnings from its start-up do not end the run.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtDebugMsg && type != QtInfoMsg) {
                fprintf(stderr, "%s\n", qPrintable(message));
                std::abort();
            }
        });
        return a;
    }();
    Q_UNUSED(app)

    Reader r{bytes, size};
    // Adding 1 keeps both sides above zero.
    const QSize stripSize(r.small(300) + 1, r.small(200) + 1);
    const QSize viewSize(r.small(900) + 1, r.small(700) + 1);
    switch (r.small(3)) {
    case 0: {
        SThumbnailBarView strip;
        SBarGraphView view;
        strip.resize(stripSize);
        view.resize(viewSize);
        // The connections are made before setGraphData(), since a signal emitted during that call
        // would otherwise not reach the view.
        QObject::connect(&strip, &SThumbnailBarView::updateGraphViewData, &view,
                         &SBarGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(&strip, &SThumbnailBarView::updateGraphCompleteData, &view,
                         &SBarGraphView::setCompleteGraphData);
        QObject::connect(&strip, &SThumbnailView::updateGraphSetting, &view, &SGraphView::updateGraphSettings);
        strip.setGraphData(bars(r), legend(), SGraphViewSetting());
        play(r, strip, view);
        break;
    }
    case 1: {
        SThumbnailHistogramView strip(r.value());
        SHistogramGraphView view;
        strip.resize(stripSize);
        view.resize(viewSize);
        QObject::connect(&strip, &SThumbnailHistogramView::updateGraphViewData, &view,
                         &SHistogramGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(&strip, &SThumbnailHistogramView::updateGraphCompleteData, &view,
                         &SHistogramGraphView::setCompleteGraphData);
        QObject::connect(&strip, &SThumbnailView::updateGraphSetting, &view, &SGraphView::updateGraphSettings);
        strip.setGraphData(bars(r), legend(), SGraphViewSetting(1), r.value());
        play(r, strip, view);
        // Replaces the data once play() has left the strip in some arbitrary state of zoom, paging
        // or collapse, so new bins also meet leftovers from the old ones.
        strip.setGraphData(bars(r), r.value());
        draw(view);
        break;
    }
    default: {
        SThumbnailLineView strip;
        SLineGraphView view;
        strip.resize(stripSize);
        view.resize(viewSize);
        QObject::connect(&strip, &SThumbnailLineView::updateGraphViewData, &view,
                         &SLineGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(&strip, &SThumbnailLineView::updateGraphCompleteData, &view,
                         &SLineGraphView::setCompleteGraphData);
        QObject::connect(&strip, &SThumbnailView::updateGraphSetting, &view, &SGraphView::updateGraphSettings);
        // Up to three lines of up to nine points, with coordinates in no sorted order. A line
        // without points is possible too.
        QList<LineData> lines;
        const int n = r.small(4);
        for (int i = 0; i < n; ++i) {
            LineData line;
            const int points = r.small(10);
            for (int k = 0; k < points; ++k)
                line.points.append({r.label(), r.value(), r.value()});
            lines.append(line);
        }
        strip.setGraphData(lines, legend(), SGraphViewSetting(2));
        play(r, strip, view);
        break;
    }
    }
    return 0;
}
