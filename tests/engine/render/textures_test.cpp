// The procedural textures read as their material, tile without seams, and texture names
// resolve to built-ins or PNG files.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/render/material.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Judges textures by measured properties instead of stored reference pictures. Surfaces are
// reduced to an average colour and a brightness spread, then compared across their wrapping edges;
// sprites are probed at a few texels for alpha and darkness. Pixels are read as rows of four
// bytes, red, green, blue and alpha. The last test goes through LoadTexture, which accepts a
// built-in name or a PNG from a textures directory.
struct Stats {
    // Averages on a scale from 0 to 1; lumaSpread is the standard deviation of the brightness, 0
    // for a flat colour.
    float r = 0, g = 0, b = 0, lumaSpread = 0;
};

// Gathers sums and squared sums in one pass. The texture must have at least one pixel, since the
// count is the divisor.
Stats Measure(const TextureData& t) {
    const auto& px = t.pixels();
    const size_t n = px.size() / 4;
    double r = 0, g = 0, b = 0, l = 0, l2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double pr = px[i * 4] / 255.0, pg = px[i * 4 + 1] / 255.0, pb = px[i * 4 + 2] / 255.0;
        // Rec. 709 weights, applied to the stored values as they are. They add up to 1, so the
        // result stays within 0 to 1.
        const double luma = 0.2126 * pr + 0.7152 * pg + 0.0722 * pb;
        r += pr;
        g += pg;
        b += pb;
        l += luma;
        l2 += luma * luma;
    }
    Stats s{float(r / n), float(g / n), float(b / n), 0};
    // Mean of the squares minus square of the mean. For a flat picture rounding can push that just
    // below zero, and the square root would then be NaN.
    s.lumaSpread = float(std::sqrt(std::max(0.0, l2 / n - (l / n) * (l / n))));
    return s;
}

TEST(Textures, SurfacesReadAsWhatTheyAre) {
    const struct {
        const char* name;
        // Plain function pointers suffice because the lambdas capture nothing.
        bool (*looks)(const Stats&);
        const char* what;
    } cases[] = {
        {"wood", [](const Stats& s) { return s.r > s.g * 1.3f && s.g > s.b * 1.3f; }, "brown: red over green over blue"},
        {"stone", [](const Stats& s) { return std::fabs(s.r - s.g) < 0.04f && std::fabs(s.g - s.b) < 0.05f; }, "grey"},
        {"metal", [](const Stats& s) { return s.b > s.r - 0.06f && s.g > 0.3f; }, "light bluish grey"},
        {"wallpaper", [](const Stats& s) { return s.g > s.r && s.g > s.b; }, "green"},
        {"carpet", [](const Stats& s) { return s.r > 2 * s.g && s.r > 2 * s.b; }, "red"},
        {"brick", [](const Stats& s) { return s.r > 1.5f * s.g; }, "reddish"},
        {"plaster", [](const Stats& s) { return s.r > 0.5f && s.g > 0.5f; }, "pale"},
        {"tiles", [](const Stats& s) { return s.g > 0.55f; }, "white"},
    };
    for (const auto& c : cases) {
        auto t = BuiltinTexture(c.name);
        ASSERT_TRUE(t) << c.name;
        ASSERT_TRUE(t->repeat());
        const Stats s = Measure(*t);
        EXPECT_TRUE(c.looks(s)) << c.name << " should be " << c.what << ": " << s.r << ", " << s.g << ", " << s.b;
        // 0.015 is roughly four of 255 brightness levels.
        EXPECT_GT(s.lumaSpread, 0.015f) << c.name << " has no pattern";
        // Relief holds one value per texel, so it must match the width times the height.
        ASSERT_EQ(t->relief().size(), size_t(t->width()) * t->height()) << c.name << " has relief for the light";
        const auto [lo, hi] = std::minmax_element(t->relief().begin(), t->relief().end());
        EXPECT_GT(*hi - *lo, 40) << c.name;
    }
}

TEST(Textures, SurfacesTileWithoutSeams) {
    for (const char* name : {"wood", "stone", "metal", "wallpaper", "carpet", "plaster", "tiles", "brick"}) {
        const TextureData& t = *BuiltinTexture(name);
        const auto& px = t.pixels();
        const int w = t.width(), h = t.height();
        // Sums the red, green and blue differences of two texels, from 0 to 765; alpha is left
        // out.
        auto diff = [&](int x0, int y0, int x1, int y1) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(int(px[(y0 * w + x0) * 4 + c]) - int(px[(y1 * w + x1) * 4 + c]));
            return d;
        };
        // Across the wrap compared with across any other column or row.
        double seamX = 0, insideX = 0, seamY = 0, insideY = 0;
        for (int i = 0; i < h; ++i) {
            // The last and first columns become neighbours when the texture repeats. The two
            // middle columns show how much adjacent texels differ anyway.
            seamX += diff(w - 1, i, 0, i);
            insideX += diff(w / 2 - 1, i, w / 2, i);
        }
        for (int i = 0; i < w; ++i) {
            seamY += diff(i, h - 1, i, 0);
            insideY += diff(i, h / 2 - 1, i, h / 2);
        }
        // Busy patterns get a proportional limit, and the fixed 100 per row keeps calm ones from
        // failing on small differences. If the middle averages 40 per row, the edge may reach 200.
        EXPECT_LT(seamX, insideX * 2.5 + 100 * h) << name << " shows a seam left to right";
        EXPECT_LT(seamY, insideY * 2.5 + 100 * w) << name << " shows a seam top to bottom";
    }
}

TEST(Textures, SpritesFadeToClearEdges) {
    for (const char* name : {"particle", "smoke", "spark", "flash", "bullethole", "blood", "hole_wood", "hole_metal",
                             "hole_stone", "hole_glass", "gash"}) {
        const TextureData& t = *BuiltinTexture(name);
        // Repeating would let one edge bleed into the opposite one when filtered.
        EXPECT_FALSE(t.repeat()) << name;
        const auto& px = t.pixels();
        const int w = t.width(), h = t.height();
        auto alpha = [&](int x, int y) { return px[(size_t(y) * w + x) * 4 + 3]; };
        // The corner must be almost clear, the middle of the right edge nearly so, and the centre
        // mostly opaque.
        EXPECT_LT(alpha(0, 0), 8) << name;
        EXPECT_LT(alpha(w - 1, h / 2), 30) << name;
        EXPECT_GT(alpha(w / 2, h / 2), 120) << name;
    }
    for (const char* name : {"bullethole", "hole_wood", "hole_metal", "hole_stone", "hole_glass", "gash"}) {
        const auto& hole = BuiltinTexture(name)->pixels();
        const int w = BuiltinTexture(name)->width();
        // Reads the red byte of the centre texel. The width serves for rows as well, which takes
        // these pictures to be square.
        EXPECT_LT(hole[(size_t(w / 2) * w + w / 2) * 4], 30) << name << ": a mark is dark in the middle";
    }
}

TEST(Textures, NamesAreBuiltInsOrPngFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("quill-textures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "textures");
    // Two pixels high: red on top, green below.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    // The last argument is the row stride: one pixel of four bytes.
    ASSERT_TRUE(stbi_write_png((dir / "textures/sign.png").c_str(), 1, 2, 4, pixels, 4));
    std::ofstream(dir / "textures/broken.png") << "not a picture";
    std::string error;
    Asset<TextureData> wood = LoadTexture("wood", dir.string(), error);
    // Compares addresses: a built-in name must give the shared texture, not an equal copy.
    EXPECT_EQ(wood.get(), BuiltinTexture("wood").get());
    Asset<TextureData> sign = LoadTexture("sign", dir.string(), error);
    ASSERT_TRUE(sign) << error;
    ASSERT_EQ(sign->height(), 2);
    // Byte 1 is the green of row 0 and byte 4 the red of row 1. The PNG stores red first, so
    // loading has to flip the rows.
    EXPECT_EQ(sign->pixels()[1], 255) << "row 0 is the bottom of the picture (v = 0)";
    EXPECT_EQ(sign->pixels()[4], 255);

    // A name that is neither gets a message with the file looked for and the names that would have
    // worked.
    EXPECT_FALSE(LoadTexture("velvet", dir.string(), error));
    EXPECT_NE(error.find("velvet.png"), std::string::npos) << error;
    EXPECT_NE(error.find("wallpaper"), std::string::npos) << "lists the built-ins: " << error;
    // This file exists but cannot be decoded, which must read differently from a missing one.
    EXPECT_FALSE(LoadTexture("broken", dir.string(), error));
    EXPECT_NE(error.find("not a readable PNG"), std::string::npos) << error;
    EXPECT_FALSE(LoadTexture("../secrets", dir.string(), error));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quill
