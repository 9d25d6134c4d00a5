/*
 * Connects the payload manager and its payloads to the hook points of the gadget, match, turn,
 * physics and landscape code. Install puts one static link object or function at each hook point
 * and keeps what was there before. At call time most links look up the payload manager, the girder
 * manager or the entity's class, answer from it when it fits, and otherwise pass the call to the
 * saved link or give a neutral answer. Removal runs in the reverse order of installation, and
 * g_bInstalled keeps the two strictly alternating.
 */
#include "grubs/Payloads/PayloadLinks.h"

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GadgetHooksChain.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Match/MatchFlowHooksChain.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/TurnWorldHooksChain.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Payloads/Barrel.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/CrateLinks.h"
#include "grubs/Payloads/ElectromagnetPayload.h"
#include "grubs/Payloads/Girder.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/World/InteractionBotHooksChain.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/DropChecker.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TweakCache.h"
#include "xbase/XDebug.h"

namespace
{
// Looked up on each call and not cached, because the links can be installed while no payload
// manager exists; callers must handle null.
PayloadMan* Man()
{
    return PayloadMan::GetInstance();
}

// The class check is what makes the static_cast valid. A null entity and an entity of another
// class both give null, so callers test only the result.
BasePayload* AsPayload(PhysicalEntity* pEntity)
{
    return pEntity && pEntity->GetClass()->IsKindOf(&BasePayload::c_class) ? static_cast<BasePayload*>(pEntity)
                                                                           : nullptr;
}

// The gadgets' drops: the drop check once the kind has a pool, and the drop.
class DropLink : public PayloadDropHooks
{
public:
    PayloadDropHooks* m_pNext = nullptr;

    bool GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY) override
    {
        PayloadMan* pMan = Man();
        if (!pMan)
            return Next().GetPayloadCollision(EquipID, rDrop, fOwnerX, fOwnerY);
        // The range test comes first so that GetPayload only sees real equipment ids. An id of -1,
        // for instance, becomes kPayload_None, and the pool test below decides on that.
        const int32_t Kind = EquipID >= 0 && EquipID < kEquip_Max ? EquipEnum::GetPayload(EquipID) : kPayload_None;
        if (!pMan->HasPool(Kind))
        {
            QOR_CHECK(false, "no payload pool for the item's payload: the drop does not fit");
            return false;
        }
        // The record's plane direction stands where the check reads the
        // payload's extent.
        DropPlacement placement{rDrop.m_Facing,
                                XVector3f{rDrop.m_Position[0], rDrop.m_Position[1], rDrop.m_Position[2]},
                                rDrop.m_Direction[0], rDrop.m_Direction[1]};
        // CheckDrop requires a slot argument, but the slot is not passed on; the caller learns
        // only whether the drop fits and where.
        uint32_t uSlot = 0;
        const bool bFits = DropChecker::CheckDrop(EquipID, uSlot, placement, fOwnerX, fOwnerY);
        // The position is copied back whether or not the drop fits, so the caller's record can
        // change even when the answer is false. Facing and direction are not copied back.
        rDrop.m_Position[0] = placement.m_Position.x;
        rDrop.m_Position[1] = placement.m_Position.y;
        rDrop.m_Position[2] = placement.m_Position.z;
        return bFits;
    }
    bool Drop(const PayloadDrop& rDrop) override
    {
        // The manager's HRESULT is reduced to a bool here, so the reason for a refused drop does
        // not reach the caller.
        PayloadMan* pMan = Man();
        return pMan ? XSUCCEEDED(pMan->Drop(rDrop)) : Next().Drop(rDrop);
    }

private:
    // Falls back to a plain hooks object when nothing was installed before, so forwarding has a
    // target in either case.
    PayloadDropHooks& Next() { return m_pNext ? *m_pNext : m_Default; }
    PayloadDropHooks m_Default;
};

// The equipment check's pool questions, and the girder gadget's girders.
class PoolLink : public EquipPoolHooks
{
public:
    EquipPoolHooks* m_pNext = nullptr;

    bool HasPayloadMan() override { return Man() != nullptr; }
    bool HasPool(int32_t Kind) override { return Man() && Man()->HasPool(Kind); }
    bool IsPoolEndless(int32_t Kind) override { return Man() && Man()->IsRecycled(Kind); }
    uint32_t GetPoolSize(int32_t Kind) override { return Man() ? Man()->GetPoolSize(Kind) : 0; }
    bool IsInPlay(int32_t Kind, uint32_t uIndex) override
    {
        BasePayload* pPayload = Man() ? Man()->GetPoolPayload(Kind, uIndex) : nullptr;
        // A slot that yields no payload, including when there is no manager, counts as in play, so
        // a caller searching for a free payload does not pick it.
        return !pPayload || pPayload->IsInPlay();
    }
    // The girders: the round's girder manager answers once it exists.
    int32_t FindFreeGirder() override
    {
        GirderMan* pGirders = GirderMan::GetInstance();
        return pGirders ? pGirders->FindFreeGirder() : m_pNext->FindFreeGirder();
    }
    bool HasGirder(int32_t Index) override
    {
        // The choice to forward depends on the manager alone, here and in the girder methods
        // below. Once the manager exists, an index that finds no girder is answered with false or
        // ignored, and the previous link is not asked.
        if (!GirderMan::GetInstance())
            return m_pNext->HasGirder(Index);
        Girder* p = FindGirder(Index);
        // A girder object in the pool is not enough; it counts as present only while its avatar is
        // valid.
        return p && p->GetAvatar().IsValid();
    }
    void BeginGirderPlacement(int32_t Index, float x, float y, float fAnchorX, float fAnchorY,
                              float fMaxDistance) override
    {
        if (!GirderMan::GetInstance())
            return m_pNext->BeginGirderPlacement(Index, x, y, fAnchorX, fAnchorY, fMaxDistance);
        if (Girder* p = FindGirder(Index))
            p->StartPlacement({fAnchorX, fAnchorY}, {x, y}, fMaxDistance);
    }
    // Moves the ghost, then turns it.
    void PlaceGirder(int32_t Index, float x, float y, float fAngle) override
    {
        if (!GirderMan::GetInstance())
            return m_pNext->PlaceGirder(Index, x, y, fAngle);
        Girder* p = FindGirder(Index);
        if (!p)
            return;
        // Only the move needs a valid avatar; the angle is handed to the girder in either case.
        if (p->GetAvatar().IsValid())
            p->GetAvatar().SetPosition({x, y});
        p->SetPlacementAngle(fAngle);
    }
    bool IsGirderInValidPlace(int32_t Index) override
    {
        if (!GirderMan::GetInstance())
            return m_pNext->IsGirderInValidPlace(Index);
        Girder* p = FindGirder(Index);
        return p && p->IsInValidPlace();
    }
    void FinishGirderPlacement(int32_t Index) override
    {
        if (!GirderMan::GetInstance())
            return m_pNext->FinishGirderPlacement(Index);
        if (Girder* p = FindGirder(Index))
            p->Place();
    }
    void CancelGirderPlacement(int32_t Index) override
    {
        if (!GirderMan::GetInstance())
            return m_pNext->CancelGirderPlacement(Index);
        if (Girder* p = FindGirder(Index))
            p->CancelPlacement();
    }

private:
    // A girder of the manager, without a report for an index outside the
    // pool (the gadget only asks for indices the manager gave).
    static Girder* FindGirder(int32_t Index)
    {
        GirderMan* pGirders = GirderMan::GetInstance();
        return pGirders && Index >= 0 && Index < GirderMan::kMaxGirders ? pGirders->GetGirder(Index) : nullptr;
    }
};

class FlowLink : public MatchFlowHooksChain
{
public:
    // Answers directly and does not ask the previous link. EquipEnum also holds the pool hooks
    // that Install sets to g_Pool.
    bool IsPayloadPoolExhausted(int32_t nEquipID) override { return EquipEnum::IsPayloadPoolExhausted(nEquipID); }
};

class GadgetLink : public GadgetHooksChain
{
public:
    // The payload under the player's control (the focused one) clears the
    // permissions it forbids; it stops being focused once out of play.
    bool FilterByPayload(uint32_t Time, bool* pFlags) override
    {
        PayloadMan* pMan = Man();
        // False means no payload had a say, and pFlags is left untouched. A focus handle of 0
        // stands for no focused payload.
        if (!pMan || pMan->GetFocusedPayload() == 0)
            return false;
        // A focused payload that has left play since (its handle moved on)
        // is focused no more.
        BasePayload* pPayload = pMan->GetPayloadFromHandle(pMan->GetFocusedPayload());
        if (!pPayload)
        {
            pMan->ClearFocusedPayload();
            return false;
        }
        // The status starts with everything allowed, so a payload only has to clear what it
        // forbids.
        PayloadGadgetStatus status{Time, {true, true, true, true}};
        pPayload->GetGadgetStatus(status);
        // The AND can take a permission away but never grant one. With incoming flags {true, true,
        // false, true} and a status of {true, false, true, true}, the result is {true, false,
        // false, true}. pFlags must hold four entries.
        for (uint32_t i = 0; i < 4; ++i)
            pFlags[i] = pFlags[i] && status.m_abFlags[i];
        // Tested after the flags are merged, so a payload that is out of play by now still filters
        // this call and loses the focus for the next one.
        if (!pPayload->IsInPlay())
            pMan->ClearFocusedPayload();
        return true;
    }
    bool HasPayloadPool(int32_t Kind) override { return Man() && Man()->HasPool(Kind); }
};

// The two caches are reset or released here without the chain being asked. The two notifications
// go to the payload manager first, and only when a gadget manager exists too, and then always on
// to the rest of the chain.
class RoundLink : public RoundLogicHooksChain
{
public:
    void ClearTweakCache() override { TweakCache::Reset(); }
    void ClearWatcherCache() override { PayloadWatcherCache::Reset(); }
    void DropPayloadCaches() override
    {
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
    void NotifyRoundReady() override
    {
        if (Man() && GadgetMan::GetInstance())
            Man()->NotifyRoundReady();
        RoundLogicHooksChain::NotifyRoundReady();
    }
    void NotifyRoundIntro() override
    {
        if (Man() && GadgetMan::GetInstance())
            Man()->NotifyRoundIntro();
        RoundLogicHooksChain::NotifyRoundIntro();
    }
};

class TurnLink : public TurnWorldHooksChain
{
public:
    void SpawnRandomPayloads(uint32_t uKind, uint32_t uCount) override
    {
        if (!Man())
            return Next().SpawnRandomPayloads(uKind, uCount);
        const int32_t Kind = static_cast<int32_t>(uKind);
        // The manager takes a list of kinds, so the single kind is passed as a list of one.
        Man()->SpawnRandomPayloads(&Kind, 1, uCount);
    }
};

Barrel* AsBarrel(PhysicalEntity* pEntity)
{
    return pEntity && pEntity->GetClass()->IsKindOf(&Barrel::c_class) ? static_cast<Barrel*>(pEntity) : nullptr;
}

// Sorts entities by class before acting: one that is not a payload, or not a barrel for the
// delayed destruction, goes to the next link. IsPayload is the exception and is decided here
// alone.
class BotLink : public InteractionBotHooksChain
{
public:
    bool IsPayload(PhysicalEntity* pEntity) override { return AsPayload(pEntity) != nullptr; }
    bool IsBarrel(PhysicalEntity* pEntity) override { return AsBarrel(pEntity) || Next().IsBarrel(pEntity); }
    // A barrel's delayed destruction is its fuse.
    void DelayedDestruction(PhysicalEntity* pPayload) override
    {
        if (Barrel* p = AsBarrel(pPayload))
            p->LightFuse();
        else
            Next().DelayedDestruction(pPayload);
    }
    void Explode(PhysicalEntity* pPayload) override
    {
        if (BasePayload* p = AsPayload(pPayload))
            p->Explode();
        else
            Next().Explode(pPayload);
    }
    void RemoveFromPlay(PhysicalEntity* pPayload) override
    {
        if (BasePayload* p = AsPayload(pPayload))
            p->RemoveFromPlay();
        else
            Next().RemoveFromPlay(pPayload);
    }
};

// The physics handlers' magnet questions; everything else goes on to the
// game link installed before (the crates').
class MagnetGameLink : public PhysicsGameHooks
{
public:
    PhysicsGameHooks* m_pNext = nullptr;

    bool IsMagnet(PhysicalEntity* pEntity) override { return AsMagnet(pEntity) || Next().IsMagnet(pEntity); }
    void GetMagnet(PhysicalEntity* pMagnet, float* pfStrength, bool* pbPolarity) override
    {
        ElectromagnetPayload* p = AsMagnet(pMagnet);
        if (!p)
            return Next().GetMagnet(pMagnet, pfStrength, pbPolarity);
        // Either output pointer may be null when the caller wants only the other value.
        if (pfStrength)
            *pfStrength = p->GetStrength();
        if (pbPolarity)
            *pbPolarity = p->IsAttracting();
    }
    // These forwards have to be spelled out because the class derives from the plain hooks and not
    // from a chain class. A question without an override here would get the base class's default
    // answer and never reach the link below.
    bool IsGrub(PhysicalEntity* pEntity) override { return Next().IsGrub(pEntity); }
    bool IsActiveGrub(PhysicalEntity* pGrub) override { return Next().IsActiveGrub(pGrub); }
    int32_t GetGrubRoundIndex(PhysicalEntity* pGrub) override { return Next().GetGrubRoundIndex(pGrub); }
    bool IsGrubFallingTooFar(PhysicalEntity* pGrub) override { return Next().IsGrubFallingTooFar(pGrub); }
    bool IsCrate(PhysicalEntity* pEntity) override { return Next().IsCrate(pEntity); }
    bool GetCrateTeam(PhysicalEntity* pCrate, int32_t* pTeam) override { return Next().GetCrateTeam(pCrate, pTeam); }
    int32_t GetCurrentTeam() override { return Next().GetCurrentTeam(); }
    uint32_t GetTurnEnderState() override { return Next().GetTurnEnderState(); }

private:
    static ElectromagnetPayload* AsMagnet(PhysicalEntity* pEntity)
    {
        return pEntity && pEntity->GetClass()->IsKindOf(&ElectromagnetPayload::c_class)
                   ? static_cast<ElectromagnetPayload*>(pEntity)
                   : nullptr;
    }
    PhysicsGameHooks& Next() { return m_pNext ? *m_pNext : m_Default; }
    PhysicsGameHooks m_Default;
};

// The landscape's random objects: an alliance of 255 is no alliance.
void DropEquipmentPayload(int32_t nEquip, uint32_t uKind, const float afXY[2], uint8_t uParam)
{
    if (PayloadMan* pMan = Man())
        pMan->DropEquipmentPayload(nEquip, afXY, static_cast<int32_t>(uKind), uParam);
}

void DropBarrel(const float afXY[2])
{
    if (PayloadMan* pMan = Man())
        pMan->DropBarrel(afXY);
}

// A poisonous physics object's leak: a poison pellet of the payloads'.
bool DropPoison(const float afXY[2], const float afDirection[2])
{
    PayloadMan* pMan = Man();
    return pMan && pMan->DropPoison(afXY, afDirection);
}

// The hook points keep raw pointers to these objects, so they have static lifetime and stay valid
// even if another link still points at one after removal.
DropLink g_Drop;
PoolLink g_Pool;
FlowLink g_Flow;
GadgetLink g_Gadget;
RoundLink g_Round;
TurnLink g_Turn;
BotLink g_Bots;
MagnetGameLink g_Game;
bool g_bInstalled = false;
RandomLandObjectHooks g_LandDefaults;
PhysicsObjectHooks g_ObjectDefaults;
} // namespace

namespace PayloadLinks
{
// Both directions do nothing when the requested state already holds. Each link is removed only if
// it is still the current one at its hook point, so a link that someone put on top later is not
// thrown out. The m_pNext pointers are not cleared, so a link that stays underneath another one
// keeps forwarding.
void Install(bool bInstall)
{
    RandomLandObjectHooks& rLand = RandomLandObjectMan::GetHooks();
    if (bInstall)
    {
        // A second installation would save this code's own links as the previous ones.
        // g_Pool.m_pNext would then be g_Pool itself, and FindFreeGirder without a girder manager
        // would call itself without end.
        if (g_bInstalled)
            return;
        g_bInstalled = true;
        g_Drop.m_pNext = PayloadSeam::SetHooks(&g_Drop);
        // The previous hooks must be read before they are replaced; the same holds for the bots
        // and the physics game hooks below.
        g_Pool.m_pNext = EquipEnum::GetPoolHooks();
        EquipEnum::SetPoolHooks(&g_Pool);
        g_Flow.m_pNext = SetMatchFlowHooks(&g_Flow);
        g_Gadget.m_pNext = SetGadgetHooks(&g_Gadget);
        g_Round.Install(true);
        g_Turn.m_pNext = SetTurnWorldHooks(&g_Turn);
        g_Bots.m_pNext = &InteractionBots_GetHooks();
        InteractionBots_SetHooks(&g_Bots);
        // rLand refers to the live table, so the old entries are copied before the two assignments
        // below overwrite them. The whole table is saved, but only those two entries are put back
        // on removal.
        g_LandDefaults = rLand;
        rLand.DropEquipmentPayload = &DropEquipmentPayload;
        rLand.DropBarrel = &DropBarrel;
        PhysicsObjectHooks& rObjects = PhysicsObject::GetHooks();
        g_ObjectDefaults.DropPoison = rObjects.DropPoison;
        rObjects.DropPoison = &DropPoison;
        PayloadMan::InstallNatives(true);
        // The crates' links go in before g_Game, so that g_Game's saved next link is the one that
        // answers the crate questions. Removal therefore takes g_Game out first.
        CrateLinks::Install(true);
        g_Game.m_pNext = &PhysicsHandlers_GetGameHooks();
        PhysicsHandlers_SetGameHooks(&g_Game);
        return;
    }
    if (!g_bInstalled)
        return;
    g_bInstalled = false;
    if (&PhysicsHandlers_GetGameHooks() == &g_Game)
        PhysicsHandlers_SetGameHooks(g_Game.m_pNext);
    CrateLinks::Install(false);
    PayloadMan::InstallNatives(false);
    // Each function pointer is compared separately, so an entry that was replaced by someone else
    // in the meantime stays as it is while the other is still restored.
    if (rLand.DropEquipmentPayload == &DropEquipmentPayload)
        rLand.DropEquipmentPayload = g_LandDefaults.DropEquipmentPayload;
    if (rLand.DropBarrel == &DropBarrel)
        rLand.DropBarrel = g_LandDefaults.DropBarrel;
    if (PhysicsObject::GetHooks().DropPoison == &DropPoison)
        PhysicsObject::GetHooks().DropPoison = g_ObjectDefaults.DropPoison;
    if (&InteractionBots_GetHooks() == &g_Bots)
        InteractionBots_SetHooks(g_Bots.m_pNext);
    if (&GetTurnWorldHooks() == &g_Turn)
        SetTurnWorldHooks(g_Turn.m_pNext);
    g_Round.Install(false);
    if (&GetGadgetHooks() == &g_Gadget)
        SetGadgetHooks(g_Gadget.m_pNext);
    if (&GetMatchFlowHooks() == &g_Flow)
        SetMatchFlowHooks(g_Flow.m_pNext);
    if (EquipEnum::GetPoolHooks() == &g_Pool)
        EquipEnum::SetPoolHooks(g_Pool.m_pNext);
    if (&PayloadSeam::GetHooks() == &g_Drop)
        PayloadSeam::SetHooks(g_Drop.m_pNext);
}

bool IsInstalled()
{
    return g_bInstalled;
}
} // namespace PayloadLinks
