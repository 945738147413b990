// Brightness, contrast and gamma before matching: what each does to a value, and that a run
// handed the curve reads the picture exactly as if it had been mapped beforehand.
#include "char_list.h"
#include "engine_fakes.h"
#include "pixel_curve.h"

#include <gtest/gtest.h>

namespace {

TPictureAdjustments Adjusted(int brightness, int contrast, double gamma)
{
    TPictureAdjustments adjustments;
    adjustments.Brightness = brightness;
    adjustments.Contrast = contrast;
    adjustments.Gamma = gamma;
    return adjustments;
}

struct TCurveCase {
    const char *Name;
    TPictureAdjustments Adjustments;
    // value in, value out
    std::vector<std::pair<int, int>> Points;
};

class PixelCurve : public ::testing::TestWithParam<TCurveCase> {};

TEST_P(PixelCurve, MapsValuesAsAnImageEditorWould)
{
    const TPixelCurve curve(GetParam().Adjustments);
    for (const auto &[in, out] : GetParam().Points)
        EXPECT_EQ(curve.Map(in), out) << "value " << in;
}

INSTANTIATE_TEST_SUITE_P(
    Adjustments, PixelCurve,
    ::testing::Values(TCurveCase{"Neutral", Adjusted(0, 0, 1), {{0, 0}, {1, 1}, {77, 77}, {128, 128}, {254, 254}, {255, 255}}},
                      // Positive brightness lightens: half way to white; negative goes towards black.
                      TCurveCase{"Lighter", Adjusted(50, 0, 1), {{1, 128}, {101, 178}, {255, 255}}},
                      TCurveCase{"Darker", Adjusted(-50, 0, 1), {{0, 0}, {100, 50}, {254, 127}}},
                      TCurveCase{"White", Adjusted(100, 0, 1), {{0, 255}, {128, 255}}},
                      TCurveCase{"Black", Adjusted(-100, 0, 1), {{128, 0}, {255, 0}}},
                      // Contrast turns about middle grey: a step at 100, flat grey at -100.
                      TCurveCase{"MoreContrast", Adjusted(0, 50, 1), {{64, 0}, {128, 129}, {160, 206}}},
                      TCurveCase{"Step", Adjusted(0, 100, 1), {{127, 0}, {128, 255}}},
                      TCurveCase{"Flat", Adjusted(0, -100, 1), {{0, 128}, {255, 128}}},
                      // Gamma above 1 lightens the middle tones and keeps black and white.
                      TCurveCase{"GammaLightens", Adjusted(0, 0, 2), {{0, 0}, {64, 128}, {255, 255}}},
                      TCurveCase{"GammaDarkens", Adjusted(0, 0, 0.5), {{0, 0}, {128, 64}, {255, 255}}}),
    [](const auto &test) { return std::string(test.param.Name); });

// Each channel goes through the same table; the pixel stays opaque.
TEST(PixelCurveColours, MapsEachChannelAlike)
{
    const TPixelCurve curve(Adjusted(0, 0, 2));
    EXPECT_EQ(curve.Map(qRgb(0, 64, 255)), qRgb(0, 128, 255));
}

// A picture whose tiles cover every weight, in colour, so both the choice and the colour of
// each cell show a difference.
QImage Tiles()
{
    QImage image(9 * 16, 13 * 3 + 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x / 9) * 16 + y % 7, (y / 13) * 90, 255 - (x / 9) * 16));
    return image;
}

struct TRunCase {
    const char *Name;
    TRenderOptions Rendering;
};

class CurvedRun : public ::testing::TestWithParam<TRunCase> {};

// The classic run reads the picture band by band and the others read it whole; both must see
// the mapped pixels, and the last band (shorter than a tile) too.
TEST_P(CurvedRun, GivesTheResultOfThePictureMappedBeforehand)
{
    const TPixelCurve curve(Adjusted(20, 30, 1.2));
    const QImage picture = Tiles();
    QImage mapped = picture;
    for (int y = 0; y < mapped.height(); ++y)
        for (int x = 0; x < mapped.width(); ++x)
            mapped.setPixel(x, y, curve.Map(mapped.pixel(x, y)));

    const auto run = [&](const QImage &image, const TPixelCurve *withCurve) {
        TCharList list;
        for (int weight : {0, 30, 60, 90, 120, 150, 180, 210, 255})
            AddMeasured(list, char32_t(U'a' + weight / 30), weight);
        list.CellWidth = 8;
        list.CellHeight = 12;
        list.UseColor = true;
        list.Rendering = GetParam().Rendering;
        list.Curve = withCurve;
        TImagePicture source(image);
        list.SetPicture(&source);
        list.Convert();
        list.SetPicture(nullptr);
        return std::move(list.Data.Rows);
    };
    const TRows plain = run(picture, nullptr);
    const TRows curved = run(picture, &curve);
    EXPECT_EQ(curved, run(mapped, nullptr));
    EXPECT_NE(curved, plain);
}

INSTANTIATE_TEST_SUITE_P(Renderings, CurvedRun,
                         ::testing::Values(TRunCase{"Classic", {}},
                                           TRunCase{"Detail", {TMatching::Detail, TDithering::Diffusion, true}},
                                           TRunCase{"Shape", {TMatching::Shape, TDithering::None, false}}),
                         [](const auto &test) { return std::string(test.param.Name); });

} // namespace
