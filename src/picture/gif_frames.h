#pragma once

#include "picture_frames.h"

#include <QImage>
#include <QRect>

struct GifFileType;

// A GIF animation, its blocks walked whole before (WalkGifBlocks), decoded by giflib a frame at a time and composed as browsers compose it: on a
// canvas transparent at first, each frame drawn over what the one before left, which is kept,
// cleared to transparent where that frame lay, or put back as it was before it, as its disposal
// says.
class TGifFrames : public TPictureFrames {
public:
    // Throws TError when giflib cannot open the file or its canvas is past the picture limit.
    TGifFrames(const QString &fileName, int frames);
    ~TGifFrames() override;
    TGifFrames(const TGifFrames &) = delete;
    TGifFrames &operator=(const TGifFrames &) = delete;

    QSize Size() const override { return Canvas.size(); }
    int Count() const override { return Frames; }
    // Known once the first frame is read: the loop extension comes before it.
    int Plays() const override { return PlayCount; }
    std::optional<TPictureFrame> Next() override;
    void Rewind() override;

private:
    void Open();
    void Close();
    // The frame control of the next frame, from a graphic control extension.
    void ReadExtension();
    void ReadImage();
    void Dispose();
    [[noreturn]] void Fail() const;

    QString FileName;
    int Frames;
    GifFileType *Gif = nullptr;
    QImage Canvas;
    // Before a frame that is to be put back afterwards, the canvas as it was.
    QImage Saved;
    int Index = 0;
    // The next frame's control, as its graphic control extension gave it.
    int Disposal = 0;
    int DelayCs = 0;
    int Transparent = -1;
    // The last frame's rectangle and disposal, applied before the next frame is drawn.
    QRect LastRect;
    int LastDisposal = 0;
    // A GIF without a loop extension plays once.
    int PlayCount = 1;
};
