/*
 * Copies the confab's rivals into a standard vector and gives the world's default answers by
 * forwarding to the task manager, the HUD hooks, the GUI texts and the match spec. It keeps no
 * state of its own.
 */
#include "grubs/Online/NetGameSession.h"

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/framework/TaskMan.h"

std::vector<XPlatform::Rival> ConfabNetGameSession::GetRivals() const
{
    std::vector<XPlatform::Rival> rivals;
    const XtsVector<XPlatform::Rival> list = m_Confab.GetRivals();
    for (const XPlatform::Rival& rival : list)
        rivals.push_back(rival);
    return rivals;
}

uint32_t NetGameWorld::GetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

uint32_t NetGameWorld::GetEquipTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan)
        return 0;
    // With the clock at 990, a call inside the walk gives 990 and one outside it gives 1023, the
    // time the next step will have.
    return pTaskMan->IsWalking() ? pTaskMan->GetTime() : pTaskMan->GetTime() + kStepMs;
}

void NetGameWorld::ShowCommentary(const char* pszText)
{
    GetTurnHudHooks().ShowCommentary(pszText);
}

const char* NetGameWorld::LookupText(const char* pszKey)
{
    return Gui::LookupText(pszKey);
}

HRESULT NetGameWorld::WriteMatchSpec(StreamWriter& rWriter)
{
    return MatchSpec::WriteBinary(rWriter);
}

HRESULT NetGameWorld::ReadMatchSpec(StreamReader& rReader)
{
    return MatchSpec::ReadBinary(rReader);
}
