#include "batch.h"

#include "thread_choice.h"

#include "picture_converter.h"
#include "standard_input.h"

#include <QDir>
#include <QFile>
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
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace {

// Where a path ends up on disk: the same file whatever link, hard link or spelling names it. Empty
// where nothing is there yet.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Exists = false;
    bool operator==(const TFileIdentity &other) const = default;
};

TFileIdentity IdentityOf(const QString &path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino, true};
}

// A slip of the command line must not turn any picture of the batch into text art, and the
// batch cannot know which order the shell gave the names in, so every output is held against
// every input before anything is written.
void KeepPictures(std::vector<TBatchItem> &items)
{
    std::vector<TFileIdentity> pictures;
    pictures.reserve(items.size());
    for (const TBatchItem &item : items)
        pictures.push_back(IdentityOf(item.Picture));
    for (TBatchItem &item : items) {
        const TFileIdentity output = IdentityOf(item.Output);
        if (!item.Failure.isEmpty() || !output.Exists)
            continue;
        for (size_t i = 0; i < items.size() && item.Failure.isEmpty(); ++i) {
            if (!(pictures[i] == output))
                continue;
            item.Failure = &items[i] == &item || pictures[i] == IdentityOf(item.Picture)
                               ? QStringLiteral("the result would overwrite the picture itself")
                               : QStringLiteral("the result would overwrite the picture %1").arg(items[i].Picture);
        }
    }
}

// The file an output lands in, so that two spellings of one name count as one output.
QString OutputKey(const QString &output)
{
    const QFileInfo info(output);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

std::vector<TBatchItem> PlanBatch(const TConvertOptions &options)
{
    std::vector<TBatchItem> items;
    if (options.OutputDir.isEmpty()) {
        for (const QString &picture : options.Pictures)
            items.push_back({picture, options.ToStandardOutput() ? QString() : options.OutputFile, {}});
        KeepPictures(items);
        return items;
    }
    const QDir dir(options.OutputDir);
    for (const QString &picture : options.Pictures) {
        const QString baseName = picture == QLatin1String(kStandardInputName) ? QStringLiteral("standard-input")
                                                                             : QFileInfo(picture).completeBaseName();
        items.push_back({picture, dir.filePath(baseName + FormatExtension(options.Format)), {}});
    }
    KeepPictures(items);
    QHash<QString, QString> writers; // output file -> the picture that writes it
    for (TBatchItem &item : items) {
        if (!item.Failure.isEmpty())
            continue;
        const QString key = OutputKey(item.Output);
        if (writers.contains(key))
            item.Failure = QStringLiteral("%1 is already the output of %2").arg(item.Output, writers.value(key));
        else
            writers.insert(key, item.Picture);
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
                  const TGlyphTable &glyphs, TOutputFormat format)
{
    // The cores the workers leave over go to each picture's conversion: -j counts pictures.
    const int threadsEach = std::max(1, MachineThreads() / int(workers.size()));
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

// Starts a thread for each worker; where the system can start no more (an address-space or
// process limit), the batch goes on with the workers it has. None started leaves one worker for
// the calling thread.
int StartWorkers(std::vector<TWorker> &workers, TBatchState &state, const TConvertSettings &settings)
{
    size_t started = 0;
    try {
        for (; started < workers.size(); ++started) {
            TWorker &w = workers[started];
            w.Thread = std::thread([&state, &w, &settings] { ConvertItems(w, state, settings); });
        }
    } catch (const std::system_error &) {
    }
    // The workers past the last started one have no thread that refers to them.
    workers.resize(std::max<size_t>(started, 1));
    return int(started);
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
    const bool alone = items.size() == 1 || StartWorkers(workers, state, settings) == 0;
    BuildEngines(workers, state, settings, glyphs, format);
    if (alone) {
        workers.front().Converter->Progress.Forward = [&](int percent) {
            if (items.size() == 1)
                observer.Progress(0, 1, percent);
            else
                observer.Progress(state.Done.load(), int(items.size()), OverallPercent(state, workers));
        };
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
