// WAV decoding and the named-clip loader.
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/asset.h"
#include "engine/core/paths.h"

namespace quill {
namespace fs = std::filesystem;

namespace {

// Turns WAV bytes into AudioClip objects holding 16-bit samples, whatever integer or float width
// the bytes use. LoadAudioClip checks a clip name, takes the first matching file from
// SoundDirectories and hands its bytes to DecodeWav; FromWav reaches the same decoder with bytes
// already in memory. DecodeWav walks the chunks, validates the format fields and then converts
// sample by sample. Failures return null and put a message in error.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Clamps to -1..1 and scales by 32767, so both ends are symmetric: 1.0 gives 32767, -1.0 gives
// -32767, and 0.5 gives 16384 after rounding 16383.5. NaN is caught first because it would pass
// through the clamp unchanged.
int16_t FromFloat(double v) {
    if (!(v == v)) return 0;  // NaN
    v = v < -1 ? -1 : (v > 1 ? 1 : v);
    return int16_t(std::lround(v * 32767.0));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                                   std::vector<int16_t> data) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = channels;
    clip->frequency = frequency;
    clip->data = std::move(data);
    return clip;
}

namespace {
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& label, std::string& error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        error = "'" + label + "': " + what;
        return nullptr;
    };
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Twelve bytes cover the RIFF tag, a size and the WAVE tag. That size is not used; later
    // checks rely on n.
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return fail("not a WAV file (no RIFF/WAVE header)");

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    // The condition keeps the 8-byte chunk header inside the buffer, so room cannot go below zero.
    // The walk stops at the first data chunk, so a format chunk has to come before it.
    for (size_t at = 12; at + 8 <= n;) {
        const unsigned char* chunk = b + at;
        const uint32_t size = U32(chunk + 4);
        const unsigned char* body = chunk + 8;
        const size_t room = n - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > room) return fail("broken format chunk");
            format = U16(body);
            channels = U16(body + 2);
            rate = U32(body + 4);
            blockAlign = U16(body + 12);
            bits = U16(body + 14);
            if (format == kFormatExtensible) {
                // The sub-format field starts at body + 24 and ends at byte 40, beyond the 16
                // bytes checked above.
                if (size < 40) return fail("broken extensible format chunk");
                format = U16(body + 24);  // the sub-format GUID starts with the plain format tag
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (size > room) return fail("the data chunk runs past the end of the file (truncated?)");
            data = body;
            dataSize = size;
            break;
        }
        // An oversized chunk of another kind only ends the walk; the checks below then report what
        // was not found.
        if (size > room) break;
        // A 5-byte body moves at by 8 + 5 + 1 = 14, and a 6-byte body also by 14.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    if (channels != 1 && channels != 2)
        return fail("has " + std::to_string(channels) + " channels; only mono and stereo are supported");
    if (rate == 0) return fail("sample rate is 0");
    const bool isFloat = format == kFormatFloat;
    if (format != kFormatPcm && !isFloat) {
        std::ostringstream tag;
        tag << "0x" << std::hex << format;
        return fail("unsupported sample format " + tag.str() + " (only PCM and float)");
    }
    const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk) return fail("unsupported " + std::to_string(bits) + "-bit " + (isFloat ? "float" : "integer") + " samples");
    const size_t width = bits / 8;
    // 16-bit stereo needs 2 * 2 = 4 here. The loop below steps by width alone, so a frame with
    // extra padding bytes would be read out of step.
    if (blockAlign != width * channels) return fail("block size does not match channels and sample width");
    const size_t count = dataSize / width;
    if (count == 0 || count < channels) return fail("no samples");

    auto clip = std::make_shared<AudioClip>();
    clip->channels = channels;
    clip->frequency = int(rate);
    // Drops a trailing partial frame: 7 stereo samples become 6, keeping left and right paired.
    clip->data.resize(count - count % channels);
    for (size_t i = 0; i < clip->data.size(); ++i) {
        const unsigned char* s = data + i * width;
        int16_t v = 0;
        if (isFloat) {
            if (bits == 32) {
                float f;
                uint32_t u = U32(s);
                std::memcpy(&f, &u, 4);
                v = FromFloat(f);
            } else {
                double d;
                uint64_t u = uint64_t(U32(s)) | uint64_t(U32(s + 4)) << 32;
                std::memcpy(&d, &u, 8);
                v = FromFloat(d);
            }
        } else if (bits == 8) {
            // Centres on 128 and widens: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            v = int16_t((int(s[0]) - 128) * 256);  // 8-bit WAV is unsigned
        } else if (bits == 16) {
            v = int16_t(U16(s));
        } else if (bits == 24) {
            v = int16_t(uint16_t(s[1] | s[2] << 8));  // the top 16 of 24 bits
        } else {
            v = int16_t(uint16_t(U16(s + 2)));
        }
        clip->data[i] = v;
    }
    return clip;
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string_view bytes, const std::string& label,
                                                    std::string& error) {
    return DecodeWav(bytes, label, error);
}

std::vector<std::string> SoundDirectories(const std::string& contentDir) {
    std::vector<std::string> dirs;
    if (!contentDir.empty()) dirs.push_back(contentDir + "/sounds");
    // A build tree writes the synthesised sounds to <build>/content/sounds, beside (or
    // above) its programs; an install puts them into the content directory itself.
    const std::string generated = FindNearExecutable("content/sounds");
    // Skips the generated directory when it is the same string as the first, so it is not searched
    // or listed in errors twice.
    if (!generated.empty() && (dirs.empty() || generated != dirs[0])) dirs.push_back(generated);
    return dirs;
}

std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& name, const std::string& contentDir,
                                               std::string& error) {
    // Names are relative paths inside the sound directories, never outside them.
    const bool safe = !name.empty() && name[0] != '/' && name.find('\\') == std::string::npos &&
                      ("/" + name + "/").find("/../") == std::string::npos;
    if (!safe) {
        error = "sound '" + name + "': not a valid clip name";
        return nullptr;
    }
    // Both hit and hit.wav open hit.wav; the bare name .wav is too short to count as having the
    // extension.
    const std::string file = name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0 ? name : name + ".wav";
    std::string tried;
    for (const std::string& dir : SoundDirectories(contentDir)) {
        const fs::path path = fs::path(dir) / file;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            tried += (tried.empty() ? "'" : ", '") + dir + "'";
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (!in) {
            error = "'" + path.string() + "': cannot read the file";
            return nullptr;
        }
        auto clip = DecodeWav(ss.str(), path.string(), error);
        // A file that is found but cannot be decoded ends the search; later directories are not
        // tried.
        if (!clip) return nullptr;
        clip->name = name;
        return clip;
    }
    error = "sound '" + name + "': no " + file + " in " + (tried.empty() ? "any sound directory" : tried);
    return nullptr;
}

}  // namespace quill
