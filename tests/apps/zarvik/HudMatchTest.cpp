// The in-game HUD as the game program draws it: the HUD's match level
// played headless from an input script with screenshot lines, the
// screenshots read back. The second turn's player opens the weapon panel,
// which covers the middle of the window with the bazooka's icon in its
// first cell and the coins in their own colour, closes it, takes the
// bazooka by its row key, aims and charges a
// shot: the power bar's fill grows with the charge and the reticle stands
// beyond the bar, in the team's colour, and the land is drawn under the
// grub, with the sky above it. Every grub in the view is drawn whole where
// the camera puts it, and the zoom's keys and wheel change the drawn view.
// The
// pictures and pauses of in-game time change nothing the simulation
// decides: runs with them end in the trace and hash of the run without.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qordatagen/HudColours.h"
#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/Ocr.h"
#include "support/PanelPictograms.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
using namespace ScriptedMatch;

// The second turn (team 1, its first grub) begins by this step; its lines
// come from here on, when the first frame's thousand steps are long past,
// so every screenshot gets its frames.
constexpr uint32_t kTurn = kFirstTurnStep + kTurnSteps;
constexpr uint32_t kPanelStep = kTurn + 40;
constexpr uint32_t kChargeStep = kTurn + 140;
constexpr uint32_t kReleaseStep = kChargeStep + 26;

struct ScriptLine
{
    uint32_t uStep;
    std::string text;
};

// The second turn's player opens the weapon panel and closes it again a
// second later, takes the bazooka (the first row's key), aims nearly
// straight up, holds fire from kChargeStep and lets go at kReleaseStep: the
// shell bursts near by and the turn ends after its retreat. (The bazooka
// is taken once the panel has closed: its power bar points along the aim,
// straight up over the grub's name plate, which the pictures before the
// panel opens show whole.)
std::vector<ScriptLine> TurnLines()
{
    std::vector<ScriptLine> lines;
    const auto add = [&](uint32_t uStep, const char* pszChannel, int nValue) {
        lines.push_back({uStep, "1 " + std::string(pszChannel) + " " + std::to_string(nValue)});
    };
    add(kPanelStep, "EquipPanel", 1);
    add(kPanelStep + 2, "EquipPanel", 0);
    add(kPanelStep + 32, "EquipPanel", 1);
    add(kPanelStep + 34, "EquipPanel", 0);
    add(kPanelStep + 38, "ToggleGadget1", 1);
    add(kPanelStep + 40, "ToggleGadget1", 0);
    // The bazooka comes level: Up held 45 steps (2 degrees a step) takes it
    // straight up, and a step of half a Down a degree on toward the other
    // team, so that the shell comes down just beside the grub. (It starts
    // a few steps after the pause menu's run has resumed: pressed as the
    // menu closes, it would be the menu's.)
    add(kTurn + 88, "AimUpDown", 1);
    lines.push_back({kTurn + 133, "1 AimUpDown -0.5"});
    add(kTurn + 134, "AimUpDown", 0);
    add(kChargeStep, "Fire", 1);
    add(kReleaseStep, "Fire", 0);
    return lines;
}

// The screenshots, in two runs (each draws a frame for every step of the
// 60 before a screenshot, which costs far more than the match): the match
// before the panel opens and the open panel; the bar before the charge,
// after 10 and after 25 of its steps. The open panel is taken a few steps
// after it opens (it has no slide): the two pictures then share most of
// their drawn steps.
std::vector<ScriptLine> PanelScreenshotLines()
{
    return {{kPanelStep - 1, "Screenshot PanelClosed"}, {kPanelStep + 6, "Screenshot PanelOpen"}};
}

// The shell climbs, falls back and bursts by the grub that fired it about
// 104 steps after the release; the burst's picture comes a few drawn frames
// later, while the damage number thrown up from the grub is still bright
// (it fades over 30 frames). The last picture comes after the shell's
// damage has been dealt out at the turn's end (the teams' bars drop over 20
// frames). The last turn's damage is dealt out as the match ends, so this
// run plays a third turn, which nobody plays, for it.
constexpr uint32_t kBurstStep = kReleaseStep + 110;
constexpr uint32_t kDamagedStep = kReleaseStep + 200;
constexpr uint32_t kChargeTurns = 3;
// The third turn, which nobody plays, runs out on its clock: two pictures
// 10 s (303 steps) apart while it runs, each with a lead of 3 frames (the
// clock stands still between its seconds).
constexpr uint32_t kIdleStep = kReleaseStep + 600;
constexpr uint32_t kIdleLaterStep = kIdleStep + 303;
std::vector<ScriptLine> ChargeScreenshotLines()
{
    return {{kChargeStep - 1, "Screenshot Charge0"},   {kChargeStep + 9, "Screenshot Charge10"},
            {kChargeStep + 24, "Screenshot Charge25"}, {kBurstStep, "Screenshot Burst"},
            {kDamagedStep, "Screenshot Damaged"},      {kIdleStep, "Screenshot Idle 3"},
            {kIdleLaterStep, "Screenshot IdleLater 3"}};
}

// The panel driven through its cells, as a player does it: the second
// turn's player takes the bazooka by its row key and opens the panel
// (its cell focused); the shop's key turns to the shop page and back; the
// pointer over the right arrow with "Select" turns to the shop, the pad
// moves left to the other arrow and selects it (back to the inventory),
// right again and selects (the shop once more) and selects again (back);
// the pointer over the shotgun's cell focuses it and "Select" picks it,
// which closes the panel; the shotgun fires. A screenshot after each way
// into the shop and one of the pointer's focus, close together: each draws
// the 60 steps before it, and the drawn steps are what such a run costs.
constexpr uint32_t kDriveOpen = kTurn + 20;
constexpr uint32_t kByKey = kTurn + 30;
constexpr uint32_t kByPointer = kTurn + 50;
constexpr uint32_t kByPad = kTurn + 72;
constexpr uint32_t kPointerFocus = kTurn + 88;
constexpr uint32_t kDriveFire = kTurn + 130;
// The shotgun's turn ends shortly after the shot; by this step its replay
// is shown.
constexpr uint32_t kReplayPicture = kDriveFire + 150;

std::vector<ScriptLine> DriveLines()
{
    std::vector<ScriptLine> lines;
    const auto press = [&](uint32_t uStep, const char* pszChannel) {
        lines.push_back({uStep, "1 " + std::string(pszChannel) + " 1"});
        lines.push_back({uStep + 2, "1 " + std::string(pszChannel) + " 0"});
    };
    // A point of the GUI (1024 by 576, y up, the origin at the window's
    // centre) as the pointer's GUI position channels take it: fractions of
    // the GUI's width and height from its lower left.
    const auto point = [&](uint32_t uStep, float x, float y) {
        lines.push_back({uStep, "1 PointerPosGuiX " + std::to_string((x + 512.0f) / 1024.0f)});
        lines.push_back({uStep, "1 PointerPosGuiY " + std::to_string((y + 288.0f) / 576.0f)});
    };
    press(kTurn + 8, "ToggleGadget1");
    press(kDriveOpen, "EquipPanel");
    press(kByKey - 6, "EquipToShop");
    lines.push_back({kByKey, "Screenshot ShopByKey"});
    press(kByKey + 2, "ShopToEquip");
    // The pointer comes onto the panel and moves (the screen follows the
    // pointer from its first move), then over the right arrow, which
    // stands at (150, -165) of the panel.
    point(kByKey + 6, 0.0f, 0.0f);
    point(kByKey + 7, 10.0f, 0.0f);
    point(kByKey + 8, 150.0f, -165.0f);
    press(kByPointer - 8, "Select");
    lines.push_back({kByPointer, "Screenshot ShopByPointer"});
    press(kByPointer + 2, "NavigateLeft");
    press(kByPointer + 6, "Select");
    press(kByPointer + 10, "NavigateRight");
    press(kByPad - 8, "Select");
    lines.push_back({kByPad, "Screenshot ShopByPad"});
    press(kByPad + 2, "Select");
    // The pad's moves took the screen off the pointer: the pointer moves
    // over the next cell, then onto the shotgun's, the third row's first,
    // at (-250, 0).
    point(kByPad + 6, -200.0f, 0.0f);
    point(kByPad + 7, -205.0f, 0.0f);
    point(kByPad + 8, -250.0f, 0.0f);
    lines.push_back({kPointerFocus, "Screenshot PointerFocus"});
    press(kPointerFocus + 2, "Select");
    press(kDriveFire, "Fire");
    return lines;
}

// The script of the lines with pauses of in-game time (step, steps): every
// line at or after a pause's step comes that many steps later.
std::string HudScript(std::vector<ScriptLine> lines, const std::vector<std::pair<uint32_t, uint32_t>>& pauses = {})
{
    uint32_t uShift = 0;
    std::vector<ScriptLine> shifted;
    size_t p = 0;
    for (const ScriptLine& line : lines)
    {
        for (; p < pauses.size() && pauses[p].first <= line.uStep; ++p)
        {
            shifted.push_back({pauses[p].first + uShift, "Pause " + std::to_string(pauses[p].second)});
            uShift += pauses[p].second;
        }
        shifted.push_back({line.uStep + uShift, line.text});
    }
    std::string text = "# the HUD's match\n";
    for (const ScriptLine& line : shifted)
        text += std::to_string(line.uStep) + " " + line.text + "\n";
    return text;
}

std::vector<ScriptLine> MergedLines(std::vector<ScriptLine> a, const std::vector<ScriptLine>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(), [](const ScriptLine& x, const ScriptLine& y) { return x.uStep < y.uStep; });
    return a;
}

struct HudRun
{
    int nExitCode = -1;
    std::string log;
    std::vector<std::string> trace;
    std::string hash;
    std::filesystem::path root;
};

// A copy of the generated root whose options ask for two turns (or as many
// as asked) of the HUD's match played from the script.
bool MakeHudFolder(const TempDir& root, const std::string& script, uint32_t uTurns = 2)
{
    if (!CopyGeneratedRoot(root))
        return false;
    return AskForMatch(root.Path(), script, "    ShowMovies = 0;\n", uTurns, "common:/Levels/HudMatch.txt");
}

// The arguments of a run that takes no screenshot: the configuration file
// the game names for itself, then a small window, whose frames cost far
// less to draw (and the window's size must change nothing the simulation
// decides either).
const std::vector<std::string> kSmallWindow = {"/CONFIG:root:/Default.cfg", "/WIN", "/W:160", "/H:96"};

std::vector<HudRun> RunHudGames(const std::vector<const TempDir*>& folders,
                                const std::vector<std::vector<std::string>>& args = {}, const TempDir& logs = TempDir())
{
    std::vector<pid_t> pids;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        const std::string runtime = (logs.Path() / ("rt" + std::to_string(i))).string();
        std::filesystem::create_directories(runtime);
        pids.push_back(StartHeadlessGame(QOR_ZARVIK_PATH, folders[i]->Path().string(),
                                         logs.File("log" + std::to_string(i) + ".txt"), runtime,
                                         (logs.Path() / ("user" + std::to_string(i))).string(),
                                         i < args.size() ? args[i] : std::vector<std::string>()));
    }
    std::vector<HudRun> runs(folders.size());
    // A guard against a run that hangs, not a speed check: beside the
    // sanitizer build a case's runs can wait minutes for a core. It stays
    // under the test command's own limit of 600 s, so a hang is still
    // reported here with the runs' logs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(540);
    for (size_t i = 0; i < pids.size(); ++i)
    {
        HudRun& r = runs[i];
        r.root = folders[i]->Path();
        if (pids[i] < 0)
            continue;
        r.nExitCode = WaitOrKill(pids[i], deadline);
        r.log = ReadFile(logs.File("log" + std::to_string(i) + ".txt"));
        std::istringstream in(r.log);
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind("TurnTrace ", 0) == 0)
                r.trace.push_back(line);
            else if (line.rfind("FinalStateHash ", 0) == 0)
                r.hash = line.substr(15);
        }
    }
    return runs;
}

bool NearColour(const uint8_t* p, const HudColours::Rgb& c, int nTolerance = 6)
{
    return std::abs(p[0] - c.r) <= nTolerance && std::abs(p[1] - c.g) <= nTolerance &&
           std::abs(p[2] - c.b) <= nTolerance;
}

// The pixels of a colour in a screenshot, with their bounding box.
struct Found
{
    int n = 0;
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int32_t CentreX() const { return (x0 + x1) / 2; }
    int32_t CentreY() const { return (y0 + y1) / 2; }
};
Found FindColour(const BmpFrame& frame, const HudColours::Rgb& c)
{
    Found f;
    for (int32_t y = 0; y < frame.nHeight; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
            if (NearColour(frame.At(x, y), c))
            {
                ++f.n;
                f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
            }
    return f;
}

BmpFrame HudScreenshot(const HudRun& run, const char* pszName)
{
    return BmpFrame::FromBmp(ReadFile(run.root / (std::string(pszName) + ".bmp")));
}

// The turn's standing displays along the window's bottom fifth: the
// clock's panel (the bottom-right corner) and the wind's (the bottom-left)
// in a team's colour, and between them a row for each team whose bar is a
// ramp of the team's tint: the first team's red, the second's blue. A bar's
// length is the columns that hold its tint.
struct PixelBox
{
    int32_t x0, y0, x1, y1;
};

struct StandingDisplays
{
    int nClock[2] = {0, 0}; // pixels of each team's colour in the clock's corner
    int nWind = 0;          // pixels of a team's colour in the wind's corner
    int nBar[2] = {0, 0};   // columns of each team's bar
};
StandingDisplays FindStandingDisplays(const BmpFrame& frame)
{
    StandingDisplays d;
    const int32_t yBand = frame.nHeight * 4 / 5;
    const int32_t xLeft = frame.nWidth / 5, xRight = frame.nWidth * 4 / 5;
    std::vector<bool> abRed(size_t(frame.nWidth), false), abBlue(size_t(frame.nWidth), false);
    for (int32_t y = yBand; y < frame.nHeight; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            for (int t = 0; t < 2; ++t)
            {
                if (x >= xRight && NearColour(p, HudColours::kTeamColours[t]))
                    ++d.nClock[t];
                if (x < xLeft && NearColour(p, HudColours::kTeamColours[t]))
                    ++d.nWind;
            }
            if (x >= xLeft && x < xRight)
            {
                abRed[size_t(x)] = abRed[size_t(x)] || (p[0] > 150 && p[1] < 60 && p[2] < 30);
                abBlue[size_t(x)] = abBlue[size_t(x)] || (p[2] > 200 && p[0] < 50 && p[1] > 80 && p[1] < 120);
            }
        }
    d.nBar[0] = int(std::count(abRed.begin(), abRed.end(), true));
    d.nBar[1] = int(std::count(abBlue.begin(), abBlue.end(), true));
    return d;
}

// A pixel of a HUD text in a team's text colours: the clock's digits and
// the grubs' names and health take the team's gradient from its light to
// its dark colour (the first team's (246, 149, 143) to (213, 76, 62), the
// second's (114, 194, 243) to (65, 148, 226)), which neither the panels'
// flat team colour, the team bars' tint ramps nor the name plates' boxes
// take. Only a stroke's own pixels count: its edges, blended with the
// plates' dark boxes, take none of these colours (so a name and its health
// hold about a hundred such pixels at the settings' window; over the old
// mid-blue boxes the blended edges stayed in the second team's range and
// the counts were higher). Whether the words read is the OCR's to say.
bool TeamTextPixel(const uint8_t* p, int nTeam)
{
    if (nTeam == 0)
        return p[0] >= 205 && p[0] <= 250 && p[1] >= 70 && p[1] <= 160 && p[2] >= 55 && p[2] <= 150;
    return p[2] >= 215 && p[1] >= 140 && p[1] <= 200 && p[0] >= 60 && p[0] <= 120;
}

// The picture with only the pixels of either team's text colours kept,
// black on white.
BmpFrame TeamTextOnly(const BmpFrame& frame)
{
    BmpFrame out = frame;
    for (int32_t y = 0; y < frame.nHeight; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            const uint8_t v = TeamTextPixel(p, 0) || TeamTextPixel(p, 1) ? 0 : 255;
            uint8_t* q = out.rgb.data() + (static_cast<size_t>(y) * frame.nWidth + x) * 3;
            q[0] = q[1] = q[2] = v;
        }
    return out;
}

// The picture with only its white text's pixels kept (every channel near
// full, as the replay's prompts are drawn), black on white: the land and
// the sky behind them, of every colour, become paper.
BmpFrame WhiteTextOnly(const BmpFrame& frame)
{
    BmpFrame out = frame;
    for (int32_t y = 0; y < frame.nHeight; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            const uint8_t v = std::min({p[0], p[1], p[2]}) >= 200 ? 0 : 255;
            uint8_t* q = out.rgb.data() + (static_cast<size_t>(y) * frame.nWidth + x) * 3;
            q[0] = q[1] = q[2] = v;
        }
    return out;
}

// The clock's digits: the pixels of the team's text colours in the clock's
// corner (the window's bottom fifth, right fifth), and how many of them lie
// outside the box of the clock's panel (the team's flat colour there).
struct ClockDigits
{
    int nDigits = 0;
    int nOutsidePanel = 0;
    // The digits' mean brightness (red + green + blue) in the upper and the
    // lower half of the rows they take: their gradient runs from the
    // team's light colour at the top to its dark colour at the foot.
    double fUpper = 0.0, fLower = 0.0;
};
ClockDigits FindClockDigits(const BmpFrame& frame, int nTeam)
{
    const PixelBox corner = {frame.nWidth * 4 / 5, frame.nHeight * 4 / 5, frame.nWidth, frame.nHeight};
    Found panel;
    for (int32_t y = corner.y0; y < corner.y1; ++y)
        for (int32_t x = corner.x0; x < corner.x1; ++x)
            if (NearColour(frame.At(x, y), HudColours::kTeamColours[nTeam]))
            {
                panel.x0 = std::min(panel.x0, x), panel.y0 = std::min(panel.y0, y);
                panel.x1 = std::max(panel.x1, x), panel.y1 = std::max(panel.y1, y);
            }
    ClockDigits d;
    Found rows;
    for (int32_t y = corner.y0; y < corner.y1; ++y)
        for (int32_t x = corner.x0; x < corner.x1; ++x)
            if (TeamTextPixel(frame.At(x, y), nTeam))
            {
                ++d.nDigits;
                d.nOutsidePanel += x < panel.x0 || x > panel.x1 || y < panel.y0 || y > panel.y1 ? 1 : 0;
                rows.y0 = std::min(rows.y0, y), rows.y1 = std::max(rows.y1, y);
            }
    int nUpper = 0, nLower = 0;
    for (int32_t y = corner.y0; y < corner.y1; ++y)
        for (int32_t x = corner.x0; x < corner.x1; ++x)
            if (const uint8_t* p = frame.At(x, y); TeamTextPixel(p, nTeam))
            {
                const bool bUpper = y <= rows.CentreY();
                (bUpper ? d.fUpper : d.fLower) += double(p[0] + p[1] + p[2]);
                ++(bUpper ? nUpper : nLower);
            }
    d.fUpper /= std::max(nUpper, 1);
    d.fLower /= std::max(nLower, 1);
    return d;
}

// A rectangle of the GUI (centre and size, y up, the origin at the
// window's centre) in a screenshot's pixels.
struct PixelRect
{
    int32_t x0, y0, x1, y1;
};
PixelRect GuiRect(const BmpFrame& frame, float x, float y, float fWidth, float fHeight)
{
    const auto px = [&](float gx) { return static_cast<int32_t>((gx + 512.0f) * float(frame.nWidth) / 1024.0f); };
    const auto py = [&](float gy) { return static_cast<int32_t>((288.0f - gy) * float(frame.nHeight) / 576.0f); };
    return {px(x - fWidth / 2), py(y + fHeight / 2), px(x + fWidth / 2), py(y - fHeight / 2)};
}

// The colours a GUI screen draws in a region of it where nothing of the
// world lies behind any difference: each exact colour that covers at least
// a few dozen of its pixels.
std::vector<HudColours::Rgb> ScreenColours(const BmpFrame& frame, const PixelRect& r)
{
    std::map<uint32_t, int> counts;
    for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, frame.nHeight); ++y)
        for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, frame.nWidth); ++x)
        {
            const uint8_t* p = frame.At(x, y);
            ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
        }
    std::vector<HudColours::Rgb> colours;
    for (const auto& [uColour, n] : counts)
        if (n >= 40)
            colours.push_back({uint8_t(uColour >> 16), uint8_t(uColour >> 8), uint8_t(uColour)});
    return colours;
}

// The pixels of a region over which a GUI screen stands that show anything
// but the screen's own colours (within a step or two of one): a name
// plate or marker drawn over the screen, or the world seen through it.
Found WorldThroughScreen(const BmpFrame& frame, const PixelRect& r, const std::vector<HudColours::Rgb>& colours)
{
    Found f;
    for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, frame.nHeight); ++y)
        for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, frame.nWidth); ++x)
        {
            const uint8_t* p = frame.At(x, y);
            if (std::any_of(colours.begin(), colours.end(), [p](const HudColours::Rgb& c) { return NearColour(p, c, 2); }))
                continue;
            ++f.n;
            f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
            f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
        }
    return f;
}

// The grubs' name plates above the HUD's bottom band: the plates' box
// colour (a settled grub's) grouped into plates by the columns that hold
// it (plates more than 16 pixels apart), each with the pixels of either
// team's text colours inside its box.
struct NamePlate
{
    Found box;
    int nText = 0;
};
std::vector<NamePlate> FindNamePlates(const BmpFrame& frame)
{
    constexpr HudColours::Rgb kPlateBox = {0x14, 0x28, 0x50};
    const int32_t yBand = frame.nHeight * 4 / 5;
    std::vector<bool> abColumn(size_t(frame.nWidth), false);
    for (int32_t y = 0; y < yBand; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
            if (NearColour(frame.At(x, y), kPlateBox))
                abColumn[size_t(x)] = true;
    std::vector<NamePlate> plates;
    int32_t nLast = -100;
    for (int32_t x = 0; x < frame.nWidth; ++x)
    {
        if (!abColumn[size_t(x)])
            continue;
        if (x - nLast > 16)
            plates.push_back({});
        nLast = x;
        Found& box = plates.back().box;
        for (int32_t y = 0; y < yBand; ++y)
            if (NearColour(frame.At(x, y), kPlateBox))
            {
                ++box.n;
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
            }
    }
    for (NamePlate& plate : plates)
        for (int32_t y = plate.box.y0; y <= plate.box.y1; ++y)
            for (int32_t x = plate.box.x0; x <= plate.box.x1; ++x)
                plate.nText += TeamTextPixel(frame.At(x, y), 0) || TeamTextPixel(frame.At(x, y), 1) ? 1 : 0;
    return plates;
}

// The commentary's speech bubble in the window's bottom band (its dark
// colour, a little of the land showing through) and the white pixels of
// its text inside the bubble's box.
struct Commentary
{
    Found bubble;
    int nText = 0;
};
Commentary FindCommentary(const BmpFrame& frame)
{
    constexpr HudColours::Rgb kBubbleOverLand = {28, 33, 45};
    Commentary c;
    const PixelBox band = {frame.nWidth / 4, frame.nHeight * 3 / 4, frame.nWidth * 3 / 4, frame.nHeight};
    for (int32_t y = band.y0; y < band.y1; ++y)
        for (int32_t x = band.x0; x < band.x1; ++x)
            if (NearColour(frame.At(x, y), kBubbleOverLand, 8))
            {
                ++c.bubble.n;
                c.bubble.x0 = std::min(c.bubble.x0, x), c.bubble.y0 = std::min(c.bubble.y0, y);
                c.bubble.x1 = std::max(c.bubble.x1, x), c.bubble.y1 = std::max(c.bubble.y1, y);
            }
    for (int32_t y = c.bubble.y0; y <= c.bubble.y1; ++y)
        for (int32_t x = c.bubble.x0; x <= c.bubble.x1; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            c.nText += p[0] > 235 && p[1] > 235 && p[2] > 235 ? 1 : 0;
        }
    return c;
}

// The notes the game writes beside a screenshot ("<name>.land"): points of
// a grid over the world on the plane of play, each with the window pixel
// the camera put it on and whether the collision land around it is all land
// ('L') or all air ('A'), then the window pixel of the drawn land's face at
// the point, which stands in relief off the plane of play.
struct LandPoint
{
    float wx = 0.0f, wy = 0.0f, px = 0.0f, py = 0.0f;
    char kind = '?';
    float fx = 0.0f, fy = 0.0f;
};
// And a line for each grub in play: its index, team, world position and
// the window pixel the camera put it on (on the window or not).
struct GrubNote
{
    int nIndex = -1, nTeam = -1;
    float wx = 0.0f, wy = 0.0f, px = 0.0f, py = 0.0f;
};
struct LandNotes
{
    int nWidth = 0, nHeight = 0;
    std::vector<LandPoint> points;
    std::vector<GrubNote> grubs;
};
LandNotes ReadLandNotes(const HudRun& run, const char* pszName)
{
    LandNotes notes;
    std::istringstream in(ReadFile(run.root / (std::string(pszName) + ".land")));
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        if (line.rfind("window ", 0) == 0)
        {
            std::string word;
            words >> word >> notes.nWidth >> notes.nHeight;
            continue;
        }
        if (line.rfind("grub ", 0) == 0)
        {
            std::string word;
            GrubNote g;
            if (words >> word >> g.nIndex >> g.nTeam >> g.wx >> g.wy >> g.px >> g.py)
                notes.grubs.push_back(g);
            continue;
        }
        LandPoint p;
        if (words >> p.wx >> p.wy >> p.px >> p.py >> p.kind >> p.fx >> p.fy)
            notes.points.push_back(p);
    }
    return notes;
}

// The drawn land: the land texture's green over brown, lit, shaded or
// scorched dark, with blue well below the strongest. The sky: the theme's
// blue, blue the strongest, never dark. Black (no sky drawn) is neither.
bool LandPixel(const uint8_t* p)
{
    const int nTop = std::max(p[0], p[1]);
    return nTop >= 12 && p[2] * 5 < nTop * 4;
}
int Brightness(const uint8_t* p)
{
    return p[0] + p[1] + p[2];
}
bool SkyPixel(const uint8_t* p)
{
    return p[2] > 150 && p[2] >= p[0] + 20 && p[2] >= p[1];
}

// How many of the points of a kind (above the HUD's bottom band, whose
// displays cover the scene) show land and how many sky in the picture.
struct PointReading
{
    int nPoints = 0, nLand = 0, nSky = 0;
};
PointReading ReadPoints(const BmpFrame& frame, const LandNotes& notes, char kind,
                        bool (*pfnKeep)(const LandPoint&) = nullptr)
{
    PointReading r;
    for (const LandPoint& p : notes.points)
    {
        const int32_t x = static_cast<int32_t>(p.px), y = static_cast<int32_t>(p.py);
        if (p.kind != kind || x < 0 || y < 0 || x >= frame.nWidth || y >= frame.nHeight * 4 / 5 ||
            (pfnKeep && !pfnKeep(p)))
            continue;
        ++r.nPoints;
        r.nLand += LandPixel(frame.At(x, y)) ? 1 : 0;
        r.nSky += SkyPixel(frame.At(x, y)) ? 1 : 0;
    }
    return r;
}

// The floating damage numbers above the HUD's bottom band: red glyphs
// (pure red, faded towards the dark background as they age), which neither
// the red team's labels (a light gradient) nor the sky nor the land take.
// Outside the bodies of the grubs the notes place (the grubs stand in
// front of the land and their scarves and items carry a few pixels of that
// red); with a column given, only within a sixteenth of the window of it,
// where a number flies up from its grub, and every pixel whose red stands
// well above its green and blue, so the strokes' edges count over the
// light sky as over the dark land.
Found FindDamageNumbers(const BmpFrame& frame, const std::vector<GrubNote>& grubs = {}, int32_t nColumn = -1)
{
    Found f;
    const auto InAGrub = [&](int32_t x, int32_t y) {
        for (const GrubNote& g : grubs)
            if (std::abs(float(x) - g.px) < float(frame.nWidth) / 40.0f && float(y) >= g.py - float(frame.nHeight) / 24.0f &&
                float(y) <= g.py + float(frame.nHeight) / 12.0f)
                return true;
        return false;
    };
    for (int32_t y = 0; y < frame.nHeight * 4 / 5; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
        {
            if (nColumn >= 0 && std::abs(x - nColumn) >= frame.nWidth / 16)
                continue;
            const uint8_t* p = frame.At(x, y);
            const bool bRed = nColumn >= 0 ? p[0] > 120 && p[0] > p[1] + 80 && p[0] > p[2] + 80
                                           : p[0] > 120 && p[1] < 40 && p[2] < 40;
            if (bRed && !InAGrub(x, y))
            {
                ++f.n;
                f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
            }
        }
    return f;
}

// The text drawn over a grub: the pixels of its team's text colours (its
// name and health) in the columns about the window pixel the notes give
// for the grub, from a quarter of the window's height above it down to it.
Found FindTextOverGrub(const BmpFrame& frame, const GrubNote& g)
{
    Found f;
    const int32_t x = static_cast<int32_t>(g.px), y = static_cast<int32_t>(g.py);
    for (int32_t py = std::max(y - frame.nHeight / 4, 0); py < std::min(y, frame.nHeight); ++py)
        for (int32_t px = std::max(x - frame.nWidth / 16, 0); px < std::min(x + frame.nWidth / 16, frame.nWidth); ++px)
            if (TeamTextPixel(frame.At(px, py), g.nTeam))
            {
                ++f.n;
                f.x0 = std::min(f.x0, px), f.y0 = std::min(f.y0, py);
                f.x1 = std::max(f.x1, px), f.y1 = std::max(f.y1, py);
            }
    return f;
}

// Each grub the notes put on the window (above the HUD's bottom band and
// clear of its sides, where a plate would be cut), but the one given (whose
// labels are away), has its team's text standing over it: centred on its
// column within 1/40 of the window's width, its foot above the grub by less
// than an eighth of the window's height. Returns how many grubs were
// looked at.
int ExpectTextOverEachGrub(const BmpFrame& frame, const LandNotes& notes, int nWithoutLabels = -1)
{
    int nLooked = 0;
    for (const GrubNote& g : notes.grubs)
    {
        const float fSide = float(frame.nWidth) / 32.0f;
        if (g.nIndex == nWithoutLabels || g.px < fSide || g.py < 0.0f || g.px >= float(frame.nWidth) - fSide ||
            g.py >= float(frame.nHeight * 4 / 5))
            continue;
        ++nLooked;
        const Found text = FindTextOverGrub(frame, g);
        SCOPED_TRACE("grub " + std::to_string(g.nIndex) + " at " + std::to_string(g.px) + "," + std::to_string(g.py));
        EXPECT_GT(text.n, 90); // a name's and a health's strokes
        EXPECT_LT(std::abs(float(text.CentreX()) - g.px), float(frame.nWidth) / 40.0f)
            << text.x0 << "," << text.y0 << " - " << text.x1 << "," << text.y1;
        EXPECT_LT(float(text.y1), g.py);
        EXPECT_LT(g.py - float(text.y1), float(frame.nHeight) / 8.0f);
    }
    return nLooked;
}

// Both runs play the turns (two unless asked), the second with the
// bazooka, and end in the same trace and hash.
void ExpectTheSameMatch(const std::vector<HudRun>& runs, size_t uTurns = 2)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const HudRun& r = runs[i];
        ASSERT_EQ(r.nExitCode, 0) << i << ": " << r.log;
        ASSERT_EQ(r.trace.size(), uTurns) << i << ": " << r.log;
        EXPECT_EQ(r.trace[1].rfind("TurnTrace turn 2 team 1 grub 0 item Bazooka ", 0), 0u) << r.trace[1];
        ASSERT_EQ(r.hash.size(), 8u) << r.log;
        EXPECT_EQ(r.trace, runs[0].trace) << i;
        EXPECT_EQ(r.hash, runs[0].hash) << i;
    }
}
} // namespace

// One run takes the panel's screenshots; one plays the same lines without
// them. Both play the two turns, the second with the bazooka, and end in
// the same trace and hash. Before it opens, the arrow stands over the
// turn's grub. The open panel changes at least 30% of its rectangle and
// shows the bazooka's icon in its first cell and the coins in their colour.
TEST(HudMatch, ThePanelOpensOverTheMatchAndPicturesChangeNoState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir pictured, plain;
    if (!MakeHudFolder(pictured, HudScript(MergedLines(TurnLines(), PanelScreenshotLines()))))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeHudFolder(plain, HudScript(TurnLines())));
    const std::vector<HudRun> runs = RunHudGames({&pictured, &plain});
    ExpectTheSameMatch(runs);
    if (HasFatalFailure())
        return;
    for (const char* pszName : {"PanelClosed", "PanelOpen"})
        EXPECT_NE(runs[0].log.find(std::string("Screenshot ") + pszName + " at step"), std::string::npos) << pszName;
    EXPECT_EQ(runs[1].log.find("Screenshot "), std::string::npos);

    // The panel covers the middle of the window (its layout's 600 by 380
    // of the GUI's 1024 by 576): at least 30% of that rectangle changes
    // when it opens, and its first cell shows the bazooka's icon.
    const BmpFrame closed = HudScreenshot(runs[0], "PanelClosed");
    const BmpFrame open = HudScreenshot(runs[0], "PanelOpen");
    ASSERT_FALSE(closed.IsEmpty());
    ASSERT_EQ(open.nWidth, closed.nWidth);
    ASSERT_EQ(open.nHeight, closed.nHeight);
    const int32_t x0 = open.nWidth * 212 / 1024, x1 = open.nWidth * 812 / 1024;
    const int32_t y0 = open.nHeight * 98 / 576, y1 = open.nHeight * 478 / 576;
    int nChanged = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
        {
            const uint8_t *a = open.At(x, y), *b = closed.At(x, y);
            nChanged += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24 ? 1 : 0;
        }
    EXPECT_GE(nChanged * 10, (x1 - x0) * (y1 - y0) * 3) << nChanged << " of " << (x1 - x0) * (y1 - y0);
    // The cells show their items' pictograms: each found in the open panel
    // (its opaque pixels correlating with the drawn ones) within a cell's
    // reach of where its cell stands (the layout's 32-unit icon of a cell
    // at (x, y) of the GUI's 1024 by 576, the panel a little turned), and
    // nowhere there before the panel opens.
    const PanelPictograms pictograms = PanelPictograms::Read(QOR_DATA_ROOT);
    ASSERT_FALSE(pictograms.IsEmpty());
    const double fUnit = open.nWidth / 1024.0;
    const auto expectPictogram = [&](uint32_t uIcon, double gx, double gy) {
        const int32_t cx = static_cast<int32_t>(open.nWidth / 2 + gx * fUnit);
        const int32_t cy = static_cast<int32_t>(open.nHeight / 2 - gy * fUnit);
        const int32_t r = static_cast<int32_t>(40 * fUnit);
        const PanelPictograms::Match drawn = pictograms.Find(uIcon, open, 32 * fUnit, cx - r, cy - r, cx + r, cy + r);
        EXPECT_GT(drawn.fScore, 0.6) << "icon " << uIcon << " at " << drawn.nX << "," << drawn.nY;
        EXPECT_LT(std::abs(drawn.nX - cx) + std::abs(drawn.nY - cy), r) << "icon " << uIcon;
        EXPECT_LT(pictograms.Find(uIcon, closed, 32 * fUnit, cx - r, cy - r, cx + r, cy + r).fScore, 0.5) << uIcon;
        return drawn;
    };
    const PanelPictograms::Match bazooka = expectPictogram(1, -250, 100);
    // The page arrows beside the coins show which way they turn: on each
    // arrow's light body stands a dark arrowhead, and cut across its length
    // in two, the half at its tip holds well under half of its dark (a
    // triangle's quarter). A bare body, a square or a stray glyph fails.
    for (const auto& [fX, bLeft] : {std::pair{-150.0f, true}, std::pair{150.0f, false}})
    {
        SCOPED_TRACE(bLeft ? "the left page arrow" : "the right page arrow");
        const PixelRect r = GuiRect(open, fX, -165.0f, 56.0f, 40.0f);
        const auto ink = [&](int32_t x, int32_t y) { return NearColour(open.At(x, y), HudColours::kMenuArrow, 12); };
        int n = 0;
        int32_t ax0 = r.x1, ax1 = r.x0;
        for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, open.nHeight); ++y)
            for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, open.nWidth); ++x)
                if (ink(x, y))
                    ++n, ax0 = std::min(ax0, x), ax1 = std::max(ax1, x);
        ASSERT_GT(n, 50) << "no arrowhead on the arrow's body";
        const int32_t nMid = (ax0 + ax1) / 2;
        int nTipHalf = 0;
        for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, open.nHeight); ++y)
            for (int32_t x = ax0; x <= ax1; ++x)
                nTipHalf += ink(x, y) && (bLeft ? x < nMid : x > nMid) ? 1 : 0;
        EXPECT_LT(nTipHalf * 3, n) << nTipHalf << " of " << n << " dark pixels in the half at the tip";
    }
    // Before the panel opens, three plates stand over the grubs in view,
    // the turn's grub's in the middle, each with its name and health; the
    // bouncing arrow in the turn team's colour stands over the middle one,
    // in its column, and nothing of the other team's colour does.
    const std::vector<NamePlate> plates = FindNamePlates(closed);
    ASSERT_EQ(plates.size(), 3u);
    for (const NamePlate& plate : plates)
        EXPECT_GT(plate.nText, 100) << plate.box.x0 << "," << plate.box.y0;
    const Found& turnPlate = plates[1].box;
    EXPECT_LT(std::abs(turnPlate.CentreX() - closed.nWidth / 2), closed.nWidth / 16);
    Found arrow, otherTeam;
    for (int32_t y = 0; y < turnPlate.y0; ++y)
        for (int32_t x = std::max(turnPlate.x0 - 20, 0); x < std::min(turnPlate.x1 + 20, closed.nWidth); ++x)
        {
            otherTeam.n += NearColour(closed.At(x, y), HudColours::kTeamColours[0]) ? 1 : 0;
            if (NearColour(closed.At(x, y), HudColours::kTeamColours[1]))
            {
                ++arrow.n;
                arrow.x0 = std::min(arrow.x0, x), arrow.y0 = std::min(arrow.y0, y);
                arrow.x1 = std::max(arrow.x1, x), arrow.y1 = std::max(arrow.y1, y);
            }
        }
    EXPECT_GT(arrow.n, 300);
    EXPECT_LT(std::abs(arrow.CentreX() - turnPlate.CentreX()), 12)
        << arrow.x0 << "," << arrow.y0 << " - " << arrow.x1 << "," << arrow.y1;
    EXPECT_LT(arrow.y1 - arrow.y0, closed.nHeight / 10) << "more than the arrow in the turn team's colour";
    EXPECT_EQ(otherTeam.n, 0);
    // The open panel covers the turn's grub's plate and the arrow over it:
    // where they stood, the open panel shows only the colours it draws over
    // its lower rows of empty cells (the back and an empty cell's body,
    // whatever lies behind), and nothing of the plate or the arrow.
    const std::vector<HudColours::Rgb> panelColours = ScreenColours(open, GuiRect(open, -75.0f, -75.0f, 400.0f, 100.0f));
    ASSERT_FALSE(panelColours.empty());
    for (const Found* pCovered : {&turnPlate, &std::as_const(arrow)})
    {
        const PixelRect covered = {pCovered->x0, pCovered->y0, pCovered->x1 + 1, pCovered->y1 + 1};
        const Found shown = WorldThroughScreen(open, covered, panelColours);
        EXPECT_EQ(shown.n, 0) << "the world shows over the panel from " << shown.x0 << "," << shown.y0 << " to "
                              << shown.x1 << "," << shown.y1;
    }
    // The team's utilities show their own pictograms in their cells: the
    // jet pack's, the teleport's and the pass-turn's, in the first row's
    // eighth and last cells and the last row's second last.
    expectPictogram(19, 100, 100);
    expectPictogram(22, 250, 100);
    expectPictogram(40, 200, -100);
    // The page titles keep their own colours: the icons' program does not
    // colour the panel's texts (the coins' gold stands below the cells).
    const Found coins = FindColour(open, {250, 220, 90});
    EXPECT_GT(coins.n, 50);
    EXPECT_GT(coins.y0, bazooka.nY);
}

// One run takes the charge's screenshots; one plays the same lines without
// them (in a small window, as the next); one pauses in-game time for 1 step after the pick, 30 steps before
// the aim and 300 steps in the middle of the charge, its later lines as
// much later. All three play the two turns, the second with the bazooka,
// and end in the same trace and hash. The bar holds no fill before the
// charge, some after 10 steps and at least 1.8 times as much after 25; the
// reticle, in the second team's colour, stands beyond the bar's far end,
// above the grub that aims up. The turn's clock, wind and team rows are
// drawn, the burst's damage number flies up red from the grub it hurt, and
// the shell's damage to the grub shortens its team's bar.
// Two runs of the same scripted match draw the same pictures of its charge
// and of the shell's burst, pixel for pixel: the match is drawn on its own
// clock, so the frames its loading took on the wall clock (which two runs
// side by side on a loaded machine never share) move neither the grubs'
// clips nor the blast's fire and smoke.
TEST(HudMatch, TwoRunsOfTheMatchDrawItsChargeAndBurstAlike)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    const std::vector<ScriptLine> shots = {{kChargeStep + 24, "Screenshot Charge25"}, {kBurstStep, "Screenshot Burst"}};
    TempDir first, second;
    if (!MakeHudFolder(first, HudScript(MergedLines(TurnLines(), shots))))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeHudFolder(second, HudScript(MergedLines(TurnLines(), shots))));
    // The second run stands three seconds on its legal screen: more frames
    // drawn before its match, as a slower machine draws.
    {
        const std::filesystem::path options = second.Path() / "commondata/Scripts/GameOptions.txt";
        std::string text = ReadFile(options);
        const std::string floor = "LegalScreenMs = 0;";
        const size_t uAt = text.find(floor);
        ASSERT_NE(uAt, std::string::npos);
        text.replace(uAt, floor.size(), "LegalScreenMs = 3000;");
        std::ofstream(options, std::ios::binary) << text;
    }
    const std::vector<std::string> window = {"/CONFIG:root:/Default.cfg", "/WIN", "/W:640", "/H:360"};
    const std::vector<HudRun> runs = RunHudGames({&first, &second}, {window, window});
    ExpectTheSameMatch(runs);
    if (HasFatalFailure())
        return;
    for (const char* pszName : {"Charge25", "Burst"})
    {
        SCOPED_TRACE(pszName);
        const BmpFrame a = HudScreenshot(runs[0], pszName), b = HudScreenshot(runs[1], pszName);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_EQ(a.nWidth, b.nWidth);
        ASSERT_EQ(a.nHeight, b.nHeight);
        size_t uDiffering = 0;
        for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i += 3)
            uDiffering += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
        EXPECT_EQ(uDiffering, 0u) << "pixels that differ between the two runs";
    }
}

TEST(HudMatch, TheChargeFillsTheBarUnderTheReticleAndPicturesAndPausesChangeNoState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir pictured, plain, paused;
    if (!MakeHudFolder(pictured, HudScript(MergedLines(TurnLines(), ChargeScreenshotLines())), kChargeTurns))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeHudFolder(plain, HudScript(TurnLines()), kChargeTurns));
    ASSERT_TRUE(MakeHudFolder(
        paused, HudScript(TurnLines(), {{kTurn + 40, 1}, {kTurn + 80, 30}, {kChargeStep + 12, 300}}), kChargeTurns));
    const std::vector<HudRun> runs = RunHudGames({&pictured, &plain, &paused}, {{}, kSmallWindow, kSmallWindow});
    ExpectTheSameMatch(runs, kChargeTurns);
    if (HasFatalFailure())
        return;
    for (const char* pszName : {"Charge0", "Charge10", "Charge25", "Burst", "Damaged", "Idle", "IdleLater"})
        EXPECT_NE(runs[0].log.find(std::string("Screenshot ") + pszName + " at step"), std::string::npos) << pszName;

    const BmpFrame before = HudScreenshot(runs[0], "Charge0");
    const BmpFrame after10 = HudScreenshot(runs[0], "Charge10");
    const BmpFrame after25 = HudScreenshot(runs[0], "Charge25");
    ASSERT_FALSE(before.IsEmpty());
    ASSERT_FALSE(after10.IsEmpty());
    ASSERT_FALSE(after25.IsEmpty());
    // The bar's fill: its colour in 32-pixel tiles that hold at least 16
    // such pixels, so that stray pixels of the labels' blended edges
    // elsewhere do not stretch the box, and of those the touching tiles
    // that hold the most of it; how many such groups there are (the bar is
    // the only one: no other mark takes its colour).
    const auto FindFill = [](const BmpFrame& frame, size_t* pnGroups) {
        std::map<std::pair<int32_t, int32_t>, int> tiles;
        for (int32_t y = 0; y < frame.nHeight; ++y)
            for (int32_t x = 0; x < frame.nWidth; ++x)
                if (NearColour(frame.At(x, y), HudColours::kPowerFill))
                    ++tiles[{x / 32, y / 32}];
        // Groups of touching full tiles (eight neighbours), by pixel count.
        std::map<std::pair<int32_t, int32_t>, int> group;
        std::vector<int> groupPixels;
        for (const auto& [tile, nPixels] : tiles)
        {
            if (nPixels < 16 || group.count(tile))
                continue;
            const int g = int(groupPixels.size());
            groupPixels.push_back(0);
            std::vector<std::pair<int32_t, int32_t>> open{tile};
            group[tile] = g;
            while (!open.empty())
            {
                const auto t = open.back();
                open.pop_back();
                groupPixels[size_t(g)] += tiles[t];
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                    {
                        const std::pair<int32_t, int32_t> n{t.first + dx, t.second + dy};
                        const auto it = tiles.find(n);
                        if (it != tiles.end() && it->second >= 16 && !group.count(n))
                        {
                            group[n] = g;
                            open.push_back(n);
                        }
                    }
            }
        }
        const int nBest = groupPixels.empty()
                              ? -1
                              : int(std::max_element(groupPixels.begin(), groupPixels.end()) - groupPixels.begin());
        *pnGroups = groupPixels.size();
        Found f;
        for (int32_t y = 0; y < frame.nHeight; ++y)
            for (int32_t x = 0; x < frame.nWidth; ++x)
            {
                const auto it = group.find({x / 32, y / 32});
                if (it != group.end() && it->second == nBest && NearColour(frame.At(x, y), HudColours::kPowerFill))
                {
                    ++f.n;
                    f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                    f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
                }
            }
        return f;
    };
    size_t nGroups0 = 0, nGroups10 = 0, nGroups25 = 0;
    const Found fill0 = FindFill(before, &nGroups0);
    const Found fill10 = FindFill(after10, &nGroups10);
    const Found fill25 = FindFill(after25, &nGroups25);
    EXPECT_EQ(fill0.n, 0);
    EXPECT_GT(fill10.n, 0);
    EXPECT_GE(fill25.n * 10, fill10.n * 18) << fill10.n << " then " << fill25.n;
    // The bar's colours stand as the one bar: none before the charge, one
    // mark after, and nothing of the bar's fill or back in the corner of the
    // HUD's origin (the bottom left), where an unplaced bar, or a box drawn
    // with the bar's program left bound, would stand.
    EXPECT_EQ(nGroups0, 0u);
    EXPECT_EQ(nGroups10, 1u);
    EXPECT_EQ(nGroups25, 1u);
    const std::pair<const BmpFrame*, const char*> pictures[] = {
        {&before, "Charge0"}, {&after10, "Charge10"}, {&after25, "Charge25"}};
    // The match's scene is drawn: at most a small share of the window is
    // pure white (the labels and HUD boxes). The landscape's shadow shape,
    // whose program writes white, once drew over the main pass's landscape
    // and whitened the whole window.
    for (const auto& [pFrame, pszPicture] : pictures)
    {
        int nWhite = 0;
        for (int32_t y = 0; y < pFrame->nHeight; ++y)
            for (int32_t x = 0; x < pFrame->nWidth; ++x)
            {
                const uint8_t* p = pFrame->At(x, y);
                nWhite += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 1 : 0;
            }
        EXPECT_LT(nWhite * 10, pFrame->nWidth * pFrame->nHeight) << nWhite << " pure white pixels in " << pszPicture;
    }
    for (const auto& [pFrame, pszPicture] : pictures)
    {
        int nCorner = 0;
        for (int32_t y = pFrame->nHeight - 64; y < pFrame->nHeight; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (NearColour(pFrame->At(x, y), HudColours::kPowerFill) ||
                    NearColour(pFrame->At(x, y), HudColours::kPowerBack))
                    ++nCorner;
        EXPECT_EQ(nCorner, 0) << "the bar's colours in the bottom-left corner of " << pszPicture;
    }

    // The grub aims up: the bar stands on it pointing up, the reticle
    // beyond the bar's end, over the same column.
    // The clock's panel and the arrow over the grub share the team's
    // colour: the reticle is the first band of it met going up from the
    // bar's top in the columns about the bar (the arrow bounces higher, over
    // the grub's labels).
    ASSERT_GT(fill25.n, 0);
    Found reticle;
    for (int32_t y = fill25.y0 - 1; y >= std::max(fill25.y0 - after25.nHeight / 3, 0); --y)
    {
        int nRow = 0;
        for (int32_t x = std::max(fill25.x0 - 40, 0); x < std::min(fill25.x1 + 40, after25.nWidth); ++x)
            if (NearColour(after25.At(x, y), HudColours::kTeamColours[1]))
            {
                ++nRow;
                reticle.x0 = std::min(reticle.x0, x), reticle.y0 = std::min(reticle.y0, y);
                reticle.x1 = std::max(reticle.x1, x), reticle.y1 = std::max(reticle.y1, y);
            }
        reticle.n += nRow;
        if (nRow == 0 && reticle.n > 0)
            break;
    }
    ASSERT_GT(reticle.n, 20);
    EXPECT_GT(fill25.y1 - fill25.y0, fill25.x1 - fill25.x0) << "the bar does not point up";
    EXPECT_LT(reticle.y1, fill25.y0) << "the reticle is not above the bar";
    EXPECT_LT(std::abs(reticle.CentreX() - fill25.CentreX()), 30)
        << "reticle " << reticle.x0 << "," << reticle.y0 << " - " << reticle.x1 << "," << reticle.y1 << " bar " << fill25.x0
        << "," << fill25.y0 << " - " << fill25.x1 << "," << fill25.y1;
    EXPECT_LT(fill25.y0 - reticle.y1, after25.nHeight / 3) << "the reticle is far from the bar";

    // The land is drawn where the grub stands, and only where there is
    // land: in the columns of the bar, going down from the turn's grub
    // (where the camera put it, the notes beside the picture say; the grub
    // stands in front of the land, so its body is not land), the land's
    // colour (the land texture's green over brown: green well above red
    // and blue) begins within 48 pixels and then the land (any of its
    // shades down the texture: blue well below red or green) holds for the
    // next 100;
    // above the reticle those columns show no land; and the sky shows: at
    // least a fifth of the window has no land colour. Air once took the
    // land texture too (the landscape's sections cover the whole world, air
    // at depth 0), and the land filled the window.
    const auto Land = [&](int32_t x, int32_t y) {
        const uint8_t* p = after25.At(x, y);
        return p[1] >= p[0] + 15 && p[1] >= p[2] + 30;
    };
    // The land's surface is where 8 pixels of land colour run down from:
    // a grub's held item may share the land's green for a pixel or two.
    const auto LandRunsFrom = [&](int32_t x, int32_t y) {
        for (int32_t k = 0; k < 8; ++k)
            if (y + k >= after25.nHeight || !Land(x, y + k))
                return false;
        return true;
    };
    const LandNotes chargeNotes = ReadLandNotes(runs[0], "Charge25");
    ASSERT_EQ(chargeNotes.grubs.size(), 4u);
    const GrubNote* pTurnGrub = nullptr;
    for (const GrubNote& g : chargeNotes.grubs)
        if (!pTurnGrub || std::abs(g.px - float(fill25.CentreX())) < std::abs(pTurnGrub->px - float(fill25.CentreX())))
            pTurnGrub = &g;
    ASSERT_LT(std::abs(pTurnGrub->px - float(fill25.CentreX())), float(after25.nWidth) / 20.0f)
        << "no grub under the bar";
    const int32_t nGrubY = std::max(fill25.y1 + 1, static_cast<int32_t>(pTurnGrub->py));
    int nColumns = 0, nFar = 0, nThin = 0, nAboveReticle = 0;
    for (int32_t x = fill25.x0; x <= fill25.x1; ++x)
    {
        ++nColumns;
        int32_t nSurface = -1;
        for (int32_t y = nGrubY; y <= std::min(nGrubY + 48, after25.nHeight - 1) && nSurface < 0; ++y)
            nSurface = LandRunsFrom(x, y) ? y : -1;
        if (nSurface < 0)
        {
            ++nFar;
            continue;
        }
        for (int32_t y = nSurface; y < std::min(nSurface + 100, after25.nHeight); ++y)
            nThin += LandPixel(after25.At(x, y)) ? 0 : 1;
        for (int32_t y = 0; y < reticle.y0; ++y)
            nAboveReticle += Land(x, y) ? 1 : 0;
    }
    ASSERT_GT(nColumns, 0);
    EXPECT_EQ(nFar, 0) << "columns of the bar with no land under the grub";
    EXPECT_LT(nThin, nColumns * 2) << "pixels under the grub's land surface without the land's colour";
    EXPECT_EQ(nAboveReticle, 0) << "land above the grub's reticle";
    int nNotLand = 0;
    for (int32_t y = 0; y < after25.nHeight; y += 2)
        for (int32_t x = 0; x < after25.nWidth; x += 2)
            nNotLand += Land(x, y) ? 0 : 1;
    EXPECT_GE(nNotLand * 5 * 4, after25.nWidth * after25.nHeight) << "the land fills the window";
    // The sky is drawn behind the land: the window's top band, above the
    // land and the grubs' marks, shows the theme's blue. With no backdrop
    // the match's air was the clear colour, black.
    int nSky = 0, nTop = 0;
    for (int32_t y = 0; y < after25.nHeight / 6; ++y)
        for (int32_t x = 0; x < after25.nWidth; ++x, ++nTop)
            nSky += SkyPixel(after25.At(x, y)) ? 1 : 0;
    EXPECT_GE(nSky * 10, nTop * 9) << "the sky is not drawn: " << nSky << " of " << nTop;
    // The land in world terms: beside each picture the game notes where
    // the camera put points of a grid over the world and whether the
    // collision land is all land about each; the points of land show the
    // land's colours in the picture (the grubs walk on the land where it
    // is drawn), and the land's points are many and spread over the window.
    for (const char* pszPicture : {"Charge25", "Damaged"})
    {
        SCOPED_TRACE(pszPicture);
        const BmpFrame frame = HudScreenshot(runs[0], pszPicture);
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        ASSERT_EQ(notes.nWidth, frame.nWidth);
        ASSERT_EQ(notes.nHeight, frame.nHeight);
        const PointReading land = ReadPoints(frame, notes, 'L');
        EXPECT_GT(land.nPoints, 100);
        EXPECT_GE(land.nLand * 100, land.nPoints * 98) << land.nLand << " of " << land.nPoints;
        EXPECT_EQ(land.nSky, 0);
        float fLeft = 1.0e9f, fRight = -1.0e9f;
        for (const LandPoint& p : notes.points)
            if (p.kind == 'L')
                fLeft = std::min(fLeft, p.px), fRight = std::max(fRight, p.px);
        EXPECT_GT(fRight - fLeft, float(frame.nWidth) / 2.0f);
    }
    // The shell's crater is drawn where the collision land was cut: the
    // points of land in the charge's picture that are air once the damage
    // is dealt out (the blast's hole, found in world terms whatever the
    // camera) are burnt dark in the later picture, and the land away from
    // the blast looks as it did. The landscape's information image, whose
    // normals and scorch light the land, was once read at the land
    // texture's place instead of its own transposed one: a crater changed
    // no pixel.
    const LandNotes earlier = ReadLandNotes(runs[0], "Charge25");
    const LandNotes later = ReadLandNotes(runs[0], "Damaged");
    const BmpFrame laterFrame = HudScreenshot(runs[0], "Damaged");
    ASSERT_FALSE(laterFrame.IsEmpty());
    std::map<std::pair<float, float>, const LandPoint*> laterAt;
    for (const LandPoint& p : later.points)
        laterAt[{p.wx, p.wy}] = &p;
    std::vector<std::pair<const LandPoint*, const LandPoint*>> crater, kept;
    for (const LandPoint& p : earlier.points)
    {
        const auto it = laterAt.find({p.wx, p.wy});
        if (p.kind == 'L' && it != laterAt.end())
            (it->second->kind == 'A' ? crater : kept).push_back({&p, it->second});
    }
    ASSERT_GE(crater.size(), 4u) << "the shell cut no land";
    // A point's look is read where its land is drawn: the land's face
    // stands in relief off the plane of play (its front height), so when
    // the camera moves between the two pictures (about a hundred pixels
    // here) the face's pixel moves by up to a couple of dozen pixels more
    // or less than the plane's. The look of land is the mean of the 7 x 7
    // pixels about that place, a patch as a player sees it, since the
    // soil's grain of single texels lands a pixel either way.
    const auto OnWindow = [](const BmpFrame& frame, const LandPoint& p) {
        return p.fx >= 3.0f && p.fy >= 3.0f && p.fx < float(frame.nWidth - 3) && p.fy < float(frame.nHeight * 4 / 5);
    };
    const auto FaceOf = [](const BmpFrame& frame, const LandPoint& p) {
        const int32_t cx = static_cast<int32_t>(p.fx), cy = static_cast<int32_t>(p.fy);
        int nSum = 0, nCount = 0;
        for (int32_t y = std::max(cy - 3, 0); y <= std::min(cy + 3, frame.nHeight - 1); ++y)
            for (int32_t x = std::max(cx - 3, 0); x <= std::min(cx + 3, frame.nWidth - 1); ++x, ++nCount)
                nSum += Brightness(frame.At(x, y));
        return nCount ? nSum / nCount : 0;
    };
    size_t nBurnt = 0;
    for (const auto& [pBefore, pLater] : crater)
        nBurnt += FaceOf(after25, *pBefore) - FaceOf(laterFrame, *pLater) >= 50 ? 1 : 0;
    EXPECT_GE(nBurnt * 3, crater.size() * 2) << nBurnt << " of " << crater.size() << " crater points burnt";
    size_t nAway = 0, nChanged = 0;
    for (const auto& [pBefore, pLater] : kept)
    {
        const auto* pAt = pBefore; // a copy the search below can capture
        const bool bNear = std::any_of(crater.begin(), crater.end(), [&](const auto& c) {
            const float dx = c.first->wx - pAt->wx, dy = c.first->wy - pAt->wy;
            return dx * dx + dy * dy < 48.0f * 48.0f;
        });
        if (bNear || !OnWindow(laterFrame, *pLater) || !OnWindow(after25, *pBefore))
            continue;
        ++nAway;
        nChanged += std::abs(FaceOf(after25, *pBefore) - FaceOf(laterFrame, *pLater)) > 10 ? 1 : 0;
    }
    EXPECT_GT(nAway, 100u);
    EXPECT_LE(nChanged * 50, nAway) << nChanged << " of " << nAway << " points away from the blast changed";
    // The blast shows fire: in the burst's picture, over the disc the
    // crater's points take there (about their middle, out to the farthest
    // of them), fire's colours (yellow to orange: red strong, blue well
    // under green) cover a good share of the pixels; the same world disc
    // showed none of them before the shot.
    const auto FireOverCrater = [&](const char* pszPicture, int* pnDisc) {
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        const BmpFrame frame = HudScreenshot(runs[0], pszPicture);
        std::map<std::pair<float, float>, const LandPoint*> at;
        for (const LandPoint& p : notes.points)
            at[{p.wx, p.wy}] = &p;
        std::vector<const LandPoint*> shown;
        for (const auto& c : crater)
            if (const auto it = at.find({c.first->wx, c.first->wy}); it != at.end())
                shown.push_back(it->second);
        *pnDisc = 0;
        if (shown.size() < crater.size() / 2 || frame.IsEmpty())
            return -1;
        float fX = 0.0f, fY = 0.0f, fReach = 0.0f;
        for (const LandPoint* p : shown)
            fX += p->px / float(shown.size()), fY += p->py / float(shown.size());
        for (const LandPoint* p : shown)
            fReach = std::max(fReach, std::hypot(p->px - fX, p->py - fY));
        int nFire = 0;
        for (int32_t y = std::max(int32_t(fY - fReach), 0); y <= std::min(int32_t(fY + fReach), frame.nHeight - 1); ++y)
            for (int32_t x = std::max(int32_t(fX - fReach), 0); x <= std::min(int32_t(fX + fReach), frame.nWidth - 1); ++x)
            {
                if (std::hypot(float(x) - fX, float(y) - fY) > fReach)
                    continue;
                ++*pnDisc;
                const uint8_t* p = frame.At(x, y);
                nFire += p[0] >= 200 && p[1] >= 90 && p[2] + 60 <= p[1] ? 1 : 0;
            }
        return nFire;
    };
    int nBurstDisc = 0, nChargeDisc = 0;
    const int nFire = FireOverCrater("Burst", &nBurstDisc);
    const int nFireBefore = FireOverCrater("Charge25", &nChargeDisc);
    ASSERT_GT(nBurstDisc, 200) << "the crater is not in the burst's picture";
    ASSERT_GT(nChargeDisc, 200);
    EXPECT_GE(nFire * 4, nBurstDisc) << nFire << " of " << nBurstDisc << " pixels over the blast show fire";
    EXPECT_LE(nFireBefore * 100, nChargeDisc) << nFireBefore << " of " << nChargeDisc << " show fire before the shot";
    // The turn's clock, wind and team rows are up while it runs: the clock
    // in the second team's colour, not the first's. Once the shell's damage
    // to the second team's grub has been dealt out, its bar is shorter and
    // the first team's is as it was.
    for (const auto& [pFrame, pszPicture] : pictures)
    {
        SCOPED_TRACE(pszPicture);
        const StandingDisplays d = FindStandingDisplays(*pFrame);
        EXPECT_GT(d.nClock[1], 1000);
        EXPECT_EQ(d.nClock[0], 0);
        EXPECT_GT(d.nWind, 1000);
        EXPECT_GT(d.nBar[0], 100);
        EXPECT_GT(d.nBar[1], 100);
    }
    // The clock shows the turn's seconds in the second team's text colours
    // inside its panel, light at the top and dark at the foot. The grubs'
    // name plates stand over the two grubs not in their turn (the first
    // team's at the left, the second team's other at the right), each with
    // its name and health in its team's text colours; the turn's grub, in
    // the middle, has put its labels away once its player moved, and no box
    // of theirs stays without its text. The commentary's white lines stand
    // in its dark bubble.
    for (const auto& [pFrame, pszPicture] : pictures)
    {
        SCOPED_TRACE(pszPicture);
        const ClockDigits digits = FindClockDigits(*pFrame, 1);
        EXPECT_GT(digits.nDigits, 80);
        EXPECT_LT(digits.nOutsidePanel * 10, digits.nDigits + 1) << digits.nDigits;
        EXPECT_GT(digits.fUpper, digits.fLower + 30.0) << "the clock's gradient is upside down";
        EXPECT_EQ(FindClockDigits(*pFrame, 0).nDigits, 0);
        const std::vector<NamePlate> plates = FindNamePlates(*pFrame);
        for (const NamePlate& plate : plates)
        {
            EXPECT_GT(plate.box.n, 600) << plate.box.x0 << "," << plate.box.y0;
            EXPECT_GT(plate.nText, 100) << "a plate without text at " << plate.box.x0 << "," << plate.box.y0;
        }
        ASSERT_EQ(plates.size(), 2u);
        EXPECT_LT(plates[0].box.x1, pFrame->nWidth / 4);
        EXPECT_GT(plates[1].box.x0, pFrame->nWidth * 3 / 4);
        const Commentary commentary = FindCommentary(*pFrame);
        EXPECT_GT(commentary.bubble.n, 2000);
        EXPECT_GT(commentary.nText, 300) << "no text in the commentary's bubble";
    }
    // The plates' texts stand over the grubs themselves: over each grub in
    // view where the camera put it (the notes beside each picture), but the
    // turn's grub (the second team's first, the third grub), whose labels
    // are away once its player moved.
    for (const char* pszPicture : {"Charge0", "Charge25"})
    {
        SCOPED_TRACE(pszPicture);
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        ASSERT_EQ(notes.grubs.size(), 4u);
        EXPECT_EQ(ExpectTextOverEachGrub(HudScreenshot(runs[0], pszPicture), notes, 2), 2);
    }
    // The third turn, which nobody plays, runs out on its clock: the first
    // team's digits stand in its panel in both of its pictures, 10 s apart,
    // and they differ. Its grub has not moved, so its own labels stand over
    // it as well as the others' over them (the camera has moved between
    // the two).
    const BmpFrame idle = HudScreenshot(runs[0], "Idle");
    const BmpFrame idleLater = HudScreenshot(runs[0], "IdleLater");
    ASSERT_FALSE(idle.IsEmpty()) << runs[0].log;
    ASSERT_FALSE(idleLater.IsEmpty()) << runs[0].log;
    for (const char* pszPicture : {"Idle", "IdleLater"})
    {
        SCOPED_TRACE(pszPicture);
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        ASSERT_EQ(notes.grubs.size(), 4u);
        EXPECT_GE(ExpectTextOverEachGrub(HudScreenshot(runs[0], pszPicture), notes), 2);
    }
    for (const BmpFrame* pFrame : {&idle, &idleLater})
    {
        const ClockDigits digits = FindClockDigits(*pFrame, 0);
        EXPECT_GT(digits.nDigits, 80);
        EXPECT_LT(digits.nOutsidePanel * 10, digits.nDigits + 1) << digits.nDigits;
        EXPECT_EQ(FindClockDigits(*pFrame, 1).nDigits, 0);
    }
    int nDiffering = 0;
    for (int32_t y = idle.nHeight * 4 / 5; y < idle.nHeight; ++y)
        for (int32_t x = idle.nWidth * 4 / 5; x < idle.nWidth; ++x)
            nDiffering += TeamTextPixel(idle.At(x, y), 0) != TeamTextPixel(idleLater.At(x, y), 0) ? 1 : 0;
    EXPECT_GT(nDiffering, 100) << "the clock's digits stand as they were 10 s before";
    // The clock, the teams' names and the grubs' names read as a person
    // reads them: the OCR engine reads, in the charge's three pictures, the
    // plates of the two grubs in view (the first team's "Bo" at the left,
    // the second team's "Di" at the right, each under its health) and the
    // names of the teams' rows, and in the third turn's two pictures the
    // clock's seconds, 10 fewer in the later one; at least 95% of the
    // words exactly. These texts are drawn in the teams' colours over the
    // land, the sky, their dark boxes and the panels' rims at once, where
    // no one colour is the paper behind them: the engine reads their own
    // colours' pixels, black on white, at the picture's own size.
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    size_t uExpected = 0, uRead = 0;
    const auto readWords = [&](const BmpFrame& frame, const Ocr::Rect& r, int nSegmentation,
                               const std::vector<std::string>& words) {
        const std::string text = Ocr::Read(TeamTextOnly(frame), r, nSegmentation, 1);
        uExpected += words.size();
        uRead += Ocr::CountRead(words, text);
        const std::string missing = Ocr::Missing(words, text);
        if (!missing.empty())
            std::printf("missing \"%s\" from what was read: %s\n", missing.c_str(), text.c_str());
    };
    for (const auto& [pFrame, pszPicture] : pictures)
    {
        SCOPED_TRACE(pszPicture);
        const std::vector<NamePlate> readPlates = FindNamePlates(*pFrame);
        ASSERT_EQ(readPlates.size(), 2u);
        const char* const apszNames[2] = {"Bo", "Di"};
        for (size_t i = 0; i < readPlates.size(); ++i)
        {
            const Found& b = readPlates[i].box;
            readWords(*pFrame, {b.x0 - 8, b.y0 - 8, b.x1 + 9, b.y1 + 9}, 6, {"100", apszNames[i]});
        }
        readWords(*pFrame, Ocr::Part(*pFrame, 0.22f, 0.88f, 0.33f, 0.99f), 6, {"Reds", "Blues"});
    }
    const auto seconds = [](const BmpFrame& frame) {
        const std::vector<std::string> words =
            Ocr::Words(Ocr::Read(TeamTextOnly(frame), Ocr::Part(frame, 0.87f, 0.84f, 0.965f, 1.0f), 7, 1));
        return words.size() == 1 && std::all_of(words[0].begin(), words[0].end(), [](char c) { return c >= '0' && c <= '9'; })
                   ? std::atoi(words[0].c_str())
                   : -1;
    };
    const int nIdleSeconds = seconds(idle), nLaterSeconds = seconds(idleLater);
    EXPECT_GE(nIdleSeconds, 10) << "the clock's seconds read " << nIdleSeconds;
    EXPECT_EQ(nLaterSeconds, nIdleSeconds - 10) << "the clock's seconds read " << nIdleSeconds << ", then " << nLaterSeconds;
    uExpected += 2;
    uRead += nIdleSeconds >= 10 && nLaterSeconds == nIdleSeconds - 10 ? 2 : 0;
    EXPECT_GE(uRead * 100, uExpected * 95) << uRead << " of " << uExpected << " words read";
    const BmpFrame damaged = HudScreenshot(runs[0], "Damaged");
    ASSERT_FALSE(damaged.IsEmpty()) << runs[0].log;
    // The burst hurts the grub that fired: its damage flies up from it in
    // red. The grub itself stands between the two plates, where the level's
    // x positions put it (its plate is away): 200 of the 350 world units
    // from the first team's plate to the second team's other. No such red
    // before the shot, and none once the number has faded.
    const BmpFrame burst = HudScreenshot(runs[0], "Burst");
    ASSERT_FALSE(burst.IsEmpty()) << runs[0].log;
    const std::vector<NamePlate> burstPlates = FindNamePlates(burst);
    ASSERT_EQ(burstPlates.size(), 2u);
    const int32_t nGrubX = burstPlates[0].box.CentreX() +
                           (burstPlates[1].box.CentreX() - burstPlates[0].box.CentreX()) * 200 / 350;
    const Found number = FindDamageNumbers(burst, ReadLandNotes(runs[0], "Burst").grubs, nGrubX);
    EXPECT_GT(number.n, 100);
    EXPECT_LT(std::abs(number.CentreX() - nGrubX), burst.nWidth / 16)
        << number.x0 << "," << number.y0 << " - " << number.x1 << "," << number.y1 << " grub at x " << nGrubX;
    EXPECT_LT(number.x1 - number.x0, burst.nWidth / 10) << "red stretches wider than a number";
    EXPECT_EQ(FindDamageNumbers(after25, chargeNotes.grubs).n, 0);
    EXPECT_EQ(FindDamageNumbers(damaged, ReadLandNotes(runs[0], "Damaged").grubs).n, 0);
    const StandingDisplays beforeDamage = FindStandingDisplays(after25);
    const StandingDisplays afterDamage = FindStandingDisplays(damaged);
    EXPECT_LT(afterDamage.nBar[1], beforeDamage.nBar[1] - 8);
    EXPECT_GT(afterDamage.nBar[1], beforeDamage.nBar[1] / 2);
    EXPECT_NEAR(afterDamage.nBar[0], beforeDamage.nBar[0], 2);
}

namespace
{
// The panel's colours the drive looks for: a focused cell's body and the
// label of the page shown.
constexpr HudColours::Rgb kFocusedCell = {200, 50, 40};
constexpr HudColours::Rgb kActiveLabel = {255, 34, 89};
// The body of the GUI's buttons that are not in focus (the pause menu's,
// the replay pop-up's): light grey.
constexpr HudColours::Rgb kMenuButton = {215, 215, 220};

// The pieces of a colour in the frame: each set of its pixels joined side
// by side, with its count and box, the largest first.
std::vector<Found> ColourPieces(const BmpFrame& frame, const HudColours::Rgb& c)
{
    std::vector<Found> pieces;
    std::vector<uint8_t> seen(static_cast<size_t>(frame.nWidth) * static_cast<size_t>(frame.nHeight), 0);
    const auto Index = [&](int32_t x, int32_t y) { return static_cast<size_t>(y) * static_cast<size_t>(frame.nWidth) + static_cast<size_t>(x); };
    for (int32_t y = 0; y < frame.nHeight; ++y)
        for (int32_t x = 0; x < frame.nWidth; ++x)
        {
            if (seen[Index(x, y)] || !NearColour(frame.At(x, y), c))
                continue;
            Found f;
            std::vector<std::pair<int32_t, int32_t>> open{{x, y}};
            seen[Index(x, y)] = 1;
            while (!open.empty())
            {
                const auto [px, py] = open.back();
                open.pop_back();
                ++f.n;
                f.x0 = std::min(f.x0, px), f.y0 = std::min(f.y0, py);
                f.x1 = std::max(f.x1, px), f.y1 = std::max(f.y1, py);
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                {
                    const int32_t nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= frame.nWidth || ny >= frame.nHeight || seen[Index(nx, ny)] ||
                        !NearColour(frame.At(nx, ny), c))
                        continue;
                    seen[Index(nx, ny)] = 1;
                    open.push_back({nx, ny});
                }
            }
            pieces.push_back(f);
        }
    std::sort(pieces.begin(), pieces.end(), [](const Found& a, const Found& b) { return a.n > b.n; });
    return pieces;
}

// The one highlighted cell, found by its shape: the highlight's colour
// stands as one piece about a cell's size in the cell's square of the GUI,
// and no other piece of it anywhere is more than a speck (a few pixels
// of a pictogram or a letter's edge may take a red close to it, never a
// cell's worth).
void ExpectOnlyCellHighlighted(const BmpFrame& frame, float fCellX, float fCellY, const char* pszPicture)
{
    SCOPED_TRACE(pszPicture);
    const PixelRect cell = GuiRect(frame, fCellX, fCellY, 60.0f, 60.0f);
    const std::vector<Found> pieces = ColourPieces(frame, kFocusedCell);
    ASSERT_FALSE(pieces.empty()) << "no cell is highlighted";
    const Found& lit = pieces[0];
    const int32_t nSide = cell.x1 - cell.x0;
    EXPECT_GE(lit.x0, cell.x0);
    EXPECT_LE(lit.x1, cell.x1);
    EXPECT_GE(lit.y0, cell.y0);
    EXPECT_LE(lit.y1, cell.y1);
    EXPECT_GE((lit.x1 - lit.x0) * 2, nSide) << "the highlight is not a cell's width";
    EXPECT_GE((lit.y1 - lit.y0) * 2, nSide) << "the highlight is not a cell's height";
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_LT(std::max(pieces[i].x1 - pieces[i].x0, pieces[i].y1 - pieces[i].y0) * 6, nSide)
            << "another cell is highlighted as well at " << pieces[i].x0 << "," << pieces[i].y0 << " - " << pieces[i].x1
            << "," << pieces[i].y1;
}

Found FindColourIn(const BmpFrame& frame, const HudColours::Rgb& c, const PixelRect& r)
{
    Found f;
    for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, frame.nHeight); ++y)
        for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, frame.nWidth); ++x)
            if (NearColour(frame.At(x, y), c))
            {
                ++f.n;
                f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
            }
    return f;
}

// Which page label is drawn active: 1 the shop's, 0 the inventory's, -1
// neither or both.
int ActivePage(const BmpFrame& frame)
{
    const bool bShop = FindColourIn(frame, kActiveLabel, GuiRect(frame, 90.0f, 160.0f, 160.0f, 36.0f)).n > 10;
    const bool bInventory = FindColourIn(frame, kActiveLabel, GuiRect(frame, -90.0f, 160.0f, 160.0f, 36.0f)).n > 10;
    return bShop == bInventory ? -1 : (bShop ? 1 : 0);
}
} // namespace

// The panel as a player drives it, through the logical input chain of the
// real program: the shop's key, the pointer with "Select" and the pad's
// moves with "Select" each reach the shop page (its label drawn active),
// the focused cell is drawn in its highlight and follows the pointer, and
// "Select" on the pointer's cell picks its item: the turn fires the
// shotgun. With "?InstantReplay" on, the turn is shown again after it ends
// under the replay's pop-up, and the match ends in the trace and hash of
// the run without it. That run then views its recording of the second turn
// (kept in temporary slot 1 once the match is over): the view plays the
// match again from its log, the panel's pointer pick among it, and ends in
// the state the recording stopped in.
TEST(HudMatch, ThePointerAndThePadDriveThePanelsCellsAndEachReachesTheShop)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    // The same lines with and without "?InstantReplay" (the pictures too:
    // the panel's cells are placed as they are drawn, so the drive needs
    // its frames; without the replay the match is over before its picture).
    TempDir driven, plain;
    std::vector<ScriptLine> lines = DriveLines();
    lines.push_back({kReplayPicture, "Screenshot Replay"});
    if (!MakeHudFolder(driven, HudScript(lines)))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(driven.Path(), "    InstantReplay = true;\n    ViewReplay = 1;\n"));
    ASSERT_TRUE(MakeHudFolder(plain, HudScript(lines)));
    const std::vector<HudRun> runs = RunHudGames({&driven, &plain});
    const HudRun& run = runs[0];
    ASSERT_EQ(run.nExitCode, 0) << run.log;
    ASSERT_EQ(run.trace.size(), 2u) << run.log;
    EXPECT_EQ(run.trace[1].rfind("TurnTrace turn 2 team 1 grub 0 item Shotgun ", 0), 0u) << run.trace[1];
    // The replay changes nothing the simulation decides.
    ASSERT_EQ(runs[1].nExitCode, 0) << runs[1].log;
    EXPECT_EQ(runs[1].trace, run.trace);
    ASSERT_EQ(run.hash.size(), 8u) << run.log;
    EXPECT_EQ(runs[1].hash, run.hash);

    const char* const apszShops[] = {"ShopByKey", "ShopByPointer", "ShopByPad"};
    for (const char* pszName : apszShops)
    {
        const BmpFrame frame = HudScreenshot(run, pszName);
        ASSERT_FALSE(frame.IsEmpty()) << pszName << "\n" << run.log;
        EXPECT_EQ(ActivePage(frame), 1) << pszName;
    }
    // The cell focused when the panel opened (the bazooka's, the first) is
    // drawn in its highlight on the shop page too, and no other cell is.
    const BmpFrame byKey = HudScreenshot(run, "ShopByKey");
    const Found first = FindColourIn(byKey, kFocusedCell, GuiRect(byKey, -250.0f, 100.0f, 60.0f, 60.0f));
    EXPECT_GT(first.n, 20);
    ExpectOnlyCellHighlighted(byKey, -250.0f, 100.0f, "ShopByKey");

    // Back on the inventory page, the pointer's cell is the one highlighted.
    const BmpFrame focus = HudScreenshot(run, "PointerFocus");
    ASSERT_FALSE(focus.IsEmpty());
    EXPECT_EQ(ActivePage(focus), 0);
    const Found shotgun = FindColourIn(focus, kFocusedCell, GuiRect(focus, -250.0f, 0.0f, 60.0f, 60.0f));
    EXPECT_GT(shotgun.n, 20);
    ExpectOnlyCellHighlighted(focus, -250.0f, 0.0f, "PointerFocus");

    // The shotgun suggested a replay of the person's turn: it was recorded
    // and is shown after the turn. Its pop-up's three buttons stand in the
    // bottom-right corner (light bodies; the one its focus has, once given,
    // in the focus's red, however the pointer lies: the replay's pace is
    // the engine's clock, so the picture may come before or after the
    // focus), the prompts' white lines in the bottom-left; the turn's
    // clock, wind and team rows are hidden.
    EXPECT_EQ(run.log.find("no recording to play"), std::string::npos) << run.log;
    const BmpFrame replay = HudScreenshot(run, "Replay");
    ASSERT_FALSE(replay.IsEmpty()) << run.log;
    const int32_t w = replay.nWidth, h = replay.nHeight;
    const PixelRect corner = {w * 7 / 10, h * 13 / 20, w, h};
    const Found light = FindColourIn(replay, kMenuButton, corner);
    const Found focused = FindColourIn(replay, kFocusedCell, corner);
    Found buttons = light;
    buttons.n += focused.n;
    buttons.y0 = std::min(light.y0, focused.y0);
    buttons.y1 = std::max(light.y1, focused.y1);
    EXPECT_GT(buttons.n * 30, w * h) << "no pop-up";
    EXPECT_GT(buttons.y1 - buttons.y0, h / 5) << "not three buttons high";
    // At most one of them is focused: the light ones fill at least two.
    EXPECT_GT(light.n * 45, w * h) << "more than one button drawn focused";
    const Found prompts = FindColourIn(replay, {255, 255, 255}, {0, h * 7 / 10, w / 5, h});
    EXPECT_GT(prompts.n * 800, w * h) << "no prompts";
    // The prompts read whole, as a person reads them: every word of the
    // three lines (a line centred on its place at the left edge lost its
    // first half off the window), none of their ink in the window's first
    // columns.
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    const std::vector<std::string> promptWords = {"Skip", "the", "replay", "Watch", "again", "Save", "the", "replay"};
    const std::string promptText = Ocr::Read(WhiteTextOnly(replay), {0, h * 7 / 10, w * 2 / 5, h}, 6, 1);
    EXPECT_EQ(Ocr::CountRead(promptWords, promptText), promptWords.size())
        << "missing \"" << Ocr::Missing(promptWords, promptText) << "\" from what was read: " << promptText;
    EXPECT_GT(prompts.x0, w / 100) << "the prompts touch the window's left edge";
    // The pop-up's three captions read too, the focused button's among them
    // (the pop-up is a plain grid, which runs no second pass over its
    // buttons: the focused one draws its caption itself).
    const std::vector<std::string> captionWords = {"Skip", "the", "replay", "Watch", "again", "Save", "the", "replay"};
    const std::string captionText = Ocr::Read(replay, {corner.x0, corner.y0, corner.x1, corner.y1}, 6, 2);
    EXPECT_EQ(Ocr::CountRead(captionWords, captionText), captionWords.size())
        << "missing \"" << Ocr::Missing(captionWords, captionText) << "\" from what was read: " << captionText;
    const StandingDisplays hidden = FindStandingDisplays(replay);
    EXPECT_EQ(hidden.nClock[0] + hidden.nClock[1] + hidden.nBar[0] + hidden.nBar[1], 0);

    // The view's end state is the recording's stop.
    std::vector<std::string> stops, views;
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("ReplayStop step ", 0) == 0)
            stops.push_back(line.substr(16));
        else if (line.rfind("ReplayView step ", 0) == 0)
            views.push_back(line.substr(16));
    }
    ASSERT_EQ(stops.size(), 1u) << run.log;
    ASSERT_EQ(views.size(), 1u) << run.log;
    EXPECT_EQ(views[0], stops[0]);
    EXPECT_EQ(run.log.find("replay view:"), std::string::npos);
}

namespace
{
// The pause menu, opened by the second turn's player after the panel has
// closed and the bazooka is taken, and before the aim: "UserMenu" opens it, "Select" on its first
// item ("ResumeGame", focused when it opens) resumes the match.
constexpr uint32_t kMenuStep = kTurn + 82;
constexpr uint32_t kResumeStep = kMenuStep + 40;

std::vector<ScriptLine> MenuLines()
{
    return {{kMenuStep, "1 UserMenu 1"},
            {kMenuStep + 2, "1 UserMenu 0"},
            {kMenuStep - 2, "Screenshot BeforeMenu"},
            {kMenuStep + 30, "Screenshot MenuOpen"},
            {kResumeStep, "1 Select 1"},
            {kResumeStep + 2, "1 Select 0"}};
}

// The menu stands the match from the step the turn logic hears "UserMenu"
// until the one the menu hears "Select": each press reaches its listener
// two steps after its line, so the match stands for the steps between the
// two lines, from two steps after the first. The run without the menu
// lines pauses in-game time as long from there.
constexpr uint32_t kMenuPause = kResumeStep - kMenuStep;
constexpr uint32_t kMenuPauseStep = kMenuStep + 2;

// The menu's panel behind its buttons is dark (the buttons' white body is
// kMenuButton's).
} // namespace

// One run opens the pause menu with "UserMenu" and resumes with "Select";
// one plays the same turn with in-game time paused as long instead. Both
// end in the same trace and hash. The menu is drawn over the window's
// middle (its panel and its buttons, the HUD hidden) while it is open, and
// is gone after the resume.
TEST(HudMatch, ThePauseMenuOpensOverTheMatchAndResumingLeavesItAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir menu, paused;
    std::vector<ScriptLine> menuLines = MenuLines();
    // The lines after the menu opens come as much later as the menu stands.
    std::vector<ScriptLine> lines;
    for (ScriptLine line : TurnLines())
    {
        if (line.uStep >= kMenuStep)
            line.uStep += kMenuPause;
        lines.push_back(line);
    }
    lines.push_back({kResumeStep + 60, "Screenshot MenuGone"});
    if (!MakeHudFolder(menu, HudScript(MergedLines(lines, menuLines))))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeHudFolder(paused, HudScript(TurnLines(), {{kMenuPauseStep, kMenuPause}})));
    const std::vector<HudRun> runs = RunHudGames({&menu, &paused}, {{}, kSmallWindow});
    ExpectTheSameMatch(runs);
    if (HasFatalFailure())
        return;
    const BmpFrame before = HudScreenshot(runs[0], "BeforeMenu");
    const BmpFrame open = HudScreenshot(runs[0], "MenuOpen");
    const BmpFrame gone = HudScreenshot(runs[0], "MenuGone");
    ASSERT_FALSE(before.IsEmpty()) << runs[0].log;
    ASSERT_FALSE(open.IsEmpty()) << runs[0].log;
    ASSERT_FALSE(gone.IsEmpty()) << runs[0].log;
    // "Help and options" and "exit" draw their white bodies over most of
    // their boxes; the panel beside them is dark. Before the menu and
    // after the resume no button is there.
    const auto Share = [](const BmpFrame& frame, const HudColours::Rgb& c, float x, float y, float w, float h) {
        const PixelRect r = GuiRect(frame, x, y, w, h);
        const Found f = FindColourIn(frame, c, r);
        return double(f.n) / double(std::max((r.x1 - r.x0) * (r.y1 - r.y0), 1));
    };
    const auto DarkShare = [](const BmpFrame& frame, float x, float y, float w, float h) {
        const PixelRect r = GuiRect(frame, x, y, w, h);
        int n = 0;
        for (int32_t py = std::max(r.y0, 0); py < std::min(r.y1, frame.nHeight); ++py)
            for (int32_t px = std::max(r.x0, 0); px < std::min(r.x1, frame.nWidth); ++px)
            {
                const uint8_t* p = frame.At(px, py);
                n += p[0] < 90 && p[1] < 90 && p[2] < 110 && p[2] >= p[0] ? 1 : 0;
            }
        return double(n) / double(std::max((r.x1 - r.x0) * (r.y1 - r.y0), 1));
    };
    for (const float y : {-50.0f, -120.0f})
    {
        EXPECT_GT(Share(open, kMenuButton, 0.0f, y, 280.0f, 40.0f), 0.6) << y;
        EXPECT_LT(Share(before, kMenuButton, 0.0f, y, 280.0f, 40.0f), 0.05) << y;
        EXPECT_LT(Share(gone, kMenuButton, 0.0f, y, 280.0f, 40.0f), 0.05) << y;
    }
    EXPECT_GT(DarkShare(open, -250.0f, 0.0f, 80.0f, 200.0f), 0.9);
    // The HUD goes with the menu and comes back with the resume: the teams'
    // rows and the clock are drawn before and after, not under the menu.
    const std::pair<const BmpFrame*, int> hud[] = {{&before, 1}, {&open, 0}, {&gone, 1}};
    for (const auto& [pFrame, bShown] : hud)
    {
        const StandingDisplays d = FindStandingDisplays(*pFrame);
        EXPECT_EQ(d.nBar[0] > 100 && d.nBar[1] > 100, bShown != 0) << d.nBar[0] << " " << d.nBar[1];
        EXPECT_EQ(d.nClock[1] > 1000, bShown != 0) << d.nClock[1];
    }
}

namespace
{
// The HUD's match with a hot seat of 5 s before each turn: the level's
// "HotSeatTime" set in the copied root.
bool SetHotSeat(const TempDir& root)
{
    const std::filesystem::path level = root.Path() / "commondata" / "Levels" / "HudMatch.txt";
    std::string text = ReadFile(level);
    const size_t at = text.find("HotSeatTime = 0;");
    if (at == std::string::npos)
        return false;
    text.replace(at, 16, "HotSeatTime = 5;");
    std::ofstream(level, std::ios::binary | std::ios::trunc) << text;
    return true;
}

// The second turn's hot seat: the first turn's hot seat (about 150 steps)
// and its 30 s come before it.
constexpr uint32_t kSecondHotSeat = kFirstTurnStep + kTurnSteps + 150;

// Later in that turn the player opens the pause menu, goes down to "quit"
// (three moves reach it whether or not "restart" may be chosen) and
// chooses it: the confirmation comes up over the menu, its "quit" in
// focus; choosing it ends the match.
constexpr uint32_t kDialogMenu = kSecondHotSeat + 340;
std::vector<ScriptLine> DialogLines()
{
    std::vector<ScriptLine> lines;
    const auto press = [&](uint32_t uStep, const char* pszChannel) {
        lines.push_back({uStep, "1 " + std::string(pszChannel) + " 1"});
        lines.push_back({uStep + 2, "1 " + std::string(pszChannel) + " 0"});
    };
    press(kDialogMenu, "UserMenu");
    for (uint32_t i = 0; i < 3; ++i)
        press(kDialogMenu + 10 + 4 * i, "NavigateDown");
    press(kDialogMenu + 26, "Select");
    lines.push_back({kDialogMenu + 56, "Screenshot Dialog"});
    press(kDialogMenu + 60, "Select");
    return lines;
}

// The confirmation's buttons: white bodies like the menu's.
constexpr HudColours::Rgb kDialogButton = {215, 215, 220};
} // namespace

// During the second turn's hot seat the card is drawn with the team's name
// in the team's colour (the second team's blue) in the middle of the
// window's upper half and the team's grub beside the countdown; a few
// seconds after the turn began, it is gone. The pause menu's confirmation
// is drawn at its laid-out size in front of the menu, and quitting there
// ends the match.
TEST(HudMatch, TheHotSeatCardShowsTheTeamInItsColourUntilTheTurnBegins)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir hotSeat;
    const std::vector<ScriptLine> lines = MergedLines(
        {{kSecondHotSeat + 60, "Screenshot HotSeat"}, {kSecondHotSeat + 320, "Screenshot TurnRuns"}}, DialogLines());
    if (!MakeHudFolder(hotSeat, HudScript(lines)))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(SetHotSeat(hotSeat));
    const std::vector<HudRun> runs = RunHudGames({&hotSeat});
    const HudRun& run = runs[0];
    // Quitting from the menu ends the match as abandoned: the run reports
    // it (4), after the first turn's trace and without the second's.
    ASSERT_EQ(run.nExitCode, 4) << run.log;
    ASSERT_EQ(run.trace.size(), 1u) << run.log;
    EXPECT_NE(run.log.find("TurnEvent OnLeavePlay"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("AssertionReport"), std::string::npos) << run.log;
    const BmpFrame card = HudScreenshot(run, "HotSeat");
    const BmpFrame after = HudScreenshot(run, "TurnRuns");
    ASSERT_FALSE(card.IsEmpty()) << run.log;
    ASSERT_FALSE(after.IsEmpty()) << run.log;
    // The title: 500 × 56 at (0, 160) of the GUI.
    const PixelRect title = GuiRect(card, 0.0f, 160.0f, 500.0f, 56.0f);
    const Found name = FindColourIn(card, HudColours::kTeamColours[1], title);
    EXPECT_GT(name.n, 100) << "no title in the team's colour";
    // Gone once the turn runs: what stays of the team's colour there is no
    // wider than a quarter of the title (the arrow over the turn's grub,
    // whom the camera keeps in the middle, may bounce into that band).
    const Found left = FindColourIn(after, HudColours::kTeamColours[1], title);
    EXPECT_LT(left.n == 0 ? 0 : left.x1 - left.x0 + 1, (name.x1 - name.x0) / 4)
        << "the card is still up: " << left.n << " pixels from " << left.x0 << " to " << left.x1;
    // The grub: standing in its 100 × 100 at (-190, -20), its pink body
    // most of the box's height tall and no wider than the box, wearing the
    // team's blue (its scarf and belt).
    const PixelRect grubBox = GuiRect(card, -190.0f, -20.0f, 100.0f, 100.0f);
    const int32_t nBoxW = grubBox.x1 - grubBox.x0, nBoxH = grubBox.y1 - grubBox.y0;
    int nGrub = 0, nScarf = 0;
    int32_t nHighest = grubBox.y1, nLowest = grubBox.y0; // rows of the picture, from its top
    for (int32_t y = grubBox.y0; y < grubBox.y1; ++y)
        for (int32_t x = grubBox.x0; x < grubBox.x1; ++x)
        {
            const uint8_t* p = card.At(x, y);
            if (p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] > 100 && p[2] < 210)
            {
                ++nGrub;
                nHighest = std::min(nHighest, y);
                nLowest = std::max(nLowest, y);
            }
            nScarf += p[2] > p[0] + 80 && p[2] > p[1] + 40 ? 1 : 0;
        }
    EXPECT_GT(nGrub * 10, nBoxW * nBoxH) << "no grub on the card";
    EXPECT_GT((nLowest - nHighest) * 10, nBoxH * 6) << "the grub's body, rows " << nHighest << " to " << nLowest;
    EXPECT_GT(nScarf * 100, nBoxW * nBoxH) << "the grub does not wear the team's blue";
    // Nothing of it below the card's lower edge (y -120 of the GUI).
    const PixelRect belowCard = GuiRect(card, -190.0f, -140.0f, 100.0f, 20.0f);
    EXPECT_EQ(FindColourIn(card, {236, 168, 142}, belowCard).n, 0) << "the grub stands out of the card";
    EXPECT_LT(FindColourIn(after, {230, 150, 160}, grubBox).n, nGrub / 10) << "the grub is still up";
    // The card stands over the turn's grub, its plate and the arrow over
    // it, which the camera keeps in the window's middle: in the card's
    // plain panel (its 560 x 320 at (0, 40) of the GUI, less its banner,
    // the player's row, the countdown's box and the grub, whose feet stand
    // a little below its box) the card's own
    // colour alone shows, nothing of those nor of the world behind it.
    const PixelRect cardPanel = GuiRect(card, 0.0f, 40.0f, 540.0f, 300.0f);
    const std::vector<HudColours::Rgb> cardColour = ScreenColours(card, GuiRect(card, 200.0f, -60.0f, 100.0f, 100.0f));
    ASSERT_FALSE(cardColour.empty());
    const PixelRect aCardItems[] = {GuiRect(card, 0.0f, 160.0f, 530.0f, 74.0f), GuiRect(card, 0.0f, 95.0f, 330.0f, 50.0f),
                                    GuiRect(card, 0.0f, -10.0f, 106.0f, 106.0f),
                                    GuiRect(card, -190.0f, -30.0f, 120.0f, 130.0f)};
    for (int32_t y = cardPanel.y0; y < cardPanel.y1; ++y)
    {
        // The row in runs between the items on it.
        for (int32_t x = cardPanel.x0; x < cardPanel.x1;)
        {
            const PixelRect* pItem = nullptr;
            for (const PixelRect& r : aCardItems)
                if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)
                    pItem = &r;
            if (pItem)
            {
                x = pItem->x1;
                continue;
            }
            int32_t xEnd = cardPanel.x1;
            for (const PixelRect& r : aCardItems)
                if (y >= r.y0 && y < r.y1 && r.x0 > x)
                    xEnd = std::min(xEnd, r.x0);
            const Found shown = WorldThroughScreen(card, {x, y, xEnd, y + 1}, cardColour);
            EXPECT_EQ(shown.n, 0) << "the world shows over the card in row " << y << " from " << shown.x0 << " to "
                                  << shown.x1;
            if (shown.n != 0)
                return;
            x = xEnd;
        }
    }

    // The confirmation, laid out like the menu at the front end's
    // distance, is drawn near the camera at that size (and 20 of its units
    // higher): its "cancel" button's white body at (160, 0) of the GUI, its
    // "quit" in focus at (-160, 0).
    const BmpFrame dialog = HudScreenshot(run, "Dialog");
    ASSERT_FALSE(dialog.IsEmpty()) << run.log;
    const PixelRect cancel = GuiRect(dialog, 160.0f, 0.0f, 280.0f, 40.0f);
    EXPECT_GT(FindColourIn(dialog, kDialogButton, cancel).n * 10, (cancel.x1 - cancel.x0) * (cancel.y1 - cancel.y0) * 6);
    EXPECT_GT(FindColourIn(dialog, {200, 50, 40}, GuiRect(dialog, -160.0f, 0.0f, 280.0f, 40.0f)).n, 1000);
}


namespace
{
// A grub's body as drawn: its skin, lit or shaded, whose green and blue
// keep their share of its red (the soil's brown, the rope's tan, the sky,
// the land's green and the greys of stones and crates all fall outside).
bool BodyPixel(const uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    return r > 100 && g * 100 >= r * 62 && g * 100 <= r * 80 && b * 100 >= r * 52 && b * 100 <= r * 70;
}

// The window pixels a world unit spans on the plane of play, from the
// notes' grid points (the median over neighbours in a row).
float PixelsPerUnit(const LandNotes& notes)
{
    std::vector<float> ratios;
    for (size_t i = 1; i < notes.points.size(); ++i)
    {
        const LandPoint& a = notes.points[i - 1];
        const LandPoint& b = notes.points[i];
        if (a.wy == b.wy && b.wx > a.wx)
            ratios.push_back((b.px - a.px) / (b.wx - a.wx));
    }
    if (ratios.empty())
        return 0.0f;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The grub's body pixels in its projected box: 10 world units either side
// of its position and 16 above and below (a grub stands some 12 wide and
// 26 tall about it), with the rows they span.
struct BodySeen
{
    int n = 0;
    int32_t y0 = 1 << 30, y1 = -1;
    int32_t Rows() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};
BodySeen SeeBody(const BmpFrame& frame, const GrubNote& g, float fPixelsPerUnit)
{
    BodySeen seen;
    const int32_t x0 = static_cast<int32_t>(g.px - 10.0f * fPixelsPerUnit);
    const int32_t x1 = static_cast<int32_t>(g.px + 10.0f * fPixelsPerUnit);
    const int32_t y0 = static_cast<int32_t>(g.py - 16.0f * fPixelsPerUnit);
    const int32_t y1 = static_cast<int32_t>(g.py + 16.0f * fPixelsPerUnit);
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, frame.nHeight - 1); ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, frame.nWidth - 1); ++x)
            if (BodyPixel(frame.At(x, y)))
            {
                ++seen.n;
                seen.y0 = std::min(seen.y0, y);
                seen.y1 = std::max(seen.y1, y);
            }
    return seen;
}

// The current grub of the second turn: the notes' grub nearest the
// window's middle (the camera follows it).
const GrubNote* NearestTheMiddle(const LandNotes& notes)
{
    const GrubNote* pBest = nullptr;
    float fBest = 1.0e30f;
    for (const GrubNote& g : notes.grubs)
    {
        const float d = std::abs(g.px - float(notes.nWidth) / 2.0f);
        if (d < fBest)
            fBest = d, pBest = &g;
    }
    return pBest;
}

// The zoom: from the second turn's start its player holds "zoom in" (the
// Insert key) for a second, then "zoom out" (Delete) for a second, then
// turns the mouse wheel a notch towards the land; a picture with its notes
// before each and after the last.
constexpr uint32_t kZoomStep = kTurn + 20;
std::vector<ScriptLine> ZoomLines()
{
    return {{kZoomStep - 2, "Screenshot ZoomStart"},  {kZoomStep, "1 CameraZoomIn 1"},
            {kZoomStep + 30, "1 CameraZoomIn 0"},     {kZoomStep + 60, "Screenshot ZoomedIn"},
            {kZoomStep + 62, "1 CameraZoomOut 1"},    {kZoomStep + 92, "1 CameraZoomOut 0"},
            {kZoomStep + 122, "Screenshot ZoomedOut"}, {kZoomStep + 124, "1 CameraMouseZoomIn 8"},
            {kZoomStep + 125, "1 CameraMouseZoomIn 0"}, {kZoomStep + 155, "Screenshot Wheeled"}};
}
} // namespace

// Every grub in the view at the default zoom, at the start of the match's
// second and third turns, is drawn where the camera puts it: at least 150
// pixels of its body's skin inside its projected box, and the body's rows
// spanning most of its height (land drawn over it would cut them off).
TEST(HudMatch, EveryGrubInTheViewIsSeenWholeAtTheDefaultZoom)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    // (The first turn's steps all pass in the run's first frame.)
    const std::vector<ScriptLine> lines = {{kTurn + 18, "Screenshot SecondTurn"},
                                           {kTurn + kTurnSteps + 18, "Screenshot ThirdTurn"}};
    if (!MakeHudFolder(root, HudScript(lines), 3))
        GTEST_SKIP() << "this build generates no data root";
    const std::vector<HudRun> runs = RunHudGames({&root});
    ASSERT_EQ(runs[0].nExitCode, 0) << runs[0].log;
    int nLooked = 0;
    for (const char* pszShot : {"SecondTurn", "ThirdTurn"})
    {
        SCOPED_TRACE(pszShot);
        const BmpFrame frame = HudScreenshot(runs[0], pszShot);
        const LandNotes notes = ReadLandNotes(runs[0], pszShot);
        ASSERT_FALSE(frame.IsEmpty()) << runs[0].log;
        const float fScale = PixelsPerUnit(notes);
        ASSERT_GT(fScale, 0.5f);
        for (const GrubNote& g : notes.grubs)
        {

            // Whole in the window and above the HUD's bottom band.
            if (g.px - 10.0f * fScale < 0.0f || g.px + 10.0f * fScale >= float(frame.nWidth) ||
                g.py - 16.0f * fScale < 0.0f || g.py + 16.0f * fScale >= float(frame.nHeight * 4 / 5))
                continue;
            ++nLooked;
            const BodySeen seen = SeeBody(frame, g, fScale);
            SCOPED_TRACE("grub " + std::to_string(g.nIndex) + " at " + std::to_string(g.px) + "," +
                         std::to_string(g.py));
            EXPECT_GE(seen.n, 150);
            EXPECT_GT(float(seen.Rows()), 18.0f * fScale) << "rows " << seen.y0 << " to " << seen.y1;
        }
    }
    // Each view holds its grub and the one beside it.
    EXPECT_GE(nLooked, 4);
}

// Zooming changes what is drawn: a second of "zoom in" brings the view
// well closer (the current grub drawn taller in proportion), a second of
// "zoom out" takes it well back, and a notch of the wheel closer again.
TEST(HudMatch, TheZoomKeysAndTheWheelBringTheDrawnViewCloserAndBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeHudFolder(root, HudScript(ZoomLines())))
        GTEST_SKIP() << "this build generates no data root";
    const std::vector<HudRun> runs = RunHudGames({&root});
    ASSERT_EQ(runs[0].nExitCode, 0) << runs[0].log;
    struct View
    {
        float fScale = 0.0f;
        BodySeen body;
    };
    std::map<std::string, View> views;
    for (const char* pszShot : {"ZoomStart", "ZoomedIn", "ZoomedOut", "Wheeled"})
    {
        const BmpFrame frame = HudScreenshot(runs[0], pszShot);
        const LandNotes notes = ReadLandNotes(runs[0], pszShot);
        ASSERT_FALSE(frame.IsEmpty()) << pszShot << "\n" << runs[0].log;
        View& v = views[pszShot];
        v.fScale = PixelsPerUnit(notes);
        const GrubNote* pGrub = NearestTheMiddle(notes);
        ASSERT_NE(pGrub, nullptr) << pszShot;
        v.body = SeeBody(frame, *pGrub, v.fScale);
        ASSERT_GE(v.body.n, 150) << pszShot;
    }
    const struct
    {
        const char* pszFrom;
        const char* pszTo;
        float fLow, fHigh; // the bounds of the scale's ratio
    } steps[] = {{"ZoomStart", "ZoomedIn", 1.3f, 100.0f},
                 {"ZoomedIn", "ZoomedOut", 0.0f, 0.77f},
                 {"ZoomedOut", "Wheeled", 1.1f, 100.0f}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(std::string(s.pszFrom) + " to " + s.pszTo);
        const View& a = views[s.pszFrom];
        const View& b = views[s.pszTo];
        const float fRatio = b.fScale / a.fScale;
        EXPECT_GT(fRatio, s.fLow) << a.fScale << " to " << b.fScale;
        EXPECT_LT(fRatio, s.fHigh) << a.fScale << " to " << b.fScale;
        // The drawn grub follows the camera: its body's height changes as
        // the scale does, within a fifth.
        const float fDrawn = float(b.body.Rows()) / float(std::max(a.body.Rows(), 1));
        EXPECT_NEAR(fDrawn, fRatio, 0.2f * fRatio) << a.body.Rows() << " rows to " << b.body.Rows();
    }
}

// The sea as a player sees it: at the turn's start and after the view is
// zoomed out, the window's foot (the rows just above the HUD's band) is
// land and sea, no sky: the sea's deep blue-green reaches from wall to wall
// wherever no land stands, and the land's silhouette stands in it where
// the land is, drawn as land at its points and as sea between them.
namespace
{
bool SeaPixel(const uint8_t* p)
{
    return p[0] < 125 && p[2] >= p[0] + 40 && p[1] >= p[0] + 25 && p[2] < 215;
}
} // namespace

TEST(HudMatch, TheSeaFillsTheViewsFootWithTheLandStandingInIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    const std::vector<ScriptLine> lines = {{kTurn + 18, "Screenshot SeaNear"}, {kTurn + 20, "1 CameraZoomOut 1"},
                                           {kTurn + 60, "1 CameraZoomOut 0"},   {kTurn + 90, "Screenshot SeaFar"}};
    if (!MakeHudFolder(root, HudScript(lines)))
        GTEST_SKIP() << "this build generates no data root";
    const std::vector<HudRun> runs = RunHudGames({&root});
    ASSERT_EQ(runs[0].nExitCode, 0) << runs[0].log;
    for (const char* pszShot : {"SeaNear", "SeaFar"})
    {
        SCOPED_TRACE(pszShot);
        const BmpFrame frame = HudScreenshot(runs[0], pszShot);
        const LandNotes notes = ReadLandNotes(runs[0], pszShot);
        ASSERT_FALSE(frame.IsEmpty()) << runs[0].log;
        const int32_t y1 = frame.nHeight * 4 / 5, y0 = y1 - frame.nHeight / 18;
        int nBand = 0, nSea = 0, nLand = 0, nSky = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < frame.nWidth; ++x)
            {
                const uint8_t* p = frame.At(x, y);
                ++nBand;
                nSea += SeaPixel(p) ? 1 : 0;
                nLand += LandPixel(p) ? 1 : 0;
                nSky += !SeaPixel(p) && SkyPixel(p) ? 1 : 0;
            }
        EXPECT_GE(nSea * 20, nBand) << nSea << " of " << nBand << " pixels at the foot are sea";
        EXPECT_GE(nLand * 5, nBand) << nLand << " of " << nBand << " pixels at the foot are land";
        EXPECT_GE((nSea + nLand) * 10, nBand * 9) << nSea + nLand << " of " << nBand << " are sea or land";
        EXPECT_LE(nSky * 50, nBand) << nSky << " of " << nBand << " pixels at the foot are sky";
        // The land's silhouette in the band: its points drawn as land, the
        // air between them as the sea behind.
        int nLandPoints = 0, nLandSeen = 0, nAirPoints = 0, nSeaSeen = 0;
        for (const LandPoint& p : notes.points)
        {
            if (p.kind == 'L' && p.fy >= float(y0) && p.fy < float(y1))
            {
                ++nLandPoints;
                nLandSeen += LandPixel(frame.At(int32_t(p.fx), int32_t(p.fy))) ? 1 : 0;
            }
            else if (p.kind == 'A' && p.py >= float(y0) && p.py < float(y1))
            {
                ++nAirPoints;
                nSeaSeen += SeaPixel(frame.At(int32_t(p.px), int32_t(p.py))) ? 1 : 0;
            }
        }
        EXPECT_GE(nLandPoints, 10);
        EXPECT_GE(nAirPoints, 3);
        EXPECT_GE(nLandSeen * 5, nLandPoints * 4) << nLandSeen << " of " << nLandPoints << " land points drawn as land";
        EXPECT_GE(nSeaSeen * 5, nAirPoints * 4) << nSeaSeen << " of " << nAirPoints << " points between show the sea";
    }
}

// The HUD's match with the round-end screen of the debriefed match (the
// tally), which the HUD's level leaves out so that its runs leave the
// round at once: the class that level names, set in the copied root.
bool SetRoundEndScreen(const TempDir& root)
{
    const std::filesystem::path levels = root.Path() / "commondata" / "Levels";
    const std::string key = "RoundEndScreenClass = \"";
    const std::string debriefed = ReadFile(levels / "DebriefedMatch.txt");
    const size_t from = debriefed.find(key);
    const size_t to = from == std::string::npos ? from : debriefed.find('"', from + key.size());
    std::string text = ReadFile(levels / "HudMatch.txt");
    const size_t at = text.find(key + "{00000000-0000-0000-0000-000000000000}\"");
    if (to == std::string::npos || at == std::string::npos)
        return false;
    text.replace(at, key.size() + 39, debriefed.substr(from, to + 1 - from));
    std::ofstream(levels / "HudMatch.txt", std::ios::binary | std::ios::trunc) << text;
    return true;
}

// The round's end: in the second turn its player surrenders (the tenth
// row's key pressed twice reaches the surrender, then fire), which ends
// the round, and the round-end screen (the tally, set in the level for
// this run) comes up over the world, where the
// grubs' name plates stood over their grubs a moment before. Over the
// screen's panel not one row of a plate's dark box shows (a plate drawn
// after the screen, or winning its depth, would), and "Select" closes it.
TEST(HudMatch, NoNamePlateOfTheWorldShowsOverTheRoundEndScreen)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    constexpr uint32_t kSurrenderFire = kTurn + 96;
    constexpr uint32_t kRoundEndPicture = kSurrenderFire + 1000;
    std::vector<ScriptLine> lines;
    const auto press = [&](uint32_t uStep, const char* pszChannel) {
        lines.push_back({uStep, "1 " + std::string(pszChannel) + " 1"});
        lines.push_back({uStep + 2, "1 " + std::string(pszChannel) + " 0"});
    };
    lines.push_back({kTurn + 4, "Screenshot BeforeSurrender"});
    press(kTurn + 8, "ToggleGadget10");
    press(kTurn + 52, "ToggleGadget10");
    press(kSurrenderFire, "Fire");
    lines.push_back({kRoundEndPicture, "Screenshot RoundEnd 4"});
    // Once a second from then until the screen closes and the match ends:
    // the screen listens to the first player.
    for (uint32_t u = 0; u < 60; ++u)
    {
        lines.push_back({kRoundEndPicture + 10 + 30 * u, "0 Select 1"});
        lines.push_back({kRoundEndPicture + 12 + 30 * u, "0 Select 0"});
    }
    // A turn more than the round plays: the run's turn count would end the
    // match at the surrender's turn, before the round's end is shown.
    TempDir roundEnd;
    if (!MakeHudFolder(roundEnd, HudScript(lines), 3))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(SetRoundEndScreen(roundEnd));
    const std::vector<HudRun> runs = RunHudGames({&roundEnd});
    const HudRun& run = runs[0];
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("AssertionReport"), std::string::npos) << run.log;
    const size_t uShown = run.log.find("RoundEndScreen shown 1\n");
    ASSERT_NE(uShown, std::string::npos) << run.log;
    ASSERT_NE(run.log.find("Screenshot RoundEnd at step", uShown), std::string::npos)
        << "the picture before the screen showed:\n"
        << run.log;
    EXPECT_NE(run.log.find("RoundEndScreen closed\n", uShown), std::string::npos) << run.log;
    const BmpFrame before = HudScreenshot(run, "BeforeSurrender");
    const BmpFrame screen = HudScreenshot(run, "RoundEnd");
    ASSERT_FALSE(before.IsEmpty()) << run.log;
    ASSERT_FALSE(screen.IsEmpty()) << run.log;
    // The screen's panel: 1000 x 560 of the GUI about its middle. A plate's
    // box is one flat colour: its rows there are runs of at least 16 pixels
    // of it (the screen's own grubs, shaded, hold a few pixels near it,
    // never such a run).
    const PixelRect panel = GuiRect(screen, 0.0f, 0.0f, 980.0f, 540.0f);
    const auto plateRows = [&](const BmpFrame& frame) {
        constexpr HudColours::Rgb kPlateBox = {0x14, 0x28, 0x50};
        std::vector<std::pair<int32_t, int32_t>> rows; // (x, y) where each run starts
        for (int32_t y = std::max(panel.y0, 0); y < std::min(panel.y1, frame.nHeight); ++y)
        {
            int32_t nRun = 0;
            for (int32_t x = std::max(panel.x0, 0); x <= std::min(panel.x1, frame.nWidth); ++x)
            {
                if (x < std::min(panel.x1, frame.nWidth) && NearColour(frame.At(x, y), kPlateBox, 2))
                {
                    ++nRun;
                    continue;
                }
                if (nRun >= 16)
                    rows.push_back({x - nRun, y});
                nRun = 0;
            }
        }
        return rows;
    };
    // Plates stood where the panel comes, a box's rows each.
    EXPECT_GT(plateRows(before).size(), 40u) << "no plates in view before the surrender";
    // Over the panel, not a row of a plate's box.
    const auto shown = plateRows(screen);
    EXPECT_TRUE(shown.empty()) << shown.size() << " rows of a plate's box over the round-end screen, the first at "
                               << shown.front().first << "," << shown.front().second;
}

namespace
{
// The HUD's match with two grubs of long names side by side: the first
// team's second grub ("Bo", renamed "Bramble") put a few units left of the
// second team's second ("Di", renamed "Dribble"), on the right-hand hill,
// where their plates would stand over one another.
bool SetSideBySide(const TempDir& root)
{
    const std::filesystem::path level = root.Path() / "commondata" / "Levels" / "HudMatch.txt";
    std::string text = ReadFile(level);
    const auto swap = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        return true;
    };
    const size_t x = text.find("x = 300;");
    const size_t y = x == std::string::npos ? x : text.find("y = 212;", x);
    if (y == std::string::npos || y - x > 80)
        return false;
    text.replace(y, 8, "y = 233;");
    if (!swap("x = 300;", "x = 628;") || !swap("Name = \"Bo\";", "Name = \"Bramble\";") ||
        !swap("Name = \"Di\";", "Name = \"Dribble\";"))
        return false;
    std::ofstream(level, std::ios::binary | std::ios::trunc) << text;
    return true;
}
} // namespace

// Two grubs standing side by side: each one's plate reads whole, its name
// and health over its own grub, as a person reads them (the OCR engine
// reads both names and both healths where the plates stand), however
// close the grubs stand; a plate that would stand over the other's is
// lifted above it rather than hiding it. The plates are drawn only: the
// run plays the match of the run without the picture.
TEST(HudMatch, TheNamesOfTwoGrubsSideBySideBothRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir pictured, plain;
    const std::string script = HudScript({{kTurn + 40, "Screenshot SideBySide"}});
    if (!MakeHudFolder(pictured, script))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(SetSideBySide(pictured));
    ASSERT_TRUE(MakeHudFolder(plain, script));
    ASSERT_TRUE(SetSideBySide(plain));
    const std::vector<HudRun> runs = RunHudGames({&pictured, &plain}, {{}, kSmallWindow});
    const HudRun& run = runs[0];
    ASSERT_EQ(run.nExitCode, 0) << run.log;
    ASSERT_EQ(runs[1].nExitCode, 0) << runs[1].log;
    EXPECT_EQ(runs[1].trace, run.trace);
    EXPECT_EQ(runs[1].hash, run.hash);
    const BmpFrame frame = HudScreenshot(run, "SideBySide");
    ASSERT_FALSE(frame.IsEmpty()) << run.log;
    const LandNotes notes = ReadLandNotes(run, "SideBySide");
    // The two grubs by where the level put them, both in view and close
    // (their plates, each wider than the gap, would overlap where they
    // stand).
    const GrubNote* pBramble = nullptr;
    const GrubNote* pDribble = nullptr;
    for (const GrubNote& g : notes.grubs)
    {
        if (g.nTeam == 0 && g.wx > 560.0f)
            pBramble = &g;
        if (g.nTeam == 1 && g.wx > 560.0f)
            pDribble = &g;
    }
    ASSERT_NE(pBramble, nullptr) << run.log;
    ASSERT_NE(pDribble, nullptr) << run.log;
    for (const GrubNote* g : {pBramble, pDribble})
    {
        ASSERT_GT(g->px, float(frame.nWidth) / 32.0f);
        ASSERT_LT(g->px, float(frame.nWidth) * 31.0f / 32.0f);
        ASSERT_GT(g->py, float(frame.nHeight) / 4.0f);
        ASSERT_LT(g->py, float(frame.nHeight) * 4.0f / 5.0f);
    }
    ASSERT_LT(std::abs(pBramble->px - pDribble->px), float(frame.nWidth) / 12.0f) << "the grubs do not stand side by side";
    // Each team's text stands centred over its own grub.
    for (const GrubNote* g : {pBramble, pDribble})
    {
        SCOPED_TRACE(g == pBramble ? "Bramble" : "Dribble");
        const Found text = FindTextOverGrub(frame, *g);
        EXPECT_GT(text.n, 90);
        EXPECT_LT(std::abs(float(text.CentreX()) - g->px), float(frame.nWidth) / 40.0f)
            << text.x0 << "," << text.y0 << " - " << text.x1 << "," << text.y1;
        EXPECT_LT(float(text.y1), g->py);
    }
    // Both plates read whole.
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    const float fLeft = std::min(pBramble->px, pDribble->px), fRight = std::max(pBramble->px, pDribble->px);
    const float fFoot = std::min(pBramble->py, pDribble->py);
    const Ocr::Rect r = {int32_t(fLeft) - frame.nWidth / 8, int32_t(fFoot) - frame.nHeight / 3,
                         int32_t(fRight) + frame.nWidth / 8, int32_t(fFoot)};
    const std::vector<std::string> words = {"Bramble", "Dribble", "100", "100"};
    const std::string read = Ocr::Read(TeamTextOnly(frame), r, 11, 1);
    EXPECT_EQ(Ocr::CountRead(words, read), words.size())
        << "missing \"" << Ocr::Missing(words, read) << "\" from what was read: " << read;
}

namespace
{
// Moves grubs of the HUD's level (a grub's position block: its x, then its
// y a line later; each grub starts a little above the ground it settles
// on) and renames grubs; false when the level does not hold them once
// each.
struct GrubMove
{
    const char* pszX;
    const char* pszY;
    float x, y;
};
bool EditHudLevel(const TempDir& root, const std::vector<GrubMove>& moves,
                  const std::vector<std::pair<std::string, std::string>>& names)
{
    const std::filesystem::path level = root.Path() / "commondata" / "Levels" / "HudMatch.txt";
    std::string text = ReadFile(level);
    const auto swap = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        return true;
    };
    const auto move = [&](const GrubMove& m) {
        const size_t at = text.find(m.pszX);
        const size_t atY = at == std::string::npos ? at : text.find(m.pszY, at);
        if (atY == std::string::npos || atY - at > 80)
            return false;
        text.replace(atY, std::strlen(m.pszY), "y = " + std::to_string(int(m.y)) + ";");
        return swap(m.pszX, "x = " + std::to_string(int(m.x)) + ";");
    };
    for (const GrubMove& m : moves)
        if (!move(m))
            return false;
    for (const auto& [from, to] : names)
        if (!swap("Name = \"" + from + "\";", "Name = \"" + to + "\";"))
            return false;
    std::ofstream(level, std::ios::binary | std::ios::trunc) << text;
    return true;
}

// The names the plates' pictures read: longer than the level's own.
const std::vector<std::pair<std::string, std::string>> kLongNames = {
    {"Bo", "Bramble"}, {"Ada", "Pickles"}, {"Di", "Dabble"}};

// The HUD's match with the grubs where the second turn's charge pictures
// them at the window's edges and beside the bar: the first team's second
// grub ("Bo", renamed "Bramble") a few units right of the second team's
// first ("Cy"), whose turn it is, so that the bar it charges straight up
// would cross Bramble's plate; the first team's first ("Ada", renamed
// "Pickles") and the second team's second ("Di", renamed "Dabble") as far
// to the left and to the right as the view reaches.
bool SetPlatesAtTheEdges(const TempDir& root)
{
    return EditHudLevel(root,
                        {{"x = 300;", "y = 212;", 512.0f, 240.0f},
                         {"x = 150;", "y = 220;", 295.0f, 225.0f},
                         {"x = 650;", "y = 233;", 700.0f, 240.0f}},
                        kLongNames);
}
} // namespace

// The second turn's grub aims its bazooka straight up and charges it
// beside Bramble, with Pickles and Dabble at the window's left and right
// edges: every plate reads whole, as a person reads them (the OCR engine
// reads each name and its health), both while the grub aims with the bar
// shown and late in the charge. Bramble's plate stands clear of the bar
// (the bar once ran through its name), the plates at the edges inside the
// window (their names ran out of it). The plates are drawn only: the run
// plays the match of the run without the pictures.
TEST(HudMatch, ThePlatesReadWholeBesideTheChargingBarAndAtTheWindowsEdges)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir pictured, plain;
    const std::vector<ScriptLine> pictures = {{kChargeStep - 1, "Screenshot Aiming"},
                                              {kChargeStep + 24, "Screenshot Charging"}};
    if (!MakeHudFolder(pictured, HudScript(MergedLines(TurnLines(), pictures)), kChargeTurns))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(SetPlatesAtTheEdges(pictured));
    ASSERT_TRUE(MakeHudFolder(plain, HudScript(TurnLines()), kChargeTurns));
    ASSERT_TRUE(SetPlatesAtTheEdges(plain));
    const std::vector<HudRun> runs = RunHudGames({&pictured, &plain}, {{}, kSmallWindow});
    ExpectTheSameMatch(runs, kChargeTurns);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    for (const char* pszPicture : {"Aiming", "Charging"})
    {
        SCOPED_TRACE(pszPicture);
        const BmpFrame frame = HudScreenshot(runs[0], pszPicture);
        ASSERT_FALSE(frame.IsEmpty()) << runs[0].log;
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        ASSERT_EQ(notes.grubs.size(), 4u);
        // The grubs by where the level put them.
        const GrubNote* pPickles = nullptr;
        const GrubNote* pBramble = nullptr;
        const GrubNote* pTurn = nullptr;
        const GrubNote* pDabble = nullptr;
        for (const GrubNote& g : notes.grubs)
            (g.nTeam == 0 ? (g.wx < 400.0f ? pPickles : pBramble) : (g.wx < 600.0f ? pTurn : pDabble)) = &g;
        ASSERT_TRUE(pPickles && pBramble && pTurn && pDabble);
        // Pickles and Dabble so near the edges that a plate centred over
        // either runs out of the window; Bramble beside the grub that aims.
        const float w = float(frame.nWidth);
        EXPECT_GT(pPickles->px, 0.0f);
        EXPECT_LT(pPickles->px, w / 16.0f);
        EXPECT_GT(pDabble->px, w * 15.0f / 16.0f);
        EXPECT_LT(pDabble->px, w);
        EXPECT_LT(std::abs(pBramble->px - pTurn->px), w / 16.0f);
        const auto read = [&](float x0, float x1, const GrubNote& g, const std::vector<std::string>& words) {
            const Ocr::Rect r = {std::max(int32_t(x0), 0), std::max(int32_t(g.py) - frame.nHeight / 3, 0),
                                 std::min(int32_t(x1), frame.nWidth), int32_t(g.py)};
            const std::string text = Ocr::Read(TeamTextOnly(frame), r, 11, 1);
            EXPECT_EQ(Ocr::CountRead(words, text), words.size())
                << "missing \"" << Ocr::Missing(words, text) << "\" from what was read: " << text;
        };
        read(0.0f, w / 4.0f, *pPickles, {"Pickles", "100"});
        read(pTurn->px - w / 8.0f, pBramble->px + w / 8.0f, *pBramble, {"Bramble", "100"});
        read(w * 3.0f / 4.0f, w, *pDabble, {"Dabble", "100"});
    }
}

// The first team's two grubs and the second team's other grub bunched
// about the one whose turn it is: their plates would hide one another and
// the power bar would cross one, so they stand in a stack beside the bar.
// Every name and its health read whole (the OCR engine reads them as a
// person does), while the grub aims and again late in its charge, as the
// bar grows up through where a plate stood.
TEST(HudMatch, ThePlatesOfGrubsBunchedByTheBarStackAndAllRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir pictured;
    const std::vector<ScriptLine> pictures = {{kChargeStep - 1, "Screenshot Aiming"},
                                              {kChargeStep + 24, "Screenshot Charging"}};
    if (!MakeHudFolder(pictured, HudScript(MergedLines(TurnLines(), pictures)), kChargeTurns))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(EditHudLevel(pictured,
                             {{"x = 150;", "y = 220;", 470.0f, 238.0f},
                              {"x = 300;", "y = 212;", 535.0f, 238.0f},
                              {"x = 650;", "y = 233;", 515.0f, 250.0f}},
                             kLongNames));
    const std::vector<HudRun> runs = RunHudGames({&pictured});
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].nExitCode, 0) << runs[0].log;
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    for (const char* pszPicture : {"Aiming", "Charging"})
    {
        SCOPED_TRACE(pszPicture);
        const BmpFrame frame = HudScreenshot(runs[0], pszPicture);
        ASSERT_FALSE(frame.IsEmpty()) << runs[0].log;
        const LandNotes notes = ReadLandNotes(runs[0], pszPicture);
        ASSERT_EQ(notes.grubs.size(), 4u);
        float x0 = float(frame.nWidth), x1 = 0.0f, y = 0.0f;
        for (const GrubNote& g : notes.grubs)
            x0 = std::min(x0, g.px), x1 = std::max(x1, g.px), y = std::max(y, g.py);
        // The four within a sixth of the window's width.
        EXPECT_LT(x1 - x0, frame.nWidth / 6.0f);
        const Ocr::Rect r = {std::max(int32_t(x0) - frame.nWidth / 8, 0), std::max(int32_t(y) - frame.nHeight / 2, 0),
                             std::min(int32_t(x1) + frame.nWidth / 8, frame.nWidth), int32_t(y)};
        const std::string text = Ocr::Read(TeamTextOnly(frame), r, 11, 1);
        const std::vector<std::string> words = {"Pickles", "Bramble", "Dabble", "100"};
        EXPECT_EQ(Ocr::CountRead(words, text), words.size())
            << "missing \"" << Ocr::Missing(words, text) << "\" from what was read: " << text;
    }
}
