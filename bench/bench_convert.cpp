// Speed of a whole conversion run without a text window: the engine alone, on a picture of
// 4000 x 3000 pixels, in the default character set in Courier 10.
#include "bench_support.h"
#include "char_list.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// MP/s is megapixels per second of CPU time, so that other work on a shared machine does not
// blur the figure; on an idle machine wall time and CPU time agree.
void BM_Convert(benchmark::State &state)
{
    static const QImage picture = GradientPicture(kWidth, kHeight);
    TImagePicture source(picture);
    TCharList list;
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    list.SetFont(font);
    for (char32_t ch : QStringLiteral(". ,:;=+itIYVXRBMW").toUcs4())
        list.AddChar(ch, false, false, false, false);
    list.UseColor = state.range(0) != 0;
    list.SetPicture(&source);

    for (auto _ : state) {
        list.Convert();
        benchmark::DoNotOptimize(list.Data.Rows.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.SetLabel(list.UseColor ? "colour" : "monochrome");
}
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A character set of state.range(0) characters, printable ASCII over and over. Each yield of the
// run must not cost a pass over the whole set: 30,000 characters should take well under four
// times as long as 10,000.
void BM_ConvertLongCharSet(benchmark::State &state)
{
    static const QImage picture = GradientPicture(kWidth, kHeight);
    TImagePicture source(picture);
    TCharList list;
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    list.SetFont(font);
    for (int i = 0; i < state.range(0); ++i)
        list.AddChar(char32_t(0x21 + i % 94), false, false, false, false);
    list.SetPicture(&source);

    for (auto _ : state) {
        list.Convert();
        benchmark::DoNotOptimize(list.Data.Rows.data());
    }
    state.SetLabel(QByteArray::number(qlonglong(state.range(0))).toStdString() + " characters");
}
BENCHMARK(BM_ConvertLongCharSet)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
