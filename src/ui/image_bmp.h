#pragma once

#include "picture_source.h"

#include <QImage>
#include <QWidget>

// The picture window's image: shows its picture at natural size from the top-left corner and
// takes the picture's size whenever a picture arrives. Until then it measures 1024 x 768 and,
// once asked for its bitmap, answers with a white one of that size which it keeps.
class TImageBMP : public QWidget, public TPictureSource {
    Q_OBJECT
public:
    explicit TImageBMP(QWidget *parent = nullptr);

    // Replaces the picture; throws TError when the file cannot be read as a picture, leaving
    // the current picture as it was.
    void LoadFromFile(const QString &path);
    void SetPicture(const QImage &image);
    bool HasPicture() const { return !Picture.isNull(); }

    QImage Bitmap();
    TRgbPicture Pixels() override { return RgbPictureOf(Bitmap()); }
    QSize sizeHint() const override { return size(); }

signals:
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage Picture;
};
