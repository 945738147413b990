#pragma once

#include "scaled_picture.h"
#include "text_size.h"
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class TCharList;

// The picture window's picture as the next run reads it: at the text size of the settings and
// with their adjustments, handed to the engine as the converter hands them for the same values.
// A picture opened from a file is scaled from the file's lines as the converter scales them (a
// JPEG decoded at a reduced size), so that both give the same text; one pasted, or whose file
// has changed since, is scaled from the window's pixels.
class TRunPicture {
public:
    explicit TRunPicture(TPictureSource &window) : Window(window), Scaled(window) {}

    // Attaches the picture to the engine, scaled unless at its own size; after the engine has its
    // font and run setup, so that the scaling knows the cell and the adjustments.
    void Prepare(TCharList &list, const TTextSize &size);
    // The characters the window's picture takes at this size in this font; none at its own size.
    QSize Cells(const TTextSize &size, QSizeF screenCell);
    // The window has another picture; the previous one is no longer held.
    void PictureChanged();
    // The window's picture is the one in this file, read just now.
    void PictureReadFrom(const QString &fileName);

private:
    // The file's picture scaled for the run, made anew or kept; null where the file cannot give it.
    TPictureSource *ScaledFromFile(const TTextSize &size, QSize cellSize, QSizeF screenCell,
                                   const TTileScaling &scaling);
    std::unique_ptr<TPictureSource> ScaleReducedFile(QSize picture, QSize cells, QSize cellSize,
                                                     const TTileScaling &scaling);

    TPictureSource &Window;
    TScaledPicture Scaled;
    // The file the window's picture was read from, as it was then.
    struct TPictureFile {
        QString Name;
        qint64 Size = 0;
        QDateTime Modified;
    };
    std::optional<TPictureFile> File;
    // The last scaling of the file, kept while the size, the cell and the scaling stay; and the
    // file decoded at a reduced size for it, kept while that size serves, so that another width
    // is scaled from it without decoding the file again.
    struct TFileScaling {
        QSize Cells;
        QSize CellSize;
        const TTileScaling *Scaling = nullptr;
        std::unique_ptr<TPictureSource> Scaled;
    };
    TFileScaling FromFile;
    struct TReducedFile {
        double Scale = 1;
        TRgbPicture Pixels;
    };
    TReducedFile Reduced;
};
