#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

// One frame of an animation as a browser shows it: the frames before it composed under it as
// their disposal says, transparent where nothing was ever drawn.
struct TPictureFrame {
    QImage Image;
    int DelayMs = 0;
};

// An animated picture file read a frame at a time: GIF through giflib, composed here (Qt's reader
// leaves a frame disposed to the background in place), WebP through Qt's reader. Only the frame
// being composed, and for a GIF the canvas under it, are held.
class TPictureFrames {
public:
    // The frames of the file, or none when it holds a single picture (or is no picture read as
    // an animation). Throws TError when the file cannot be opened, its size is past the picture
    // limit, or a GIF frame is cut short or broken.
    static std::unique_ptr<TPictureFrames> Open(const QString &fileName);
    virtual ~TPictureFrames() = default;

    virtual QSize Size() const = 0;
    // How many frames the file says it has; 0 where it does not say.
    virtual int Count() const = 0;
    // How many times the file asks to be played; 0 for ever.
    virtual int Plays() const = 0;
    // The next frame, or none after the last. Throws TError naming the frame when one is damaged.
    virtual std::optional<TPictureFrame> Next() = 0;
    // Starts again at the first frame.
    virtual void Rewind() = 0;
    // Lets the frames be decoded on up to `threads` threads ahead of the one asked for, where the
    // format allows it; they come out the same.
    virtual void DecodeAhead(int threads) { (void)threads; }
};

// Browsers show a frame that asks for no time, or for a hundredth of a second, for a tenth: many
// files were made for that.
int ShownDelayMs(int fileDelayMs);
