// Speed of the writers on the cells of a colour run over a 4000 x 3000 picture: the HTML page
// next to terminal text in each kind of colour and the pictures of the text, so that they can be
// compared; the PNG picture also in its two halves, the drawing and the encoding.
#include "ansi_writer.h"
#include "bench_support.h"
#include "cell_picture.h"
#include "char_list.h"
#include "html_writer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

TFontDesc CourierTen()
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    return font;
}

const TRows &ColourCells()
{
    static const TRows rows = [] {
        const QImage picture = GradientPicture(4000, 3000);
        TImagePicture source(picture);
        TCharList list;
        list.SetFont(CourierTen());
        list.AddCharSet(QStringLiteral(". ,:;=+itIYVXRBMW"));
        list.UseColor = true;
        list.SetPicture(&source);
        list.Convert();
        list.SetPicture(nullptr);
        return list.Data.Rows;
    }();
    return rows;
}

void BM_Writer(benchmark::State &state)
{
    const TRows &rows = ColourCells();
    const int kind = int(state.range(0));
    const TAnsiColors colors[] = {TAnsiColors::TrueColor, TAnsiColors::Palette256, TAnsiColors::Palette16};
    qint64 cells = 0;
    for (const TRow &row : rows)
        cells += qint64(row.size());
    // The program draws a PNG picture on the window's thread and encodes it on another.
    const QImage drawn = kind == 7 ? CellImage(rows, {}, 0xFFFFFF, CourierTen()) : QImage();
    for (auto _ : state) {
        if (kind == 6) {
            benchmark::DoNotOptimize(CellImage(rows, {}, 0xFFFFFF, CourierTen()).constBits());
            continue;
        }
        const QByteArray bytes =
            kind == 0   ? HtmlPage(rows, "t", 0xFFFFFF, {}, "Courier", QDateTime())
            : kind <= 3 ? AnsiText(rows, colors[kind - 1])
            : kind == 7 ? PngBytes(drawn)
                        : CellPicture(kind == 4 ? TPictureFormat::Png : TPictureFormat::Svg, rows, {}, 0xFFFFFF,
                                      CourierTen());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["Mcells/s"] =
        benchmark::Counter(double(cells) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    const char *labels[] = {"html", "ansi truecolor", "ansi 256", "ansi 16", "png", "svg", "png drawing", "png encoding"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_Writer)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
