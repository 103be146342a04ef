// ImGui context, fonts and input feeding (the 1.86 io fields).
#include "engine/window/overlay_frame.h"

#include <imgui.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/overlay.h"
#include "engine/window/device_input.h"

namespace quill {
namespace {

// Keeps one ImGui context alive for the overlay and feeds it a frame at a time. Init creates the
// context, maps ImGui's keys to SDL scancodes, bakes the fonts and hands them to the overlay code
// through SetOverlayFonts. Begin copies the pointer, the held keys and the typed text into the io
// and opens a frame; End closes it and returns what is to be drawn. Init has to succeed before the
// first Begin, and each Begin needs its End.
const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const float kRegularSizes[] = {14, 18, 24, 32, 48, 72};
const float kBoldSizes[] = {18, 24, 32, 48, 72};
// Latin with its supplement, plus the dashes, quotes, bullet and ellipsis of texts.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2030, 0x203A, 0};

}  // namespace

OverlayFrame::~OverlayFrame() { Shutdown(); }

bool OverlayFrame::Init(std::string& error) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;   // no imgui.ini next to the game
    io.LogFilename = nullptr;
    io.BackendPlatformName = "quill";
    io.BackendRendererName = "quill-gl";
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    const int map[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},         {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                          {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                          {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
                          {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
                          {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
                          {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                          {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                          {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
                          {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
                          {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
                          {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z}};
    // The mapped values are indices into io.KeysDown, which Begin fills by scancode: ImGui finds
    // Tab at KeysDown[SDL_SCANCODE_TAB].
    for (const auto& [key, code] : map) io.KeyMap[key] = code;

    std::vector<std::pair<float, ImFont*>> regular, bold;
    if (std::filesystem::exists(kRegular)) {
        // ImGui keeps the pointer to the ranges until the atlas is built, so kRanges must outlive
        // this loop.
        for (float size : kRegularSizes) regular.push_back({size, io.Fonts->AddFontFromFileTTF(kRegular, size, nullptr, kRanges)});
        if (std::filesystem::exists(kBold))
            for (float size : kBoldSizes) bold.push_back({size, io.Fonts->AddFontFromFileTTF(kBold, size, nullptr, kRanges)});
        // Entry 1 is the 18 pixel face; reordering kRegularSizes changes the default font.
        io.FontDefault = regular[1].second;
    } else {
        Log::Warning(std::string("'") + kRegular + "' is missing (fonts-dejavu-core): the overlay uses ImGui's small built-in font");
        // Bold stays empty here, as it does when just the bold file is missing.
        regular.push_back({13, io.Fonts->AddFontDefault()});
    }
    // On failure the context stays set, so Shutdown or the destructor still frees it.
    if (!io.Fonts->Build()) {
        error = "the overlay fonts could not be baked";
        return false;
    }
    SetOverlayFonts(regular, bold);
    ImGui::StyleColorsDark();
    return true;
}

void OverlayFrame::Shutdown() {
    // Lets the destructor run after an explicit Shutdown, or without any Init.
    if (!context_) return;
    // The font pointers belong to the context's atlas, so the overlay has to drop them before the
    // context goes.
    SetOverlayFonts({}, {});
    ImGui::DestroyContext(context_);
    context_ = nullptr;
}

void OverlayFrame::Begin(int width, int height, float dt, const OverlayInput& in, DeviceInput& devices) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a time step above zero; a dt of 0 becomes 0.0001 seconds.
    io.DeltaTime = std::max(dt, 1e-4f);
    // ImGui reads -FLT_MAX as no mouse at all, so nothing stays hovered once the pointer is gone.
    io.MousePos = in.hasPointer ? ImVec2(in.pointer.x, in.pointer.y) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 3; ++i) io.MouseDown[i] = in.down[i];
    io.MouseWheel = in.wheel;
    for (int k = 0; k < int(std::size(io.KeysDown)); ++k)
        io.KeysDown[k] = k < SDL_NUM_SCANCODES && devices.keyHeld(SDL_Scancode(k));
    io.KeyCtrl = devices.keyHeld(SDL_SCANCODE_LCTRL) || devices.keyHeld(SDL_SCANCODE_RCTRL);
    io.KeyShift = devices.keyHeld(SDL_SCANCODE_LSHIFT) || devices.keyHeld(SDL_SCANCODE_RSHIFT);
    io.KeyAlt = devices.keyHeld(SDL_SCANCODE_LALT) || devices.keyHeld(SDL_SCANCODE_RALT);
    const std::string text = devices.TakeText();
    if (!text.empty()) io.AddInputCharactersUTF8(text.c_str());
    ImGui::NewFrame();
}

ImDrawData* OverlayFrame::End() {
    ImGui::Render();
    // The draw data belongs to ImGui and holds until the next NewFrame, so it must be rendered
    // before the next Begin.
    return ImGui::GetDrawData();
}

}  // namespace quill
