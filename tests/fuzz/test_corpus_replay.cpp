// Replays every committed fuzzer input, seeds and once-failing inputs alike, through the same
// checks the fuzzers run, so a fault they found stays mended in every build.
#include "fuzz_checks.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct TCorpusInput {
    std::string Harness;
    std::string Name;
    QString Path;
};

// Named by its file, so the case's description shows no bytes of the object.
void PrintTo(const TCorpusInput &input, std::ostream *out)
{
    *out << input.Harness << '/' << input.Name;
}

std::vector<TCorpusInput> CorpusInputs()
{
    std::vector<TCorpusInput> inputs;
    for (const char *harness : {"settings", "picture", "large_picture", "frames", "heif_jxl"}) {
        const QDir dir(QStringLiteral(SKRIBLY_FUZZ_CORPUS "/") + QLatin1StringView(harness));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            inputs.push_back({harness, file.fileName().toStdString(), file.filePath()});
    }
    return inputs;
}

std::string CaseName(const testing::TestParamInfo<TCorpusInput> &info)
{
    std::string name = info.param.Harness + "_" + info.param.Name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class CorpusReplay : public testing::TestWithParam<TCorpusInput> {};

TEST_P(CorpusReplay, InputPassesItsCheck)
{
    QFile file(GetParam().Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const std::string &harness = GetParam().Harness;
    const std::optional<QString> fault = harness == "settings" ? CheckSettings(data)
                                         : harness == "picture" ? CheckPicture(data)
                                         : harness == "frames"  ? CheckFrames(data)
                                         : harness == "heif_jxl" ? CheckHeifJxl(data)
                                                                : CheckLargePicture(data);
    EXPECT_FALSE(fault) << fault->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, testing::ValuesIn(CorpusInputs()), CaseName);

TEST(CorpusReplay, EveryHarnessHasSeeds)
{
    std::set<std::string> harnesses;
    for (const TCorpusInput &input : CorpusInputs())
        harnesses.insert(input.Harness);
    EXPECT_EQ(harnesses, (std::set<std::string>{"settings", "picture", "large_picture", "frames", "heif_jxl"}));
}

// The most address space this process has held, in KiB, as the kernel counts it: a block set
// aside counts whether or not it was ever touched.
qint64 PeakAddressSpaceKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stoll(line.substr(7));
    return -1;
}

// Files that claim far more than they hold: a 1 x 1 PNG whose text chunk, before the pixels,
// claims 1.9 GB of a 797-byte file, and an animated PNG whose first frame's data claims 1 GB of
// a 300-byte file. The readers refuse them at once, and neither they nor the checks may set the
// claimed memory aside.
TEST(CorpusReplay, AFileRefusedAtOnceCostsNoMemory)
{
    const struct {
        const char *Input;
        std::optional<QString> (*Check)(QByteArrayView);
    } cases[] = {
        {"picture/png-text-before-pixels-claims-1900mb.png", CheckPicture},
        {"frames/apng-chunk-claims-1gb.png", CheckFrames},
    };
    for (const auto &c : cases) {
        QFile file(QStringLiteral(SKRIBLY_FUZZ_CORPUS "/") + QLatin1StringView(c.Input));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Input;
        const QByteArray data = file.readAll();
        const qint64 before = PeakAddressSpaceKib();
        ASSERT_GT(before, 0);
        EXPECT_FALSE(c.Check(data)) << c.Input;
        EXPECT_LT(PeakAddressSpaceKib() - before, 256 * 1024) << c.Input;
    }
}

} // namespace
