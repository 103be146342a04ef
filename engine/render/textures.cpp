// The built-in procedural textures and the texture asset loader (built-ins, then PNG files).
// Pixels are made on first use in windowed runs; this file is optimised even in debug
// builds so that start-up stays short.
#pragma GCC optimize("O2")
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/assets/content_file.h"
#include "engine/core/log.h"
#include "engine/render/material.h"

namespace quill {

// Stores the size and the generator without making pixels. The first call of pixels() or relief()
// pays for those, so a texture that is only asked for its size stays cheap.
TextureData::TextureData(std::string name, int width, int height, bool repeat, Generator generate)
    : name_(std::move(name)), width_(width), height_(height), repeat_(repeat), generate_(std::move(generate)) {}

void TextureData::Ensure() const {
    if (ready_) return;
    // Set before the generator runs, so a generator that fails is not tried again on later calls,
    // and one that called pixels() itself would not recurse.
    ready_ = true;
    auto* self = const_cast<TextureData*>(this);
    if (generate_) generate_(*self);
    // The size of rgba is how a generator reports success: a 4 x 4 texture must end up with 64
    // bytes. The PNG generator returns early on failure and leaves rgba as it was, which lands
    // here.
    if (self->rgba.size() != size_t(width_) * height_ * 4) {
        // A broken file already said why; draw it magenta so it shows.
        self->rgba.assign(size_t(width_) * height_ * 4, 255);
        // The fill made all four channels 255. Clearing green, the second byte of each pixel,
        // turns 255, 255, 255, 255 into opaque magenta.
        for (size_t i = 0; i < self->rgba.size(); i += 4) self->rgba[i + 1] = 0;
    }
}

const std::vector<uint8_t>& TextureData::pixels() const {
    Ensure();
    return rgba;
}

// Only fills that ask for relief write heights. Sprites, caustics, the night sky and PNG textures
// leave the vector empty, so callers must not index it by pixel without checking its size.
const std::vector<uint8_t>& TextureData::relief() const {
    Ensure();
    return heights;
}

namespace {

// --- tileable noise ----------------------------------------------------------------------

uint32_t Hash(int x, int y, uint32_t seed) {
    // The arithmetic is unsigned, so overflow wraps and negative coordinates are well defined. The
    // result depends on the arguments alone, which gives the same textures on each run.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Keeps 24 bits because a float holds integers of that size exactly. Both ends are reachable: 0
// gives 0 and 0xffffff gives exactly 1.
float Rand(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xffffffu) / float(0xffffff); }

int Wrap(int v, int period) {
    // The remainder takes the sign of v in C++, so Wrap(-1, 5) first gets -1 and then returns 4.
    // Noise depends on this when a warp pushes a coordinate below zero. The period must be
    // positive.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// Value noise in [0, 1] on a lattice that repeats every px cells in x and py in y.
float Noise(float x, float y, int px, int py, uint32_t seed) {
    // Floor is used because a plain cast rounds towards zero. For x = -0.3 the cell is -1 and tx
    // is 0.7; a cast would give cell 0 and a negative fraction.
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const float tx = x - fx, ty = y - fy;
    // This fade curve has zero slope and curvature at 0 and 1, so neighbouring cells join without
    // visible creases. It maps 0, 0.5 and 1 to themselves.
    const float sx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    const float sy = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    // The cell corners are wrapped, not the position. With px = 4, cell 3 blends lattice columns 3
    // and 0, so the right edge of the tile runs into the left one.
    const int ax = Wrap(x0, px), bx = Wrap(x0 + 1, px), ay = Wrap(y0, py), by = Wrap(y0 + 1, py);
    const float a = Rand(ax, ay, seed), b = Rand(bx, ay, seed), c = Rand(ax, by, seed), d = Rand(bx, by, seed);
    // Blends along x on the lower and upper lattice rows, then between those two results along y.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal noise in about [0, 1]; u, v in [0, 1) and the base lattice size per tile.
float Fbm(float u, float v, int px, int py, int octaves, uint32_t seed) {
    // Each octave has half the strength and twice the lattice density of the one before. The
    // position and the period are scaled by the same px and py, so all octaves still tile. Octaves
    // must be at least 1, or norm stays 0 and the division fails.
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // The seed moves with the octave so that the layers do not reuse the same lattice values,
        // which would line their features up.
        sum += amp * Noise(u * px, v * py, px, py, seed + uint32_t(i) * 101u);
        norm += amp;
        amp *= 0.5f;
        px *= 2;
        py *= 2;
    }
    // Four octaves add up to a norm of 0.9375, and dividing by it restores the full range.
    // Averaging layers pulls values towards 0.5, which is why thresholds near 0.66 or 0.7 pick out
    // only scattered spots below.
    return sum / norm;
}

// Gives 0 up to e0, 1 from e1 on and an S-curve between: Smooth(0, 0.7, 0.35) is 0.5. The limits
// must differ. Callers write 1 - Smooth(...) for an edge that falls instead of rising.
float Smooth(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// The result is not negative even for negative input: Fract(-0.25) is 0.75. Shifted coordinates
// therefore wrap round the tile.
float Fract(float x) { return x - std::floor(x); }

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Mul(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Clamping comes first because tints and highlights may leave the range 0 to 1, and such values
// would wrap in the byte. The default height of 0.5 becomes 128.
uint8_t Byte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

// Runs shade(u, v, colour, alpha, height) for every pixel centre.
template <class F>
void Fill(TextureData& t, bool withRelief, F shade) {
    const int w = t.width(), h = t.height();
    t.rgba.resize(size_t(w) * h * 4);
    if (withRelief) t.heights.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres keeps u and v strictly inside the tile: four pixels give
            // 0.125, 0.375, 0.625 and 0.875. Row 0 is the one nearest v = 0.
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // These defaults stand wherever a shader leaves a parameter alone: the surfaces that
            // do not name alpha come out opaque.
            Rgb c{1, 1, 1};
            float a = 1, height = 0.5f;
            shade(u, v, c, a, height);
            uint8_t* p = &t.rgba[(size_t(y) * w + x) * 4];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = Byte(a);
            if (withRelief) t.heights[size_t(y) * w + x] = Byte(height);
        }
}

// --- surfaces ----------------------------------------------------------------------------

// Floor boards running along u, five to a tile, with staggered joints and dark gaps.
void Wood(TextureData& t) {
    constexpr int kPlanks = 5;
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        // At v = 0.5 the scaled value is 2.5, which gives plank 2 and pv = 0.5. The upper limit
        // keeps the index valid should rounding bring v * kPlanks up to 5.
        const int plank = std::min(int(v * kPlanks), kPlanks - 1);
        const float pv = v * kPlanks - plank;
        // A random shift per board staggers the end joints. Since it wraps, a board has one joint
        // per tile and still meets itself at the tile's edge.
        const float pu = Fract(u + Rand(plank, 0, 11));
        const float tone = 0.75f + 0.45f * Rand(plank, 1, 11);
        // There are 50 lattice cells across the boards but only 3 along them, so the noise
        // stretches into grain. The seed includes the plank so that the grain does not run on
        // across a gap.
        const float grain = Fbm(u, v, 3, kPlanks * 10, 4, 12 + plank);
        const float warp = Fbm(u, v, 2, kPlanks * 2, 3, 13);
        // Three rings cross a board. The warp bends them, and a random phase keeps neighbouring
        // boards from lining up.
        const float rings = 0.5f + 0.5f * std::sin((pv * 3.0f + warp * 5.0f + Rand(plank, 2, 11) * 7) * 2 * kPi);
        const float streak = Noise(u * 6, v * kPlanks * 60, 6, kPlanks * 60, 14);
        const Rgb dark{0.26f, 0.14f, 0.07f}, light{0.56f, 0.36f, 0.19f};
        c = Mul(Mix(dark, light, Clamp01(0.45f * grain + 0.35f * rings + 0.2f * streak)), tone);
        // Gaps between boards and across their ends.
        const float edge = std::min(pv, 1 - pv) * (1.0f / kPlanks);
        const float end = std::min(pu, 1 - pu);
        // Both distances are in tile units, so side gaps and end joints have comparable widths.
        // The minimum lets whichever gap is closer win: 0 in a gap, 1 on the board.
        const float gap = std::min(Smooth(0.0015f, 0.005f, edge), Smooth(0.001f, 0.004f, end));
        c = Mul(c, 0.35f + 0.65f * gap);
        // Gaps sit at 0.07 to 0.15 and board faces at 0.87 to 0.95, so the streaks roughen the
        // relief without reaching the clamp in Byte.
        h = 0.15f + 0.8f * gap - 0.08f * streak;
    });
}

// Dressed stone blocks in courses, each block its own shade, with sunken mortar.
void StoneBlocks(TextureData& t, Rgb base, Rgb mortar, int courses, int blocksPerCourse, float gapWidth,
                 float roughness, uint32_t seed) {
    Fill(t, true, [=](float u, float v, Rgb& c, float&, float& h) {
        const int row = std::min(int(v * courses), courses - 1);
        const float rv = v * courses - row;
        // Odd courses move by half a block and each course by up to 0.15 of a block more. With two
        // blocks per course the half step is 0.25 of the tile. The course count should be even, or
        // two unshifted rows meet at the tile seam.
        const float shift = (row % 2) * 0.5f / blocksPerCourse + 0.15f * Rand(row, 7, seed) / blocksPerCourse;
        // The shifted position wraps before it is scaled, so a block cut by the tile's edge has
        // the same index on both sides and therefore the same shade.
        const float bu = Fract(u + shift) * blocksPerCourse;
        const int block = int(bu);
        const float ru = bu - block;
        const float tone = 0.78f + 0.4f * Rand(block, row, seed);
        const float speck = Fbm(u, v, 16, 16, 4, seed + 1);
        const float blotch = Fbm(u, v, 4, 4, 3, seed + 2);
        c = Mul(base, tone * (0.8f + 0.35f * speck) * (0.85f + 0.3f * blotch));
        // Distance to the block's edge in tile units, roughened so edges are chipped.
        const float du = std::min(ru, 1 - ru) / blocksPerCourse, dv = std::min(rv, 1 - rv) / courses;
        const float edge = std::min(du, dv) + (Noise(u * 64, v * 64, 64, 64, seed + 3) - 0.5f) * gapWidth * 0.8f;
        // Mortar ends and stone begins between 0.5 and 1.3 gap widths from the edge. For Stone,
        // with a gap of 0.012, that is 0.006 to 0.0156 of the tile, or about 3 to 8 pixels of 512.
        const float inBlock = Smooth(gapWidth * 0.5f, gapWidth * 1.3f, edge);
        const Rgb grout = Mul(mortar, 0.85f + 0.3f * speck);
        c = Mix(grout, c, inBlock);
        // The relief climbs over a longer distance than the colour changes, up to four gap widths,
        // so blocks get rounded shoulders while the mortar line stays crisp.
        const float bevel = Smooth(gapWidth * 0.5f, gapWidth * 4.0f, edge);
        h = 0.1f + 0.7f * bevel + roughness * (speck - 0.5f);
    });
}

void Stone(TextureData& t) { StoneBlocks(t, {0.46f, 0.45f, 0.42f}, {0.22f, 0.21f, 0.2f}, 4, 2, 0.012f, 0.35f, 21); }
void Brick(TextureData& t) { StoneBlocks(t, {0.48f, 0.2f, 0.14f}, {0.45f, 0.43f, 0.4f}, 8, 4, 0.008f, 0.25f, 31); }

// Brushed steel: fine streaks along u, dull patches, a few scratches and rust spots.
void Metal(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        // Each lattice is 64 times finer in v than in u, which draws the noise out into long
        // streaks. The second layer has 512 rows, one per pixel row, and the two weights add up to
        // 1.
        const float brush = Noise(u * 4, v * 256, 4, 256, 41) * 0.6f + Noise(u * 8, v * 512, 8, 512, 42) * 0.4f;
        const float patch = Fbm(u, v, 3, 3, 4, 43);
        const float rust = Smooth(0.66f, 0.78f, Fbm(u, v, 5, 5, 5, 44));
        Rgb steel = Mul(Rgb{0.5f, 0.52f, 0.55f}, 0.8f + 0.25f * brush);
        steel = Mul(steel, 0.8f + 0.3f * patch);
        c = Mix(steel, Rgb{0.33f, 0.17f, 0.08f}, rust * 0.85f);
        float scratch = 0;
        for (int i = 0; i < 6; ++i) {
            // Thin straight marks: distance to a line through a random point.
            const float px = Rand(i, 0, 45), py = Rand(i, 1, 45), a = Rand(i, 2, 45) * kPi;
            // This is half the length, at most 0.35. It must stay below 0.5, because the wrapped
            // distance jumps to the opposite side there and would cut the scratch off at a
            // straight edge.
            const float len = 0.1f + 0.25f * Rand(i, 3, 45);
            // Takes the shortest signed way round the tile, from -0.5 up to 0.5. For u = 0.95 and
            // px = 0.05 the result is -0.1 instead of 0.9, so a scratch carries on over the seam.
            float dx = Fract(u - px + 0.5f) - 0.5f, dy = Fract(v - py + 0.5f) - 0.5f;
            // Turns the offset into the scratch's own axes, so length and thickness can be tested
            // separately.
            const float along = dx * std::cos(a) + dy * std::sin(a);
            const float across = -dx * std::sin(a) + dy * std::cos(a);
            if (std::fabs(along) < len) scratch = std::max(scratch, 1 - Smooth(0.0f, 0.0025f, std::fabs(across)));
        }
        // Rust hides the scratch in the colour, while the relief below keeps the groove under it.
        c = Mix(c, Rgb{0.72f, 0.73f, 0.75f}, scratch * 0.6f * (1 - rust));
        h = 0.5f + 0.15f * brush - 0.25f * scratch - 0.2f * rust;
    });
}

// Old hotel wallpaper: faded stripes, a medallion motif, paper seams and damp stains.
void Wallpaper(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        const Rgb ground{0.34f, 0.38f, 0.27f}, stripe{0.27f, 0.29f, 0.2f}, motif{0.5f, 0.46f, 0.3f};
        const float su = Fract(u * 4);
        // The darker stripe fills the cell where it is more than about 0.34 from the centre, on
        // both sides. The thin line sits at distance 0.3, at su = 0.2 and 0.8, just inside it.
        const float band = Smooth(0.02f, 0.04f, std::fabs(su - 0.5f) - 0.3f);
        c = Mix(ground, stripe, band);
        const float line = 1 - Smooth(0.004f, 0.012f, std::fabs(std::fabs(su - 0.5f) - 0.3f));
        c = Mix(c, Rgb{0.55f, 0.48f, 0.28f}, line * 0.7f);
        // A four-petalled medallion centred in every stripe cell.
        const float cu = su - 0.5f, cv = Fract(v * 4 + (int(u * 4) % 2) * 0.5f) - 0.5f;
        const float r = std::sqrt(cu * cu + cv * cv), ang = std::atan2(cv, cu);
        // The outline reaches 0.23 along the axes, where both cosines are 1, and shrinks to 0.11
        // on the diagonals, where the first is -1. Even the longest petal therefore stays inside
        // the lines at 0.3.
        const float petal = 0.15f + 0.06f * std::cos(4 * ang) + 0.02f * std::cos(8 * ang);
        const float inMotif = 1 - Smooth(petal - 0.01f, petal + 0.01f, r);
        const float hole = 1 - Smooth(0.035f, 0.045f, r);
        c = Mix(c, motif, inMotif * (1 - hole) * 0.8f);
        // Paper strips every half tile, then age: yellowing, damp blotches, grime.
        const float seam = 1 - Smooth(0.0f, 0.003f, std::min(Fract(u * 2), 1 - Fract(u * 2)));
        const float age = Fbm(u, v, 3, 3, 5, 51);
        const float stain = Smooth(0.55f, 0.8f, Fbm(u, v, 2, 2, 5, 52));
        c = Mix(c, Rgb{0.45f, 0.4f, 0.22f}, age * 0.3f);
        // The wear factors multiply, so damp and seams deepen each other: a full stain on a seam
        // leaves 0.55 * 0.75, about 0.41 of the colour, before the fine speckle.
        c = Mul(c, (1 - 0.45f * stain) * (1 - 0.25f * seam) * (0.9f + 0.2f * Noise(u * 128, v * 128, 128, 128, 53)));
        h = 0.5f + 0.15f * inMotif - 0.3f * seam + 0.05f * age;
    });
}

// Patterned hotel carpet: a diamond lattice in red, dark red and gold, with a fibre texture.
void Carpet(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        const Rgb red{0.4f, 0.05f, 0.06f}, deep{0.2f, 0.03f, 0.04f}, gold{0.62f, 0.38f, 0.1f};
        const float x = Fract(u * 4), y = Fract(v * 4);
        const float d = std::fabs(x - 0.5f) + std::fabs(y - 0.5f);  // diamond distance
        c = red;
        // The layers are painted in order and later ones cover earlier ones. From the centre of a
        // cell outwards, d meets a gold dot up to about 0.06, red, a gold line at 0.3, a dark band
        // around 0.43 and red again towards the corners.
        c = Mix(c, deep, Smooth(0.38f, 0.4f, d) * (1 - Smooth(0.46f, 0.48f, d)));
        c = Mix(c, gold, 1 - Smooth(0.015f, 0.025f, std::fabs(d - 0.3f)));
        c = Mix(c, gold, 1 - Smooth(0.05f, 0.07f, d));
        // The larger of the two offsets measures square distance, so 0.5 - sq is the distance to
        // the cell's border, where a dark line closes the lattice.
        const float sq = std::max(std::fabs(x - 0.5f), std::fabs(y - 0.5f));
        c = Mix(c, deep, 1 - Smooth(0.01f, 0.02f, 0.5f - sq));
        const float fibre = Noise(u * 256, v * 256, 256, 256, 61) * 0.6f + Noise(u * 512, v * 512, 512, 512, 62) * 0.4f;
        const float wear = Fbm(u, v, 3, 3, 4, 63);
        c = Mul(c, (0.75f + 0.45f * fibre) * (0.85f + 0.3f * wear));
        h = 0.3f + 0.6f * fibre;
    });
}

// Ceiling plaster: off-white, cloudy, with hairline cracks.
void Plaster(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        const float cloud = Fbm(u, v, 4, 4, 5, 71);
        const float fine = Noise(u * 128, v * 128, 128, 128, 72);
        const float crackField = Fbm(u, v, 6, 6, 4, 73);
        // The crack follows the contour where the noise crosses 0.5, which yields thin winding
        // lines instead of blotches.
        const float crack = 1 - Smooth(0.0f, 0.012f, std::fabs(crackField - 0.5f));
        c = Mul(Rgb{0.7f, 0.68f, 0.62f}, (0.82f + 0.25f * cloud) * (0.95f + 0.08f * fine));
        // A second, coarser noise limits where cracks darken the colour. The relief uses the crack
        // without this mask, so faint grooves remain elsewhere.
        c = Mul(c, 1 - 0.5f * crack * Smooth(0.45f, 0.6f, Fbm(u, v, 2, 2, 3, 74)));
        h = 0.5f + 0.2f * fine + 0.1f * cloud - 0.3f * crack;
    });
}

// Square ceramic tiles with grout, each tile slightly different.
void Tiles(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float&, float& h) {
        constexpr int kTiles = 4;
        const int tx = int(u * kTiles), ty = int(v * kTiles);
        const float fu = u * kTiles - tx, fv = v * kTiles - ty;
        // Distance to the nearest side in units of the whole tile image. The colour changes within
        // 0.004 to 0.007 of it, about 1 to 2 pixels of 256, while the relief rises until 0.02 and
        // rounds the rim.
        const float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv)) / kTiles;
        const float inTile = Smooth(0.004f, 0.007f, edge);
        const float tone = 0.88f + 0.14f * Rand(tx, ty, 81);
        const float grime = Fbm(u, v, 4, 4, 4, 82);
        c = Mix(Mul(Rgb{0.42f, 0.4f, 0.36f}, 0.8f + 0.3f * grime), Mul(Rgb{0.8f, 0.8f, 0.74f}, tone * (0.92f + 0.1f * grime)),
                inTile);
        h = 0.2f + 0.7f * Smooth(0.004f, 0.02f, edge);
    });
}

// A night sky for backdrops: deep blue above, a faint glow at the horizon (v = 0), torn
// clouds, stars that thin out towards the horizon and a hazy moon.
void NightSky(TextureData& t) {
    Fill(t, false, [](float u, float v, Rgb& c, float&, float&) {
        const Rgb zenith{0.012f, 0.016f, 0.045f}, horizon{0.06f, 0.07f, 0.11f};
        c = Mix(horizon, zenith, Smooth(0.0f, 0.7f, v));
        // The grid has as many cells as the image has pixels, so a star is one pixel. Changing
        // this texture's size in kBuiltins without changing 512 here would drop stars or enlarge
        // them.
        const int sx = int(u * 512), sy = int(v * 512);
        const float star = Rand(sx, sy, 131);
        // About 0.35 percent of cells pass, roughly 900 in the image before the fade near the
        // horizon. Brightness grows with the excess: a value of 0.99825 gives half strength.
        if (star > 0.9965f) c = Mix(c, Rgb{0.85f, 0.88f, 1.0f}, (star - 0.9965f) / 0.0035f * Smooth(0.1f, 0.5f, v));
        // Halving dv makes the moon twice as tall as it is wide in texture space, so it looks
        // round when the image is shown twice as wide as high.
        const float du = u - 0.72f, dv = (v - 0.72f) * 0.5f;
        const float r = std::sqrt(du * du + dv * dv);
        c = Mix(c, Rgb{0.5f, 0.55f, 0.62f}, 0.35f * Clamp01(1 - r / 0.16f) * Clamp01(1 - r / 0.16f));
        // The disc replaces what lies beneath, stars and glow included. Clouds are blended
        // afterwards so that they can drift across it.
        if (r < 0.028f) c = Mix(Rgb{0.82f, 0.84f, 0.8f}, Rgb{0.62f, 0.64f, 0.62f}, Fbm(u, v, 24, 24, 3, 133));
        const float cloud = Smooth(0.5f, 0.75f, Fbm(u, v * 2, 5, 3, 5, 132));
        c = Mix(c, Rgb{0.07f, 0.075f, 0.09f}, cloud * 0.85f * Smooth(0.05f, 0.4f, v));
    });
}

// --- sprites -----------------------------------------------------------------------------

// Centred coordinates: r is 0 at the centre and 1 at the middle of each edge.
template <class F>
void FillSprite(TextureData& t, F shade) {
    // Corners lie at r = 1.41, outside the circle that touches the edges. A shape that keeps alpha
    // beyond r = 1 can therefore be cut off by the square. Shade is held by reference, which works
    // because Fill finishes before this returns.
    Fill(t, false, [&](float u, float v, Rgb& c, float& a, float&) {
        const float x = u * 2 - 1, y = v * 2 - 1;
        shade(u, v, x, y, std::sqrt(x * x + y * y), c, a);
    });
}

void Particle(TextureData& t) {
    FillSprite(t, [](float, float, float, float, float r, Rgb& c, float& a) {
        // Squaring k makes the alpha reach zero with no slope at r = 1, so no rim shows. Halfway
        // out, k is 0.75 and alpha about 0.56.
        const float k = Clamp01(1 - r * r);
        c = {1, 1, 1};
        a = k * k;
    });
}

void Smoke(TextureData& t) {
    FillSprite(t, [](float u, float v, float, float, float r, Rgb& c, float& a) {
        const float n = Fbm(u, v, 4, 4, 5, 91);
        // Noise stretches the radius, which makes the outline billow: where n is 0.8 the smoke
        // ends at r = 1, and where n is 0.3 it reaches about 1.33. Clamping also keeps the base of
        // the power below from going negative.
        const float k = Clamp01(1 - r * (0.6f + 0.5f * n));
        c = Mul(Rgb{1, 1, 1}, 0.8f + 0.2f * n);
        a = Clamp01(std::pow(k, 1.3f) * (0.45f + 0.75f * n));
    });
}

void Spark(TextureData& t) {
    FillSprite(t, [](float, float, float, float, float r, Rgb& c, float& a) {
        c = {1, 1, 1};
        // The centre adds up to 1.35 and is clamped, which leaves a small solid core. The second
        // term adds a faint halo ending at r = 1; at r = 0.5 the alpha is only about 0.11.
        a = Clamp01(std::exp(-r * r * 14) * 1.2f + Clamp01(1 - r) * 0.15f);
    });
}

// A muzzle flash seen from the front: a hot core with ragged spikes.
void Flash(TextureData& t) {
    FillSprite(t, [](float, float, float x, float y, float r, Rgb& c, float& a) {
        const float ang = std::atan2(y, x);
        // The two terms peak 6 and 10 times per turn. High powers narrow the peaks, and the offset
        // of 0.6 keeps them from coinciding evenly, so the spikes look irregular.
        const float spikes = std::pow(std::fabs(std::cos(ang * 3.0f)), 6.0f) * 0.7f +
                             std::pow(std::fabs(std::cos(ang * 5.0f + 0.6f)), 10.0f) * 0.4f;
        const float core = std::exp(-r * r * 10);
        const float rays = spikes * Clamp01(1 - r) * Clamp01(1 - r);
        c = Mix(Rgb{1, 0.75f, 0.35f}, Rgb{1, 1, 0.9f}, core);
        a = Clamp01(core * 1.3f + rays);
    });
}

// A bullet hole: a black pit, a torn rim and scorch fading out with a rough edge.
void BulletHole(TextureData& t) {
    FillSprite(t, [](float u, float v, float, float, float r, Rgb& c, float& a) {
        const float n = Fbm(u, v, 8, 8, 4, 101);
        // Noise scales the radius by 0.85 to 1.15, and the pit, rim and scorch all use the result,
        // so their edges wobble together.
        const float rr = r * (0.85f + 0.3f * n);
        const float pit = 1 - Smooth(0.16f, 0.22f, rr);
        const float rim = Smooth(0.18f, 0.26f, rr) * (1 - Smooth(0.3f, 0.4f, rr));
        const float scorch = 1 - Smooth(0.25f, 0.95f, rr);
        c = Mix(Rgb{0.18f, 0.16f, 0.14f}, Rgb{0.02f, 0.02f, 0.02f}, pit);
        c = Mix(c, Rgb{0.5f, 0.47f, 0.42f}, rim * 0.5f);
        a = Clamp01(pit + scorch * 0.75f);
    });
}

// Marks per surface: each is a bullet hole as that material breaks, dark enough to read
// from across a room.

// Wood: a torn black hole, a ring of crushed fibre and pale splinters sticking out of it.
void HoleWood(TextureData& t) {
    FillSprite(t, [](float u, float v, float x, float y, float r, Rgb& c, float& a) {
        const float ang = std::atan2(y, x);
        const float n = Fbm(u, v, 8, 8, 4, 121);
        const float rr = r * (0.85f + 0.3f * n);
        const float pit = 1 - Smooth(0.32f, 0.4f, rr);
        const float torn = 1 - Smooth(0.52f, 0.72f, rr);
        // Twelve splinters per turn, bent by the noise. They fade by the plain radius and reach
        // further out than the torn ring, so their tips show pale against the surface.
        const float fibres = std::pow(std::fabs(std::sin(ang * 6 + 4 * n)), 6.0f) * (1 - Smooth(0.45f, 0.92f, r));
        c = Mix(Rgb{0.7f, 0.55f, 0.37f}, Rgb{0.1f, 0.05f, 0.03f}, torn * (1 - fibres * 0.6f));
        c = Mix(c, Rgb{0.02f, 0.01f, 0.01f}, pit);
        a = Clamp01(pit + torn * 0.9f + fibres);
    });
}

// Metal: a punched black pit, a bright bent lip and a ring of heat-blued, scorched steel.
void HoleMetal(TextureData& t) {
    FillSprite(t, [](float u, float v, float, float, float r, Rgb& c, float& a) {
        const float n = Fbm(u, v, 8, 8, 3, 131);
        // The radius varies by only 7 percent either way, against 15 for wood and 25 for stone,
        // which keeps the punched hole nearly round.
        const float rr = r * (0.93f + 0.14f * n);
        const float pit = 1 - Smooth(0.31f, 0.36f, rr);
        // The product of a rising and a falling edge forms a ring, strongest between 0.36 and
        // 0.39, just outside the pit.
        const float lip = Smooth(0.32f, 0.36f, rr) * (1 - Smooth(0.39f, 0.45f, rr)) * (0.6f + 0.4f * n);
        const float scorch = 1 - Smooth(0.45f, 0.92f, rr * (0.8f + 0.4f * n));
        c = Mix(Rgb{0.06f, 0.06f, 0.08f}, Rgb{0.45f, 0.45f, 0.47f}, lip);
        c = Mix(c, Rgb{0.02f, 0.02f, 0.02f}, pit);
        a = Clamp01(pit + lip + scorch * 0.85f);
    });
}

// Stone: a black pit in a chipped grey crater ringed with pale powder and grit.
void HoleStone(TextureData& t) {
    FillSprite(t, [](float u, float v, float, float, float r, Rgb& c, float& a) {
        const float n = Fbm(u, v, 6, 6, 5, 141);
        const float rr = r * (0.75f + 0.5f * n);
        const float pit = 1 - Smooth(0.28f, 0.36f, rr);
        const float crater = 1 - Smooth(0.5f, 0.66f, rr);
        const float powder = 1 - Smooth(0.6f, 0.92f, rr);
        // Grit comes from a threshold on finer noise and only raises alpha, so specks appear in
        // the powder's colour. It uses the unwarped radius and is gone at r = 0.9.
        const float grit = Smooth(0.6f, 0.7f, Fbm(u, v, 16, 16, 2, 142)) * (1 - Smooth(0.5f, 0.9f, r));
        c = Mix(Rgb{0.86f, 0.84f, 0.8f}, Rgb{0.22f, 0.21f, 0.2f}, crater);
        c = Mix(c, Rgb{0.03f, 0.03f, 0.03f}, pit);
        a = Clamp01(pit + crater * 0.9f + powder * 0.45f + grit * 0.6f);
    });
}

// Glass: a small hole in a star of cracks with a ring or two around it.
void HoleGlass(TextureData& t) {
    FillSprite(t, [](float, float, float x, float y, float r, Rgb& c, float& a) {
        const float ang = std::atan2(y, x);
        float crack = 0;
        for (int i = 0; i < 11; ++i) {
            // Cracks start one eleventh of a turn apart and shift by at most 0.6 of that step, so
            // they look random but cannot swap places or coincide.
            const float ca = (float(i) + 0.6f * Rand(i, 0, 151)) * (2 * kPi / 11);
            const float reach = 0.6f + 0.35f * Rand(i, 1, 151);
            // This is the distance to the full line through the centre. The cosine below is
            // positive only on the crack's own side; without that test each crack would also
            // appear mirrored across the hole.
            const float d = std::fabs(std::sin(ang - ca)) * r;
            const float along = std::cos(ang - ca);
            if (along > 0 && r < reach) crack = std::max(crack, (1 - Smooth(0.012f, 0.03f, d)) * (1 - 0.6f * r / reach));
        }
        // The angle is multiplied by whole numbers so that the rings close where atan2 jumps from
        // pi to -pi. A fractional factor would leave a step there.
        const float ringR = 0.3f + 0.02f * std::sin(ang * 5), ring2R = 0.55f + 0.03f * std::sin(ang * 7 + 1);
        const float rings = std::max(1 - Smooth(0.01f, 0.025f, std::fabs(r - ringR)),
                                     0.7f * (1 - Smooth(0.01f, 0.025f, std::fabs(r - ring2R))));
        const float hole = 1 - Smooth(0.1f, 0.13f, r);
        const float frost = (1 - Smooth(0.12f, 0.3f, r)) * 0.9f;
        c = Mix(Rgb{0.92f, 0.95f, 1.0f}, Rgb{0.05f, 0.05f, 0.06f}, hole);
        // The ring factor falls with radius: about 0.6 at the inner ring and 0.1 at the outer one,
        // which is left as a faint trace.
        a = Clamp01(hole + frost + crack * 0.95f + rings * Clamp01(1.2f - r * 2) * 0.8f);
    });
}

// A blade's gash: a long thin cut along v with a bruised edge.
void Gash(TextureData& t) {
    FillSprite(t, [](float u, float v, float x, float y, float, Rgb& c, float& a) {
        const float n = Fbm(u, v, 4, 8, 4, 161);
        const float len = 1 - Smooth(0.7f, 0.95f, std::fabs(y));
        // The gash is widest in the middle and tapers towards the ends. At y = 0 with n = 0.5 the
        // width is 0.245, so the dark cut fades out between 0.086 and 0.135 from the centre line
        // and the bruise by 0.34.
        const float width = 0.22f * (1 - y * y) + 0.05f * n;
        const float cut = (1 - Smooth(width * 0.35f, width * 0.55f, std::fabs(x))) * len;
        const float edge = (1 - Smooth(width * 0.5f, width * 1.4f, std::fabs(x))) * len;
        c = Mix(Rgb{0.4f, 0.33f, 0.27f}, Rgb{0.03f, 0.02f, 0.02f}, cut);
        a = Clamp01(cut + edge * 0.55f);
    });
}

// A blood splat: a lumpy pool with droplets around it.
void Blood(TextureData& t) {
    FillSprite(t, [](float u, float v, float x, float y, float r, Rgb& c, float& a) {
        const float ang = std::atan2(y, x);
        const float lobes = 0.45f + 0.1f * std::sin(ang * 5 + 1) + 0.06f * std::sin(ang * 11 + 2);
        const float n = Fbm(u, v, 6, 6, 4, 111);
        // The pool's edge lies between 0.29 and 0.61 depending on the angle, and the noise moves
        // it by up to 0.1 more.
        float pool = 1 - Smooth(lobes - 0.04f, lobes + 0.04f, r + (n - 0.5f) * 0.2f);
        for (int i = 0; i < 9; ++i) {
            // Droplets sit 0.55 to 0.9 from the centre with a radius of at most 0.08, so the
            // farthest ends at 0.98 and is not clipped by the sprite's edge. Taking the maximum
            // keeps overlaps from getting denser.
            const float da = Rand(i, 0, 112) * 2 * kPi, dr = 0.55f + 0.35f * Rand(i, 1, 112);
            const float dx = x - std::cos(da) * dr, dy = y - std::sin(da) * dr;
            const float size = 0.03f + 0.05f * Rand(i, 2, 112);
            pool = std::max(pool, 1 - Smooth(size * 0.7f, size, std::sqrt(dx * dx + dy * dy)));
        }
        c = Mul(Rgb{0.36f, 0.02f, 0.02f}, 0.7f + 0.5f * n);
        a = pool * (0.85f + 0.15f * n);
    });
}

void White(TextureData& t) {
    Fill(t, false, [](float, float, Rgb& c, float& a, float&) {
        c = {1, 1, 1};
        a = 1;
    });
}

// --- water ---------------------------------------------------------------------------------

// Dark, murky water with wind-blown ripples; the relief carries the ripples.
void Water(TextureData& t) {
    Fill(t, true, [](float u, float v, Rgb& c, float& a, float& height) {
        const float swell = Fbm(u, v, 3, 3, 3, 401);
        // The swell pushes the ripples sideways so that they bunch up. The shift itself tiles and
        // Noise wraps its lattice, so the warped pattern still joins at the edges.
        const float ripple = Fbm(u + 0.15f * swell, v, 8, 8, 4, 409);
        const float crest = Smooth(0.55f, 0.8f, ripple);
        c = Mix({0.035f, 0.06f, 0.06f}, {0.09f, 0.13f, 0.12f}, swell);
        c = Mix(c, {0.22f, 0.27f, 0.26f}, crest * 0.5f);
        a = 0.82f + 0.1f * crest;
        height = 0.3f * swell + 0.7f * ripple;
    });
}

// Light through a rippled surface, bright threads where the waves focus it. The frames
// loop: the warp moves once round a circle over them.
constexpr int kCausticFrames = 8;
void Caustics(TextureData& t, int frame) {
    // Frame 2 is a quarter turn. Frame 8 would equal frame 0, so the loop stops at 7 and no
    // picture is shown twice in a row.
    const float phase = 6.2831853f * float(frame) / kCausticFrames;
    Fill(t, false, [phase](float u, float v, Rgb& c, float& a, float&) {
        const float w = Fbm(u, v, 3, 3, 2, 503);
        // The noise gives each place its own starting angle on the circle, so the threads do not
        // all slide the same way at once.
        const float du = 0.06f * std::cos(phase + 6.2831853f * w), dv = 0.06f * std::sin(phase + 6.2831853f * w);
        const float n1 = Fbm(u + du, v + dv, 5, 5, 3, 509);
        // Uses the same shift turned by 90 degrees, so the two nets of threads move across each
        // other instead of together.
        const float n2 = Fbm(u - dv, v + du, 4, 4, 3, 521);
        // Threads lie where the noise is near 0.5. At exactly 0.5 the base is 1; at 0.55 it is
        // 0.78, and the sixth power cuts that to about 0.23, which keeps the lines thin.
        const float thread = std::pow(Clamp01(1 - std::fabs(2 * n1 - 1) * 2.2f), 6.0f) +
                             0.6f * std::pow(Clamp01(1 - std::fabs(2 * n2 - 1) * 2.6f), 8.0f);
        const float k = 0.18f + 0.82f * Clamp01(thread);
        c = {k * 0.85f, k * 0.97f, k};
        a = 1;
    });
}
// The table stores plain function pointers, which cannot carry a frame number, so each frame gets
// its own instantiation. Changing kCausticFrames also means changing the rows in kBuiltins.
template <int Frame> void CausticsFrame(TextureData& t) { Caustics(t, Frame); }

// Largest side accepted for an image file. At this limit the decoded RGBA pixels take 256 MiB.
constexpr int kMaxTextureSize = 8192;

struct Builtin {
    const char* name;
    int size;
    bool repeat;
    void (*generate)(TextureData&);
};

// Images are square. Repeat is set for patterns that match at opposite edges and left off for
// sprites and the night sky, whose borders are not meant to join.
constexpr Builtin kBuiltins[] = {
    {"wood", 512, true, Wood},         {"stone", 512, true, Stone},         {"metal", 512, true, Metal},
    {"wallpaper", 512, true, Wallpaper}, {"carpet", 512, true, Carpet},     {"plaster", 256, true, Plaster},
    {"tiles", 256, true, Tiles},       {"brick", 512, true, Brick},         {"particle", 64, false, Particle},
    {"smoke", 128, false, Smoke},      {"spark", 64, false, Spark},         {"flash", 128, false, Flash},
    {"bullethole", 128, false, BulletHole}, {"blood", 128, false, Blood},   {"white", 4, true, White},
    {"hole_wood", 128, false, HoleWood}, {"hole_metal", 128, false, HoleMetal}, {"hole_stone", 128, false, HoleStone},
    {"hole_glass", 256, false, HoleGlass}, {"gash", 128, false, Gash},       {"water", 256, true, Water},
    {"nightsky", 512, false, NightSky},
    {"caustics_0", 128, true, CausticsFrame<0>}, {"caustics_1", 128, true, CausticsFrame<1>},
    {"caustics_2", 128, true, CausticsFrame<2>}, {"caustics_3", 128, true, CausticsFrame<3>},
    {"caustics_4", 128, true, CausticsFrame<4>}, {"caustics_5", 128, true, CausticsFrame<5>},
    {"caustics_6", 128, true, CausticsFrame<6>}, {"caustics_7", 128, true, CausticsFrame<7>},
};

// A PNG file texture: the file and the size are read now, the pixels decoded on first use.
std::shared_ptr<const TextureData> PngTexture(const std::string& name, const std::string& path, std::string& error) {
    // The generator shares these bytes, so decoding later needs no second disk read and copying
    // the generator does not copy the file.
    auto bytes = std::make_shared<std::string>();
    if (!ReadContentFile(path, *bytes, error, "texture image")) return nullptr;
    int w = 0, h = 0, n = 0;
    const auto* raw = reinterpret_cast<const stbi_uc*>(bytes->data());
    // The length test must come first: the decoder takes an int, and a larger size would be cut by
    // the cast. Only the image information is read here, not the pixels.
    if (bytes->size() > size_t(INT_MAX) || !stbi_info_from_memory(raw, int(bytes->size()), &w, &h, &n)) {
        error = "'" + path + "': not a readable PNG image for texture '" + name + "'";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > kMaxTextureSize || h > kMaxTextureSize) {
        error = "'" + path + "': texture '" + name + "' is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels; at most " + std::to_string(kMaxTextureSize) + " on a side";
        return nullptr;
    }
    return std::make_shared<TextureData>(name, w, h, true, [path, bytes](TextureData& t) {
        int w2 = 0, h2 = 0, n2 = 0;
        // The file stores its top row first, while v = 0 is the bottom in these textures, so rows
        // are flipped. The switch is global to the decoder and is turned off again right after, or
        // other image loads would come out upside down.
        stbi_set_flip_vertically_on_load(1);
        unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()),
                                                    &w2, &h2, &n2, 4);
        stbi_set_flip_vertically_on_load(0);
        // The texture's size was fixed when the file was opened, so pixels of another size cannot
        // be used. Returning without filling rgba lets Ensure substitute magenta.
        if (!data || w2 != t.width() || h2 != t.height()) {
            Log::Error("'" + path + "': cannot decode the texture image");
            if (data) stbi_image_free(data);
            return;
        }
        // The final argument of 4 in the decode call forces four channels whatever the file holds,
        // which is what this length relies on.
        t.rgba.assign(data, data + size_t(w2) * h2 * 4);
        stbi_image_free(data);
    });
}

std::string BuiltinList() {
    std::string all;
    for (const Builtin& b : kBuiltins) all += std::string(all.empty() ? "" : ", ") + b.name;
    return all;
}

std::shared_ptr<const TextureData> LoadTextureAsset(const std::string& name, const std::string& contentDir,
                                                    std::string& error) {
    // Built-ins come first, so a PNG with the same name as one of them is never opened through
    // this loader.
    if (auto t = BuiltinTexture(name)) return t;
    // The name is checked before it becomes part of a path.
    if (!ValidAssetName(name)) {
        error = "texture '" + ShortText(name) + "': not a texture name (built-in: " + BuiltinList() + ")";
        return nullptr;
    }
    const std::string path = contentDir + "/textures/" + name + ".png";
    std::error_code ec;
    // The error_code form does not throw. A failed check counts as a missing file and ends in the
    // message below.
    if (!std::filesystem::exists(path, ec)) {
        error = "texture '" + name + "': no built-in texture of that name (" + BuiltinList() + ") and no file '" +
                path + "'";
        return nullptr;
    }
    return PngTexture(name, path, error);
}

}  // namespace

void RegisterTextureLoader() { AssetLibrary::RegisterLoader<TextureData>(LoadTextureAsset); }

namespace {

}  // namespace

const std::vector<std::string>& BuiltinTextureNames() {
    // Built once, on the first call, in table order. The list is static, so the returned reference
    // stays valid for later use.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Builtin& b : kBuiltins) n.push_back(b.name);
        return n;
    }();
    return names;
}

std::shared_ptr<const TextureData> BuiltinTexture(const std::string& name) {
    // One shared object per built-in name, kept here after its first request, so its pixels are
    // generated at most once however many users ask for it. Unknown names are not stored.
    static std::map<std::string, std::shared_ptr<const TextureData>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    for (const Builtin& b : kBuiltins)
        if (name == b.name) {
            auto t = std::make_shared<TextureData>(b.name, b.size, b.size, b.repeat, b.generate);
            made[name] = t;
            return t;
        }
    return nullptr;
}

Asset<TextureData> LoadTexture(const std::string& name, const std::string& contentDir, std::string& error) {
    Asset<TextureData> a;
    a.ptr = AssetLibrary::Load<TextureData>(name, contentDir, error);
    // The name is set only on success; on failure the caller gets an asset with a null pointer and
    // finds the reason in error.
    if (a.ptr) a.name = name;
    return a;
}

}  // namespace quill
