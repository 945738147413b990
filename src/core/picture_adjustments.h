#pragma once

// What is done to the picture before its tiles are matched: brightness and contrast from -100
// to 100, gamma from 0.1 to 10 (above 1 lightens the middle tones), and light characters for a
// dark page. The defaults change nothing, and a run with them gives the plain result byte for
// byte.
struct TPictureAdjustments {
    static constexpr int kMinLevel = -100;
    static constexpr int kMaxLevel = 100;
    static constexpr double kMinGamma = 0.1;
    static constexpr double kMaxGamma = 10.0;

    int Brightness = 0;
    int Contrast = 0;
    double Gamma = 1.0;
    bool Invert = false;

    // Whether the pixels themselves change; Invert alone changes only how tones become glyphs.
    bool ChangesPixels() const { return Brightness != 0 || Contrast != 0 || Gamma != 1.0; }
    bool IsNeutral() const { return *this == TPictureAdjustments{}; }
    bool operator==(const TPictureAdjustments &) const = default;
};
