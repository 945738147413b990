#include "batch.h"

#include "picture_converter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

std::vector<TBatchItem> PlanBatch(const TConvertOptions &options)
{
    std::vector<TBatchItem> items;
    if (options.OutputDir.isEmpty()) {
        for (const QString &picture : options.Pictures)
            items.push_back({picture, options.ToStandardOutput() ? QString() : options.OutputFile, {}});
        return items;
    }
    const QDir dir(options.OutputDir);
    QHash<QString, QString> writers; // output file -> the picture that writes it
    for (const QString &picture : options.Pictures) {
        TBatchItem item{picture, dir.filePath(QFileInfo(picture).completeBaseName() + FormatExtension(options.Format)),
                        {}};
        const QString key = QFileInfo(item.Output).absoluteFilePath();
        if (writers.contains(key))
            item.Failure = QStringLiteral("%1 is already the output of %2").arg(item.Output, writers.value(key));
        else
            writers.insert(key, picture);
        items.push_back(item);
    }
    return items;
}

namespace {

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
    std::vector<std::pair<QString, QString>> Failures;
    int WorkersDone = 0;
};

void ConvertItems(TPictureConverter &converter, TBatchState &state)
{
    while (const TBatchItem *item = state.Take()) {
        try {
            if (!item->Failure.isEmpty())
                throw TError(item->Failure);
            converter.ConvertFile(item->Picture, item->Output);
        } catch (const TError &e) {
            state.Fail(item->Picture, e.Message());
        } catch (const std::exception &e) {
            state.Fail(item->Picture, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            state.Fail(item->Picture, QStringLiteral("unexpected failure"));
        }
        converter.Progress.SetPosition(0);
        state.ItemDone();
    }
    state.WorkerDone();
}

int OverallPercent(const TBatchState &state, const std::vector<std::unique_ptr<TPictureConverter>> &converters)
{
    qint64 sum = qint64(state.Done.load()) * 100;
    for (const auto &c : converters)
        sum += std::clamp(c->Progress.Percent.load(std::memory_order_relaxed), 0, 100);
    return int(std::min<qint64>(100, sum / qint64(state.Items.size())));
}

} // namespace

int RunBatch(const std::vector<TBatchItem> &items, const TConvertSettings &settings, TOutputFormat format,
             int columns, int jobs, TBatchObserver &observer)
{
    if (items.empty())
        return 0;
    const int workers = std::clamp(jobs, 1, int(items.size()));
    std::vector<std::unique_ptr<TPictureConverter>> converters;
    for (int i = 0; i < workers; ++i)
        converters.push_back(std::make_unique<TPictureConverter>(settings, format, columns));

    TBatchState state(items);
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto &c : converters) {
        threads.emplace_back(QThread::create([&state, converter = c.get()] { ConvertItems(*converter, state); }));
        threads.back()->start();
    }

    for (bool allDone = false; !allDone;) {
        for (const auto &[picture, why] : state.Wait(workers, allDone))
            observer.Failed(picture, why);
        if (!allDone)
            observer.Progress(state.Done.load(), int(items.size()), OverallPercent(state, converters));
    }
    for (auto &t : threads)
        t->wait();
    observer.Finished();
    return state.FailureCount;
}
