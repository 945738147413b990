// Conversions a band at a time against Qt's own, and on a process that can start no thread.
#include "image_bands.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixed seed gives the same pixels on every run. Each random value also fills the alpha byte,
// so formats that keep alpha get pixels of varied transparency.
QImage Noise(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate());
    return image.convertToFormat(format);
}

// The reference result: drawing over a white fill blends by alpha, so a fully transparent pixel
// ends up white and an opaque one keeps its colour.
QImage QtOnWhite(const QImage &image)
{
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

TEST(ImageBandsTest, GiveWhatQtGivesForTheWholeImage)
{
    const struct {
        int Width, Height;
        QImage::Format Format;
    } cases[] = {
        {700, 500, QImage::Format_ARGB32},      {700, 500, QImage::Format_RGB888},
        {300, 900, QImage::Format_Indexed8},    {1500, 130, QImage::Format_Mono},
        {200000, 1, QImage::Format_Grayscale8}, {640, 480, QImage::Format_RGBA64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Format);
        const QImage image = Noise(c.Width, c.Height, c.Format);
        EXPECT_EQ(ConvertedByBands(image, QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(PaintedOnWhiteByBands(image), QtOnWhite(image));
    }
}

// The kernel gives the figure in KiB, hence the factor of 1024; 0 means the line was not found.
long VirtualMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7)) * 1024;
    return 0;
}

// Where the address space left cannot hold a thread's stack, Qt's own conversion of a large
// image waits for ever on helpers that never started.
TEST(ImageBandsTest, FinishWhereNoThreadCanStart)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this limit takes away";
#endif
    const QImage image = Noise(2048, 2048, QImage::Format_ARGB32);
    // The limit set below cannot be raised again without privilege, so a child process takes it
    // and the test run keeps its own address space.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A hang ends in SIGALRM after 20 seconds, which the parent sees as a child that did not
        // exit normally.
        alarm(20);
        // The picture takes 2048 x 2048 x 4 bytes, 16 MiB, so the child may grow by 32 MiB for two
        // results plus 4 MiB.
        const rlim_t room = rlim_t(VirtualMemoryBytes()) + rlim_t(2 * image.sizeInBytes()) + (4 << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        const QImage opaque = PaintedOnWhiteByBands(image);
        const QImage rgb = ConvertedByBands(opaque, QImage::Format_ARGB32);
        // Leaves without running the exit handlers or flushing the output buffers copied from the
        // parent.
        _exit(opaque.isNull() || rgb.isNull() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
