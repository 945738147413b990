#pragma once

#include "batch.h"
#include "convert_options.h"
#include "glyph_table.h"

// Exit codes of the converter.
enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// Carries out a parsed command line: settings, output names, the glyph table from `glyphs`, the
// batch. Returns the exit code.
int RunConversion(const TConvertOptions &options, TGlyphTableSource &glyphs, TBatchObserver &observer);
