// A link in a chain of interaction bot hooks: every operation goes on to the
// hooks installed before it (or to the defaults), so a subsystem that
// installs its own derives from this, overrides only its rows and leaves the
// rest to whoever installed theirs earlier. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/World/InteractionBots.h"

// Passes each hook call to the next link, which may be another chain, a plain set of hooks, or
// this link's own defaults when none is set. To install a link, set m_pNext to what
// InteractionBots_GetHooks returns and only then call InteractionBots_SetHooks with the link; in
// the other order it would point at itself and recurse without end. An override that adds to an
// operation calls Next() for the rest, and one that replaces it does not. The next link is not
// owned and must outlive its use here.
class InteractionBotHooksChain : public InteractionBotHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    InteractionBotHooks* m_pNext = nullptr;
    // Chosen anew on each call, so a change of m_pNext takes effect with the next operation.
    InteractionBotHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    // Each virtual of InteractionBotHooks that links may override needs a row like this. Without
    // one, the call would end in this link's inherited version and never reach the hooks installed
    // earlier.
    bool IsPayload(PhysicalEntity* pEntity) override { return Next().IsPayload(pEntity); }
    bool IsCrate(PhysicalEntity* pEntity) override { return Next().IsCrate(pEntity); }
    bool IsBarrel(PhysicalEntity* pEntity) override { return Next().IsBarrel(pEntity); }
    bool IsAtRest(PhysicalEntity* pPayload) override { return Next().IsAtRest(pPayload); }
    void Settle(PhysicalEntity* pPayload) override { Next().Settle(pPayload); }
    void Explode(PhysicalEntity* pPayload) override { Next().Explode(pPayload); }
    void RemoveFromPlay(PhysicalEntity* pPayload) override { Next().RemoveFromPlay(pPayload); }
    void DelayedDestruction(PhysicalEntity* pPayload) override { Next().DelayedDestruction(pPayload); }
    bool IsInvulnerable(PhysicalEntity* pCrate) override { return Next().IsInvulnerable(pCrate); }
    bool IsCollected(PhysicalEntity* pCrate) override { return Next().IsCollected(pCrate); }
    void Collect(PhysicalEntity* pCrate) override { Next().Collect(pCrate); }
    CrateContents GetContents(PhysicalEntity* pCrate) override { return Next().GetContents(pCrate); }
    void ExplodeBoobyTrap(float x, float y, const char* pszSound) override { Next().ExplodeBoobyTrap(x, y, pszSound); }
    PhysicalEntity* GetCurrentGrub() override { return Next().GetCurrentGrub(); }
    int32_t GetTeam(PhysicalEntity* pGrub) override { return Next().GetTeam(pGrub); }
    std::string GetClassName(PhysicalEntity* pGrub) override { return Next().GetClassName(pGrub); }
    std::vector<PhysicalEntity*> GetTeamGrubs(int32_t nTeam) override { return Next().GetTeamGrubs(nTeam); }
    void Heal(PhysicalEntity* pGrub, int32_t nAmount, bool bCrateSource) override
    {
        Next().Heal(pGrub, nAmount, bCrateSource);
    }
    void TrackGrub(PhysicalEntity* pGrub, const char* pszRecord) override { Next().TrackGrub(pGrub, pszRecord); }
    void AddTally(PhysicalEntity* pGrub, CrateTally eTally) override { Next().AddTally(pGrub, eTally); }
    void AddMatchTotal(CrateTally eTally, int32_t nAmount) override { Next().AddMatchTotal(eTally, nAmount); }
    void AddCoins(int32_t nTeam, int32_t nCoins) override { Next().AddCoins(nTeam, nCoins); }
    bool IsTeamCpu(int32_t nTeam) override { return Next().IsTeamCpu(nTeam); }
    void AddAmmo(int32_t nTeam, int32_t nEquipment, int32_t nQuantity) override
    {
        Next().AddAmmo(nTeam, nEquipment, nQuantity);
    }
    bool IsWeapon(int32_t nEquipment) override { return Next().IsWeapon(nEquipment); }
    std::string GetEquipPrompt(int32_t nEquipment) override { return Next().GetEquipPrompt(nEquipment); }
    // The reference is handed down, so a deeper link can fill in the value; the result tells
    // whether to use it.
    bool ReadTweak(const char* pszName, float& rValue) override { return Next().ReadTweak(pszName, rValue); }
    void SetScriptGlobal(const char* pszName, int32_t nValue) override { Next().SetScriptGlobal(pszName, nValue); }
    void CallScript(const char* pszEvent) override { Next().CallScript(pszEvent); }
    // CrateCollectionBot asks this before it calls ShowWorldText, so a link that overrides only
    // ShowWorldText is reached just when the answer here is true.
    bool ShowsCrateMessages() override { return Next().ShowsCrateMessages(); }
    void ShowWorldText(const CrateMessage& rMessage, float x, float y) override
    {
        Next().ShowWorldText(rMessage, x, y);
    }
    void PlayEffect(const char* pszName, float x, float y) override { Next().PlayEffect(pszName, x, y); }
    void PlaySound(const char* pszPath) override { Next().PlaySound(pszPath); }

private:
    // A plain base object, not a chain, so forwarding ends here.
    InteractionBotHooks m_Default;
};
