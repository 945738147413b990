#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <functional>

// What the preview pane shows of a file: a thumbnail and the picture's size, or a word on why
// there is none.
struct TPreview {
    QImage Thumbnail;
    QSize PictureSize;
    QString Note;
};

// The small pane beside the file list of the open-picture dialog: a thumbnail of the file
// under the cursor, with its size in pixels. The file is read on another thread, small where its
// format allows, so that the dialog answers at once whatever the file; a picture too large to read
// in a moment says so instead.
class TPicturePreview : public QLabel {
    Q_OBJECT
public:
    using TReader = std::function<TPreview(const QString &path)>;
    // `reader` is called on another thread; the default reads the file as ReadPreview does.
    explicit TPicturePreview(QWidget *parent = nullptr, TReader reader = ReadPreview);

    void ShowFile(const QString &path);

    // The preview of a picture file, at most `side` pixels each way.
    static TPreview ReadPreview(const QString &path);
    static constexpr int kSide = 160;

signals:
    // A preview read on the other thread is shown.
    void PreviewShown();

private:
    void Show(const TPreview &preview);

    TReader Reader;
    // The reading of the file last asked for; a reading of an earlier file is dropped.
    QFutureWatcher<TPreview> *Reading = nullptr;
};
