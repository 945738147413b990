#include "picture_saver.h"

#include "cell_picture.h"
#include "error_display.h"
#include "file_writer.h"

TPictureSaver::TPictureSaver(TWrite write, QObject *parent) : QObject(parent), Write(std::move(write))
{
    // One thread: two saves to the same name end with the later one's picture.
    Pool.setMaxThreadCount(1);
}

TPictureSaver::~TPictureSaver()
{
    Pool.waitForDone();
}

void TPictureSaver::Save(const QString &fileName, QImage picture)
{
    Start([this, fileName, picture = std::move(picture)] { Write(fileName, picture); });
}

void TPictureSaver::SaveEncoded(const QString &fileName, std::function<QByteArray()> encode)
{
    Start([fileName, encode = std::move(encode)] { WriteWholeFile(fileName, encode()); });
}

void TPictureSaver::Start(std::function<void()> write)
{
    ++Pending;
    Pool.start([this, write = std::move(write)] {
        QString failure;
        try {
            write();
        } catch (const std::exception &error) {
            failure = ErrorMessage(error);
        }
        QMetaObject::invokeMethod(this, [this, failure] { Ended(failure); }, Qt::QueuedConnection);
    });
}

void TPictureSaver::Ended(const QString &failure)
{
    // Decided before the message, whose dialog may see the next save end while it is open.
    const bool last = --Pending == 0;
    if (!failure.isEmpty())
        emit Failed(failure);
    if (last)
        emit Idle();
}

void TPictureSaver::WritePng(const QString &fileName, const QImage &picture)
{
    WriteWholeFile(fileName, PngBytes(picture));
}
