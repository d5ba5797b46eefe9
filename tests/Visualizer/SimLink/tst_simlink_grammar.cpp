// The animation record grammar: each line decodes to its class and fields,
// is reported as invalid, or gives nothing; filters, thinning, recording and
// the playback rate limit.

#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <memory>

namespace {

// Ten significant digits without trailing zeros, so 3.0 prints as 3 and 1.5 as 1.5. The expected
// texts in decode_data() are written in that form.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// The class-specific fields of an event as one canonical text.
QString describe(SEvent *e)
{
    // The time is formatted once and often passed to arg() together with free text. The arg() form
    // with several strings replaces them in one pass, so a percent sign followed by a digit in the
    // first string is not taken for a place marker.
    const QString t = QString::number(e->time());
    // The first cast that succeeds decides the text, so a class derived from another one tested
    // here has to stand before its base.
    if (auto *g = dynamic_cast<SGlobalEvent *>(e))
        return QStringLiteral("kind=%1 time=%2 text=%3").arg(g->kind).arg(t, g->text);
    // Unicast, receive and drop records all come out in this form. Only the display name, which
    // decode() compares separately, tells them apart.
    if (auto *r = dynamic_cast<SReceiveEvent *>(e))
        return QStringLiteral("layer=%1 from=%2 to=%3 mark=%4 time=%5")
            .arg(r->layer).arg(r->nodeId).arg(r->receiverId).arg(r->packetMark).arg(t);
    if (auto *b = dynamic_cast<SBroadcastEvent *>(e))
        return QStringLiteral("layer=%1 node=%2 if=%3 time=%4").arg(b->layer).arg(b->nodeId).arg(b->interfaceIndex).arg(t);
    if (auto *n = dynamic_cast<SInitNodeEvent *>(e))
        return QStringLiteral("id=%1 pos=%2,%3,%4 az=%5 el=%6 time=%7 icon=%8 name=%9")
            .arg(n->nodeId).arg(num(n->x), num(n->y), num(n->z)).arg(n->azimuth).arg(n->elevation).arg(t, n->iconFile, n->nodeName);
    if (auto *i = dynamic_cast<SInitializeEvent *>(e))
        return QStringLiteral("text=%1").arg(i->text);
    if (auto *c = dynamic_cast<SCreateSubnetEvent *>(e))
        return QStringLiteral("text=%1").arg(c->text);
    if (auto *o = dynamic_cast<SNodeOrientationEvent *>(e))
        return QStringLiteral("node=%1 az=%2 el=%3 time=%4").arg(o->nodeId).arg(o->azimuth).arg(o->elevation).arg(t);
    if (auto *ic = dynamic_cast<SNodeIconEvent *>(e))
        return QStringLiteral("node=%1 file=%2 time=%3").arg(ic->nodeId).arg(ic->file, t);
    // The enum is printed as a plain number, so the rows also pin its numeric values. Renumbering
    // it changes the expected texts.
    if (auto *l = dynamic_cast<SAddLinkEvent *>(e))
        return QStringLiteral("layer=%1 %2->%3 type=%4 texts=%5|%6|%7 time=%8")
            .arg(l->layer).arg(l->sourceId).arg(l->destinationId).arg(int(l->componentType))
            .arg(l->text4, l->text5, l->text6, t);
    if (auto *d = dynamic_cast<SDeleteLinkEvent *>(e))
        return QStringLiteral("layer=%1 code=%2 %3->%4 time=%5 text=%6")
            .arg(d->layer).arg(d->linkKindCode).arg(d->sourceId).arg(d->destinationId).arg(t, d->text);
    if (auto *q = dynamic_cast<SQueueAddRemoveEvent *>(e))
        return QStringLiteral("layer=%1 node=%2 if=%3 q=%4 size=%5 enq=%6 time=%7")
            .arg(q->layer).arg(q->nodeId).arg(q->interfaceIndex).arg(q->queueIndex).arg(q->packetSize).arg(q->enqueue).arg(t);
    if (auto *m = dynamic_cast<SMetricValueEvent *>(e))
        return QStringLiteral("node=%1 metric=%2 value=%3 time=%4").arg(m->nodeId).arg(m->metricId).arg(m->value).arg(t);
    if (auto *dm = dynamic_cast<SDefineMetricEvent *>(e))
        return QStringLiteral("metric=%1 name=%2 node=%3 tag=%4").arg(dm->metricId).arg(dm->name).arg(dm->nodeId).arg(dm->tag);
    if (auto *w = dynamic_cast<SMoveWeatherPatternEvent *>(e))
        return QStringLiteral("weather=%1 at=%2,%3 time=%4").arg(w->weatherId).arg(num(w->x), num(w->y), t);
    // An invalid QColor still returns #000000 from name(), so it is spelled out here to keep it
    // distinct from a real black. The two arrow flags print as adjacent digits: first on and
    // second off gives 10.
    if (auto *dl = dynamic_cast<SDrawLineEvent *>(e))
        return QStringLiteral("id=%1 %2-%3 colour=%4 width=%5 pattern=%6 arrows=%7%8 label=%9")
            .arg(dl->objectId).arg(dl->firstNode).arg(dl->secondNode).arg(dl->colour.isValid() ? dl->colour.name() : QStringLiteral("invalid"))
            .arg(num(dl->width)).arg(dl->stipplePattern).arg(dl->arrowFirst).arg(dl->arrowSecond).arg(dl->label);
    // Joining with a bar keeps empty path parts visible: /node/1//ip becomes |node|1||ip, with an
    // empty part at the front and another before ip.
    if (auto *dy = dynamic_cast<SDynamicObjectEvent *>(e))
        return QStringLiteral("path=%1 value=%2").arg(dy->path.join(QLatin1Char('|')), dy->value);
    if (auto *ex = dynamic_cast<SExternalNodeEvent *>(e))
        return QStringLiteral("node=%1 kind=%2 on=%3 time=%4").arg(ex->nodeId).arg(ex->kind).arg(ex->on).arg(t);
    if (auto *ch = dynamic_cast<SChangeAddressEvent *>(e))
        return QStringLiteral("node=%1 if=%2 address=%3 family=%4").arg(ch->nodeId).arg(ch->interfaceIndex).arg(ch->address).arg(ch->family);
    if (auto *se = dynamic_cast<SSetEffectEvent *>(e))
        return QStringLiteral("text=%1").arg(se->text);
    // Just a sample of the many fields: the first number, number 13 and text 15 are enough to show
    // a shift in the field positions.
    if (auto *w2 = dynamic_cast<SInitWirelessEvent *>(e))
        return QStringLiteral("node=%1 n0=%2 n13=%3 t15=%4").arg(w2->nodeId).arg(num(w2->numbers[0]), num(w2->number13), w2->text15);
    // Reached by classes without a branch above. No row in decode_data() expects this bare form,
    // so such an event fails its comparison instead of passing unnoticed.
    return QStringLiteral("time=%1").arg(t);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row. Switches,
// counters and rate limits changed by one row therefore never reach the next.
class TestSimlinkGrammar : public QObject
{
    Q_OBJECT

private:
    // Replaced for each row, so pointers obtained through gen() or state() must not be kept from
    // one test to another.
    std::unique_ptr<SEventProcessor> m_processor;
    SEventGenerator *gen() const { return m_processor->eventGenerator(); }
    SEventLinkState *state() const { return m_processor->linkState(); }

private slots:
    void init()
    {
        m_processor = std::make_unique<SEventProcessor>(nullptr, nullptr);
        // These are the known node ids. The filter rows use 99 as an unknown one, and filters()
        // dereferences node(id) without a check, so an id named in a node setup must be in this
        // list.
        state()->syncNodes({1, 2, 3, 5, 7, 12});
    }
    void cleanup() { m_processor.reset(); }

    void decode_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("name");   // display name; empty: nothing
        QTest::addColumn<QString>("fields"); // describe(); for invalid: the message
        // decode() compares against the same word as a literal of its own, so both places have to
        // change together.
        const QString invalid = QStringLiteral("INVALID");

        // The time record keeps the whole line as its text, category number included, while the
        // assertion and error rows below keep just what follows the category.
        QTest::newRow("time record") << "0 5000" << true << "Global" << "kind=5 time=5000 text=0 5000";
        // An invalid row still needs its display name, because the error message is built from it.
        QTest::newRow("time record without time") << "0" << true << "Global" << invalid;
        QTest::newRow("fieldless global") << "1" << true << "Global" << "kind=6 time=0 text=1";
        QTest::newRow("assertion") << "3 it broke here" << true << "Global" << "kind=7 time=0 text=it broke here";
        QTest::newRow("error") << "4 bad" << true << "Global" << "kind=8 time=0 text=bad";
        QTest::newRow("message") << "5 <p>hi" << true << "Global" << "kind=9 time=0 text=<p>hi";
        QTest::newRow("category 9") << "9 x" << true << "Global" << "kind=10 time=0 text=x";
        QTest::newRow("finalizing") << "12 0 5" << true << "Global" << "kind=11 time=0 text=Finalizing node 5";
        QTest::newRow("finalizing with name") << "12 0 5 router" << true << "Global"
                                              << "kind=11 time=0 text=Finalizing node 5 [router]";
        QTest::newRow("finalizing alone") << "12 0" << true << "Global" << invalid;
        QTest::newRow("end") << "1000" << true << "Global" << "kind=12 time=0 text=1000";
        QTest::newRow("set effect") << "6 1 2 3 4 5" << true << "Set effect" << "text=1 2 3 4 5";
        QTest::newRow("define metric") << "7 0 1 \"Packets Sent\" 3 9 0 0 0" << true << "Define metric"
                                       << "metric=1 name=Packets Sent node=3 tag=9";
        // The value 7.9 is expected as 7: kind 1 drops the fraction. The row after it uses kind 2
        // with a negative integer.
        QTest::newRow("metric value number") << "7 1 3 1 7.9 100" << true << "Metric value"
                                             << "node=3 metric=1 value=7 time=100";
        QTest::newRow("metric value int") << "7 2 3 2 -4 100" << true << "Metric value"
                                          << "node=3 metric=2 value=-4 time=100";
        QTest::newRow("metric short") << "7 2 3 2" << true << "Metric value" << invalid;
        // From here to the "not a number" row the records are unknown or incomplete in a way that
        // yields neither an event nor an error. That differs from a known record with too few
        // fields, which is reported.
        QTest::newRow("category 7 alone") << "7" << true << "" << "";
        QTest::newRow("category 7 kind 4") << "7 4 1 2 3 4" << true << "" << "";
        QTest::newRow("category 2 alone") << "2" << true << "" << "";
        QTest::newRow("category 13") << "13 1 2 3" << true << "" << "";
        QTest::newRow("subtype 99") << "2 99 1 2 3" << true << "" << "";
        QTest::newRow("subtype 25") << "2 25 1 2 3" << true << "" << "";
        QTest::newRow("kind 9 of 46") << "2 46 9 0 x" << true << "" << "";
        QTest::newRow("not a number") << "hello world" << true << "" << "";

        QTest::newRow("initialize") << "2 0 0 0 0 0 0 1500 1500 0 3000 Borvale" << true << "Initialize scenario"
                                    << "text=0 0 0 0 0 1500 1500 0 3000 Borvale";
        // Nine tokens are enough: time, icon and name fall back to 0 and empty. The angles are cut
        // toward zero, so 45.9 gives 45 and -10.2 gives -10, not -11.
        QTest::newRow("init node short form") << "2 1 7 1 2 3 0 45.9 -10.2" << true << "Initialize node"
                                              << "id=7 pos=1,2,3 az=45 el=-10 time=0 icon= name=";
        QTest::newRow("init node long form") << "2 1 7 1 2 3 0 0 0 99 \"<no-icon>\" host7" << true
                                             << "Initialize node"
                                             << "id=7 pos=1,2,3 az=0 el=0 time=99 icon=<no-icon> name=host7";
        QTest::newRow("init node short") << "2 1 7 1 2" << true << "Initialize node" << invalid;
        QTest::newRow("broadcast") << "2 6 3 12 0 0 5000" << true << "Broadcast" << "layer=3 node=12 if=0 time=5000";
        // A recorded line lacks the leading 2 of the live form, so its first number is already the
        // subtype. The live flag decides the reading: a live line starting with 6 is a Set effect
        // record, as in the row above, but here 6 means broadcast.
        QTest::newRow("broadcast recorded") << "6 3 12 0 0 5000" << false << "Broadcast"
                                            << "layer=3 node=12 if=0 time=5000";
        QTest::newRow("broadcast short") << "2 6 3 12 0 0" << true << "Broadcast" << invalid;
        // Categories 10 and 11 take a subtype in second place just as category 2 does: 6 is
        // broadcast here and 7 is multicast in the next row.
        QTest::newRow("broadcast category 10") << "10 6 3 12 0 1 5000" << true << "Broadcast"
                                               << "layer=3 node=12 if=1 time=5000";
        QTest::newRow("multicast") << "11 7 3 12 0 0 5" << true << "Multicast" << "layer=3 node=12 if=0 time=5";
        QTest::newRow("unicast") << "2 8 4 1 2 1 0 0 77" << true << "Unicast" << "layer=4 from=1 to=2 mark=1 time=77";
        QTest::newRow("receive") << "2 9 4 1 2 0 0 0 77" << true << "Packet receive" << "layer=4 from=1 to=2 mark=0 time=77";
        QTest::newRow("drop") << "2 10 4 1 2 0 0 0 77" << true << "Packet drop" << "layer=4 from=1 to=2 mark=0 time=77";
        // What is checked here is the number of fields, not their content: x, y and z each read as
        // 0 and the event is still created.
        QTest::newRow("unparsable numbers read 0") << "2 9 x 1 2 y 0 0 z" << true << "Packet receive"
                                                  << "layer=0 from=1 to=2 mark=0 time=0";
        QTest::newRow("orientation") << "2 16 5 90.7 -3.2 10" << true << "Node orientation" << "node=5 az=90 el=-3 time=10";
        QTest::newRow("icon") << "2 17 5 \"a b.png\" 10" << true << "Node icon" << "node=5 file=a b.png time=10";
        // The count after "2 4" decides what is read. Seven fields give two texts and a time,
        // eight give three texts and a time, and with five the extra x is dropped and the time
        // stays 0. The fourth field selects the type: 0 gives 36, 3 gives 41 and 9 gives 40.
        QTest::newRow("add link 7 fields") << "2 4 4 1 2 0 10.0.0.1 24 55" << true << "Add link"
                                           << "layer=4 1->2 type=36 texts=10.0.0.1|24| time=55";
        QTest::newRow("add link 8 fields") << "2 4 4 1 2 3 a b c 55" << true << "Add link"
                                           << "layer=4 1->2 type=41 texts=a|b|c time=55";
        QTest::newRow("add link 5 fields") << "2 4 4 1 2 9 x" << true << "Add link"
                                           << "layer=4 1->2 type=40 texts=|| time=0";
        QTest::newRow("delete link") << "2 5 4 1 1 2 60" << true << "Delete link"
                                     << "layer=4 code=1 1->2 time=60 text=4 1 1 2 60";
        QTest::newRow("create subnet") << "2 12 N8-1.0.0.0 {1 thru 3}" << true << "Create subnet"
                                       << "text=N8-1.0.0.0 {1 thru 3}";
        QTest::newRow("enqueue") << "2 21 3 5 0 1 512 9" << true << "Queue add/remove"
                                 << "layer=3 node=5 if=0 q=1 size=512 enq=1 time=9";
        QTest::newRow("dequeue") << "2 22 3 5 0 1 512 9" << true << "Queue add/remove"
                                 << "layer=3 node=5 if=0 q=1 size=512 enq=0 time=9";
        // Counted from 0 after the subtype, field 5 is the first number (1.5), field 13 is 9.5 and
        // field 15 is the text a. These are the positions behind n0, n13 and t15.
        QTest::newRow("wireless") << "2 35 5 1 2 3 4 1.5 2 3 4 5 6 7 8 9.5 10 a b c" << true << "Initialize wireless"
                                  << "node=5 n0=1.5 n13=9.5 t15=a";
        QTest::newRow("wireless short") << "2 35 5 1 2 3" << true << "Initialize wireless" << invalid;
        QTest::newRow("move weather") << "2 37 1 40 (3.5,4)" << true << "Move weather pattern"
                                      << "weather=1 at=3.5,4 time=40";
        // Unlike the unparsable numbers above, a coordinate pair with one number missing makes the
        // whole record invalid.
        QTest::newRow("move weather one number") << "2 37 1 40 (3.5)" << true << "Move weather pattern" << invalid;
        QTest::newRow("external on") << "2 50 5 2 9" << true << "External node" << "node=5 kind=2 on=1 time=9";
        QTest::newRow("external off") << "2 51 5 2 9" << true << "External node" << "node=5 kind=2 on=0 time=9";
        QTest::newRow("change address") << "2 53 5 1 fe80::1 2" << true << "Change Address"
                                        << "node=5 if=1 address=fe80::1 family=2";
        QTest::newRow("dynamic add object") << "2 39 /node/1//ip rw" << true << "Dynamic add object"
                                            << "path=|node|1||ip value=rw";
        QTest::newRow("draw line") << "2 46 1 0 L1 1 2 #ff0000 2.5 1 255 1 0 \"a label\"" << true << "Draw line"
                                   << "id=L1 1-2 colour=#ff0000 width=2.5 pattern=255 arrows=10 label=a label";
        // A colour name that cannot be parsed does not reject the line. The event carries an
        // invalid colour, and the absent label reads as empty.
        QTest::newRow("draw line bad colour") << "2 46 1 0 L1 1 2 notacolour 1 1 1 0 0" << true << "Draw line"
                                              << "id=L1 1-2 colour=invalid width=1 pattern=1 arrows=00 label=";
        QTest::newRow("recorded partition") << "Partition 0" << false << "" << "";
        QTest::newRow("recorded initialization") << "Initialization completed" << false << "Global"
                                                 << "kind=0 time=0 text=Initialization completed";
        // Recorded times are in seconds and are scaled by 1000000000: 2.5 becomes 2500000000. That
        // is beyond a signed 32-bit integer.
        QTest::newRow("recorded current time") << "Current Sim Time[s] =  2.5" << false << "Global"
                                               << "kind=1 time=2500000000 text=Current Sim Time[s] =  2.5";
        QTest::newRow("recorded current too short") << "Current time" << false << "Global" << invalid;
    }

    void decode()
    {
        QFETCH(QString, line);
        QFETCH(bool, live);
        QFETCH(QString, name);
        QFETCH(QString, fields);
        // The spy has to exist before the line is decoded, since the error is signalled during
        // createEvent().
        QSignalSpy errors(gen(), &SEventGenerator::signalErrorMessage);
        // The caller owns the returned event, so each result in these tests goes straight into a
        // unique_ptr, even where its value is not looked at.
        std::unique_ptr<SEvent> event(gen()->createEvent(line, live));
        if (fields == QLatin1String("INVALID")) {
            QVERIFY(!event);
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().first().toString(),
                     QStringLiteral("Received %1 event with an invalid format.").arg(name));
            return;
        }
        // A line that gives nothing must be silent too, so this check covers both remaining
        // outcomes.
        QCOMPARE(errors.size(), 0);
        if (name.isEmpty()) {
            // If an event turns up where none was expected, its description is printed as the
            // failure text.
            QVERIFY2(!event, qPrintable(event ? describe(event.get()) : QString()));
            return;
        }
        QVERIFY(event);
        QCOMPARE(event->displayName(), name);
        QCOMPARE(describe(event.get()), fields);
    }

    void moveIsAppliedAtDecodeTime()
    {
        // With the mobility switch off the move below is still signalled, so this switch does not
        // hold back position updates.
        state()->setEventSwitch(SEventLinkState::NodeMobility, false);
        QSignalSpy moved(m_processor.get(), &SEventProcessor::signalNodeMoved);
        // A move returns no event. Its result is seen through the signal alone, which has arrived
        // by the next line without running the event loop, because decoding happens on the
        // processor's own thread.
        QVERIFY(!gen()->createEvent(QStringLiteral("2 2 7 10.5 20 0 1000000"), true));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().at(0).toUInt(), 7u);
        QCOMPARE(moved.first().at(1).toDouble(), 10.5);
        QCOMPARE(moved.first().at(2).toDouble(), 20.0);
        QSignalSpy errors(gen(), &SEventGenerator::signalErrorMessage);
        // A move with too few fields reports one error and leaves the count of moves at 1, so
        // nothing is applied from a partial position.
        QVERIFY(!gen()->createEvent(QStringLiteral("2 2 7 10.5"), true));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(moved.size(), 1);
    }

    // A reader thread decoding a stream of moves faster than the GUI thread
    // applies them keeps one waiting move per node, the latest, in the order
    // the nodes first moved; the first one posts the single apply.
    void readerMovesWaitOnePerNode()
    {
        const auto decodeOnReader = [this]() {
            std::unique_ptr<QThread> reader(QThread::create([this]() {
                // Node 5 moves first in each round and gets x = i, node 3 gets x = -i. After 1000
                // rounds the latest positions are 1000 and -1000, which the checks below look for.
                for (int i = 1; i <= 1000; ++i) {
                    gen()->createEvent(QStringLiteral("2 2 5 %1 1 0 %2").arg(i).arg(i), true);
                    gen()->createEvent(QStringLiteral("2 2 3 %1 2 0 %2").arg(-i).arg(i), true);
                }
            }));
            reader->start();
            return reader->wait(10000);
        };
        QSignalSpy moved(m_processor.get(), &SEventProcessor::signalNodeMoved);
        // wait() blocks this thread without running its event loop, so nothing can be applied
        // while the reader decodes and the moves have to queue up.
        QVERIFY(decodeOnReader());
        // Taking the moves here empties the queue before the posted apply has run.
        const QList<SPendingMove> waiting = state()->takePendingMoves();
        QCOMPARE(waiting.size(), 2);
        QCOMPARE(waiting.at(0).nodeId, 5u);
        QCOMPARE(waiting.at(0).x, 1000.0);
        QCOMPARE(waiting.at(0).time, 1000u);
        QCOMPARE(waiting.at(1).nodeId, 3u);
        QCOMPARE(waiting.at(1).x, -1000.0);

        // Lets the apply posted by the first stream run against the emptied queue. The second
        // stream must then post one of its own, or its moves would never be signalled.
        QCoreApplication::processEvents();
        QVERIFY(decodeOnReader());
        QCoreApplication::processEvents();
        // The spy has watched both streams, so a count of 2 shows that the first apply signalled
        // nothing and that the 2000 moves of the second were reduced to one per node.
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved.at(0).at(0).toUInt(), 5u);
        QCOMPARE(moved.at(0).at(1).toDouble(), 1000.0);
        QCOMPARE(moved.at(1).at(0).toUInt(), 3u);
        QCOMPARE(moved.at(1).at(1).toDouble(), -1000.0);
        QVERIFY(!state()->hasPendingMoves());
    }

    void receiveThinning()
    {
        state()->setEmulation(true);
        state()->setAnimationThinning(3);
        QList<int> passed;
        for (int i = 1; i <= 9; ++i) {
            std::unique_ptr<SEvent> e(gen()->createEvent(QStringLiteral("2 9 3 1 2 0 0 0 %1").arg(i), true));
            if (e)
                passed.append(i);
        }
        QCOMPARE(passed, (QList<int>{3, 6, 9}));
        // After nine records with three let through the counter stands at 6, so it is not a plain
        // tally of the records received.
        QCOMPARE(state()->node(2)->receivedCount.load(), 6u);
        // Mark 1 halves the count in emulation: every record passes at N = 1.
        int marked = 0;
        // The receiver is now node 3, so the counter left behind on node 2 plays no part. Half of
        // 3 in whole numbers is 1.
        for (int i = 0; i < 4; ++i) {
            std::unique_ptr<SEvent> e(gen()->createEvent(QStringLiteral("2 9 3 1 3 1 0 0 5"), true));
            marked += e ? 1 : 0;
        }
        QCOMPARE(marked, 4);
        // In a simulation the count is 0: everything passes.
        state()->setEmulation(false);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::unique_ptr<SEvent>(gen()->createEvent(QStringLiteral("2 6 3 12 0 0 5000"), true)));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("line");
        // The setup is written as a switch name, a colon and its argument; filters() turns that
        // one switch off. An empty setup leaves the defaults.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("passes");
        QTest::newRow("broadcast layer 9") << "2 6 9 12 0 0 5" << "" << false;
        QTest::newRow("broadcast switch off") << "2 6 3 12 0 0 5" << "event:3" << false;
        QTest::newRow("broadcast layer off") << "2 6 3 12 0 0 5" << "layer:3" << false;
        QTest::newRow("broadcast node broadcast off") << "2 6 3 12 0 0 5" << "nodebroadcast:12" << false;
        // A broadcast needs a known node. The next row shows the exception for node
        // initialization, which has to accept an id not seen before.
        QTest::newRow("broadcast unknown node") << "2 6 3 99 0 0 5" << "" << false;
        QTest::newRow("init node of a new id") << "2 1 99 1 2 3 0 0 0" << "" << true;
        QTest::newRow("init node switched off") << "2 1 7 1 2 3 0 0 0" << "node:7" << false;
        QTest::newRow("unicast receiver off") << "2 8 4 1 2 0 0 0 7" << "node:2" << false;
        QTest::newRow("drop with both nodes") << "2 10 4 1 2 0 0 0 7" << "" << true;
        QTest::newRow("drop switch off") << "2 10 4 1 2 0 0 0 7" << "event:7" << false;
        QTest::newRow("link needs Node Link") << "2 4 4 1 2 0" << "event:2" << false;
        QTest::newRow("queue needs its node") << "2 21 3 99 0 1 512 9" << "" << false;
        // An unknown node does not stop this record, in contrast to the queue record above.
        QTest::newRow("radio range, unknown node") << "2 24 99 0 1 5" << "" << true;
        QTest::newRow("radio range switch off") << "2 24 5 0 1 5" << "event:11" << false;
        // The filter is matched by the object name in the line, F1, not by a number.
        QTest::newRow("flow line of a disabled filter") << "2 46 5 0 F1 1 2 red 1 1 1 10" << "filter:F1" << false;
        QTest::newRow("global never filtered") << "0 5" << "event:0" << true;
    }

    void filters()
    {
        QFETCH(QString, line);
        QFETCH(QString, setup);
        QFETCH(bool, passes);
        // "event:3" splits into event and 3. An empty setup gives an empty word that matches no
        // branch, so nothing is changed.
        const QString what = setup.section(QLatin1Char(':'), 0, 0);
        const QString arg = setup.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("event"))
            state()->setEventSwitch(arg.toInt(), false);
        else if (what == QLatin1String("layer"))
            state()->setLayerAnimationEnabled(arg.toInt(), false);
        else if (what == QLatin1String("node"))
            state()->node(arg.toUInt())->node = false;
        else if (what == QLatin1String("nodebroadcast"))
            state()->node(arg.toUInt())->broadcast = false;
        else if (what == QLatin1String("filter"))
            state()->setDynamicFilterEnabled(arg, false);
        // A malformed line gives null as well, and errors are not watched here. A row that expects
        // false therefore proves a filter only if its line would decode without one.
        std::unique_ptr<SEvent> e(gen()->createEvent(line, true));
        QCOMPARE(bool(e), passes);
    }

    void recordingWithoutAnimating()
    {
        QStringList recorded;
        int flushes = 0;
        // Both callbacks capture locals by reference, so these variables must outlive the decoding
        // done below.
        state()->setRecordingSink([&](const QString &l) { recorded.append(l); }, [&] { ++flushes; });
        state()->setRecordingMode(1);
        state()->setRunMode(1);
        state()->setTotalSimulationTime(2000000000);
        // No event is returned, yet the line reaches the recording unchanged. The metric line
        // after it is neither animated nor recorded.
        QVERIFY(!gen()->createEvent(QStringLiteral("2 6 3 12 0 0 5000"), true));
        QVERIFY(!gen()->createEvent(QStringLiteral("7 1 3 1 7.9 100"), true));
        // The first time record passes and moves the run mode from 1 to 3. It leaves no time line
        // of its own in the recording.
        std::unique_ptr<SEvent> first(gen()->createEvent(QStringLiteral("0 0"), true));
        QVERIFY(first);
        QCOMPARE(state()->runMode(), 3);
        std::unique_ptr<SEvent> time(gen()->createEvent(QStringLiteral("0 1500000000"), true));
        // The end record writes the total time as a last line, 2000000000 becoming 2, flushes once
        // and moves the recording mode from 1 to 2.
        std::unique_ptr<SEvent> end(gen()->createEvent(QStringLiteral("1000"), true));
        QVERIFY(end);
        QCOMPARE(state()->recordingMode(), 2);
        QCOMPARE(recorded, (QStringList{QStringLiteral("2 6 3 12 0 0 5000"), QStringLiteral("Initialization completed"),
                                        QStringLiteral("Current Sim Time[s] =  1.5"),
                                        QStringLiteral("Current Sim Time[s] =  2")}));
        QCOMPARE(flushes, 1);
    }

    void recordingWhileAnimating()
    {
        QStringList recorded;
        state()->setRecordingSink([&](const QString &l) { recorded.append(l); }, {});
        state()->setRecordingMode(0);
        state()->setRunMode(3);
        std::unique_ptr<SEvent> b(gen()->createEvent(QStringLiteral("2 6 3 12 0 0 5000"), true));
        QVERIFY(b);
        // The metric and finalizing records are decoded to show that they stay out of the
        // recording, which must hold the broadcast alone.
        std::unique_ptr<SEvent> m(gen()->createEvent(QStringLiteral("7 1 3 1 7.9 100"), true));
        std::unique_ptr<SEvent> f(gen()->createEvent(QStringLiteral("12 0 5"), true));
        QCOMPARE(recorded, QStringList{QStringLiteral("2 6 3 12 0 0 5000")});
    }

    void playbackRateLimit()
    {
        state()->setAnimationSpeedRatio(60.0);
        // The first two lines differ just in their time, 10 and 20, so they share a key and the
        // second is dropped. The third swaps sender and receiver, which makes a new key and lets
        // it pass.
        std::unique_ptr<SEvent> a(gen()->createEvent(QStringLiteral("9 4 1 2 0 0 0 10"), false));
        std::unique_ptr<SEvent> b(gen()->createEvent(QStringLiteral("9 4 1 2 0 0 0 20"), false));
        std::unique_ptr<SEvent> other(gen()->createEvent(QStringLiteral("9 4 2 1 0 0 0 20"), false));
        QVERIFY(a);
        QVERIFY(!b);
        QVERIFY(other);
        // Live lines are never limited; keys of kind -1 neither.
        QVERIFY(std::unique_ptr<SEvent>(gen()->createEvent(QStringLiteral("2 9 4 1 2 0 0 0 30"), true)));
        QVERIFY(std::unique_ptr<SEvent>(gen()->createEvent(QStringLiteral("21 3 5 0 1 512 9"), false)));
        QVERIFY(std::unique_ptr<SEvent>(gen()->createEvent(QStringLiteral("21 3 5 0 1 512 9"), false)));
        // Forgets the keys seen so far, so the pair from 1 to 2 that was blocked above passes
        // again.
        gen()->clearRateLimits();
        QVERIFY(std::unique_ptr<SEvent>(gen()->createEvent(QStringLiteral("9 4 1 2 0 0 0 40"), false)));
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        // White space inside quotes shrinks to one blank, and the d touching the closing quote
        // starts a token of its own.
        QTest::newRow("quoted run") << "a \"b   c\"d" << QStringList{"a", "b c", "d"};
        // Without a closing quote the token runs to the end of the text.
        QTest::newRow("missing closing quote") << "x \"y z" << QStringList{"x", "y z"};
        // Empty quotes still give a token, so the fields after them keep their positions.
        QTest::newRow("empty quotes") << "p \"\" q" << QStringList{"p", "", "q"};
        QTest::newRow("white space") << "  1\t\t2  " << QStringList{"1", "2"};
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(splitQuotedTokens(text), tokens);
    }

    void animationEventFields()
    {
        // Six fields, so the valid indexes are 0 to 5. Negative indexes count from the end: -1 is
        // the last field. Indexes beyond either end stop at the nearest field, so -9 gives 6 and 7
        // gives 10.
        const SAnimationEvent e(QStringLiteral("6 4 2 0 18 10"), 0);
        QCOMPARE(e.field(0), 6);
        QCOMPARE(e.field(-1), 10);
        QCOMPARE(e.field(-9), 6);
        QCOMPARE(e.field(7), 10);
        // The second argument is returned when the field is not a number, and in the next line
        // when the text has no fields at all.
        QCOMPARE(SAnimationEvent(QStringLiteral("6 x"), 0).field(1, 42), 42);
        QCOMPARE(SAnimationEvent(QString(), 0).field(3, 5), 5);
        // Both effects share their first four arguments, so the fifth alone selects the colour: 13
        // gives black and 8 gives orange.
        QCOMPARE(SAnimationEffect(1, 2, 3, 4, 13).colour(), QColor(Qt::black));
        QCOMPARE(SAnimationEffect(1, 2, 3, 4, 8).colour(), QColor(QStringLiteral("orange")));
    }
};

// Supplies main() and the application object that processEvents() needs. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSimlinkGrammar)
#include "tst_simlink_grammar.moc"
