#pragma once

// JPEG files of each kind, written with libjpeg: shading with a sharp-edged disc on it, so that
// smooth parts and edges are both compared, and noise where asked for, so that blocks are dense
// with codes, as a photo's are.
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <random>
#include <vector>

enum class TJpegKind { Ycc420, Ycc422, Ycc444, Grey, Rgb, Progressive420 };

inline std::vector<uchar> TestJpegSamples(int width, int height, int components, bool grain)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-40, 40);
    std::vector<uchar> samples;
    samples.reserve(size_t(width) * size_t(height) * size_t(components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.4, dy = y - height * 0.55;
            // 0.09 is 0.3 squared, so the radius is 0.3 of the width: 30 pixels at a width of 100.
            const bool disc = dx * dx + dy * dy < 0.09 * width * width;
            const int red = disc ? 230 : x * 255 / width;
            const int green = disc ? 30 : y * 255 / height;
            const int blue = int(128 + 100 * std::sin(x * 0.02 + y * 0.03));
            // One draw serves all channels of a pixel, so the grain changes its brightness rather
            // than its hue.
            const int extra = grain ? noise(random) : 0;
            // Without the clamp, 230 + 40 = 270 would wrap around to 14 and put dark specks on the
            // disc.
            const auto byte = [&](int value) { return uchar(std::clamp(value + extra, 0, 255)); };
            if (components == 1)
                samples.push_back(byte((red + green + blue) / 3));
            else
                samples.insert(samples.end(), {byte(red), byte(green), byte(blue)});
        }
    }
    return samples;
}

// How the coefficients are coded: in one scan or in libjpeg's progression of scans, and with a
// restart marker after every so many groups of blocks (none at 0).
struct TJpegCoding {
    bool Progressive = false;
    unsigned RestartInterval = 0;
};

inline QByteArray WriteTestJpeg(TJpegKind kind, int width, int height, bool grain = false,
                                TJpegCoding coding = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool grey = kind == TJpegKind::Grey;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (kind == TJpegKind::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (kind == TJpegKind::Ycc444)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (kind == TJpegKind::Ycc422)
        info.comp_info[0].v_samp_factor = 1;
    if (kind == TJpegKind::Progressive420 || coding.Progressive)
        jpeg_simple_progression(&info);
    info.restart_interval = coding.RestartInterval;
    jpeg_start_compress(&info, TRUE);
    const std::vector<uchar> samples = TestJpegSamples(width, height, info.input_components, grain);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(samples.data()) +
                       size_t(info.next_scanline) * size_t(width) * size_t(info.input_components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char *>(bytes), qsizetype(size));
    std::free(bytes);
    return file;
}
