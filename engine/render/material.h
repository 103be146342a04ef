// Surface looks: textures (built-in procedural ones or PNG files) and the material a
// renderer draws with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/math.h"

namespace quill {

// An RGBA8 image, generated or decoded on first use so headless runs never pay for it.
// Rows run from v = 0 (the bottom of the image) upwards.
class TextureData {
public:
    using Generator = std::function<void(TextureData& out)>;
    TextureData(std::string name, int width, int height, bool repeat, Generator generate);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Tiles across the surface (surfaces) or stops at the edge (sprites, decals).
    bool repeat() const { return repeat_; }
    const std::vector<uint8_t>& pixels() const;   // width * height * 4 bytes
    // Surface relief, one byte per pixel (0 low, 255 high); empty for flat images.
    const std::vector<uint8_t>& relief() const;

    // Written by generators.
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> heights;

private:
    void Ensure() const;
    std::string name_;
    int width_, height_;
    bool repeat_;
    Generator generate_;
    mutable bool ready_ = false;
};

// The built-in textures: surfaces "wood", "stone", "metal", "wallpaper", "carpet",
// "plaster", "tiles", "brick"; sprites "particle", "smoke", "spark", "flash", "bullethole",
// "blood"; "water", the caustics cookies "caustics_0".."caustics_7"; and "white".
const std::vector<std::string>& BuiltinTextureNames();
// A built-in texture by name; null when there is none.
std::shared_ptr<const TextureData> BuiltinTexture(const std::string& name);

enum class BlendMode { Opaque, Transparent, Additive };

struct Material {
    Color color{1, 1, 1, 1};          // multiplies the texture; alpha is opacity when transparent
    Asset<TextureData> texture;       // none: plain colour
    Vector2 tiling{1, 1};             // texture repeats per UV unit (per metre with worldMapping), > 0
    Vector2 offset{0, 0};             // UV shift, in repeats
    bool worldMapping = false;        // UVs from the world position along the face's main axis
    Color emission{0, 0, 0, 1};       // light the surface gives off itself, added after lighting
    bool transparent = false;         // alpha-blended, drawn after opaque surfaces, far to near
    bool additive = false;            // adds its colour (flashes, glows); drawn as transparent
    bool unlit = false;               // colour and texture as they are, no lights, no shadows
    bool doubleSided = false;         // both faces drawn (quads, leaves, cloth)
    float smoothness = 0.2f;          // 0 matte .. 1 glossy highlight
    float bump = 1;                   // 0 flat .. 4, strength of the texture's relief

    BlendMode blend() const {
        return additive ? BlendMode::Additive : transparent ? BlendMode::Transparent : BlendMode::Opaque;
    }

    static void Describe(Fields<Material>& f) {
        f("color", &Material::color)("texture", &Material::texture)("tiling", &Material::tiling)(
            "offset", &Material::offset)("worldMapping", &Material::worldMapping)("emission", &Material::emission)(
            "transparent", &Material::transparent)("additive", &Material::additive)("unlit", &Material::unlit)(
            "doubleSided", &Material::doubleSided)("smoothness", &Material::smoothness)("bump", &Material::bump);
    }
};

// A texture by name for code that sets materials at run time: a built-in name or
// contentDir/textures/NAME.png; empty with error set when there is neither.
Asset<TextureData> LoadTexture(const std::string& name, const std::string& contentDir, std::string& error);

}  // namespace quill
