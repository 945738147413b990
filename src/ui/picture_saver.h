#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

// Writes drawn pictures of the text to their files away from the window's thread: encoding a
// large PNG takes seconds, and the window must answer meanwhile. Saves are written one after
// another in the order asked for, each file whole or not at all.
class TPictureSaver : public QObject {
    Q_OBJECT
public:
    // Encodes a picture and writes it to a file; throws on failure. Runs on the saving thread.
    using TWrite = std::function<void(const QString &fileName, const QImage &picture)>;

    explicit TPictureSaver(TWrite write = WritePng, QObject *parent = nullptr);
    // Waits for the saves still going, so that no file is left half written.
    ~TPictureSaver() override;

    void Save(const QString &fileName, QImage picture);
    // The same for a file whose bytes `encode` makes on the saving thread; it throws on failure.
    void SaveEncoded(const QString &fileName, std::function<QByteArray()> encode);
    bool Busy() const { return Pending > 0; }

    static void WritePng(const QString &fileName, const QImage &picture);

signals:
    // A save could not be done; the message says which file and why.
    void Failed(const QString &message);
    // The last save asked for has ended, written or failed.
    void Idle();

private:
    void Start(std::function<void()> write);
    void Ended(const QString &failure);

    TWrite Write;
    QThreadPool Pool;
    int Pending = 0;
};
