#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QFile>
#include <QTextStream>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Writer paths made for big scenarios, against what the plain way gives:
// BGP router blocks built from networks gathered once per hierarchy and an
// address index of the links; node tables ordered through row positions.
class TestWriterScale : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;

    static SLink3D *link(S3DVisualizerScenario *scenario, SNode3D *a, SNode3D *b)
    {
        auto *made = new SLink3D(a, b, SComponentKind::Link);
        scenario->subnetAddressManager()->assignLinkAddress(made);
        scenario->addLink(made);
        return made;
    }

    // Router id -> its NETWORK addresses and NEIGHBOR lines, in file order.
    static QHash<int, QStringList> blocks(const QString &text, const QString &prefix)
    {
        QHash<int, QStringList> out;
        int router = -1;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("ROUTER ")))
                router = line.section(QLatin1Char(' '), 1, 1).toInt();
            else if (line.startsWith(prefix))
                out[router] << line.mid(prefix.size());
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SDomDocumentHolder::instance()->loadAllXmlFiles();
    }

    void cleanup() { KelioTest::closeAll(); }

    void routersListTheirOwnNetworks()
    {
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        scenario->rootHierarchy()->addVariable(QStringLiteral("AS"), QStringLiteral("7"), 0);
        QList<SNode3D *> nodes;
        for (int i = 0; i < 5; ++i)
            nodes << KelioTest::addDevice(scenario);
        QList<SLink3D *> links;
        for (int i = 0; i + 1 < nodes.size(); ++i)
            links << link(scenario, nodes.at(i), nodes.at(i + 1));
        // Every router peers with the far end of the next link; the last one
        // names an address no link has.
        for (int i = 0; i < 4; ++i) {
            auto *neighbour = new SBgpNeighbor;
            neighbour->setNeighbor(i < 3 ? links.at(i + 1)->destinationInterface()->ipv4Address()
                                         : QStringLiteral("10.99.0.1"));
            nodes.at(i)->addBgpNeighbor(neighbour);
        }
        // One router leaves two networks out, another all but one.
        QStringList candidates;
        nodes.at(1)->advertisedNetworks(candidates);
        QVERIFY(candidates.size() >= 4);
        nodes.at(1)->excludeNetwork(candidates.at(0));
        nodes.at(1)->excludeNetwork(candidates.at(2));
        for (qsizetype k = 1; k < candidates.size(); ++k)
            nodes.at(2)->excludeNetwork(candidates.at(k));

        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("b.config"));
        {
            SFileOutputHandler writer(config, config, scenario);
            writer.writeBgpFile();
            writer.commitSideFiles();
        }
        QFile file(dir.filePath(QStringLiteral("b.bgp")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());

        const QHash<int, QStringList> networks = blocks(text, QStringLiteral("NETWORK "));
        const QHash<int, QStringList> neighbours = blocks(text, QStringLiteral("NEIGHBOR "));
        QCOMPARE(networks.size(), 4);
        for (int i = 0; i < 4; ++i) {
            SNode3D *router = nodes.at(i);
            QStringList expected;
            router->advertisedNetworks(expected);
            QStringList written;
            for (const QString &field : networks.value(router->id()))
                written << field.section(QLatin1Char('-'), 1);
            QCOMPARE(written, expected);
            if (i < 3)
                QCOMPARE(neighbours.value(router->id()),
                         QStringList{links.at(i + 1)->destinationInterface()->ipv4Address()
                                     + QStringLiteral(" REMOTE-AS 7")});
            else
                QCOMPARE(neighbours.value(router->id()), QStringList());
        }
        QCOMPARE(networks.value(nodes.at(2)->id()).size(), 1);
    }

    // Rows of one id: each value once, in filing order, however many there
    // are (a long run goes through a set rather than pairwise compares).
    void nodeTableRowsOfOneId_data()
    {
        QTest::addColumn<int>("values");
        QTest::newRow("few") << 3;
        QTest::newRow("many") << 40;
    }
    void nodeTableRowsOfOneId()
    {
        QFETCH(int, values);
        QList<SFileOutputHandler::NodeTableRow> rows;
        QStringList expected;
        // Id 9 first in the file, then id 5 with repeats between new values.
        rows.append({9, QStringLiteral("K"), QStringLiteral("z")});
        for (int v = 0; v < values; ++v) {
            rows.append({5, QStringLiteral("K"), QStringLiteral("v%1").arg(v)});
            rows.append({5, QStringLiteral("K"), QStringLiteral("v%1").arg(v / 2)});
            expected << QStringLiteral("[5]             K v%1").arg(v);
        }
        expected << QStringLiteral("[9]             K z");
        SFileOutputHandler::NodeTable table;
        table.insert(QStringLiteral("K"), rows);
        SFileOutputHandler writer(QStringLiteral("/tmp/t.config"), QStringLiteral("/tmp/t.config"), nullptr);
        QString text;
        QTextStream out(&text);
        writer.writeNodeTable(out, table, true);
        out.flush();
        QCOMPARE(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }
};

QTEST_MAIN(TestWriterScale)
#include "tst_writerscale.moc"
