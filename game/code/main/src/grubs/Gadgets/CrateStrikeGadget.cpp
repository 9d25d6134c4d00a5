/*
 * Turns a bomb drop into a drop of weapon crates with different contents. Starting a strike reads
 * the "CanUse…" tweaks into a table of allowed items, and each payload dropped afterwards draws
 * one item at random from that table. The items drawn are kept in five slots, which later draws
 * compare against to avoid handing out the same item twice. The table and slots are saved ahead of
 * the base gadget's data and zeroed when the gadget is initialised or unequipped.
 */
#include "grubs/Gadgets/CrateStrikeGadget.h"

#include <cstring>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/framework/GameUnit.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(CrateStrikeGadget, BombDropGadget, XEntityClass, &CLSID_CrateStrikeGadget, &g_GameUnit)

namespace
{
// In item order from 1; item 33's key names the rope by its short name.
const char* const kCanUseKeys[CrateStrikeGadget::kItems - 1] = {
    "CanUseBazooka",        "CanUseHomingMissile", "CanUseGrenade",       "CanUseClusterBomb",   "CanUseScatterBomb",
    "CanUseShotgun",        "CanUseMachinePistol", "CanUseFlameFist",     "CanUseFlameOrb",      "CanUseBlowTorch",
    "CanUseYak",            "CanUseKamikaze",      "CanUseMegaGrenade",   "CanUseBaseballBat",   "CanUseRocketYak",
    "CanUsePetrolBomb",     "CanUsePADDING1",      "CanUsePADDING2",      "CanUseNapalmStrike",  "CanUseDoomsday",
    "CanUseRagingBison",    "CanUseSentryGun",     "CanUseMonolith",      "CanUseBunkerBuster",  "CanUseMine",
    "CanUseTortoise",       "CanUseSkunk",         "CanUseMole",          "CanUseDynamite",      "CanUseAirStrike",
    "CanUseProd",           "CanUseElectromagnet", "CanUseRope",          "CanUseGirder",        "CanUseJetPack",
    "CanUseTeleport",       "CanUsePassTurn",      "CanUseSurrender",     "CanUsePneumaticDrill", "CanUseParachute",
    "CanUseLightningStrike", "CanUseFlameThrower", "CanUsePoisonGun",     "CanUseGrubSelect",    "CanUsePADDING3",
    "CanUseHammer",         "CanUsePADDING4",      "CanUseBomberBird",    "CanUseTeleSwap",      "CanUseWaterBomb",
    "CanUseWaterPistol",    "CanUseWaterStrike",   "CanUsePlugHole",      "CanUseTelekinesis",   "CanUseUfo",
    "CanUseWrench",         "CanUseTeleShield",    "CanUseKnockout",      "CanUseCrateStrike",   "CanUseStickUp",
};
bool IsEnabledByGroup(int32_t EquipID) { return EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(EquipID)); }

// Shared by all crate strikes. It is never null, because SetEnabledCheck swaps null for the group
// check, so the draw calls it without testing.
CrateStrikeGadget::EnabledCheck g_pfnEnabled = &IsEnabledByGroup;
} // namespace

void CrateStrikeGadget::SetEnabledCheck(EnabledCheck pfn) { g_pfnEnabled = pfn ? pfn : &IsEnabledByGroup; }

const char* CrateStrikeGadget::GetCanUseKey(int32_t EquipID)
{
    // Items count from 1 and the table from 0, so item 33 reads entry 32, "CanUseRope".
    return EquipID >= 1 && EquipID < static_cast<int32_t>(kItems) ? kCanUseKeys[EquipID - 1] : nullptr;
}

void CrateStrikeGadget::Clear() { std::memset(&m_Cs, 0, sizeof(m_Cs)); }

void CrateStrikeGadget::Initialise()
{
    BombDropGadget::Initialise();
    Clear();
}

uint32_t CrateStrikeGadget::SaveData(uint8_t* pDest)
{
    // Zeroing the padding makes equal states save as equal bytes.
    std::memset(m_Cs.m_Pad, 0, sizeof(m_Cs.m_Pad));
    std::memcpy(pDest, &m_Cs, sizeof(Data));
    return sizeof(Data) + BombDropGadget::SaveData(pDest + sizeof(Data));
}

uint32_t CrateStrikeGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Cs, pSource, sizeof(Data));
    // Must read in the order SaveData writes: this class's 84 bytes (61 + 3 + 20), then the
    // base's.
    return sizeof(Data) + BombDropGadget::LoadData(pSource + sizeof(Data));
}

void CrateStrikeGadget::Unequip()
{
    Clear();
    BombDropGadget::Unequip();
}

void CrateStrikeGadget::BeginStrike(uint32_t Time)
{
    if (m_TargetHelper)
        m_TargetHelper->SetStrikeDirection(0);
    BombDropGadget::BeginStrike(Time);
    // ChooseCrateContents reads this table, so it has to be built before the first crate of the
    // strike is prepared.
    BuildAllowedContents();
}

void CrateStrikeGadget::BuildAllowedContents()
{
    m_Cs.m_Allowed[0] = 0;
    uint32_t uAvailableWeaponCount = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(kItems); ++i)
    {
        // Stored as exactly 1 or 0, so that adding the entries counts the allowed items.
        m_Cs.m_Allowed[i] = ReadBool(kCanUseKeys[i - 1]) ? 1 : 0;
        uAvailableWeaponCount += m_Cs.m_Allowed[i];
    }
    const uint32_t NumBombsPerDrop = ReadUnsigned("NumBombsPerDrop");
    // Nothing returns when this fails: the strike goes on, and ChooseCrateContents copes with the
    // shortage by repeating items.
    QOR_CHECK(uAvailableWeaponCount >= NumBombsPerDrop,
              "uAvailableWeaponCount>=NumBombsPerDrop && \"Not enough gadgets allowed for each crate to contain "
              "something different.\"");
}

int32_t CrateStrikeGadget::ChooseCrateContents()
{
    uint32_t i = GetDeployedPayloadCount();
    uint32_t N = ReadUnsigned("NumBombsPerDrop");
    QOR_CHECK(kMaxCratesPerDrop >= N,
              "kMaxCratesPerDrop>=NumBombsPerDrop && \"More crates to be dropped than the maximum that this gadget "
              "allows.\"");
    // The contents hold five crates: more are clamped, and a crate past the
    // fifth reuses the last slot.
    if (N > kMaxCratesPerDrop)
        N = kMaxCratesPerDrop;
    if (i >= kMaxCratesPerDrop)
        i = kMaxCratesPerDrop - 1;
    // The items that may be drawn at all; with fewer of them than crates,
    // repeats are allowed once every one is in use, or the draw never ends.
    uint32_t uUsable = 0;
    for (int32_t r = 1; r < static_cast<int32_t>(kItems); ++r)
        uUsable += (m_Cs.m_Allowed[r] && g_pfnEnabled(r)) ? 1 : 0;
    // With nothing to draw, the loop below could not end, so the crate gets item 0, which stands
    // for no item.
    if (uUsable == 0)
        return m_Cs.m_Contents[i] = 0;
    uint32_t uDistinct = 0;
    for (uint32_t k = 0; k < N; ++k)
    {
        bool bSeen = false;
        for (uint32_t j = 0; j < k; ++j)
            bSeen = bSeen || m_Cs.m_Contents[j] == m_Cs.m_Contents[k];
        if (!bSeen && m_Cs.m_Contents[k] > 0 && m_Cs.m_Allowed[m_Cs.m_Contents[k]])
            ++uDistinct;
    }
    // Fewer distinct items than usable ones means at least one usable item is in no slot, so the
    // draw can finish. With two usable items and three crates, the first two crates differ and the
    // third may repeat either.
    const bool bRepeats = uDistinct >= uUsable;
    for (;;)
    {
        // Item 0 is marked not allowed, so a draw of 0 is rejected like any other barred item.
        const int32_t r = QorLogicRandInt(static_cast<int32_t>(kItems));
        if (!m_Cs.m_Allowed[r] || !g_pfnEnabled(r))
            continue;
        bool bUsed = false;
        // Compares with all N slots, not just those before i, so items left in later slots by an
        // earlier strike are avoided too.
        for (uint32_t k = 0; k < N && !bRepeats; ++k)
            bUsed = bUsed || m_Cs.m_Contents[k] == r;
        if (bUsed)
            continue;
        m_Cs.m_Contents[i] = r;
        return r;
    }
}

void CrateStrikeGadget::PrepareDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate)
{
    rDrop.m_Contents = ChooseCrateContents();
    rDrop.m_Quantity = 1;
}
