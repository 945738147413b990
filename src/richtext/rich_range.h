#pragma once

#include "rich_document.h"

// Walks the characters between two positions of a document as runs of equal format: onRun(line,
// first column, end column, format) for each run, onBreak() between two lines.
template <typename RunFn, typename BreakFn>
void ForEachRun(const TRichDocument &doc, TTextPos from, TTextPos to, RunFn onRun, BreakFn onBreak)
{
    for (int line = from.Line; line <= to.Line; ++line) {
        const TRichLine &chars = doc.Line(line);
        const int first = line == from.Line ? from.Column : 0;
        const int last = line == to.Line ? to.Column : int(chars.size());
        int start = first;
        while (start < last) {
            const TRichFormat format = chars[size_t(start)].Format;
            int end = start + 1;
            while (end < last && chars[size_t(end)].Format == format)
                ++end;
            onRun(line, start, end, format);
            start = end;
        }
        if (line < to.Line)
            onBreak();
    }
}
