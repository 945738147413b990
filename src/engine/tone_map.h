#pragma once

// How a tile's darkness becomes the ink its glyph should carry, on the 0 to 255 scale of
// glyph and tile weights. A run without one gives each tile the glyph whose ink matches the
// tile's darkness: dark characters on a light page.
class TToneMap {
public:
    virtual ~TToneMap() = default;
    virtual int GlyphWeight(int tileWeight) const = 0;
};

// Light characters on a dark screen: a tile gets the glyph whose ink matches its brightness, so
// a white tile takes the heaviest glyph and a black one the lightest.
class TMirroredTone final : public TToneMap {
public:
    int GlyphWeight(int tileWeight) const override { return 255 - tileWeight; }
};
