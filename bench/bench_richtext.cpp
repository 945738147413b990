// Filling the text window's control the way a conversion run does: one formatted character at
// a time, the colour changing with every character, a line every 500 characters, with the
// widget shown and the event loop running so that it paints as it goes.
#include "bench_support.h"
#include "rich_text_edit.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

constexpr int Characters = 100000;
constexpr int LineLength = 500;

void FillShownControl(TRichTextEdit &edit)
{
    TRichOutput &out = edit.Document();
    out.Empty();
    for (int i = 0; i < Characters; ++i) {
        out.SetSelectionStyle(TCellStyle());
        out.SetSelectionColor(MakeColor(i * 7, i * 13, i * 29));
        out.ReplaceSelection(char32_t(U'!' + i % 94));
        if ((i + 1) % LineLength == 0) {
            out.AddLine();
            QCoreApplication::processEvents();
        }
    }
    edit.Refresh();
    benchmark::DoNotOptimize(edit.grab());
}

void BM_AppendFormattedCharactersShown(benchmark::State &state)
{
    TRichTextEdit edit;
    edit.resize(1000, 700);
    edit.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        FillShownControl(edit);
    state.SetItemsProcessed(state.iterations() * Characters);
    state.counters["per_char"] = benchmark::Counter(double(state.iterations()) * Characters,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendFormattedCharactersShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full repaint of a window's worth of characters that all differ in colour.
void BM_PaintFullView(benchmark::State &state)
{
    TRichTextEdit edit;
    edit.resize(1000, 700);
    edit.show();
    FillShownControl(edit);
    for (auto _ : state)
        benchmark::DoNotOptimize(edit.grab());
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
