#pragma once
// The main window's layout tables and skin ids, shared by its source files.

#include <windows.h>

namespace mainframe {

struct ButtonLayout {
    int id;
    RECT rect;
    bool visible;
    bool enabled;
    UINT normal, pressed, disabled, hover;
    UINT tooltip;
};

// Kinds of the delete page in slot order; kind 4 is the player's playlists.
constexpr int kDeleteIds[5] = {110, 111, 112, 113, 120};
// Each kind's name beside its delete button, in the colour of its button and its part of the
// capacity bar: the page is the bar's legend.
constexpr UINT kKindNames[5] = {233, 290, 234, 291, 292};
constexpr COLORREF kKindColours[5] = {RGB(32, 158, 150), RGB(116, 96, 200), RGB(214, 112, 50), RGB(60, 130, 210),
                                      RGB(120, 128, 138)};

constexpr ButtonLayout kButtons[] = {
    {102, {164, 209, 180, 225}, false, true, 151, 152, 0, 150, 152},
    {118, {164, 209, 180, 225}, false, true, 257, 250, 0, 256, 172},
    {101, {497, 31, 517, 51}, true, true, 172, 173, 259, 171, 144},
    {106, {132, 8, 148, 24}, true, true, 160, 161, 0, 159, 140},
    {104, {168, 188, 184, 204}, true, true, 166, 167, 0, 165, 149},
    {116, {168, 188, 184, 204}, false, true, 154, 155, 0, 153, 150},
    {114, {150, 8, 166, 24}, true, true, 163, 164, 0, 162, 142},
    {115, {168, 8, 184, 24}, true, true, 157, 158, 0, 156, 143},
    {110, {0, 0, 26, 24}, true, false, 194, 195, 219, 193, 145},
    {111, {0, 0, 26, 24}, true, false, 198, 199, 220, 197, 146},
    {112, {0, 0, 26, 24}, true, false, 204, 205, 218, 203, 147},
    {113, {0, 0, 26, 24}, true, false, 201, 202, 221, 200, 148},
    {120, {0, 0, 26, 24}, true, false, 289, 290, 287, 288, 207},
};

// The sync page's buttons beside the table above: their tooltips.
constexpr UINT kSyncNowTooltip = 188;
constexpr UINT kPresetTooltips[3] = {185, 186, 187};  // music, videos, podcasts

// Clickable areas of the skin (ids as the buttons'). The web link shows only while the link is
// enabled; tooltip 0 is none (the progress area's tip comes from the stage texts).
struct AreaLayout {
    int id;
    RECT rect;
    bool visible;
    UINT tooltip;
};

constexpr AreaLayout kAreas[] = {
    {103, {52, 232, 145, 254}, true, 151},   {105, {114, 8, 130, 24}, true, 141},
    {141, {8, 183, 188, 232}, true, 0},      {125, {200, 103, 312, 117}, false, 176},
    {126, {200, 125, 312, 139}, false, 177}, {127, {200, 147, 312, 161}, false, 178},
    {128, {200, 199, 508, 228}, false, 0},
};

// Skin ids of the roles whose pictures are drawn for the program itself.
enum SkinId : UINT {
    kLogo = 169,
    kDropHighlight = 181,
    kPinOff = 183,
    kPinOn = 184,
    kPinHover = 185,
    kSwitchOff = 300,
    kSwitchOn = 301,
    kSwitchOffHover = 302,
    kSwitchOnHover = 303,
    kCapacityFirst = 230,  // music, images, videos, podcasts, other
    kMiniBarFree = 235,
    kMiniBarUsed = 236,
    kBusyFirst = 260,
    kLookup = 268,
    kGenericPlayer = 374,
    kPlayerWithFlag = 255,
};

constexpr UINT kBackgrounds[] = {141, 252, 142, 254, 209, 253, 210, 251, 375, 376, 377, 378, 379, 380, 381, 382};
constexpr UINT kModelPictures[] = {386, 387, 388, 389};
// USB vendor_product of the players with pictures of their own, in picture order 386, 388, 387, 389.
constexpr const wchar_t* kKnownModels[] = {L"0e8d_7101", L"0e8d_7102", L"0e8d_7103", L"0e8d_7104"};

// The progress area's lines, in layout pixels: the status line, and under it the two stage lines
// beside the busy animation. Each text the language module gives them must fit its line.
constexpr int kStatusLineWidth = 146;
constexpr int kStageLineWidth = 126;
constexpr int kProgressFontHeight = 12;
constexpr wchar_t kProgressFontFace[] = L"Tahoma";

// The sync page's labels in the language module: its tab, the automatic-sync switch and sync now.
constexpr UINT kSyncTabLabel = 191;
constexpr UINT kAutoSyncLabel = 192;
constexpr UINT kSyncNowLabel = 188;

}  // namespace mainframe
