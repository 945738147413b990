#pragma once

#include "batch.h"

#include <QElapsedTimer>
#include <cstdio>

// Reports a batch on standard error: one line per failed picture, and, when standard error is
// a terminal and the batch takes more than a moment, a progress line that updates in place.
class TTerminalReport : public TBatchObserver {
public:
    explicit TTerminalReport(std::FILE *stream);

    void Failed(const QString &picture, const QString &why) override;
    void Progress(int done, int total, int percent) override;
    void Finished() override;

private:
    void ClearProgressLine();

    std::FILE *Stream;
    bool IsTerminal;
    bool LineShown = false;
    QElapsedTimer Clock;
};

// "skribly-convert: <subject>: <why>", the form of every error the converter reports.
void ReportError(std::FILE *stream, const QString &subject, const QString &why);

// A command line that cannot be carried out: what is wrong, then the short usage text.
void ReportUsageError(std::FILE *stream, const QString &why);
