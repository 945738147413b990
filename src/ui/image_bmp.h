#pragma once

#include "picture_source.h"

#include <QImage>
#include <QWidget>
#include <memory>

class TPictureFrames;

// The picture window's image: shows its picture at natural size from the top-left corner and
// takes the picture's size whenever a picture arrives. Until then it measures 1024 x 768 and,
// once asked for its bitmap, answers with a white one of that size which it keeps.
//
// A picture loaded from an animated file keeps the file's frames, read one at a time as they
// are shown; runs read the picture, the first frame, as they read a still.
class TImageBMP : public QWidget, public TPictureSource {
    Q_OBJECT
public:
    explicit TImageBMP(QWidget *parent = nullptr);
    ~TImageBMP() override;

    // Replaces the picture; throws TError when the file cannot be read as a picture, leaving
    // the current picture as it was.
    void LoadFromFile(const QString &path);
    void SetPicture(const QImage &image);
    bool HasPicture() const { return !Picture.isNull(); }

    QImage Bitmap();
    TRgbPicture Pixels() override { return RgbPictureOf(Bitmap()); }
    QSize sizeHint() const override { return size(); }

    // The file whose frames the window shows; empty for a still picture.
    const QString &AnimationFile() const { return FramesFile; }
    // Why the loaded file's frames cannot be shown, where they cannot; empty otherwise.
    const QString &FramesFailure() const { return Failure; }
    // The frame shown, counted from 0, and how many the file says it has (0: it does not say).
    int ShownFrame() const { return ShownIndex; }
    int FrameCount() const;
    int ShownFrameMs() const { return ShownMs; }
    // Shows the next frame, the first after the last. False when the frame cannot be read: the
    // frame shown stays and FramesFailure says why.
    bool ShowNextFrame();

signals:
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Replace(const QImage &image, std::unique_ptr<TPictureFrames> frames, const QString &framesFile,
                 const QString &failure);

    QImage Picture;
    std::unique_ptr<TPictureFrames> Frames;
    QString FramesFile;
    QString Failure;
    // The frame shown while an animation plays; null: the picture.
    QImage Shown;
    int ShownIndex = 0;
    int ShownMs = 0;
};
