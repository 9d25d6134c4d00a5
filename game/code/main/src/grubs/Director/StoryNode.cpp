#include "grubs/Director/StoryNode.h"

#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryLexicon.h"
#include "xbase/XDebug.h"

void StoryNode::SetAtom(const StoryAtom* pAtom)
{
    if (!QOR_CHECK(m_pAtom == nullptr, "m_Atom == 0") || !pAtom)
        return;
    m_pAtom = pAtom;
    m_Type = pAtom->GetType();
    m_Code = pAtom->GetCode();
    m_Length = pAtom->GetLength();
    m_Name = pAtom->GetName();
}

bool StoryNode::AddChild(StoryNode* pChild)
{
    if (!QOR_CHECK(m_Count < kMaxSubs, "m_Count < kMaxSubs") || !pChild)
        return false;
    m_apSubs[m_Count++] = pChild;
    return true;
}

StoryNode* StoryNode::GetChild(uint32_t Index) const
{
    return QOR_CHECK(Index < m_Count, "Index < m_Count") ? m_apSubs[Index] : nullptr;
}

HRESULT StoryNode::Evaluate(float& rOut, const StoryFilter& rFilter, IXStream* pLog) const
{
    return (m_pfnEval ? m_pfnEval : &StoryFunc::EvaluateWord)(rOut, *this, rFilter, pLog);
}

void StoryNode::Reset()
{
    m_Type = 0;
    m_Code = ~0u;
    m_Length = 0;
    m_Name = XString();
    m_pAtom = nullptr;
    m_Count = 0;
    m_pfnEval = nullptr;
    m_pszPattern = nullptr;
}
