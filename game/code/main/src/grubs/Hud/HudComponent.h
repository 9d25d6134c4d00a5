// The HUD's components: one element each, by the index the HUD manager's
// shown and suspended masks use. Every caller that names a component (the
// gadgets, the turn and round logic, the grubs, the camera) uses this one
// enumeration.
#pragma once

#include <cstdint>

enum eHudComponent : int32_t
{
    kHudComponent_Timer = 0,
    kHudComponent_Reticle = 1,
    kHudComponent_Power = 2,
    kHudComponent_TrackerArrows = 3,
    kHudComponent_EquipPanel = 4,
    kHudComponent_GadgetIcon = 5,
    kHudComponent_EquipNumbers = 6,
    kHudComponent_TeamHealth = 7,
    kHudComponent_GrubHealth = 8,
    kHudComponent_GrubName = 9,
    kHudComponent_GrubArrow = 10,
    kHudComponent_Commentary = 11,
    kHudComponent_Replay = 12,
    kHudComponent_HotSeat = 13,
    kHudComponent_Wind = 14,
    kHudComponent_GrubSelect = 15,
    kHudComponent_FuseTime = 16,
    kHudComponent_CrateCollect = 17,
    kHudComponent_DamageNumbers = 18,
    kHudComponent_EfmvBars = 19,
    kHudComponent_Subtitle = 20,
    kHudComponent_SpeechBubbles = 21,
    kHudComponent_GeneralArrow = 22,
    kHudComponent_WorldtextItems = 23,
    kHudComponent_Max = 24
};

// The components the cut-scene bars push off the screen while their own bit
// is set: timer, weapon panel, team health, wind and speech bubbles.
inline constexpr uint32_t kHudMask_HiddenUnderBars = (1u << kHudComponent_Timer) | (1u << kHudComponent_EquipPanel) |
                                                     (1u << kHudComponent_TeamHealth) | (1u << kHudComponent_Wind) |
                                                     (1u << kHudComponent_SpeechBubbles);
