// Reading WAV files and finding clips by name, with the errors broken files give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/assets/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12.
void Put16(std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v)), Put16(s, uint16_t(v >> 16)); }

// The defaults describe a valid mono 16-bit file, so a test names only what it changes. Designated
// initialisers must follow the order of these fields, so reordering them breaks the tables below.
struct WavLayout {
    uint16_t format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    // Written only when format is 0xFFFE; otherwise it has no effect.
    uint16_t subFormat = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    std::string samples;  // raw sample bytes
    bool listChunk = false;
};

// Builds a RIFF/WAVE file the way common writers do (optionally with an odd-sized LIST chunk).
std::string Wav(const WavLayout& w) {
    std::string fmt;
    Put16(fmt, w.format);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    // Bytes per second, then bytes per frame. 16-bit stereo at 8000 Hz gives 32000 and 4.
    Put32(fmt, w.rate * w.channels * w.bits / 8);
    Put16(fmt, uint16_t(w.channels * w.bits / 8));
    Put16(fmt, w.bits);
    if (w.format == 0xFFFE) {
        // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask, 2 of
        // sub-format and 14 fixed bytes make 22.
        Put16(fmt, 22);
        Put16(fmt, w.bits);
        Put32(fmt, w.channels == 2 ? 3 : 4);
        Put16(fmt, w.subFormat);
        // The length is given explicitly because the bytes begin with a zero, which would end a
        // plain C string at once.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVEfmt ";
    Put32(body, uint32_t(fmt.size()));
    body += fmt;
    if (w.listChunk) {
        body += "LIST";
        // The size says 3 although 4 bytes follow, as the padding byte is not counted. A reader
        // that advances by the size alone would miss the next chunk by one byte.
        Put32(body, 3);
        body += std::string("abc\0", 4);  // padded to even
    }
    body += "data";
    Put32(body, uint32_t(w.samples.size()));
    body += w.samples;
    std::string out = "RIFF";
    // Counts what follows this field, including the "WAVE" tag, but not the "RIFF" tag or the size
    // itself.
    Put32(out, uint32_t(body.size()));
    return out + body;
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

std::string Floats(std::initializer_list<float> v) {
    std::string s;
    for (float f : v) {
        uint32_t u;
        // Copies the bit pattern instead of converting the value, and Put32 then fixes the byte
        // order. 0.5 is 0x3F000000 and is written as 00 00 00 3F.
        std::memcpy(&u, &f, 4);
        Put32(s, u);
    }
    return s;
}

// Here samples counts per channel, while data holds the channels interleaved: two stereo samples
// make four entries.
struct FormatCase {
    const char* what;
    WavLayout layout;
    int channels, samples;
    std::vector<int16_t> data;
};

TEST(WavFile, DecodesEverySampleFormatToSixteenBits) {
    // 8-bit samples are centred on 128, so 255 gives (255 - 128) * 256 = 32512. 24-bit and 32-bit
    // integers keep their top 16 bits: 0x1234AA becomes 0x1234. Floats are clamped to -1..1 and
    // scaled by 32767, so 0.5 rounds to 16384, -1 gives -32767 and 2 gives 32767.
    const FormatCase cases[] = {
        {"8-bit unsigned", {.bits = 8, .samples = Bytes({128, 255, 0})}, 1, 3, {0, 32512, -32768}},
        {"16-bit stereo", {.channels = 2, .samples = Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F})}, 2, 2,
         {1, -1, -32768, 32767}},
        {"24-bit", {.bits = 24, .samples = Bytes({0xAA, 0x34, 0x12, 0x00, 0x00, 0x80})}, 1, 2, {0x1234, -32768}},
        {"32-bit integer", {.bits = 32, .samples = Bytes({0, 0, 0x00, 0x40, 0, 0, 0x00, 0xC0})}, 1, 2, {16384, -16384}},
        {"32-bit float, clamped", {.format = 3, .bits = 32, .samples = Floats({0.5f, -1.0f, 2.0f})}, 1, 3,
         {16384, -32767, 32767}},
        {"extensible 16-bit", {.format = 0xFFFE, .channels = 2, .samples = Bytes({0x10, 0x00, 0x20, 0x00})}, 2, 1, {16, 32}},
        {"extensible float", {.format = 0xFFFE, .subFormat = 3, .bits = 32, .samples = Floats({-0.5f})}, 1, 1, {-16384}},
        {"with a padded LIST chunk", {.samples = Bytes({0x05, 0x00}), .listChunk = true}, 1, 1, {5}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::FromWav(Wav(c.layout), "test.wav", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frequency, 8000);
        EXPECT_EQ(clip->samples(), c.samples);
        EXPECT_FLOAT_EQ(clip->length(), c.samples / 8000.0f);
        EXPECT_EQ(clip->data, c.data);
    }
}

struct BrokenCase {
    const char* what;
    // Whole file contents rather than a layout, because some cases are damaged after Wav has built
    // them.
    std::string bytes;
    const char* error;
};

TEST(WavFile, BrokenFilesSayWhatIsWrong) {
    std::string truncated = Wav({.samples = Bytes({1, 0, 2, 0})});
    // The data chunk still announces 4 bytes, but only 2 are left.
    truncated.resize(truncated.size() - 2);
    std::string noData = Wav({.samples = ""});
    // With no samples the last 8 bytes are the "data" tag and its size, so the chunk disappears
    // completely. The "empty" case keeps the chunk with size 0 and gets a different message.
    noData.resize(noData.size() - 8);
    const BrokenCase cases[] = {
        {"not RIFF", "hello, this is text", "not a WAV file"},
        {"truncated data", truncated, "runs past the end of the file"},
        {"no data chunk", noData, "no data chunk"},
        {"three channels", Wav({.channels = 3, .samples = Bytes({0, 0, 0, 0, 0, 0})}), "has 3 channels"},
        {"ADPCM", Wav({.format = 2, .bits = 4, .samples = Bytes({0, 0})}), "unsupported sample format 0x2"},
        {"12-bit", Wav({.bits = 12, .samples = Bytes({0, 0})}), "unsupported 12-bit integer"},
        {"empty", Wav({.samples = ""}), "no samples"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::FromWav(c.bytes, "sounds/bad.wav", error));
        EXPECT_NE(error.find("'sounds/bad.wav': "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Builds a temporary content folder for each test. The asset cache is shared across tests, so it
// is cleared before and after; otherwise a clip from a deleted folder could still be handed out.
class ClipLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("quill-clips-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sounds" / "steps");
        AssetLibrary::ClearCache();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        AssetLibrary::ClearCache();
    }
    void Write(const std::string& relative, const std::string& bytes) {
        // Binary mode keeps sample bytes that look like line ends unchanged. The folder must
        // already exist, and SetUp creates only sounds/ and sounds/steps/.
        std::ofstream(dir_ / relative, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(ClipLoaderTest, FindsClipsByNameInTheContentSounds) {
    Write("sounds/steps/wood_1.wav", Wav({.samples = Bytes({1, 0, 2, 0})}));
    for (const char* name : {"steps/wood_1", "steps/wood_1.wav"}) {
        std::string error;
        auto clip = AssetLibrary::Load<AudioClip>(name, dir_.string(), error);
        ASSERT_TRUE(clip) << error;
        // The clip carries the name it was asked for, with the extension if the caller gave one.
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->samples(), 2);
    }
    std::string error;
    // Compares the two results themselves, not their contents: the second load has to return the
    // clip already in the cache.
    EXPECT_EQ(AssetLibrary::Load<AudioClip>("steps/wood_1", dir_.string(), error),
              AssetLibrary::Load<AudioClip>("steps/wood_1", dir_.string(), error))
        << "loaded twice";
}

TEST_F(ClipLoaderTest, MissingAndUnsafeNamesAreErrors) {
    std::string error;
    EXPECT_FALSE(LoadAudioClip("no_such_clip", dir_.string(), error));
    EXPECT_NE(error.find("sound 'no_such_clip': no no_such_clip.wav in '" + (dir_ / "sounds").string() + "'"),
              std::string::npos)
        << error;
    // Covers a climb at the start, an absolute path and a climb hidden in the middle. These are
    // rejected as names, with a different message from that of a missing file.
    for (const char* bad : {"../secret", "/etc/passwd", "a/../../b", ""}) {
        EXPECT_FALSE(LoadAudioClip(bad, dir_.string(), error)) << bad;
        EXPECT_NE(error.find("not a valid clip name"), std::string::npos) << error;
    }
    // The right first tag, but nothing after it, so the file is found and then fails to decode.
    Write("sounds/broken.wav", "RIFF");
    EXPECT_FALSE(LoadAudioClip("broken", dir_.string(), error));
    EXPECT_NE(error.find("broken.wav': not a WAV file"), std::string::npos) << error;
}

TEST_F(ClipLoaderTest, SceneFieldsNameClipsAndMissingOnesFailTheLoad) {
    Write("sounds/click.wav", Wav({.samples = Bytes({1, 0})}));
    TestWorld t;
    // Must be set before Load, as clip names in the scene are looked up under this folder.
    t.world.contentDir = dir_.string();
    ASSERT_EQ(t.Load(R"([{ "name": "Menu", "components": [ { "type": "AudioSource", "clip": "click", "playOnAwake": false } ] }])"), "");
    ASSERT_TRUE(t.Get<AudioSource>("Menu")->clip);
    EXPECT_EQ(t.Get<AudioSource>("Menu")->clip->name, "click");

    // A second world, so the "Menu" loaded above cannot be mistaken for an object left by the
    // failed load.
    TestWorld u;
    u.world.contentDir = dir_.string();
    const std::string error = u.Load(R"([{ "name": "Menu", "components": [ { "type": "AudioSource", "clip": "clik" } ] }])");
    EXPECT_NE(error.find("object 'Menu', component 'AudioSource', field 'clip'"), std::string::npos) << error;
    EXPECT_NE(error.find("sound 'clik'"), std::string::npos) << error;
    EXPECT_EQ(u.Find("Menu"), nullptr) << "half-loaded scene";
}

// The build renders the game's sounds; the loader finds them with no content copy.
TEST_F(ClipLoaderTest, FindsTheGeneratedSounds) {
    const std::vector<std::string> dirs = SoundDirectories(dir_.string());
    ASSERT_EQ(dirs.size(), 2u);
    // The sounds come from a separate build target, so their absence skips the test instead of
    // failing it.
    if (!fs::exists(fs::path(dirs[1]) / "ui_click.wav"))
        GTEST_SKIP() << "the generated sounds are not built yet (target quill_sounds): " << dirs[1];
    // Every clip the synthesiser writes decodes.
    int clips = 0;
    for (const auto& entry : fs::directory_iterator(dirs[1])) {
        if (entry.path().extension() != ".wav") continue;
        std::string error;
        // The content folder has no clips of its own in this test, so each name has to be resolved
        // through the generated directory.
        auto clip = LoadAudioClip(entry.path().stem().string(), dir_.string(), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->frequency, 44100) << clip->name;
        EXPECT_GT(clip->length(), 0.01f) << clip->name;
        ++clips;
    }
    // Without a minimum count, a nearly empty directory would let the loop pass having checked
    // almost nothing.
    EXPECT_GT(clips, 10);
}

}  // namespace
}  // namespace quill
