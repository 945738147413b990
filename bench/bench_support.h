#pragma once

#include <QImage>
#include <benchmark/benchmark.h>

// Gradients with a little deterministic noise, so every glyph of the default set gets used.
inline QImage GradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int jitter = int(noise >> 27) - 16;
            const int base = (x * 255 / width + y * 255 / height) / 2 + jitter;
            line[x] = qRgb(qBound(0, base, 255), qBound(0, 255 - base, 255), (x ^ y) & 255);
        }
    }
    return image;
}

// The benchmarks draw text, so they need an application object; they never need a display.
template <typename Application> int RunBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
