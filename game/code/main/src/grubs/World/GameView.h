// Three small operations on what the player sees: the name-plate mode that
// decides which grub plates the HUD shows, the text form of a time, and the
// switch that turns the game's render passes off while a full-screen movie
// or menu covers the screen.
#pragma once

#include <cstdint>

class XString;

// What the name-plate mode sets on the HUD manager's display flags. Until
// the HUD exists the default keeps the flags here, where callers and tests
// read them back.
struct NamePlateHooks
{
    void (*SetNamePlateFlags)(bool bFirst, bool bSecond) = &RecordFlags;
    static void RecordFlags(bool bFirst, bool bSecond);
};

namespace GameView
{
// 0 no name plates, 1 the first HUD flag only, 2 both.
constexpr int32_t kNamePlateNone = 0;
constexpr int32_t kNamePlateFirst = 1;
constexpr int32_t kNamePlateBoth = 2;
constexpr uint32_t kGamePassCount = 14;
constexpr uint32_t kTimeTextMax = 11;

extern const char* const kGamePasses[kGamePassCount];

NamePlateHooks& GetNamePlateHooks();
// The flags the default hook holds (first, second), and a way to clear them.
void GetRecordedNamePlateFlags(bool* pbFirst, bool* pbSecond);
void ResetNamePlates();

void SetNamePlateMode(int32_t nMode);
int32_t GetNamePlateMode();
// Puts the mode on the HUD flags; nothing while the computer player
// simulates a shot. An unknown mode is reported and changes nothing.
void ApplyNamePlateMode();

// "minutes:seconds.hundredths" of a time in milliseconds, at most 11
// characters (a longer text is reported and cut).
XString FormatTimeText(float fMilliseconds);

// Enables (false) or disables (true) the 14 game passes of the render
// manager's scene script, in their fixed order; a pass the script lacks is
// skipped. The number of passes switched.
uint32_t SetGamePassesDisabled(bool bDisabled);
} // namespace GameView
