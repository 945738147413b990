// Speed of a whole conversion run without a text window: the engine alone, on a picture of
// 4000 x 3000 pixels, in the default character set in Courier 10; the classic run and the runs
// of each rendering option, whose cost is measured against it.
#include "bench_support.h"
#include "char_list.h"
#include "thread_choice.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The glyph table of a character set in Courier 10, ready to convert the picture.
void PrepareList(TCharList &list, const QString &chars, TImagePicture &picture)
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    list.SetFont(font);
    list.AddCharSet(chars);
    list.SetPicture(&picture);
}

// MP/s is megapixels per second of CPU time, so that other work on a shared machine does not
// blur the figure; on an idle machine wall time and CPU time agree.
struct TMode {
    const char *Name;
    TRenderOptions Rendering;
};

const TMode Modes[] = {
    {"classic", {}},
    {"detail", {TMatching::Detail, TDithering::None, false}},
    {"diffusion", {TMatching::Classic, TDithering::Diffusion, false}},
    {"detail+diffusion", {TMatching::Detail, TDithering::Diffusion, false}},
    {"cells", {TMatching::Classic, TDithering::None, true}},
};

void BM_Convert(benchmark::State &state)
{
    static const QImage picture = GradientPicture(kWidth, kHeight);
    TImagePicture source(picture);
    TCharList list;
    PrepareList(list, QStringLiteral(". ,:;=+itIYVXRBMW"), source);
    list.UseColor = state.range(0) != 0;
    const TMode &mode = Modes[state.range(1)];
    list.Rendering = mode.Rendering;

    for (auto _ : state) {
        list.Convert();
        benchmark::DoNotOptimize(list.Data.Rows.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.SetLabel(std::string(list.UseColor ? "colour " : "monochrome ") + mode.Name);
}
BENCHMARK(BM_Convert)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// The runs that choose their cells on threads, on every core of the machine; MP/s is then
// megapixels per second of wall time.
void BM_ConvertAllCores(benchmark::State &state)
{
    static const QImage picture = GradientPicture(kWidth, kHeight);
    TImagePicture source(picture);
    TCharList list;
    PrepareList(list, QStringLiteral(". ,:;=+itIYVXRBMW"), source);
    list.UseColor = state.range(0) != 0;
    const TMode &mode = Modes[state.range(1)];
    list.Rendering = mode.Rendering;
    list.Threads = MachineThreads();

    for (auto _ : state) {
        list.Convert();
        benchmark::DoNotOptimize(list.Data.Rows.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.SetLabel(std::string(list.UseColor ? "colour " : "monochrome ") + mode.Name + ", " +
                   std::to_string(list.Threads) + " threads");
}
BENCHMARK(BM_ConvertAllCores)
    ->ArgsProduct({{0, 1}, {1, 2, 3, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A character set of state.range(0) characters, printable ASCII over and over. Each yield of the
// run must not cost a pass over the whole set: 30,000 characters should take well under four
// times as long as 10,000.
void BM_ConvertLongCharSet(benchmark::State &state)
{
    static const QImage picture = GradientPicture(kWidth, kHeight);
    TImagePicture source(picture);
    QString chars;
    for (int i = 0; i < state.range(0); ++i)
        chars += QChar(0x21 + i % 94);
    TCharList list;
    PrepareList(list, chars, source);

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
