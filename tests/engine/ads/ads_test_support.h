// What the advertising tests share: the world's stand-in, the log since a point, and clicks on
// the buttons the stand-in draws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/ad_system.h"
#include "engine/ads/local_ad_service.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

namespace quill {

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::ClearCaptured();
    }
    void TearDown() override { Log::SetQuiet(false); }

    LocalAdService& local() {
        auto* s = dynamic_cast<LocalAdService*>(AdSystem::Of(t.world).service().get());
        EXPECT_NE(s, nullptr);
        return *s;
    }

    // Log lines from a mark on, as "I text" or "E text" (info or error; warnings as "W").
    size_t Mark() const { return Log::Captured().size(); }
    static std::vector<std::string> LinesSince(size_t mark) {
        std::vector<std::string> out;
        const auto& all = Log::Captured();
        for (size_t i = mark; i < all.size(); ++i)
            out.push_back(std::string(all[i].level == LogLevel::Error ? "E " : all[i].level == LogLevel::Warning ? "W " : "I ") +
                          all[i].text);
        return out;
    }
    // Index of the first line from mark on that starts with prefix, or -1.
    static int Find(size_t mark, const std::string& prefix) {
        const std::vector<std::string> lines = LinesSince(mark);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return int(i);
        return -1;
    }
    static int Count(size_t mark, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : LinesSince(mark)) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // The last frame's GUI button with this text, pressed and released with the mouse, and one
    // frame more for what the click sent to arrive.
    bool Click(const std::string& text) {
        const ScreenRect* at = nullptr;
        for (const GuiCommand& c : UISystem::Of(t.world).guiCommands())
            if (c.kind == GuiKind::Button && c.text == text) at = &c.rect;
        if (!at) return false;
        const Vector2 p = at->center();
        t.input().script().SetPointer({0, p, true});
        t.Step();
        t.input().script().SetPointer({0, p, false});
        t.Step();
        t.input().script().ClearPointers();
        t.Step();
        return true;
    }
    bool ButtonShown(const std::string& text) {
        for (const GuiCommand& c : UISystem::Of(t.world).guiCommands())
            if (c.kind == GuiKind::Button && c.text == text) return true;
        return false;
    }

    TestWorld t;
};

}  // namespace quill
