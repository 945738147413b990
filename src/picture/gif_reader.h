#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <gif_lib.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "frame_channel.h"

// One GIF frame as its blocks give it, not yet drawn on the canvas: the colour indices of the
// part of the canvas it covers, row by row, with its colours and its control.
struct TGifFrameCode {
    QRect Rect;
    std::vector<GifPixelType> Indices;
    std::vector<GifColorType> Colors;
    int Disposal = 0;
    int DelayCs = 0;
    int Transparent = -1;
    // How many times the file asks to be played, as known once this frame was read.
    int Plays = 1;
};

// The frames of a GIF file read in order through one giflib handle, each decoded or passed over
// without decoding its LZW data. Throws TError naming the frame when one is cut short or broken.
class TGifReader {
public:
    // The file is giflib's to read: the reader closes it.
    explicit TGifReader(GifFileType *gif) : Gif(gif) {}
    ~TGifReader();
    TGifReader(const TGifReader &) = delete;
    TGifReader &operator=(const TGifReader &) = delete;

    // Throws TError when giflib cannot open the file.
    static GifFileType *OpenFile(const QString &fileName);
    const GifFileType &File() const { return *Gif; }
    // How many frames were read or passed over.
    int Index() const { return FrameIndex; }
    // The next frame, its indices left empty unless `decode`; none after the last.
    std::optional<TGifFrameCode> Next(bool decode);

private:
    void ReadExtension();
    TGifFrameCode ReadImage(bool decode);
    void Decode(TGifFrameCode &frame);
    void Skip();
    [[noreturn]] void Fail() const;

    GifFileType *Gif;
    int FrameIndex = 0;
    // The next frame's control, as its graphic control extension gave it.
    int Disposal = 0;
    int DelayCs = 0;
    int Transparent = -1;
    // A GIF without a loop extension plays once.
    int PlayCount = 1;
};

// A GIF's frames decoded on several threads, each with its own handle on the file, taking every
// so many frames in turn and passing over the others; the frames come out in order, a few ahead
// of the one taken, and a frame that cannot be read fails where it comes.
class TGifDecoders {
public:
    // Throws TError when the file cannot be opened again, std::system_error short of threads.
    TGifDecoders(const QString &fileName, int threads);
    ~TGifDecoders();
    TGifDecoders(const TGifDecoders &) = delete;
    TGifDecoders &operator=(const TGifDecoders &) = delete;

    std::optional<TGifFrameCode> Next();

private:
    struct TWorker {
        std::unique_ptr<TGifReader> Reader;
        TFrameChannel<TGifFrameCode> Frames{2};
        std::thread Thread;
    };
    void Decode(TWorker &worker, int first);
    void Stop();

    std::vector<std::unique_ptr<TWorker>> Workers;
    int Index = 0;
};
