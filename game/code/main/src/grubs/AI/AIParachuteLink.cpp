#include "grubs/AI/AIParachuteLink.h"

#include "grubs/AI/AINodeMan.h"

void AIParachuteLink::Install()
{
    if (m_bInstalled)
        return;
    m_bInstalled = true;
    m_pNext = SetMovementHooks(this);
}

void AIParachuteLink::Remove()
{
    if (!m_bInstalled)
        return;
    m_bInstalled = false;
    // Whatever went on top since keeps its place; only this link leaves.
    if (&GetMovementHooks() == this)
        SetMovementHooks(m_pNext);
    m_pNext = nullptr;
}

void AIParachuteLink::SetAiParachuteOpened()
{
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        pNodes->MarkParachuteOpened();
    Next().SetAiParachuteOpened();
}
