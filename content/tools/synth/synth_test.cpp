// Runs quill_synth and checks what the game will load: every clip, well-formed, audible and stable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "clips.h"
#include "master.h"
#include "meter.h"

namespace fs = std::filesystem;
namespace synth = quill::synth;

namespace {

// The clips the game asks for by name.
std::vector<std::string> expected_clips() {
    // A name must match both the clip's file stem and what the tool renders, since later tests
    // load name + ".wav". The first loop gives 9 surfaces times 4 takes, step_wood_1 to
    // step_gravel_4 among them.
    std::vector<std::string> names;
    for (const char* s : {"wood", "stone", "metal", "dirt", "sand", "grass", "gravel", "water", "carpet"})
        for (int v = 1; v <= 4; ++v) names.push_back(std::string("step_") + s + "_" + std::to_string(v));
    for (const char* s : {"wood", "stone", "metal", "dirt", "water"}) names.push_back(std::string("land_") + s);
    for (const char* n : {"shot_pistol", "shot_rifle", "shot_shotgun", "shot_smg", "shot_sniper", "bow_release",
                          "dry_fire", "reload_mag_out", "reload_mag_in", "reload_shell", "reload_bolt", "weapon_raise",
                          "weapon_holster", "flashlight_click", "sights_up", "sights_down", "melee_swing", "melee_hit", "grenade_pin",
                          "bullet_time_enter", "bullet_time_exit"})
        names.push_back(n);
    for (const char* s : {"wood", "metal", "stone", "dirt", "flesh", "glass", "water", "sand", "grass", "gravel"})
        names.push_back(std::string("impact_") + s);
    for (const char* s : {"wood", "metal", "stone", "dirt", "flesh", "glass"}) names.push_back(std::string("impact_") + s + "_2");
    for (const char* s : {"wood", "metal", "stone", "dirt"}) names.push_back(std::string("melee_impact_") + s);
    for (const char* n : {"shell_bounce_1", "shell_bounce_2", "shell_bounce_3", "explosion_1", "explosion_2",
                          "breath_heavy", "pain_1", "pain_2", "pain_3", "death", "heartbeat", "swim_stroke_1",
                          "swim_stroke_2", "gasp", "drown_gulp", "jump", "crouch_cloth", "scream_1", "scream_2",
                          "monster_growl", "monster_step_1", "monster_step_2", "ghost_whisper_1", "ghost_whisper_2",
                          "ghost_whisper_3", "ghost_wail", "door_creak_open", "door_creak_close", "door_locked",
                          "door_unlock", "chest_open", "pickup_item", "pickup_ammo", "pickup_health", "eat", "drink",
                          "glass_break", "wood_break", "water_splash", "bubbles", "elevator_hum", "puzzle_solved",
                          "clock_tick", "wave_toll", "wave_cleared", "ui_click", "ui_hover", "ui_buy", "ui_denied", "ui_beep", "ui_invulnerable", "ui_give_all", "hit_marker", "quiz_tick",
                          "amb_hotel", "amb_storm", "amb_tension", "amb_underwater", "pottery_break", "mine_beep",
                          "crush_squish", "fire_crackle"})
        names.push_back(n);
    return names;
}

// rfind with start position 0 can match at the front and nowhere else, so this is a prefix test
// that does not scan the whole name.
bool is_ambience(const std::string& name) { return name.rfind("amb_", 0) == 0; }
// Decides which rules a clip is held to. Loops skip the fade-out test, get the seam test and are
// metered as loops, so a new looping clip has to be added here or it will be judged as a one-shot.
bool is_loop(const std::string& name) {
    return is_ambience(name) || name == "heartbeat" || name == "elevator_hum" || name == "breath_heavy" ||
           name == "fire_crackle";
}

// A file that cannot be opened comes back as an empty vector, which parse_wav turns into a "not
// RIFF/WAVE" error instead of an exception.
std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A WAV file read independently of the tool's writer: chunks walked, not assumed.
struct Wav {
    // Stays false until a data chunk has been decoded, so callers check it before they touch ch.
    bool ok = false;
    std::string error;
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::vector<int>> ch;  // samples per channel
    double seconds() const { return ch.empty() ? 0.0 : double(ch[0].size()) / rate; }
};

// Little-endian read of up to 4 bytes, taken from the highest address down: 44 AC 00 00 becomes
// 0x0000AC44, which is 44100. The caller must make sure that at + bytes lies within the buffer.
uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

Wav parse_wav(const std::vector<uint8_t>& b) {
    Wav w;
    // Returns a copy of w with the fields read so far, and clears ok again in case a data chunk
    // was accepted before a later chunk turned out bad.
    auto fail = [&](const char* why) {
        w.ok = false;
        w.error = why;
        return w;
    };
    // The length test comes first, so a tag near the end of the buffer compares as absent and
    // nothing past the end is read.
    auto tag = [&](std::size_t at, const char* t) { return at + 4 <= b.size() && std::equal(t, t + 4, b.begin() + std::ptrdiff_t(at)); };
    if (b.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) return fail("not RIFF/WAVE");
    // The RIFF size field leaves out its own 4 bytes and the 4 of the tag before it, so a
    // 1044-byte file must say 1036.
    if (le(b, 4, 4) + 8 != b.size()) return fail("RIFF size does not match the file");
    bool have_fmt = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le(b, at + 4, 4);
        // Checked before the payload is looked at, so a data chunk with an inflated size is
        // rejected before its samples are read.
        if (at + 8 + size > b.size()) return fail("chunk runs past the end");
        if (tag(at, "fmt ")) {
            w.format = int(le(b, at + 8, 2));
            w.channels = int(le(b, at + 10, 2));
            w.rate = int(le(b, at + 12, 4));
            const uint32_t byte_rate = le(b, at + 16, 4), align = le(b, at + 20, 2);
            w.bits = int(le(b, at + 22, 2));
            // Both fields can be derived from the others: 16-bit mono at 44100 Hz needs align 2
            // and byte rate 88200, stereo needs 4 and 176400. A player may trust either one, so
            // they have to agree.
            if (align != uint32_t(w.channels * w.bits / 8) || byte_rate != align * uint32_t(w.rate))
                return fail("inconsistent fmt chunk");
            have_fmt = true;
        } else if (tag(at, "data")) {
            // Decoding needs the channel count and sample width, so fmt has to come first. The
            // loop below reads two bytes per sample and takes a remainder by the channel count,
            // hence 16 bits and at least one channel.
            if (!have_fmt || w.bits != 16 || w.channels < 1) return fail("data before a 16-bit fmt");
            if (size % uint32_t(2 * w.channels)) return fail("partial frame");
            w.ch.assign(std::size_t(w.channels), {});
            // Samples are interleaved, so in stereo the even ones go to channel 0 and the odd ones
            // to channel 1. The cast through int16_t restores the sign: 0xFFFF becomes -1, not
            // 65535.
            for (std::size_t i = 0; i < size / 2; ++i)
                w.ch[i % std::size_t(w.channels)].push_back(int(int16_t(uint16_t(le(b, at + 8 + 2 * i, 2)))));
            w.ok = true;
        }
        // RIFF pads an odd-sized chunk with one byte that its size does not count: a chunk of size
        // 5 advances by 14. Without the pad the next tag would be read one byte early.
        at += 8 + size + (size & 1);
    }
    if (!w.ok && w.error.empty()) w.error = "no data chunk";
    return w;
}

// Result is in 16-bit sample units, not 0 to 1. An empty vector gives 0, because the divisor is
// held at 1 or more.
double rms_of(const std::vector<int>& x) {
    double e = 0.0;
    for (int v : x) e += double(v) * v;
    return std::sqrt(e / double(std::max<std::size_t>(1, x.size())));
}

// Crossings per second / 2: a rough brightness.
double zero_cross_hz(const std::vector<int>& x, int rate) {
    std::size_t n = 0;
    // Zero counts as positive, so a run of silence adds no crossings. The comparison yields 0 or
    // 1, which is added directly.
    for (std::size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0) != (x[i] < 0);
    // A tone crosses zero twice per cycle, hence the halving: 2000 crossings in one second read as
    // 1000 Hz.
    return double(n) * rate / double(x.size()) / 2.0;
}

// Brings parsed samples back to the -1 to 1 scale the meter works in, -32768 becoming -1.0. A mono
// file leaves the right channel unfilled, and channels past the second are ignored.
synth::Sound as_sound(const Wav& w, bool loop) {
    synth::Sound s;
    s.loop = loop;
    for (std::size_t c = 0; c < w.ch.size() && c < 2; ++c) {
        synth::Buf& b = c == 0 ? s.left : s.right;
        for (int v : w.ch[c]) b.push_back(v / 32768.0);
    }
    return s;
}

// Works on the half-open range [from, to). Ten times the log of the mean square equals twenty
// times the log of the RMS. The 1e-20 floor makes pure silence -200 dB, the same value
// ends_with_click starts from.
double rms_db(const synth::Buf& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i) e += x[i] * x[i];
    return 10.0 * std::log10(std::max(e / double(std::max<std::size_t>(1, to - from)), 1e-20));
}

// A clip clicks at its end when it stops short of silence: the last sample still away from
// zero, or its last 5 ms within 30 dB of its loudest 10 ms.
bool ends_with_click(const synth::Buf& x) {
    const std::size_t k = synth::frames(0.01), tail = synth::frames(0.005);
    // With less than 20 ms there is no room to tell a tail from the body, so such a clip is
    // reported as clicking.
    if (x.size() < 2 * k) return true;
    double loudest = -200.0;
    // Windows overlap by half, so a short burst that straddles one window's edge falls more fully
    // inside the next and its level is not underestimated.
    for (std::size_t at = 0; at + k <= x.size(); at += k / 2) loudest = std::max(loudest, rms_db(x, at, at + k));
    // The two conditions catch different things. With a loudest window of -12 dB the tail must be
    // at -42 dB or lower. A lone last sample of 0.02 averages to about -57 dB over 5 ms and would
    // slip past that, so it is tested by itself.
    return std::abs(x.back()) > 0.01 || rms_db(x, x.size() - tail, x.size()) > loudest - 30.0;
}

// Tests that only read share one directory through rendered() and must not change it. Tests that
// alter files render into their own fresh_dir(), whose name prefix lets the suite's teardown find
// it.
class SynthTest : public ::testing::Test {
protected:
    // The process id separates test programs running at once, and the counter separates calls
    // within one. The directory is cleared of leftovers but not created, so the tool has to create
    // it.
    static fs::path fresh_dir(const std::string& tag) {
        static int counter = 0;
        const fs::path dir = fs::temp_directory_path() /
                             ("quill_synth_test_" + std::to_string(::getpid()) + "_" + tag + std::to_string(counter++));
        fs::remove_all(dir);
        return dir;
    }
    static void render(const fs::path& dir) {
        const std::string cmd = std::string("\"") + QUILL_SYNTH_EXE + "\" \"" + dir.string() + "\" > /dev/null";
        // ASSERT leaves just this function, which must therefore return void. The calling test
        // carries on after a failed render and fails again on the files it misses.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // What the tests that only read clips read: the build's own render of them (made by this
    // same tool before any test runs), or a fresh one when the build has none.
    static const fs::path& rendered() {
        static fs::path dir;
        if (dir.empty()) {
            dir = QUILL_BUILT_SOUNDS;
            // One clip stands for the whole set: if it is there, the build's directory is used as
            // it is. The choice is kept in the static for the rest of the process, so at most one
            // fallback render is made.
            if (!fs::exists(dir / "shot_pistol.wav")) {
                dir = fresh_dir("main");
                render(dir);
            }
        }
        return dir;
    }
    static Wav load(const std::string& name) { return parse_wav(read_file(rendered() / (name + ".wav"))); }
    // Runs once after the suite's last test. The underscore after the process id keeps process 12
    // from deleting the directories of process 123, and errors from opening the temp directory or
    // deleting are ignored.
    static void TearDownTestSuite() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
            if (e.path().filename().string().rfind("quill_synth_test_" + std::to_string(::getpid()) + "_", 0) == 0)
                fs::remove_all(e.path(), ec);
    }
};

TEST_F(SynthTest, EveryClipIsAWellFormedAudibleUnclippedWav) {
    for (const auto& name : expected_clips()) {
        SCOPED_TRACE(name);
        const fs::path path = rendered() / (name + ".wav");
        ASSERT_TRUE(fs::exists(path));
        const Wav w = parse_wav(read_file(path));
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.channels, is_ambience(name) ? 2 : 1);

        const double s = w.seconds();
        if (is_ambience(name)) {
            EXPECT_GE(s, 8.0);
            EXPECT_LE(s, 10.0);
        } else if (name == "breath_heavy") {
            EXPECT_NEAR(s, 2.0, 0.5);
        } else {
            // The 40 ms floor is also twice the length that ends_with_click needs to judge a clip.
            EXPECT_GE(s, 0.04);
            EXPECT_LE(s, is_loop(name) ? 10.0 : 5.0);
        }

        int peak = 0;
        for (const auto& c : w.ch) {
            for (int v : c) peak = std::max(peak, std::abs(v));
            // -40 dB is an RMS of 1% of full scale, about 328 sample units. An all-zero channel
            // gives minus infinity and fails too.
            EXPECT_GT(20.0 * std::log10(rms_of(c) / 32768.0), -40.0) << "nearly silent";
            double mean = 0.0;
            for (int v : c) mean += v;
            EXPECT_LT(std::abs(mean / double(c.size())), 0.001 * 32768.0) << "DC offset";
            // A clipped waveform sits flat on its peak for several samples.
            int flat = 0, longest = 0;
            // flat counts the current run of samples at 32000 or above and drops to 0 at the first
            // lower one, while longest keeps the record. The values 32000, 32100, 32050, 10 give a
            // run of 3, which fails.
            for (int v : c) longest = std::max(longest, flat = std::abs(v) >= 32000 ? flat + 1 : 0);
            EXPECT_LT(longest, 3) << "flat-topped";
        }
        // Leaves 0.05 dB of slack over the -1 dBFS ceiling, so the largest sample allowed is about
        // 29370.
        EXPECT_LE(20.0 * std::log10(peak / 32768.0), -0.95) << "peak above -1 dBFS";
    }
}

TEST_F(SynthTest, OneShotsFadeInAndOutWithoutAClick) {
    for (const auto& name : expected_clips()) {
        // A loop is cut wherever its end meets its start, so it has no reason to be quiet at
        // either edge.
        if (is_loop(name)) continue;
        SCOPED_TRACE(name);
        const Wav w = load(name);
        ASSERT_TRUE(w.ok) << w.error;
        const auto& x = w.ch[0];
        // 330 is about 1% of full scale, the same limit ends_with_click sets for the last sample.
        EXPECT_LT(std::abs(x.front()), 330) << "starts with a click";
        EXPECT_FALSE(ends_with_click(as_sound(w, false).left));
    }
    // The check itself: a tone cut off at full level clicks; mastered, it does not.
    synth::Sound cut = synth::one_shot(synth::Buf(synth::frames(0.3)));
    // 0.3 s holds 132 whole cycles, so the tone stops close to a zero crossing. Its last 5 ms are
    // still as loud as the rest, which is what the level condition has to notice.
    for (std::size_t i = 0; i < cut.left.size(); ++i) cut.left[i] = 0.5 * std::sin(synth::kTwoPi * 440.0 * synth::time_of(i));
    cut.left.front() = 0.0;
    EXPECT_TRUE(ends_with_click(cut.left));
    synth::master(cut, synth::Category::Ui);
    EXPECT_FALSE(ends_with_click(cut.left));
}

TEST_F(SynthTest, LoopsJoinWithoutASeam) {
    for (const auto& name : expected_clips()) {
        if (!is_loop(name)) continue;
        SCOPED_TRACE(name);
        const Wav w = load(name);
        ASSERT_TRUE(w.ok) << w.error;
        for (const auto& x : w.ch) {
            // The jump from the last sample back to the first must look like any other step.
            std::vector<int> steps;
            for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
            std::sort(steps.begin(), steps.end());
            // This is the 99.9th percentile of the steps, not the median. In a 10 s loop about 440
            // larger steps are set aside, so a few sharp transients cannot raise the limit and
            // hide a bad seam.
            const int typical = steps[steps.size() * 999 / 1000];
            // The floor of 50, about 0.15% of full scale, keeps a very quiet or smooth loop from
            // failing over a jump nobody would hear.
            EXPECT_LE(std::abs(x.front() - x.back()), std::max(typical, 50));
            // And the level must carry on: no fade down into the seam and back up.
            const std::size_t k = std::size_t(w.rate / 10);
            const std::vector<int> head(x.begin(), x.begin() + std::ptrdiff_t(k)), tail(x.end() - std::ptrdiff_t(k), x.end());
            // Limited to the steady loops. A heartbeat, a breath or a crackle can be loud at one
            // edge and quiet at the other and still join properly.
            if (is_ambience(name) || name == "elevator_hum") {
                const double a = rms_of(head), b = rms_of(tail);
                EXPECT_LT(std::max(a, b) / std::max(1.0, std::min(a, b)), 2.0);
            }
        }
    }
}

TEST_F(SynthTest, VariationsAreDifferentTakes) {
    std::map<std::string, std::vector<std::string>> families;
    for (const auto& name : expected_clips()) {
        const auto cut = name.find_last_of('_');
        // step_wood_3 goes into family step_wood, while ui_click has no digit after its last
        // underscore and is left out. The cast matters because isdigit is undefined for negative
        // char values.
        if (cut != std::string::npos && std::isdigit(static_cast<unsigned char>(name[cut + 1])))
            families[name.substr(0, cut)].push_back(name);
    }
    // Guards the test itself: if the naming changed and grouping found nothing, the loops below
    // would pass without comparing a single pair.
    ASSERT_GE(families.size(), 15u);
    for (const auto& [family, members] : families) {
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                SCOPED_TRACE(members[i] + " vs " + members[j]);
                const Wav a = load(members[i]), b = load(members[j]);
                ASSERT_TRUE(a.ok && b.ok);
                const auto& x = a.ch[0];
                const auto& y = b.ch[0];
                double xy = 0.0, xx = 0.0, yy = 0.0;
                for (std::size_t k = 0; k < std::min(x.size(), y.size()); ++k) {
                    xy += double(x[k]) * y[k];
                    xx += double(x[k]) * x[k];
                    yy += double(y[k]) * y[k];
                }
                // Correlation normalised by both energies, over the shorter clip's length. A take
                // that is merely twice as loud still scores 1.0, and the absolute value catches an
                // inverted copy as well.
                EXPECT_LT(std::abs(xy) / std::sqrt(xx * yy), 0.9) << "a copy, not a variation";
            }
    }
}

// Broad strokes of the sound design that a broken filter or envelope would upset.
TEST_F(SynthTest, SurfacesAndEffectsHaveTheirCharacter) {
    // Averages the zero-crossing rate over several takes so that one odd take does not decide a
    // comparison. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto brightness = [](std::initializer_list<const char*> names) {
        double sum = 0.0;
        for (const char* n : names) {
            const Wav w = load(n);
            EXPECT_TRUE(w.ok) << n;
            if (w.ok) sum += zero_cross_hz(w.ch[0], w.rate);
        }
        return sum / double(names.size());
    };
    const double carpet = brightness({"step_carpet_1", "step_carpet_2", "step_carpet_3", "step_carpet_4"});
    const double gravel = brightness({"step_gravel_1", "step_gravel_2", "step_gravel_3", "step_gravel_4"});
    const double sand = brightness({"step_sand_1", "step_sand_2", "step_sand_3", "step_sand_4"});
    // The checks compare ratios, which leaves room to retune the sounds: a carpet average of 400
    // Hz asks for gravel above 1200 Hz.
    EXPECT_LT(carpet * 3.0, gravel) << "carpet should be muffled next to gravel";
    EXPECT_LT(carpet * 3.0, sand);
    EXPECT_LT(brightness({"explosion_1", "explosion_2"}) * 4.0, brightness({"glass_break", "impact_glass"}));
    EXPECT_LT(brightness({"heartbeat"}), 150.0) << "a heartbeat is a low thump";
    EXPECT_LT(brightness({"monster_growl"}) * 1.2, brightness({"scream_1", "scream_2"}));
    EXPECT_LT(brightness({"ui_denied"}) * 3.0, brightness({"hit_marker"}));
    EXPECT_LT(brightness({"drown_gulp"}) * 2.0, brightness({"impact_water"})) << "under water is muffled";

    // A gunshot is a sharp transient: its loudest 10 ms come in the first 30 ms and tower over the tail.
    for (const char* shot : {"shot_pistol", "shot_rifle", "shot_shotgun", "shot_smg", "shot_sniper"}) {
        SCOPED_TRACE(shot);
        const Wav w = load(shot);
        ASSERT_TRUE(w.ok);
        const auto& x = w.ch[0];
        const std::size_t k = std::size_t(w.rate / 100);
        std::size_t loudest = 0;
        double best = 0.0;
        for (std::size_t s = 0; s + k <= x.size(); s += k) {
            const double r = rms_of(std::vector<int>(x.begin() + std::ptrdiff_t(s), x.begin() + std::ptrdiff_t(s + k)));
            if (r > best) best = r, loudest = s;
        }
        // loudest is the start of a 10 ms window, so the starts 0, k and 2k pass, which together
        // cover the first 30 ms.
        EXPECT_LT(loudest, 3 * k);
        const std::vector<int> late(x.begin() + std::ptrdiff_t(x.size() / 2), x.end());
        // The loudest window must be 8 times the RMS of the clip's second half, about 18 dB.
        EXPECT_GT(best, 8.0 * rms_of(late));
    }
}

// The meter against tones of known loudness: a 997 Hz sine of amplitude A reads
// -3.01 + 20 log10(A) LUFS; the weighting lifts the top and drops the bottom; the gates
// keep silence and near-silence out of a clip's integrated loudness.
TEST(SynthMeter, ReadsTonesOfKnownLoudness) {
    auto tone = [](double hz, double amp, double seconds, bool loop = false) {
        synth::Sound s;
        s.loop = loop;
        s.left.resize(synth::frames(seconds));
        for (std::size_t i = 0; i < s.left.size(); ++i) s.left[i] = amp * std::sin(synth::kTwoPi * hz * synth::time_of(i));
        return s;
    };
    // Takes its first argument by value, so the joined sound is a new one and neither input
    // changes.
    auto then = [](synth::Sound a, const synth::Sound& b) {
        a.left.insert(a.left.end(), b.left.begin(), b.left.end());
        return a;
    };
    // A sine's mean square is half its squared amplitude (-3.01 dB) and half scale takes off 6.02
    // more, giving -9.03. With 400 ms blocks every 100 ms, a 2 s tone fills 17 blocks and the
    // three overhanging ones add 1.5, so 18.5 blocks of energy are averaged over 20: -0.34 dB. The
    // weakest of them is 6 dB down, inside the 10 dB relative gate.
    const double half = -3.01 - 6.02, overhang = half + 10.0 * std::log10(18.5 / 20.0);
    struct Case { const char* what; synth::Sound s; double momentary, integrated; };
    // The two gated cases exercise different gates. Silence falls under the absolute gate at -70
    // LUFS, while the tail of amplitude 0.005 reads about -49, passes that one and has to be
    // removed by the relative gate.
    const Case cases[] = {
        {"1 kHz at half scale", tone(997, 0.5, 2.0), half, half},
        {"the same as a loop", tone(1000, 0.5, 2.0, true), half, half},
        {"a 100 ms blip counts as a quarter of a window", tone(997, 0.5, 0.1), half - 6.02, half - 6.02},
        // The three blocks overhanging the tone's end hold 3/4, 1/2 and 1/4 of it and stay in.
        {"silence after it is gated out", then(tone(997, 0.5, 2.0), tone(997, 0.0, 8.0)), half, overhang},
        {"a tail 40 dB down is gated out", then(tone(997, 0.5, 2.0), tone(997, 0.005, 4.0)), half, overhang},
        {"stereo channels add", [&] { auto s = tone(997, 0.5, 2.0); s.right = s.left; return s; }(), half + 3.01, half + 3.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(synth::momentary_max_lufs(c.s), c.momentary, 0.15);
        EXPECT_NEAR(synth::integrated_lufs(c.s), c.integrated, 0.15);
    }
    // Both checks below measure against this reading, so a constant calibration error cancels and
    // just the shape of the weighting is tested.
    const double mid = synth::integrated_lufs(tone(997, 0.5, 2.0));
    EXPECT_NEAR(synth::integrated_lufs(tone(10000, 0.5, 2.0)) - mid, 3.34, 0.1) << "the head lifts the top";
    EXPECT_LT(synth::integrated_lufs(tone(20, 0.5, 2.0)) - mid, -10.0) << "deep bass is barely heard";
    // A clip this short must be rated by its momentary maximum. Exact equality is fair because
    // both sides measure identical input.
    EXPECT_EQ(synth::loudness_lufs(tone(997, 0.5, 0.1)), synth::momentary_max_lufs(tone(997, 0.5, 0.1)));
}

TEST(SynthMeter, SplitsEnergyAtAFrequency) {
    synth::Sound s = synth::one_shot(synth::Buf(synth::frames(1.0)));
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        const double t = synth::time_of(i);
        // Energy goes with amplitude squared, so the 12, 100 and 1000 Hz tones carry 0.09, 0.09
        // and 0.36, or 1, 1 and 4 parts of 6. Above 150 Hz lies the last alone (4/6), below 20 Hz
        // the first alone (1/6).
        s.left[i] = 0.3 * std::sin(synth::kTwoPi * 12.0 * t) + 0.3 * std::sin(synth::kTwoPi * 100.0 * t) +
                    0.6 * std::sin(synth::kTwoPi * 1000.0 * t);
    }
    EXPECT_NEAR(synth::energy_share_above(s, 150.0), 4.0 / 6.0, 0.01);
    EXPECT_NEAR(synth::energy_share_below(s, 20.0), 1.0 / 6.0, 0.01);
}

TEST_F(SynthTest, EveryClipSitsInItsCategorysLoudnessWindow) {
    // The list comes from the tool's own table, because that is where each clip's category is
    // stored. It may hold more clips than the game asks for, but not fewer.
    const auto clips = synth::all_clips();
    ASSERT_GE(clips.size(), expected_clips().size());
    std::map<std::string, double> loudness;
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        const Wav w = load(clip.name);
        ASSERT_TRUE(w.ok) << w.error;
        const synth::LoudnessTarget t = synth::target_of(clip.category);
        // Kept by name for the comparisons after the loop. Looking up a name that was not measured
        // would silently insert 0 LUFS, so the names used there must be in the tool's table.
        loudness[clip.name] = synth::loudness_lufs(as_sound(w, is_loop(clip.name)));
        EXPECT_NEAR(loudness[clip.name], t.lufs, t.window) << "category " << t.name;
    }
    // The mix the categories make: a shot over a footstep, a voice over the room.
    for (const char* step : {"step_wood_1", "step_wood_2", "step_stone_1", "step_metal_1"})
        EXPECT_GT(loudness["shot_pistol"], loudness[step] + 6.0) << step;
    EXPECT_GT(loudness["scream_1"], loudness["amb_hotel"] + 6.0);
    EXPECT_GT(loudness["explosion_1"], loudness["impact_wood"]);
}

// A phone speaker plays little below 150 Hz: what warns or hurts the player must not live there.
TEST_F(SynthTest, SoundsAPlayerMustHearReachASmallSpeaker) {
    for (const char* name : {"heartbeat", "monster_step_1", "monster_step_2", "melee_hit", "impact_flesh", "explosion_1",
                             "explosion_2", "shot_pistol", "shot_shotgun", "shot_sniper", "pain_1", "monster_growl",
                             "mine_beep", "crush_squish", "wave_toll"}) {
        SCOPED_TRACE(name);
        const Wav w = load(name);
        ASSERT_TRUE(w.ok) << w.error;
        // A quarter of the energy is enough, so a heartbeat can stay mostly low and still be heard
        // on a phone.
        EXPECT_GE(synth::energy_share_above(as_sound(w, is_loop(name)), 150.0), 0.25);
    }
}

TEST_F(SynthTest, NoClipCarriesRumbleBelowHearing) {
    for (const auto& name : expected_clips()) {
        SCOPED_TRACE(name);
        const Wav w = load(name);
        ASSERT_TRUE(w.ok) << w.error;
        // Energy this low is not heard, yet it uses up headroom that the audible part could have.
        EXPECT_LT(synth::energy_share_below(as_sound(w, is_loop(name)), 20.0), 0.002);  // -27 dB
    }
}

TEST_F(SynthTest, TwoRunsWriteIdenticalBytes) {
    const fs::path other = fresh_dir("again");
    render(other);
    std::size_t files = 0;
    // Walks the files on disk rather than the expected names, so whatever lies in the shared
    // directory must also come out of the second run. A stray file there fails the test.
    for (const auto& e : fs::directory_iterator(rendered())) {
        SCOPED_TRACE(e.path().filename().string());
        ASSERT_TRUE(fs::exists(other / e.path().filename()));
        EXPECT_TRUE(read_file(e.path()) == read_file(other / e.path().filename()));
        ++files;
    }
    EXPECT_GE(files, expected_clips().size());
}

TEST_F(SynthTest, RerunRewritesOnlyWhatChanged) {
    const fs::path dir = fresh_dir("rerun");
    render(dir);
    // A year back is far beyond any file system's timestamp resolution, so a rewritten file cannot
    // be mistaken for an untouched one.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const auto& e : fs::directory_iterator(dir)) fs::last_write_time(e.path(), old);
    const auto good = read_file(dir / "door_locked.wav");
    {
        // The inner scope closes the stream before the timestamp is set back. A later flush would
        // make the file look new again.
        std::ofstream spoil(dir / "door_locked.wav", std::ios::binary | std::ios::trunc);
        spoil << "not a wav";
    }
    // With the old time restored, the spoiled file differs from its neighbours in content but not
    // in age, so the tool has to look at the bytes to find it.
    fs::last_write_time(dir / "door_locked.wav", old);
    fs::remove(dir / "ui_click.wav");

    render(dir);
    EXPECT_TRUE(read_file(dir / "door_locked.wav") == good);
    EXPECT_GT(fs::last_write_time(dir / "door_locked.wav"), old);
    EXPECT_TRUE(fs::exists(dir / "ui_click.wav"));
    for (const auto& name : expected_clips()) {
        if (name == "door_locked" || name == "ui_click") continue;
        // Exact equality shows the tool left the file alone; writing the same bytes again would
        // already move the time.
        EXPECT_EQ(fs::last_write_time(dir / (name + ".wav")), old) << name << " was rewritten unchanged";
    }
}

TEST_F(SynthTest, ClipsDroppedFromTheToolAreRemovedButOtherFilesAreKept) {
    const fs::path dir = fresh_dir("prune");
    render(dir);
    // Pretend an earlier version of the tool made a clip it no longer has.
    const fs::path manifest = dir / ".quill_synth_clips";
    ASSERT_TRUE(fs::exists(manifest));
    {
        // Append mode keeps the names the tool listed itself and adds one more line, so the extra
        // clip looks like the tool's own output.
        std::ofstream add(manifest, std::ios::app);
        add << "step_lava_1\n";
    }
    // The temporary stream closes at the end of the statement, so both files are complete on disk
    // before the tool runs again.
    std::ofstream(dir / "step_lava_1.wav") << "old";
    std::ofstream(dir / "recorded_by_hand.wav") << "keep";

    render(dir);
    EXPECT_FALSE(fs::exists(dir / "step_lava_1.wav"));
    // Neither this file nor step_lava_1.wav is a current clip. What differs is the manifest entry,
    // so deletion must depend on that list and not on a file merely being unknown.
    EXPECT_TRUE(fs::exists(dir / "recorded_by_hand.wav"));
    EXPECT_TRUE(fs::exists(dir / "step_wood_1.wav"));
}

}  // namespace
