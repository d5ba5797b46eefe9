// The socket layer of the animation link over a connected socket pair:
// framing, size cap, sends and the wake channel.

#include "main/external_socket.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

// Drives the socket functions from one end of a connected Unix stream pair while the test plays
// the other end. A fresh pair and socket are made before each test function or data row and torn
// down after it, so bytes, closed ends and reports never carry over. Tests write raw bytes into
// the peer end and compare what the line reader returns, or send through the socket and look at
// the peer. Where the reader has to wait, a second thread writes, wakes or closes meanwhile.
class TestExternalSocket : public QObject
{
    Q_OBJECT

private:
    int m_peer = -1;
    EXTERNAL_Socket *m_socket = nullptr;
    QStringList m_reports;

    // Loops because a stream send may take only part of the bytes. MSG_NOSIGNAL turns a closed
    // other end into a return of -1 rather than a SIGPIPE that would end the test program. A
    // failed check leaves only this helper, not the test that called it.
    void writePeer(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_peer, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            QVERIFY(n > 0);
            done += n;
        }
    }

private slots:
    void init()
    {
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        m_peer = fds[1];
        m_socket = new EXTERNAL_Socket;
        EXTERNAL_SocketInitialize(m_socket, true);
        // The socket gets one descriptor and the test keeps the other; cleanup closes only the
        // test's own end directly.
        EXTERNAL_SocketAttach(m_socket, fds[0]);
        m_reports.clear();
        EXTERNAL_SocketSetReportSink([this](const QString &t) { m_reports.append(t); });
    }

    void cleanup()
    {
        // The sink captures this object, so it is removed before the socket is released and no
        // late report reaches it.
        EXTERNAL_SocketSetReportSink({});
        EXTERNAL_SocketRelease(m_socket);
        delete m_socket;
        m_socket = nullptr;
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QByteArray big(10000, 'x');
        // The 10000 bytes arrive as 3000, 5000 and 2000 plus the line feed, and must come back as
        // one line without that line feed.
        QTest::newRow("long line in pieces")
            << QList<QByteArray>{big.left(3000), big.mid(3000, 5000), big.mid(8000) + "\n"}
            << QList<QByteArray>{big};
        QTest::newRow("carriage return stays") << QList<QByteArray>{"0 5\r\n"} << QList<QByteArray>{"0 5\r"};
        QTest::newRow("two records in one piece")
            << QList<QByteArray>{"0 1\n0 2\n"} << QList<QByteArray>{"0 1", "0 2"};
        QTest::newRow("line feed alone arrives later")
            << QList<QByteArray>{"2 6 3 12", " 0 0 5000", "\n"} << QList<QByteArray>{"2 6 3 12 0 0 5000"};
        // A line feed with nothing before it still yields a record, an empty one, ahead of "1000".
        QTest::newRow("empty line") << QList<QByteArray>{"\n1000\n"} << QList<QByteArray>{"", "1000"};
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, lines);
        // The writer has its own thread because the reader blocks until a line is complete. The 5
        // ms pause after each piece makes it likely that the pieces are read separately, so
        // joining them is really exercised.
        QThread *writer = QThread::create([this, pieces] {
            for (const QByteArray &p : pieces) {
                writePeer(p);
                QThread::msleep(5);
            }
        });
        writer->start();
        for (const QByteArray &expected : lines) {
            QByteArray line;
            QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_OK));
            QCOMPARE(line, expected);
        }
        writer->wait();
        delete writer;
    }

    void peerCloseEndsReading()
    {
        writePeer("0 7\nunterminated");
        ::close(m_peer);
        // Marks the end as closed so that cleanup does not close the same descriptor number again.
        m_peer = -1;
        QByteArray line;
        // The complete record is still delivered although the peer had closed before the first
        // read.
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_OK));
        QCOMPARE(line, QByteArray("0 7"));
        // The unterminated tail is not a record.
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_ERROR));
    }

    void overlongLineIsSkippedToItsLineFeed()
    {
        // Ten bytes over the cap. Written from a thread, since a blocking send of this size may
        // have to wait until the reader drains the socket.
        const QByteArray huge(EXTERNAL_MaxLineLength + 10, 'a');
        QThread *writer = QThread::create([this, huge] {
            writePeer(huge);
            writePeer("\n0 9\n");
        });
        writer->start();
        QByteArray line;
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_OK));
        QCOMPARE(line, QByteArray("0 9"));
        writer->wait();
        delete writer;
        // One overlong line gives one report, however many reads it took to skip it.
        QCOMPARE(m_reports.size(), 1);
    }

    void wakeEndsAWaitAtOnce()
    {
        QElapsedTimer clock;
        clock.start();
        QThread *waker = QThread::create([this] {
            QThread::msleep(50);
            EXTERNAL_SocketWake(m_socket);
        });
        waker->start();
        QByteArray line;
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_WOKEN));
        // The wake comes after about 50 ms; the wide bound leaves room for a busy machine.
        QVERIFY(clock.elapsed() < 5000);
        waker->wait();
        delete waker;
    }

    void closeWakesASilentReader()
    {
        QThread *closer = QThread::create([this] {
            QThread::msleep(50);
            EXTERNAL_SocketClose(m_socket);
        });
        closer->start();
        QByteArray line;
        const int rc = EXTERNAL_SocketReceiveLine(m_socket, &line);
        // The close can meet the reader at different points of its wait, so either result counts
        // as an end of reading.
        QVERIFY(rc == EXTERNAL_WOKEN || rc == EXTERNAL_ERROR);
        closer->wait();
        delete closer;
        QVERIFY(!EXTERNAL_SocketIsValid(m_socket));
    }

    void sendAndInvalidSocket()
    {
        QCOMPARE(EXTERNAL_SocketSend(m_socket, "1001 \n", 6, false), int(EXTERNAL_OK));
        char buffer[16] = {};
        // The zeroed 16-byte buffer keeps a terminator after the six received bytes, which the
        // QByteArray built from it needs.
        QCOMPARE(::recv(m_peer, buffer, sizeof buffer, 0), ssize_t(6));
        QCOMPARE(QByteArray(buffer), QByteArray("1001 \n"));
        EXTERNAL_SocketClose(m_socket);
        QCOMPARE(EXTERNAL_SocketSend(m_socket, "x", 1, false), int(EXTERNAL_INVALID));
        QVERIFY(m_reports.contains(QStringLiteral("Invalid socket in EXTERNAL_SocketSend")));
    }

    void fullSendBufferWouldBlockBeforeTheFirstByte()
    {
        const QByteArray chunk(1 << 16, 'z');
        int rc = EXTERNAL_OK;
        // Nobody reads the peer, so the buffer fills up. With a length of 1 a refused send cannot
        // have been partly done, and the bound of 4096 ends the loop if no send is refused.
        for (int i = 0; i < 4096 && rc == EXTERNAL_OK; ++i)
            rc = EXTERNAL_SocketSend(m_socket, chunk.constData(), 1, false);
        QCOMPARE(rc, int(EXTERNAL_WOULD_BLOCK));
    }

    void dataAvailableSeesBufferedLines()
    {
        // Both records go out in one write, so reading the first may also take the second out of
        // the kernel. The availability check then has to count lines the socket already holds.
        writePeer("0 1\n0 2\n");
        QByteArray line;
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_OK));
        bool available = false;
        QCOMPARE(EXTERNAL_SocketDataAvailable(m_socket, &available), 0);
        QVERIFY(available);
        QCOMPARE(EXTERNAL_SocketReceiveLine(m_socket, &line), int(EXTERNAL_OK));
        QCOMPARE(EXTERNAL_SocketDataAvailable(m_socket, &available), 0);
        QVERIFY(!available);
    }
};

QTEST_GUILESS_MAIN(TestExternalSocket)
#include "tst_external_socket.moc"
