#pragma once

#include "convert_options.h"
#include "convert_settings.h"
#include "glyph_table.h"

#include <QString>
#include <vector>

// One picture of a batch and where its result goes (empty: standard output). A picture whose
// result cannot go anywhere is failed before the batch starts.
struct TBatchItem {
    QString Picture;
    QString Output;
    QString Failure;
};

// Names every picture's output: the -o file, standard output, or a file in the output
// directory named after the picture. An output that would land on any picture of the batch, by
// whatever name, fails before anything is written; of two pictures that would write the same
// file, the later one fails rather than overwrite the other's result.
std::vector<TBatchItem> PlanBatch(const TConvertOptions &options);

// What a batch tells its user while it runs. Called on the thread that runs the batch.
class TBatchObserver {
public:
    virtual ~TBatchObserver() = default;
    virtual void Failed(const QString &picture, const QString &why) = 0;
    virtual void Progress(int done, int total, int percent) = 0;
    virtual void Finished() = 0;
};

// Converts every item, up to `jobs` pictures at once, each on an engine of its own with a copy of
// the glyph table and its share of the cores the process may use. Returns the number of pictures that failed; the others are converted all the
// same.
int RunBatch(const std::vector<TBatchItem> &items, const TConvertSettings &settings, const TGlyphTable &glyphs,
             TOutputFormat format, int jobs, TBatchObserver &observer);
