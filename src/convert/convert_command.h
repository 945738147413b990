#pragma once

#include "batch.h"
#include "convert_options.h"

// Exit codes of the converter.
enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// Carries out a parsed command line: settings, output names, the batch. Needs a running
// QGuiApplication. Returns the exit code.
int RunConversion(const TConvertOptions &options, TBatchObserver &observer);
