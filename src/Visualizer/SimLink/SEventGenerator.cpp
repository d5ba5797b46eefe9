/*
 * Turns text lines into SEvent objects for the processor. A line is split into tokens, its leading
 * numbers select an event class, and the new event then passes through validity, rate-limit and
 * animation-filter checks before the caller gets it. Live lines start with a category number and
 * may also be written to a recording, while other lines start directly with the subtype that live
 * category 2 carries second. The token list and the raw remaining text are shortened in step,
 * because some event classes take one and some the other. A null result means that there is
 * nothing to queue, not necessarily that the line was bad.
 */
#include "Visualizer/SimLink/SEventGenerator.h"

#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QThread>

// Splits at blanks and at double quotes, dropping the quotes, so 3 "a b"c gives the tokens 3, a b
// and c. An empty pair of quotes still yields an empty token, which keeps later fields at their
// positions.
QStringList splitQuotedTokens(const QString &text)
{
    // Live lines are nearly always simple already (single blanks, no ends):
    // only the others pay for the simplified copy.
    bool simple = text.isEmpty() || (text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' '));
    for (qsizetype k = 0, size = text.size(); simple && k < size; ++k) {
        const QChar c = text.at(k);
        // A blank is acceptable only when a non-blank follows it. Any other kind of white space
        // forces the copy, since the scan below treats nothing but a plain blank as a separator.
        if (c == QLatin1Char(' '))
            simple = k + 1 < size && text.at(k + 1) != QLatin1Char(' ');
        else if (c.isSpace())
            simple = false;
    }
    // simplified() knows nothing of quotes, so on this path runs of white space inside a quoted
    // token shrink to one blank too.
    const QString s = simple ? text : text.simplified();
    QStringList tokens;
    tokens.reserve(12);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(' ')) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
            // With no closing quote, the rest of the line becomes one last token.
            if (close < 0) {
                tokens.append(s.mid(i + 1));
                i = n;
            } else {
                tokens.append(s.mid(i + 1, close - i - 1));
                i = close + 1;
            }
        } else {
            // A bare token also ends at a quote, so ab"c d" gives ab and then c d without a blank
            // between them.
            qsizetype j = i;
            while (j < n && s.at(j) != QLatin1Char(' ') && s.at(j) != QLatin1Char('"'))
                ++j;
            tokens.append(s.mid(i, j - i));
            i = j;
        }
    }
    return tokens;
}

SEventGenerator::SEventGenerator(SEventProcessor *processor, QObject *parent)
    : QObject(parent)
    , m_processor(processor)
{
    // Rate limiting reads elapsed() from this clock, so it has to be running before the first
    // event is made.
    m_clock.start();
}

SEventGenerator::~SEventGenerator() = default;

// Drops a leading token and the one separator after it: cutting 2 from "2 8 5" leaves "8 5". The
// token must stand unquoted at the very start of the text. If it is the whole text, the extra
// character does no harm, as QString::remove stops at the end.
void SEventGenerator::cutToken(QString &work, const QString &token)
{
    work.remove(0, token.size() + 1);
}

// Forgets all accepted times, so the next event of any key passes the limiter again.
void SEventGenerator::clearRateLimits()
{
    QMutexLocker lock(&m_rateMutex);
    m_rateLimits.clear();
}

int SEventGenerator::rateLimitKeyCount() const
{
    QMutexLocker lock(&m_rateMutex);
    return int(m_rateLimits.size());
}

// Answers whether an event with the same key was accepted within the last window seconds. It is
// not a pure query: a false answer for a limited kind also records the current time for that key,
// so calling it twice for one event would reject the second call.
bool SEventGenerator::isRateLimited(const SEvent *event)
{
    const SEventLinkState *state = m_processor ? m_processor->linkState() : nullptr;
    const double window = state ? state->animationSpeedRatio() : 0.0;
    // A window of zero or less turns limiting off, and key kind -1 marks events that are exempt
    // from it.
    if (window <= 0.0 || event->key().kind == -1)
        return false;
    // Monotonic time, in seconds with millisecond resolution.
    const double now = double(m_clock.elapsed()) / 1000.0;
    QMutexLocker lock(&m_rateMutex);
    // Keys older than the window can never limit again: drop them now and
    // then so the map stays the size of the recent traffic.
    if (now - m_lastPrune > window && m_rateLimits.size() > 64) {
        for (auto it = m_rateLimits.begin(); it != m_rateLimits.end();) {
            if (it.value() + window <= now)
                it = m_rateLimits.erase(it);
            else
                ++it;
        }
        m_lastPrune = now;
    }
    auto it = m_rateLimits.find(event->key());
    // A rejected event does not renew the stored time, so a steady stream still gets through once
    // per window. With a window of 0.5, an event accepted at 10.0 blocks one at 10.3, while one at
    // 10.5 passes.
    if (it != m_rateLimits.end() && it.value() + window > now)
        return true;
    m_rateLimits.insert(event->key(), now);
    return false;
}

void SEventGenerator::reportInvalid(const SEvent *event)
{
    emit signalErrorMessage(
        QStringLiteral("Received %1 event with an invalid format.").arg(event->displayName()));
}

// Takes ownership of the event and either hands it back or deletes it and returns null. Validity
// comes first so that a malformed event is reported and never uses up its key's slot in the rate
// limiter. Live events skip the limiter but not the animation filter.
SEvent *SEventGenerator::finish(SEvent *event, bool live)
{
    if (!event)
        return nullptr;
    if (!event->isValid()) {
        reportInvalid(event);
        delete event;
        return nullptr;
    }
    if (!live && isRateLimited(event)) {
        delete event;
        return nullptr;
    }
    // This runs after the limiter, so an event filtered out here has already recorded its key's
    // time.
    if (!event->passesAnimationFilter()) {
        delete event;
        return nullptr;
    }
    return event;
}

SEvent *SEventGenerator::makeGlobal(uint category, const QString &line, const QStringList &fields)
{
    return new SGlobalEvent(m_processor, category, line, fields);
}

// Entry point for one line; the caller owns the returned event. For example, the live line "2 8 5"
// and the non-live line "8 5" both end as an SUnicastEvent with the single field 5.
SEvent *SEventGenerator::createEvent(const QString &line, bool live)
{
    if (!m_processor)
        return nullptr;
    QStringList tokens = splitQuotedTokens(line);
    if (tokens.isEmpty())
        return nullptr;
    bool parsed = false;
    // Text such as "Initialization" leaves parsed false, and the branch near the end then handles
    // it by its first word.
    uint category = tokens.first().toUInt(&parsed);
    QString work = line;

    if (!live) {
        // Non-live lines have no category field, so nothing is cut and the first number stays in
        // place as the subtype.
        category = 2;
    } else {
        const QString first = tokens.first();
        cutToken(work, first);
        if (parsed) {
            tokens.removeFirst();
            SEventLinkState *state = m_processor->linkState();
            const int recording = state->recordingMode();
            // Field 0 holds nanoseconds here, so 2500000000 is written as 2.5. The lambda reads
            // tokens when called, after the category has been removed.
            const auto currentTimeText = [&]() {
                const double seconds = double(SRecordFields(tokens).time(0)) / 1e9;
                return QStringLiteral("Current Sim Time[s] =  %1").arg(seconds, 0, 'g');
            };
            const auto totalTimeText = [&]() {
                return QStringLiteral("Current Sim Time[s] =  %1")
                    .arg(double(state->totalSimulationTime()) / 1e9, 0, 'g');
            };
            if (recording == 1) {
                // Recording without animating: lines go to the file; only the
                // run-level records make events, unchecked.
                switch (category) {
                case 0:
                    // In run modes 1 and 5 a category 0 record marks the end of initialization; in
                    // other modes it is a time step.
                    if (state->runMode() == 1 || state->runMode() == 5) {
                        state->recordLine(QStringLiteral("Initialization completed"));
                        state->setRunMode(3);
                    } else {
                        state->recordLine(currentTimeText());
                    }
                    return makeGlobal(0, line, tokens);
                case 3:
                case 4:
                case 5:
                case 12:
                    return makeGlobal(category, line, tokens);
                case 1000: {
                    // The closing time line has to be recorded before the flush, and mode 2 comes
                    // last: neither recording branch here handles it, so later lines are no longer
                    // recorded.
                    state->recordLine(totalTimeText());
                    state->flushRecording();
                    SEvent *event = makeGlobal(1000, line, tokens);
                    state->setRecordingMode(2);
                    return event;
                }
                default:
                    if (category != 7 && !state->isBatchRunning())
                        state->recordLine(line);
                    return nullptr;
                }
            }
            // Mode 0 records and animates: the line is written here, then control falls through to
            // the switch that builds the event.
            if (recording == 0) {
                if (category == 0) {
                    if (state->runMode() == 1 || state->runMode() == 5)
                        state->recordLine(QStringLiteral("Initialization completed"));
                    else
                        state->recordLine(currentTimeText());
                } else if (category == 1000) {
                    state->recordLine(totalTimeText());
                    state->flushRecording();
                    state->setRecordingMode(2);
                } else if (category != 7 && category != 12) {
                    state->recordLine(line);
                }
            }
            switch (category) {
            case 0:
            case 1:
            case 3:
            case 4:
            case 5:
            case 9:
            case 12:
            case 1000:
                return finish(makeGlobal(category, line, tokens), live);
            case 6:
                return finish(new SSetEffectEvent(m_processor, work), live);
            // Category 7 carries a second number that picks the metric event. It is removed as
            // well, so the event classes see only their own fields.
            case 7: {
                if (tokens.isEmpty())
                    return nullptr;
                bool ok = false;
                const uint kind = tokens.first().toUInt(&ok);
                if (!ok)
                    return nullptr;
                tokens.removeFirst();
                switch (kind) {
                case 0:
                    return finish(new SDefineMetricEvent(m_processor, tokens), live);
                case 1:
                    return finish(new SMetricValueEvent(m_processor, tokens, true), live);
                case 2:
                case 3:
                    return finish(new SMetricValueEvent(m_processor, tokens, false), live);
                default:
                    return nullptr;
                }
            }
            // These categories share the subtype decoding at the end of the function.
            case 2:
            case 10:
            case 11:
                break;
            default:
                return nullptr;
            }
        }
    }

    if (!parsed) {
        // tokens still holds its first entry here, because the category is removed only when it
        // parsed as a number.
        const QString &first = tokens.first();
        if (first == QLatin1String("Initialization") || first == QLatin1String("Current"))
            return finish(new SGlobalEvent(m_processor, line, tokens), live);
        return nullptr;
    }
    return finish(decodeSubtype(work, tokens), live);
}

// Reads the subtype, removes it from both work and tokens, and builds the matching event without
// checking it; createEvent passes the result to finish(). Null stands for a missing, non-numeric
// or unknown subtype, and also for a move that has already been dealt with.
SEvent *SEventGenerator::decodeSubtype(QString &work, QStringList &tokens)
{
    if (tokens.isEmpty())
        return nullptr;
    bool ok = false;
    const uint subtype = tokens.first().toUInt(&ok);
    if (!ok)
        return nullptr;
    cutToken(work, tokens.first());
    tokens.removeFirst();
    SEventProcessor *p = m_processor;
    switch (subtype) {
    case 0: return new SInitializeEvent(p, work);
    case 1: return new SInitNodeEvent(p, tokens);
    case 2: {
        // Moves take effect as they are decoded and are never queued.
        auto *move = new SMoveNodeEvent(p, tokens);
        // An invalid move is returned like any other event so that finish() reports and deletes
        // it.
        if (!move->isValid())
            return move;
        // process() is called directly only on the processor's own thread. From another thread
        // just the values are handed over, so the event object can be deleted here in both cases.
        // Valid moves return null and therefore bypass the rate limiter and the animation filter.
        if (QThread::currentThread() == p->thread()) {
            move->process();
        } else {
            // One wake-up for a run of moves; the drain also applies them
            // before any later event.
            if (p->linkState()->addPendingMove({move->nodeId, move->x, move->y, move->z, move->time()}))
                QMetaObject::invokeMethod(p, &SEventProcessor::applyPendingMoves, Qt::QueuedConnection);
        }
        delete move;
        return nullptr;
    }
    case 3: return new SNodeTypeEvent(p, tokens);
    case 4: return new SAddLinkEvent(p, tokens);
    case 5: return new SDeleteLinkEvent(p, tokens, work);
    case 6: return new SBroadcastEvent(p, tokens);
    case 7: return new SMulticastEvent(p, tokens);
    case 8: return new SUnicastEvent(p, tokens);
    case 9: return new SReceiveEvent(p, tokens);
    case 10: return new SDropEvent(p, tokens);
    case 11: return new SCollisionEvent(p, tokens);
    case 12: return new SCreateSubnetEvent(p, work);
    case 13: return new SApplicationEvent(p, tokens, true);
    case 14: return new SApplicationEvent(p, tokens, false);
    case 15: return new SCreateHierarchyEvent(p, work);
    case 16: return new SNodeOrientationEvent(p, tokens);
    case 17: return new SNodeIconEvent(p, tokens);
    case 18: return new SNodeLabelEvent(p, tokens);
    case 19: return new SNodeRangeEvent(p, tokens);
    case 20: return new SCreateQueueEvent(p, tokens);
    case 21: return new SQueueAddRemoveEvent(p, tokens, true);
    case 22: return new SQueueAddRemoveEvent(p, tokens, false);
    case 23: return new SQueueDropEvent(p, tokens);
    case 24: return new SSetAntennaPatternEvent(p, tokens);
    case 26: return new SSetAntennaPatternAngleEvent(p, tokens);
    case 27: return new SSetInterfaceAddressEvent(p, tokens);
    case 28: return new SSetSubnetMask(p, tokens);
    case 29: return new SSetInterfaceNameEvent(p, tokens);
    case 35: return new SInitWirelessEvent(p, tokens);
    case 36: return new SCreateWeatherPatternEvent(p, work);
    case 37: return new SMoveWeatherPatternEvent(p, tokens);
    case 38: return new SMoveHierarchyEvent(p, tokens);
    case 39: return new SDynamicAddObjectEvent(p, tokens);
    case 40: return new SDynamicRemoveObjectEvent(p, tokens);
    case 41: return new SDynamicAddLinkEvent(p, tokens);
    case 42: return new SDynamicObjectValueEvent(p, tokens);
    case 43: return new SDynamicExecuteResultEvent(p, tokens);
    case 44: return new SDynamicObjectPermissionEvent(p, tokens);
    case 45: return new SStatsAlertValueEvent(p, tokens);
    // Subtype 46 is a group of its own: one more number selects the event and is removed before
    // the fields are passed on.
    case 46: {
        if (tokens.isEmpty())
            return nullptr;
        const uint kind = tokens.first().toUInt(&ok);
        if (!ok)
            return nullptr;
        tokens.removeFirst();
        switch (kind) {
        case 0: return new SAddFilterEvent(p, tokens);
        case 1: return new SDrawLineEvent(p, tokens);
        case 2: return new SDrawShapeEvent(p, tokens);
        case 3: return new SDrawTextEvent(p, tokens);
        case 4: return new SDeleteObjectsEvent(p, tokens);
        case 5: return new SDrawFlowLineEvent(p, tokens);
        case 6: return new SClearDetailsEvent(p, tokens);
        case 7: return new SAddShapeLegendEvent(p, tokens);
        case 8: return new SAddLineLegendEvent(p, tokens);
        default: return nullptr;
        }
    }
    case 47: return new SActivateInterfaceEvent(p, tokens);
    case 48: return new SDeactivateInterfaceEvent(p, tokens);
    case 50: return new SExternalNodeEvent(p, tokens, true);
    case 51: return new SExternalNodeEvent(p, tokens, false);
    case 53: return new SChangeAddressEvent(p, tokens);
    default: return nullptr;
    }
}
