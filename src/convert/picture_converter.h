#pragma once

#include "char_list.h"
#include "convert_options.h"
#include "convert_settings.h"

#include <QImage>
#include <QString>
#include <atomic>

// Builds the glyph table the way the desktop program's generate command does: the settings
// font, the colour mode, and every character of the set in the regular style.
void BuildGlyphTable(TCharList &list, const TConvertSettings &settings);

// Scales the picture smoothly so that a run with this cell width gives `columns` characters
// per row; the height follows the aspect ratio.
QImage ScaleToColumns(const QImage &picture, int columns, int cellWidth);

// The progress a run reports, readable from another thread.
class TAtomicProgress : public TProgressBarView {
public:
    void SetPosition(int percent) override { Percent.store(percent, std::memory_order_relaxed); }
    std::atomic<int> Percent{0};
};

// One engine with its own glyph table, converting one picture after another. Construct it on the
// main thread: creating the engine and measuring its glyphs draws text, and only the main thread
// draws text. After that a run reads nothing but the measured table, so the converter may work
// on any one thread at a time. Loading a picture draws no text and may happen anywhere.
class TPictureConverter {
public:
    TPictureConverter(const TConvertSettings &settings, TOutputFormat format, int columns);

    // Converts the picture and writes the result to the file, or to standard output when the
    // name is empty. Throws TError on failure.
    void ConvertFile(const QString &pictureFile, const QString &outputFile);
    void ConvertPicture(QImage picture, const QString &outputFile);

    TAtomicProgress Progress;

private:
    void Write(TRichOutput *richText, const QString &outputFile) const;
    QByteArray Content(TRichOutput *richText) const;

    TCharList CharList;
    TConvertSettings Settings;
    TOutputFormat Format;
    int Columns;
};
