// Speed of a whole conversion run without a text window: the engine alone, on a picture of
// 4000 x 3000 pixels, in the default character set in Courier 10.
#include "char_list.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Gradients with a little deterministic noise, so every glyph of the set gets used.
QImage GradientPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int jitter = int(noise >> 27) - 16;
            const int base = (x * 255 / kWidth + y * 255 / kHeight) / 2 + jitter;
            line[x] = qRgb(qBound(0, base, 255), qBound(0, 255 - base, 255), qBound(0, (x ^ y) & 255, 255));
        }
    }
    return image;
}

// MP/s is megapixels per second of CPU time, so that other work on a shared machine does not
// blur the figure; on an idle machine wall time and CPU time agree.
void BM_Convert(benchmark::State &state)
{
    static const QImage picture = GradientPicture();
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
