#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

class QImageReader;

// One frame of an animation as a browser shows it: the frames before it composed under it as
// their disposal says, transparent where nothing was ever drawn.
struct TPictureFrame {
    QImage Image;
    int DelayMs = 0;
};

// An animated picture file read a frame at a time (GIF and WebP through Qt's readers, which
// compose each frame over the ones before it). Only one frame is held at once.
class TPictureFrames {
public:
    // The frames of the file, or none when it holds a single picture (or is no picture Qt reads
    // as an animation). Throws TError when the file cannot be opened or its size is past the
    // picture limit.
    static std::unique_ptr<TPictureFrames> Open(const QString &fileName);
    ~TPictureFrames();

    QSize Size() const { return FrameSize; }
    // How many frames the file says it has; 0 when it does not say.
    int FrameCount() const;
    // The next frame, or none after the last. Throws TError naming the frame when one is damaged.
    std::optional<TPictureFrame> Next();
    // Starts again at the first frame.
    void Rewind();

private:
    explicit TPictureFrames(const QString &fileName);
    bool OpenReader();
    // Throws TError naming the frame where a GIF file's blocks are cut short or broken.
    void CheckGifBlocks() const;

    QString FileName;
    std::unique_ptr<QImageReader> Reader;
    QSize FrameSize;
    int Index = 0;
    int Count = 0;
};

// Browsers show a frame that asks for no time, or for a hundredth of a second, for a tenth: many
// files were made for that.
int ShownDelayMs(int fileDelayMs);
