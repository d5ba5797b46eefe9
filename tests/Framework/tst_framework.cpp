#include <QtTest>
class TestFramework : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_MAIN(TestFramework)
#include "tst_framework.moc"
