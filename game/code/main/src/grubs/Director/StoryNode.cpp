#include "grubs/Director/StoryNode.h"

#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryLexicon.h"
#include "xbase/StandardWrappers.h"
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

namespace
{
// A rewrite may hand one node to several arguments, so a story's expression
// is a graph whose nodes a damaged story can name exponentially often (a
// chain of forty sums of one node twice is 2^40 visits). The story's own
// numbers visit a few dozen nodes; an evaluation visiting more than this
// fails instead of holding the game.
constexpr uint32_t kMaxVisits = 1u << 16;
thread_local uint32_t t_nDepth = 0;
thread_local uint32_t t_nVisits = 0;
} // namespace

HRESULT StoryNode::Evaluate(float& rOut, const StoryFilter& rFilter, IXStream* pLog) const
{
    if (t_nDepth == 0)
        t_nVisits = 0;
    if (++t_nVisits > kMaxVisits)
    {
        if (t_nVisits == kMaxVisits + 1)
            QorPrintf("StoryNode : *** FAILURE ***\n\t...an expression visits more than %u nodes\n", kMaxVisits);
        return E_FAIL;
    }
    ++t_nDepth;
    const HRESULT hr = (m_pfnEval ? m_pfnEval : &StoryFunc::EvaluateWord)(rOut, *this, rFilter, pLog);
    --t_nDepth;
    return hr;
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
