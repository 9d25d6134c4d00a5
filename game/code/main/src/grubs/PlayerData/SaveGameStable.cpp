/*
 * Moves a player's stable between the gamer's save data tree and a UserStableData object. Reading
 * joins two sources: the tree gives names, loadouts and appearance, while the stable file gives
 * each grub's class, locks and price. Writing sends back only what the tree owns, by taking a copy
 * of each list entry, changing it and setting it again, so class details are not written. Both
 * directions use the same list names and appearance keys, so a change to one needs the same change
 * in the other.
 */
#include "grubs/PlayerData/SaveGameStable.h"

#include <cstring>

#include "grubs/Grubs/GrubNameGenerator.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/UserStableData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xplatform/XPlatformServices.h"

using Script::Datum;

namespace SaveGameHelper
{
namespace
{
// Loadout names share the slot numbering of the name source and start right after the grubs: with
// sixteen grubs, slots 0 to 15 are grubs and loadout 2 asks for slot 18.
constexpr uint32_t kLoadoutNameSlot = kMaxGrubsPerStable;
// Null until SetOwnNameSource is called; StoredName then stores the shown name.
OwnNameSource g_pfnOwnName = nullptr;

// The name to store: the player's own while verification shows another.
const char* StoredName(uint64_t uGamer, uint32_t uSlot, const char* pszShown)
{
    // The source may return null for a slot, which means the shown name is the one to store.
    if (g_pfnOwnName)
        if (const char* pszOwn = g_pfnOwnName(uGamer, uSlot))
            return pszOwn;
    QOR_CHECK(std::strstr(pszShown, "Gui.Common.Naughty") == nullptr, "!IsNaughtyName(Name)");
    return pszShown;
}
} // namespace

// Gives a default-constructed gamer when the code is not among the portal's gamers, so callers
// test IsValid before using the result.
XPlatform::Gamer FindGamer(uint64_t uGamer)
{
    for (const XPlatform::Gamer& gamer : Platform::GetPortal().GetGamers())
        if (gamer.IsValid() && gamer.GetCode() == uGamer)
            return gamer;
    return XPlatform::Gamer();
}

void SetOwnNameSource(OwnNameSource pfnSource)
{
    g_pfnOwnName = pfnSource;
}

// False means that no class entry was found: name and owner are already set by then, but class,
// locks and price keep their previous values. A null stable file takes the same path.
bool ReadStableGrub(UserStableGrub& grub, const Datum* pStableFile, const Datum* pEntry, const XPlatform::Gamer& owner)
{
    // The name is the player's whatever the stable file says: a grub whose
    // class entry is missing keeps it, so writing the stable back cannot
    // blank it.
    grub.SetName(GetGrubTitle(pEntry));
    grub.SetOwner(owner);
    const XString tweak = GetTweakRef(pEntry);
    const Datum* pClass = pStableFile && !tweak.IsEmpty() ? pStableFile->Find(static_cast<const char*>(tweak))
                                                         : nullptr;
    if (!QOR_CHECK(pClass != nullptr, "Child != 0"))
        return false;
    XString className, owned, forSale;
    uint32_t uPrice = 0;
    Script::ToString(pClass, "+Class", &className);
    Script::ToString(pClass, "+OwnedLock", &owned);
    Script::ToString(pClass, "+ForSaleLock", &forSale);
    Script::ToNumber(pClass, "?Price", &uPrice);
    grub.SetClass(className);
    grub.SetOwnedLock(ProgressTracking::GetCriteriaIndex(owned));
    grub.SetForSaleLock(ProgressTracking::GetCriteriaIndex(forSale));
    grub.SetPrice(uPrice);
    return true;
}

// Returns false only for gamer code 0, leaving the stable untouched. Without main data it still
// returns true, with no loadouts and the grubs as they were.
bool ReadStable(uint64_t uGamer, UserStableData& stable)
{
    if (uGamer == 0)
        return false;
    const XPlatform::Gamer gamer = FindGamer(uGamer);
    stable.SetName(gamer.IsValid() ? static_cast<const char*>(gamer.GetName()) : "[Invalid Gamer]");
    const Datum* pMain = SaveData::GetMainData(uGamer);
    Datum* pStableFile = Datum::Load(kGrubStablePath);
    QOR_CHECK(pStableFile != nullptr, "GrubStable != 0");

    // Grubs: at most sixteen entries are read; the rest of a damaged list
    // is reported and left.
    const Datum* pGrubs = pMain ? pMain->Find("GrubList") : nullptr;
    const uint32_t uGrubs = pGrubs ? static_cast<uint32_t>(pGrubs->GetCount()) : 0u;
    for (uint32_t u = 0; u < uGrubs; ++u)
    {
        if (!QOR_CHECK(u < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
            break;
        ReadStableGrub(*stable.GetGrub(u), pStableFile, pGrubs->GetChild(static_cast<int32_t>(u)), gamer);
    }
    // Released only after the last grub is read, because ReadStableGrub looks up class entries
    // inside this tree.
    if (pStableFile)
        pStableFile->Release();

    // Loadouts are appended below, so reading into a stable already in use would otherwise add to
    // its old ones.
    stable.RemoveAllLoadouts();
    const Datum* pLoadouts = pMain ? pMain->Find("LoadoutList") : nullptr;
    const uint32_t uLoadouts = pLoadouts ? static_cast<uint32_t>(pLoadouts->GetCount()) : 0u;
    for (uint32_t l = 0; l < uLoadouts && l < kMaxLoadoutsPerStable; ++l)
    {
        const Datum* pEntry = pLoadouts->GetChild(static_cast<int32_t>(l));
        UserStableLoadout loadout;
        loadout.SetName(GetLoadoutName(pEntry));
        const Datum* pLines = pEntry->Find("GrubList");
        const uint32_t uLines = pLines ? static_cast<uint32_t>(pLines->GetCount()) : 0u;
        for (uint32_t g = 0; g < uLines; ++g)
        {
            if (!QOR_CHECK(g < kMaxGrubsPerLoadout, "m_NumGrubs < kMaxGrubsPerLoadout"))
                break;
            // Starts out of range, so a slot that was never filled in cannot pass for grub 0.
            uint32_t uSlot = ~0u;
            const bool bRead = XSUCCEEDED(Script::ToUnsignedValue(pLines->GetChild(static_cast<int32_t>(g)), &uSlot));
            // A line must name one of the sixteen grubs; any other would
            // build a grub from outside the stable.
            if (!QOR_CHECK(bRead && uSlot < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
                continue;
            UserLoadoutGrub line;
            line.SetStableSlot(static_cast<uint8_t>(uSlot));
            loadout.AddGrub(line);
        }
        stable.AddLoadout(loadout);
    }
    QOR_CHECK(uLoadouts <= kMaxLoadoutsPerStable, "m_NumLoadouts < kMaxLoadoutsPerStable");

    // A tree without the entry counts as loadout 0.
    const uint32_t uCurrent = pMain && pMain->Find("CurrentLoadout") ? GetCurrentLoadout(uGamer) : 0u;
    if (stable.GetNumLoadouts() > 0)
    {
        // An index past the end is reported and replaced by the first loadout: with two loadouts,
        // a saved 2 becomes 0.
        const bool bFits = QOR_CHECK(uCurrent < stable.GetNumLoadouts(), "CurrentLoadout < m_NumLoadouts");
        stable.SetCurrentLoadout(bFits ? uCurrent : 0u);
    }

    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        stable.GetAppearance().Name(u) = GetAppearance(uGamer, UserTeamAppearance::c_Keys[u]);
    return true;
}

// The grub count comes from the tree and is never changed here, whereas the loadout list is
// resized to match the stable.
void WriteStable(uint64_t uGamer, const UserStableData& stable)
{
    WriteGroup group(uGamer);
    const uint32_t uGrubs = GetListCount(uGamer, "GrubList");
    for (uint32_t u = 0; u < uGrubs && QOR_CHECK(u < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"); ++u)
    {
        Datum* pEntry = CloneListEntry(uGamer, u, "GrubList");
        if (!pEntry)
            continue;
        SetGrubTitle(pEntry, StoredName(uGamer, u, stable.GetGrub(u)->GetName()));
        SetListEntry(uGamer, u, pEntry, "GrubList", "Grub");
        pEntry->Release();
    }
    // Sized before the loop, which fetches an existing entry for each loadout and skips those it
    // cannot get.
    SetListCount(uGamer, stable.GetNumLoadouts(), "LoadoutList", "Loadout");
    for (uint32_t l = 0; l < stable.GetNumLoadouts(); ++l)
    {
        Datum* pEntry = CloneListEntry(uGamer, l, "LoadoutList");
        if (!pEntry)
            continue;
        const UserStableLoadout& loadout = *stable.GetLoadout(l);
        SetLoadoutName(pEntry, StoredName(uGamer, kLoadoutNameSlot + l, loadout.GetName()));
        // Exactly the loadout's lines: a shorter loadout reads back as
        // itself rather than with lines of slot 0.
        if (Datum* pLines = pEntry->Find("GrubList"))
            while (pLines->GetCount() > loadout.GetNumGrubs())
                pLines->RemoveChild(pLines->GetCount() - 1);
        for (uint32_t g = 0; g < loadout.GetNumGrubs(); ++g)
            SetLoadoutGrubIndex(pEntry, g, loadout.GetGrub(g)->GetStableSlot());
        // An empty loadout never enters the loop above, so its missing list is added here.
        if (loadout.GetNumGrubs() == 0 && !pEntry->Find("GrubList"))
            Datum::Add(pEntry, "GrubList", "");
        SetListEntry(uGamer, l, pEntry, "LoadoutList", "Loadout");
        pEntry->Release();
    }
    SetCurrentLoadout(uGamer, stable.GetCurrentLoadout());
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        SetAppearance(uGamer, UserTeamAppearance::c_Keys[u], stable.GetAppearance().Name(u));
}

// Writes straight to the tree, bypassing StoredName; a UserStableData read earlier keeps its old
// names until ReadStable runs again.
void RandomiseGrubNames(uint64_t uGamer)
{
    WriteGroup group(uGamer);
    const uint32_t uGrubs = GetListCount(uGamer, "GrubList");
    for (uint32_t u = 0; u < uGrubs; ++u)
    {
        const XString name = GrubNameGenerator::GetRandomName();
        // An empty result keeps the grub's present name.
        if (name.IsEmpty())
            continue;
        Datum* pEntry = CloneListEntry(uGamer, u, "GrubList");
        if (!pEntry)
            continue;
        SetGrubTitle(pEntry, name);
        SetListEntry(uGamer, u, pEntry, "GrubList", "Grub");
        pEntry->Release();
    }
}
} // namespace SaveGameHelper
