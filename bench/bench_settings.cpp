// Reading and writing a settings file of 20 MB in the shapes that cost most: a great many short
// lines, a great many sections, and one very long value. Besides the time, the counter
// "peak/file" gives the largest memory in use during Load and Save over the file's size.
#include "bench_support.h"
#include "config.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kFileSize = 20 * 1024 * 1024;

QByteArray Repeated(const QByteArray &piece)
{
    return piece.repeated(kFileSize / piece.size());
}

QByteArray SettingsFile(int shape)
{
    switch (shape) {
    case 0:
        return "[MAIN]\r\nUSINGCHARSET=3\r\n" + Repeated("x\n") + "[FONT]\r\nSIZE=12\r\n";
    case 1:
        return Repeated("[a]\n") + "[FONT]\r\nSIZE=12\r\n";
    default:
        return "[FONT]\r\nNAME=" + Repeated("a") + "\r\nSIZE=12\r\n";
    }
}

// Resident memory at its highest since the last reset, in bytes.
qint64 PeakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

qint64 CurrentResident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

void ResetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void BM_LoadAndSaveLargeSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray content = SettingsFile(int(state.range(0)));
    TConfig config;
    config.SetLocation(dir.filePath(QStringLiteral("skribly")));
    double peakOverFile = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(config.FileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            state.SkipWithError("cannot write the settings file");
        file.close();
        const qint64 before = CurrentResident();
        ResetPeakResident();
        state.ResumeTiming();

        config.Load();
        config.Save();

        state.PauseTiming();
        peakOverFile = std::max(peakOverFile, double(PeakResident() - before) / double(content.size()));
        state.ResumeTiming();
    }
    state.counters["peak/file"] = peakOverFile;
    state.SetLabel(state.range(0) == 0 ? "short lines" : state.range(0) == 1 ? "sections" : "long value");
}
BENCHMARK(BM_LoadAndSaveLargeSettings)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
