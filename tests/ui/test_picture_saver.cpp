// Pictures of the text written on another thread: the window's thread goes on while a picture is
// being encoded, saves end in the order asked for, and failures come back as messages.
#include "error.h"
#include "picture_saver.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <semaphore>

namespace {

// The write function blocks at the gate on the saver's thread, so the first save is surely
// unfinished while this thread is checked.
TEST(PictureSaver, TheWindowsThreadGoesOnWhileAPictureIsWritten)
{
    std::counting_semaphore<2> gate(0);
    QStringList written;
    TPictureSaver saver([&](const QString &name, const QImage &) {
        gate.acquire();
        // The first save fails, which must not keep the second from being written.
        if (name == "full")
            throw TError("Cannot create file full: No space left on device");
        written << name;
    });
    QSignalSpy failed(&saver, &TPictureSaver::Failed);
    QSignalSpy idle(&saver, &TPictureSaver::Idle);
    saver.Save("full", QImage(4, 4, QImage::Format_RGB32));
    saver.Save("second", QImage(4, 4, QImage::Format_RGB32));

    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    // EXPECT and not ASSERT: returning here would leave the gate shut, and the saver's destructor
    // would wait for ever.
    EXPECT_TRUE(QTest::qWaitFor([&ticked] { return ticked; }, 5000)) << "events are handled meanwhile";
    EXPECT_TRUE(saver.Busy());
    EXPECT_EQ(idle.count(), 0);

    // One permit for each save.
    gate.release(2);
    ASSERT_TRUE(idle.wait(5000));
    EXPECT_FALSE(saver.Busy());
    // Read only after Idle, when the other thread no longer appends to the list.
    EXPECT_EQ(written, QStringList{"second"});
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), "Cannot create file full: No space left on device");
    EXPECT_EQ(idle.count(), 1) << "once, after the last save";
}

TEST(PictureSaver, EndingWaitsForTheSavesStillGoing)
{
    QStringList written;
    {
        // The inner block destroys the saver with about 200 ms of writing still to do. The list is
        // declared outside it because the saves append to it until the destructor returns.
        TPictureSaver saver([&written](const QString &name, const QImage &) {
            QThread::msleep(100);
            written << name;
        });
        saver.Save("a", QImage(4, 4, QImage::Format_RGB32));
        saver.Save("b", QImage(4, 4, QImage::Format_RGB32));
    }
    EXPECT_EQ(written, (QStringList{"a", "b"}));
}

} // namespace
