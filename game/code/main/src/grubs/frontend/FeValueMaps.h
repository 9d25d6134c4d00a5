// The value maps the front end's option buttons cycle through: on/off,
// player counts, grub class views, purchase filters, round types,
// difficulties, slot counts, computer levels and leaderboard filters. The
// front end builds the 19 maps when it is entered and deletes them when it
// is left; screens borrow them while they are shown. Each map has a view
// an option button reads (FeMultiStateButton::SetValueMap).
#pragma once

#include <cstdint>

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Match/ValueMap.h"

// The round types a map offers (2, racing, is never offered).
enum FeRoundType : uint32_t
{
    kFeRound_DeathMatch = 0,
    kFeRound_Reduz = 1,
    kFeRound_Racing = 2,
    kFeRound_Classic = 3,
    kFeRound_Any = 4,
};

inline constexpr uint32_t kFeValueMapCount = 19;

void FeCreateButtonValueMappings();
void FeDeleteButtonValueMappings();
bool FeHasButtonValueMappings();

const ValueMap<bool>* FeGetOnOffMapping();
const ValueMap<uint8_t>* FeGetOneToFourMapping();
const ValueMap<uint8_t>* FeGetGrubClassViewMapping();
const ValueMap<uint8_t>* FeGetPurchaseFilterMapping();
const ValueMap<uint32_t>* FeGetSearchRoundTypeMapping();
const ValueMap<uint32_t>* FeGetRoundTypeMapping();
const ValueMap<uint8_t>* FeGetTwoToFourMapping();
const ValueMap<uint8_t>* FeGetUnlimitedMapping();
const ValueMap<uint32_t>* FeGetDifficultyMapping();
// 2 to 4 slots: "0" up to the count less 2, then "Gui.Common.All" (the
// count); null otherwise, reported.
const ValueMap<uint8_t>* FeGetSlotCountMapping(uint32_t uMaxSlots);
const ValueMap<bool>* FeGetOnOffMapping2();
const ValueMap<uint8_t>* FeGetZeroToThreeMapping();
const ValueMap<uint8_t>* FeGetZeroToOneMapping();
// The computer players' characters, shown as the levels 1 to 5.
const ValueMap<const char*>* FeGetCpuCharacterMapping();
const ValueMap<uint32_t>* FeGetLeaderboardFilterMapping();
const ValueMap<uint32_t>* FeGetLeaderboardCategoryMapping();
const ValueMap<uint32_t>* FeGetLeaderboardTimeScaleMapping();

// The map of that index as an option button reads it (null out of range or
// while the maps do not exist).
const FeValueMapView* FeGetValueMapView(uint32_t uIndex);
const ValueMapBase* FeGetValueMap(uint32_t uIndex);
