// The whole "Generate Text" command as the user issues it: the program's windows shown on the
// offscreen platform, the real text control filling while the run goes, on a picture of
// 4000 x 3000 pixels. Also how soon Esc stops a run: from the moment the key event is posted to
// the text window until the command returns.
#include "animation_picture.h"
#include "bench_support.h"
#include "char_list.h"
#include "config.h"
#include "form_bmp.h"
#include "form_mdi.h"
#include "form_text.h"
#include "image_bmp.h"
#include "no_dialogs.h"
#include "program.h"
#include "rich_text_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The program as started, past its late initialisation, with the picture loaded.
struct TRunningProgram {
    QTemporaryDir Dir;
    TNoDialogs Dialogs;
    std::unique_ptr<TProgram> Program;

    explicit TRunningProgram(bool colour)
    {
        Program = std::make_unique<TProgram>(Dialogs, Dir.filePath(QStringLiteral("skribly")), 0);
        while (!Program->formMDI->Initialized())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        Program->formMDI->show();
        static const QImage picture = GradientPicture(kWidth, kHeight);
        Program->formBMP->ImageBMP->SetPicture(picture);
        Program->Config->SetAllowColor(colour);
    }
    bool Generate(benchmark::State &state)
    {
        Program->formMDI->mmEditGenerateTextClick();
        if (Dialogs.LastError.isEmpty())
            return true;
        state.SkipWithError(Dialogs.LastError.toStdString().c_str());
        return false;
    }
};

void BM_GenerateText(benchmark::State &state)
{
    TRunningProgram running(state.range(0) != 0);
    // The first run builds the glyph table; the rest reuse it, as they do for the user.
    if (!running.Generate(state))
        return;
    for (auto _ : state)
        if (!running.Generate(state))
            return;
    state.counters["cells"] = double(running.Program->formText->reText->Document().PlainText().size());
    state.SetLabel(state.range(0) ? "colour" : "monochrome");
}
BENCHMARK(BM_GenerateText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateTextRebuildingTable(benchmark::State &state)
{
    TRunningProgram running(false);
    for (auto _ : state) {
        running.Program->Config->Changed = true;
        if (!running.Generate(state))
            return;
    }
}
BENCHMARK(BM_GenerateTextRebuildingTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// Iteration time is the Esc latency alone; "worst" is the largest one seen.
void BM_EscLatency(benchmark::State &state)
{
    TRunningProgram running(true);
    if (!running.Generate(state))
        return;
    QWidget *textWindow = running.Program->formText.get();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer posted;
        QTimer::singleShot(int(state.range(0)), [&] {
            posted.start();
            QCoreApplication::postEvent(textWindow, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        if (!running.Generate(state))
            return;
        if (!posted.isValid() || !running.Program->CharList->Cancelled) {
            state.SkipWithError("the run ended before Esc was pressed");
            return;
        }
        const double seconds = double(posted.nsecsElapsed()) / 1e9;
        worst = std::max(worst, seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_EscLatency)->Arg(2)->Arg(12)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Generate on an animated GIF of 100 frames of 640 x 360 pixels, a dark disc crossing a still
// gradient, to 120 columns in colour: every frame converted and kept, the text window playing
// the result. Argument 0: the classic run; 1: shaped cells.
void BM_GenerateAnimation(benchmark::State &state)
{
    constexpr int kFrames = 100;
    TRunningProgram running(true);
    const QString gif = running.Dir.filePath(QStringLiteral("disc.gif"));
    {
        const QImage background = GradientPicture(640, 360);
        const std::unique_ptr<TAnimationEncoder> encoder = NewAnimationEncoder(TAnimationFormat::Gif, 0);
        for (int frame = 0; frame < kFrames; ++frame) {
            QImage picture = background.copy();
            QPainter painter(&picture);
            painter.setBrush(QColor(30, 10, 50));
            painter.drawEllipse(QPoint(40 + frame * 5, 180), 40, 40);
            painter.end();
            encoder->Add(picture, 40);
        }
        QFile file(gif);
        if (!file.open(QIODevice::WriteOnly) || file.write(encoder->Finish()) < 0) {
            state.SkipWithError("cannot write the animation");
            return;
        }
    }
    running.Program->formMDI->LoadPictureFile(gif);
    running.Program->Config->TextSize = TTextSize{120, 0, true};
    if (state.range(0))
        running.Program->Config->Rendering.Matching = TMatching::Shape;
    running.Program->Config->Changed = true;
    for (auto _ : state)
        if (!running.Generate(state))
            return;
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "shaped, colour" : "classic, colour");
}
BENCHMARK(BM_GenerateAnimation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
