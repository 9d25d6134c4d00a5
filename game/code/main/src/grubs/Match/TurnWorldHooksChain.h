// A link in a chain of turn logic's world hooks: every operation goes on to
// the hooks installed before it (or to the defaults), so a subsystem that
// installs its own derives from this, overrides only its rows and leaves the
// rest to whoever installed theirs earlier. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/TurnLogicHooks.h"

class TurnWorldHooksChain : public TurnWorldHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    TurnWorldHooks* m_pNext = nullptr;
    TurnWorldHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    void DebrisTurnHook() override { Next().DebrisTurnHook(); }
    void SceneryTurnBegins() override { Next().SceneryTurnBegins(); }
    void SceneryTurnEnds() override { Next().SceneryTurnEnds(); }
    void AddScreenEffect(const char* pszEffect, uint32_t uSteps) override { Next().AddScreenEffect(pszEffect, uSteps); }
    void RemoveScreenEffect(const char* pszEffect, uint32_t uSteps) override
    {
        Next().RemoveScreenEffect(pszEffect, uSteps);
    }
    void BackgroundSuddenDeath() override { Next().BackgroundSuddenDeath(); }
    void RaiseWater(float fAmount) override { Next().RaiseWater(fAmount); }
    uint32_t CountCrates() override { return Next().CountCrates(); }
    bool AnyWeaponInCrates() override { return Next().AnyWeaponInCrates(); }
    bool AnyUtilityInCrates() override { return Next().AnyUtilityInCrates(); }
    void SpawnRandomPayloads(uint32_t uKind, uint32_t uCount) override { Next().SpawnRandomPayloads(uKind, uCount); }

private:
    TurnWorldHooks m_Default;
};
