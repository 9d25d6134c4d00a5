/*
 * Passes each tree call to A and then B, skipping a null child, so collected sources and values
 * come out depth first with A's ahead.
 */
#include "grubs/Input/InputMapXor.h"

#include "script/ScriptDatum.h"

void InputMapXor::CollectSources(InputSourceList& rList) const
{
    if (m_pA)
        m_pA->CollectSources(rList);
    if (m_pB)
        m_pB->CollectSources(rList);
}

void InputMapXor::CollectValues(std::vector<const float*>& rValues) const
{
    if (m_pA)
        m_pA->CollectValues(rValues);
    if (m_pB)
        m_pB->CollectValues(rValues);
}

Script::Datum* InputMapXor::Save(const char* pszName) const
{
    Script::Datum* pDatum = NewNode(pszName, "Xor");
    if (!pDatum)
        return nullptr;
    AddChildForm(pDatum, m_pA.Get(), "MapperA");
    AddChildForm(pDatum, m_pB.Get(), "MapperB");
    return pDatum;
}

void InputMapXor::ReplaceSource(InputSource* pSource)
{
    if (m_pA)
        m_pA->ReplaceSource(pSource);
    if (m_pB)
        m_pB->ReplaceSource(pSource);
}

bool InputMapXor::GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument)
{
    // Both are taken; a missing child is connected and has nothing pending.
    bool bConnectedA = true, bChangedA = false, bConnectedB = true, bChangedB = false;
    int32_t nArgumentA = -1, nArgumentB = -1;
    // Two separate statements, so that a pending event in A does not stop B's from being taken; a
    // single || expression would skip B.
    const bool bPendingA = m_pA && m_pA->GetEvents(&bConnectedA, &bChangedA, &nArgumentA);
    const bool bPendingB = m_pB && m_pB->GetEvents(&bConnectedB, &bChangedB, &nArgumentB);
    *pbConnected = bConnectedA && bConnectedB;
    *pbChanged = bChangedA || bChangedB;
    *pnArgument = nArgumentA != -1 ? nArgumentA : nArgumentB;
    // One pending child is enough. With arguments -1 from A and 2 from B the result is 2; with 0
    // and 2 it is 0, because A's wins unless it is -1.
    return bPendingA || bPendingB;
}
