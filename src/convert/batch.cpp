#include "batch.h"

#include "picture_converter.h"
#include "standard_input.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// A slip of the command line must not turn a picture into its own text art.
void KeepPicture(TBatchItem &item)
{
    const QString output = QFileInfo(item.Output).canonicalFilePath();
    if (!output.isEmpty() && output == QFileInfo(item.Picture).canonicalFilePath())
        item.Failure = QStringLiteral("the result would overwrite the picture itself");
}

} // namespace

std::vector<TBatchItem> PlanBatch(const TConvertOptions &options)
{
    std::vector<TBatchItem> items;
    if (options.OutputDir.isEmpty()) {
        for (const QString &picture : options.Pictures)
            items.push_back({picture, options.ToStandardOutput() ? QString() : options.OutputFile, {}});
        for (TBatchItem &item : items)
            KeepPicture(item);
        return items;
    }
    const QDir dir(options.OutputDir);
    QHash<QString, QString> writers; // output file -> the picture that writes it
    for (const QString &picture : options.Pictures) {
        const QString baseName = picture == QLatin1String(kStandardInputName) ? QStringLiteral("standard-input")
                                                                             : QFileInfo(picture).completeBaseName();
        TBatchItem item{picture, dir.filePath(baseName + FormatExtension(options.Format)), {}};
        const QString key = QFileInfo(item.Output).absoluteFilePath();
        if (writers.contains(key))
            item.Failure = QStringLiteral("%1 is already the output of %2").arg(item.Output, writers.value(key));
        else
            writers.insert(key, picture);
        KeepPicture(item);
        items.push_back(item);
    }
    return items;
}

namespace {

// One worker thread and its engine. The main thread builds the engine while the worker already
// loads its first picture.
struct TWorker {
    std::unique_ptr<TPictureConverter> Converter;
    std::thread Thread;
};

// The state the workers share with the thread that watches them.
class TBatchState {
public:
    explicit TBatchState(const std::vector<TBatchItem> &items) : Items(items) {}

    // The next item nobody has taken, or null when all are taken.
    const TBatchItem *Take()
    {
        const size_t i = Next.fetch_add(1);
        return i < Items.size() ? &Items[i] : nullptr;
    }

    void EnginesBuilt(bool ok)
    {
        const std::lock_guard lock(Mutex);
        EnginesKnown = true;
        EnginesOk = ok;
        EnginesWake.notify_all();
    }

    // Whether the engines could be built, once the main thread knows.
    bool WaitForEngines()
    {
        std::unique_lock lock(Mutex);
        EnginesWake.wait(lock, [this] { return EnginesKnown; });
        return EnginesOk;
    }

    void Fail(const QString &picture, const QString &why)
    {
        const std::lock_guard lock(Mutex);
        Failures.emplace_back(picture, why);
        ++FailureCount;
        Wake.notify_one();
    }

    void ItemDone()
    {
        Done.fetch_add(1);
        Wake.notify_one();
    }

    void KeepForStandardOutput(const QString &picture, QByteArray content)
    {
        const std::lock_guard lock(Mutex);
        StandardOutputPicture = picture;
        StandardOutput = std::move(content);
    }

    // The result for standard output, if a picture made one; called once the workers are done.
    std::pair<QString, QByteArray> TakeStandardOutput()
    {
        const std::lock_guard lock(Mutex);
        return {StandardOutputPicture, std::exchange(StandardOutput, {})};
    }

    void WorkerDone()
    {
        const std::lock_guard lock(Mutex);
        ++WorkersDone;
        Wake.notify_one();
    }

    // Waits a little for news; hands over the failures reported since the last call.
    std::vector<std::pair<QString, QString>> Wait(int workers, bool &allDone)
    {
        std::unique_lock lock(Mutex);
        Wake.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return !Failures.empty() || WorkersDone == workers; });
        allDone = WorkersDone == workers;
        return std::exchange(Failures, {});
    }

    const std::vector<TBatchItem> &Items;
    std::atomic<int> Done{0};
    int FailureCount = 0;

private:
    std::atomic<size_t> Next{0};
    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable EnginesWake;
    bool EnginesKnown = false;
    bool EnginesOk = false;
    std::vector<std::pair<QString, QString>> Failures;
    int WorkersDone = 0;
    QString StandardOutputPicture;
    QByteArray StandardOutput;
};

QString FailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TError &e) {
        return e.Message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("There is not enough memory to convert the picture");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unexpected failure");
    }
}

void ConvertItems(TWorker &worker, TBatchState &state, const TConvertSettings &settings)
{
    while (const TBatchItem *item = state.Take()) {
        std::exception_ptr failure;
        try {
            if (!item->Failure.isEmpty())
                throw TError(item->Failure);
            TPictureInput picture = OpenPictureInput(item->Picture, settings);
            if (!state.WaitForEngines())
                break;
            QByteArray result = worker.Converter->ConvertInput(std::move(picture), item->Output);
            if (item->Output.isEmpty())
                state.KeepForStandardOutput(item->Picture, std::move(result));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            state.Fail(item->Picture, FailureText(failure));
        if (state.WaitForEngines())
            worker.Converter->Progress.SetPosition(0);
        state.ItemDone();
    }
    state.WorkerDone();
}

bool WriteStandardOutput(const QByteArray &content)
{
    return std::fwrite(content.constData(), 1, size_t(content.size()), stdout) == size_t(content.size()) &&
           std::fflush(stdout) == 0;
}

int OverallPercent(const TBatchState &state, const std::vector<TWorker> &workers)
{
    qint64 sum = qint64(state.Done.load()) * 100;
    for (const TWorker &w : workers)
        sum += std::clamp(w.Converter->Progress.Percent.load(std::memory_order_relaxed), 0, 100);
    return int(std::min<qint64>(100, sum / qint64(state.Items.size())));
}

void BuildEngines(std::vector<TWorker> &workers, TBatchState &state, const TConvertSettings &settings,
                  const TGlyphTable &glyphs, TOutputFormat format, int jobs)
{
    // Threads the workers leave over go to each picture's conversion.
    const int threadsEach = std::max(1, jobs / int(workers.size()));
    try {
        for (TWorker &w : workers)
            w.Converter = std::make_unique<TPictureConverter>(settings, glyphs, format, threadsEach);
    } catch (...) {
        state.EnginesBuilt(false);
        for (TWorker &w : workers)
            if (w.Thread.joinable())
                w.Thread.join();
        throw;
    }
    state.EnginesBuilt(true);
}

} // namespace

int RunBatch(const std::vector<TBatchItem> &items, const TConvertSettings &settings, const TGlyphTable &glyphs,
             TOutputFormat format, int jobs, TBatchObserver &observer)
{
    if (items.empty())
        return 0;
    TBatchState state(items);
    std::vector<TWorker> workers(size_t(std::clamp(jobs, 1, int(items.size()))));
    // A single picture is converted on this thread, its progress passed on as the engine reports
    // it: starting a worker and waking up after it cost more than a small picture's conversion.
    const bool alone = items.size() == 1;
    if (!alone)
        for (TWorker &w : workers)
            w.Thread = std::thread([&state, &w, &settings] { ConvertItems(w, state, settings); });
    BuildEngines(workers, state, settings, glyphs, format, jobs);
    if (alone) {
        workers.front().Converter->Progress.Forward = [&](int percent) { observer.Progress(0, 1, percent); };
        ConvertItems(workers.front(), state, settings);
    }

    for (bool allDone = false; !allDone;) {
        for (const auto &[picture, why] : state.Wait(int(workers.size()), allDone))
            observer.Failed(picture, why);
        if (!allDone)
            observer.Progress(state.Done.load(), int(items.size()), OverallPercent(state, workers));
    }
    for (TWorker &w : workers)
        if (w.Thread.joinable())
            w.Thread.join();
    observer.Finished();
    // Only now: on a terminal the result would otherwise run into the progress line.
    const auto [picture, result] = state.TakeStandardOutput();
    if (!result.isEmpty() && !WriteStandardOutput(result)) {
        observer.Failed(picture, QStringLiteral("cannot write to standard output"));
        return state.FailureCount + 1;
    }
    return state.FailureCount;
}
