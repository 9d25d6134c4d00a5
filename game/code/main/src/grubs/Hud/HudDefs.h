// What the HUD's elements share: the colour of the dark boxes behind icons
// and labels, the digit frames of the HUD's digit sheet, the weapon panel's
// equipment mapping (button, cost and the cost's key in the HUD data file)
// and the table of every key the HUD data file holds.
#pragma once

#include <cstdint>

#include "grubs/framework/EquipEnum.h"

namespace HudDefs
{
// 0xAARRGGBB: the bytes 46, 40, 40, 255 in the sprite colour order (red,
// green, blue, alpha).
inline constexpr uint32_t kBoxColour = 0xFF2E2828u;

inline constexpr uint32_t k3dFrameNum = 10;
struct DigitFrame
{
    uint16_t x, y, uWidth, uHeight;
};
// The atlas rectangle of the digit; an index of 10 or more reports
// "uSpriteIndex < HudDefs::k3dFrameNum" and answers the digit 0.
const DigitFrame& GetDigitFrame(uint32_t uSpriteIndex);
inline uint32_t GetBoxColour() { return kBoxColour; }

// The weapon panel's 55 buttons: a 5 by 11 grid, weapons in columns 0 to 6
// and utilities in 7 to 10.
inline constexpr int32_t kPanelButtons = 55;
inline constexpr int32_t kPanelColumns = 11;

struct EquipMapping
{
    // The button index (-1: not on the panel).
    int32_t nPanelSlot;
    // The cost in coins from the data file (the default until it is read);
    // 0 or less: not for sale.
    int32_t nCost;
    // The cost's key in the HUD data file.
    const char* pszCostKey;
};
// The item's record; outside 0 .. kEquip_Max - 1 the caller has reported
// and gets the record of "Nothing".
const EquipMapping& GetEquipMapping(int32_t EquipID);
// The item on a button; kEquip_Max for a button outside 0 .. 54.
int32_t GetEquipOnButton(int32_t nButton);
// Sets the cost the data file gives (the weapon panel's settings).
void SetEquipCost(int32_t EquipID, int32_t nCost);
// Every cost back to its default.
void ResetEquipCosts();
int32_t GetDefaultCost(int32_t EquipID);

// The HUD data file's keys, every one an element reads, by type.
enum eKeyType : uint8_t
{
    kKey_Float = 0,
    kKey_Vector = 1,
    kKey_U8 = 2,
    kKey_U32 = 3,
    kKey_I32 = 4,
};
struct KeyDef
{
    const char* pszName;
    eKeyType eType;
};
// The table (159 keys: the 60 equipment costs first).
const KeyDef* GetKeyTable(uint32_t* puCount);
} // namespace HudDefs
