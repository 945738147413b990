// The live preview as a user sees it: the program's windows on the offscreen platform, a
// 4000 x 3000 picture, the text 160 characters wide and Live on. Each iteration moves the
// brightness slider one step and lasts until the text window has painted the new result; "median_ms"
// is the figure to hold under 100 ms. A second case changes the width, which scales the picture anew;
// a third does so for the picture opened from a JPEG file, which is then decoded anew at a reduced
// size. The slider case is timed again for shaped cells of block elements, whose goal is 50 ms.
#include "bench_support.h"
#include "char_list.h"
#include "config.h"
#include "form_bmp.h"
#include "form_mdi.h"
#include "form_text.h"
#include "image_bmp.h"
#include "no_dialogs.h"
#include "live_preview.h"
#include "picture_panel.h"
#include "program.h"
#include "rich_text_edit.h"
#include "symbol_sets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kColumns = 160;

struct TLiveProgram {
    QTemporaryDir Dir;
    TNoDialogs Dialogs;
    std::unique_ptr<TProgram> Program;

    // The picture set in the window, or opened from a JPEG file of it; in the classic rendering
    // or in shaped cells of block elements.
    explicit TLiveProgram(bool fromJpegFile = false, bool shapedBlocks = false)
    {
        Program = std::make_unique<TProgram>(Dialogs, Dir.filePath(QStringLiteral("skribly")), 0);
        while (!Program->formMDI->Initialized())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        Program->formMDI->resize(1200, 800);
        Program->formMDI->show();
        static const QImage picture = GradientPicture(kWidth, kHeight);
        if (fromJpegFile) {
            const QString file = Dir.filePath(QStringLiteral("picture.jpg"));
            picture.save(file, "jpeg", 92);
            Program->formMDI->LoadPictureFile(file);
        } else {
            Program->formBMP->ImageBMP->SetPicture(picture);
        }
        Program->Config->SetAllowColor(true);
        if (shapedBlocks) {
            TConfig &config = *Program->Config;
            config.Rendering.Matching = TMatching::Shape;
            int slot = 0;
            while (config.IsPresetCharSet(slot))
                ++slot;
            config.SetCharSet(slot, SymbolSetChars(TSymbolSet::Blocks));
            config.SetCharSetIndex(slot);
        }
        TPicturePanel &panel = *Program->panelPicture;
        panel.cbSize->setCurrentIndex(1);
        panel.spinColumns->setValue(kColumns);
        panel.cbLive->setChecked(true);
        Settle();
    }
    void Settle()
    {
        TformMDI &mdi = *Program->formMDI;
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (mdi.Running() || mdi.LivePreview().Waiting());
    }
    // Makes the change and waits until its result is painted; the seconds it took.
    template <typename Change> double Latency(Change &&change)
    {
        QElapsedTimer clock;
        clock.start();
        change();
        Settle();
        return double(clock.nsecsElapsed()) / 1e9;
    }
};

void Report(benchmark::State &state, std::vector<double> &latencies, const TLiveProgram &live)
{
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2] * 1e3;
        state.counters["worst_ms"] = latencies.back() * 1e3;
    }
    state.counters["cells"] = double(live.Program->formText->reText->Document().PlainText().size());
    if (!live.Dialogs.LastError.isEmpty())
        state.SkipWithError(live.Dialogs.LastError.toStdString().c_str());
}

// Times `change(step)` for each iteration until its result is painted.
template <typename Change> void MeasureChanges(benchmark::State &state, TLiveProgram &live, Change &&change)
{
    std::vector<double> latencies;
    int step = 0;
    for (auto _ : state) {
        const double seconds = live.Latency([&] { change(++step); });
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    Report(state, latencies, live);
}

void BM_LiveSliderChange(benchmark::State &state)
{
    TLiveProgram live;
    QSlider *slider = live.Program->panelPicture->sliderBrightness;
    MeasureChanges(state, live, [slider](int step) { slider->setValue(step % 40 - 20); });
}
BENCHMARK(BM_LiveSliderChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_LiveSliderChangeShapedBlocks(benchmark::State &state)
{
    TLiveProgram live(false, true);
    QSlider *slider = live.Program->panelPicture->sliderBrightness;
    MeasureChanges(state, live, [slider](int step) { slider->setValue(step % 40 - 20); });
}
BENCHMARK(BM_LiveSliderChangeShapedBlocks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_LiveWidthChange(benchmark::State &state)
{
    TLiveProgram live;
    QSpinBox *columns = live.Program->panelPicture->spinColumns;
    MeasureChanges(state, live, [columns](int step) { columns->setValue(kColumns + step % 2); });
}
BENCHMARK(BM_LiveWidthChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_LiveWidthChangeOfAJpegFile(benchmark::State &state)
{
    TLiveProgram live(true);
    QSpinBox *columns = live.Program->panelPicture->spinColumns;
    MeasureChanges(state, live, [columns](int step) { columns->setValue(kColumns + step % 2); });
}
BENCHMARK(BM_LiveWidthChangeOfAJpegFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
