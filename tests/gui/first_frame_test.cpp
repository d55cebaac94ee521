// The first frame's report: one byte on the descriptor TOLVA_FIRST_FRAME_FD
// names, once the window has painted, then the descriptor closed; nothing
// at all without a usable descriptor.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QWidget>
#include <QtTest>

#include "gui/first_frame_report.h"

namespace {

// Remembers whether it was painted when the byte came.
class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

bool readable(int descriptor, int timeoutMs)
{
    pollfd wanted{descriptor, POLLIN, 0};
    return ::poll(&wanted, 1, timeoutMs) == 1;
}

}  // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT

private slots:
    void oneByteAfterTheFirstPaintThenTheDescriptorIsClosed()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        qputenv("TOLVA_FIRST_FRAME_FD", QByteArray::number(ends[1]));
        CountingWidget window;
        tolva::reportFirstFrame(&window);
        QVERIFY(!qEnvironmentVariableIsSet("TOLVA_FIRST_FRAME_FD"));
        // Not before the window is shown.
        QCoreApplication::processEvents();
        QVERIFY(!readable(ends[0], 0));

        window.resize(200, 100);
        window.show();
        QTRY_VERIFY(readable(ends[0], 0));
        QVERIFY(window.paints >= 1);
        char bytes[4];
        QCOMPARE(::read(ends[0], bytes, sizeof bytes), ssize_t(1));
        // The window's copy is closed: with no writer left the pipe ends, and
        // later frames write nothing.
        window.update();
        QTRY_VERIFY(window.paints >= 2);
        QVERIFY(readable(ends[0], 1000));
        QCOMPARE(::read(ends[0], bytes, sizeof bytes), ssize_t(0));
        QCOMPARE(::fcntl(ends[1], F_GETFD), -1);
        ::close(ends[0]);
    }

    void unusableValuesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a number") << QByteArray("pipe");
        QTest::newRow("standard output") << QByteArray("1");
        QTest::newRow("not open") << QByteArray("987");
    }
    void unusableValuesAreIgnored()
    {
        QFETCH(QByteArray, value);
        qputenv("TOLVA_FIRST_FRAME_FD", value);
        CountingWidget window;
        tolva::reportFirstFrame(&window);
        QVERIFY(!qEnvironmentVariableIsSet("TOLVA_FIRST_FRAME_FD"));
        QCOMPARE(window.children().size(), 0);
        window.show();
        QTRY_VERIFY(window.paints >= 1);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "first_frame_test.moc"
