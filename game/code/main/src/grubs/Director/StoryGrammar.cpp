/*
 * Holds the rewrite rules and function records of the story grammar and finds them by atom code.
 * Rules arrive as a binary record or as text; both paths build a StoryRule and hand it to AddRule,
 * which marks the index stale. FindRules rebuilds that index on demand, so loading many rules
 * costs one rebuild at the next lookup. The lexicon has to be set before loading, because rules
 * store pointers to its atoms. For text, the typed words (wildcards and functions) must also be in
 * the lexicon before the rules are read.
 */
#include "grubs/Director/StoryGrammar.h"

#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

namespace
{
// A fixed set of six characters, independent of the locale; any other byte counts as part of a
// word.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The smallest rule in the record: kind, source count, one code, target count.
constexpr uint32_t kMinRuleBytes = 1 + 4 + 4 + 4;

// Returns E_FAIL so that a caller can log and leave in one statement.
HRESULT Failure(const char* pszWhere, const char* pszWhy)
{
    QorPrintf("%s : *** FAILURE ***\n\t...%s\n", pszWhere, pszWhy);
    return E_FAIL;
}
} // namespace

// Keeps m_SourceArray and m_Symbols in step, so one index names the same atom in both. The
// specificity grows by 2 for an ordinary word, 1 for a single wildcard and 0 for other types: "A?
// Hit ..." gives 1 + 2 + 0 = 3. Final rules and rules from text stay at 0 because m_bCount is
// false. A null atom is ignored.
void StoryRule::AddSource(const StoryAtom* pAtom)
{
    if (!pAtom)
        return;
    m_SourceArray.push_back(pAtom);
    m_Symbols.push_back({pAtom->GetCode(), pAtom->GetType()});
    if (m_bCount)
        m_Specificity += pAtom->GetType() == StoryAtom::kType_Norm ? 2 : pAtom->GetType() == StoryAtom::kType_Any ? 1 : 0;
}

void StoryRule::AddTarget(const StoryAtom* pAtom)
{
    if (pAtom)
        m_TargetArray.push_back(pAtom);
}

const StoryAtom* StoryRule::GetSource(uint32_t Index) const
{
    return QOR_CHECK(Index < GetSourceSize(), "Index < m_SourceCount") ? m_SourceArray[Index] : nullptr;
}

const StoryAtom* StoryRule::GetTarget(uint32_t Index) const
{
    return QOR_CHECK(Index < GetTargetSize(), "Index < m_TargetCount") ? m_TargetArray[Index] : nullptr;
}

// Can be set once; a later call fails the check and keeps the first lexicon, whose atoms the rules
// may already point to. The grammar does not own it.
void StoryGrammar::SetLexicon(StoryLexicon* pLexicon)
{
    if (QOR_CHECK(m_pLexicon == nullptr, "m_Lexicon == 0"))
        m_pLexicon = pLexicon;
}

// Takes ownership. A rule without source is refused because BuildIndex reads the first symbol of
// each stored rule without testing for one.
void StoryGrammar::AddRule(std::unique_ptr<StoryRule> pRule)
{
    if (!pRule || !QOR_CHECK(pRule->GetSourceSize() != 0, "Rule->GetSourceSize() != 0"))
        return;
    m_RuleArray.push_back(std::move(pRule));
    m_bIndexed = false;
}

const StoryRule* StoryGrammar::GetRule(uint32_t Index) const
{
    return QOR_CHECK(Index < GetRuleCount(), "Index < m_RuleCount") ? m_RuleArray[Index].get() : nullptr;
}

// Record layout: rule count, then per rule a kind byte, source count, source codes, target count,
// target codes. New rules are added behind those already present.
HRESULT StoryGrammar::Load(StreamReader& rReader)
{
    if (!QOR_CHECK(m_pLexicon != nullptr, "m_Lexicon != 0"))
        return E_FAIL;
    BoundedValueReader in(rReader);
    uint32_t nRules = 0;
    // The count is tested against the remaining bytes before the loop trusts it: 10 rules need at
    // least 10 * 13 = 130 bytes.
    if (in.U32(nRules) && !in.CanHold(nRules, kMinRuleBytes))
        return Failure("StoryGrammar::Load", "more rules than the bytes hold");
    for (uint32_t r = 0; in.Ok() && r < nRules; ++r)
    {
        uint8_t Kind = 0;
        uint32_t nSource = 0, nTarget = 0;
        if (!in.U8(Kind) || !in.U32(nSource))
            break;
        if (nSource == 0)
            return Failure("StoryGrammar::Load", "a rule without source");
        if (!in.CanHold(nSource, 4))
            return Failure("StoryGrammar::Load", "more source codes than the bytes hold");
        auto pRule = std::make_unique<StoryRule>(Kind);
        // Pass 0 reads the source codes and pass 1 the target codes. The target count lies behind
        // the source codes, so it cannot be read until pass 1 begins.
        for (int nPart = 0; nPart < 2 && in.Ok(); ++nPart)
        {
            uint32_t nCodes = nSource;
            if (nPart == 1)
            {
                if (!in.U32(nTarget))
                    break;
                if (!in.CanHold(nTarget, 4))
                    return Failure("StoryGrammar::Load", "more target codes than the bytes hold");
                nCodes = nTarget;
            }
            for (uint32_t i = 0; i < nCodes; ++i)
            {
                uint32_t Code = 0;
                if (!in.U32(Code))
                    break;
                // Codes are resolved to atoms here, which is why the matching lexicon must already
                // be loaded.
                const StoryAtom* pAtom = m_pLexicon->PeekAtom(Code);
                if (!pAtom)
                    return Failure("StoryGrammar::Load", "a code names no atom of the lexicon");
                if (nPart == 0)
                    pRule->AddSource(pAtom);
                else
                    pRule->AddTarget(pAtom);
            }
        }
        // A read that failed inside the passes only left the inner loops; this test drops the
        // half-read rule.
        if (in.Ok())
            AddRule(std::move(pRule));
    }
    if (!in.Ok())
        return Failure("StoryGrammar::Load", "the rule record does not read");
    return S_OK;
}

// Writes the layout that Load reads. Every write depends on hr, so the first error stops all
// further output and is returned.
HRESULT StoryGrammar::Save(StreamWriter& rWriter) const
{
    uint32_t nRules = GetRuleCount();
    HRESULT hr = rWriter.SaveEndian32(&nRules);
    for (const auto& pRule : m_RuleArray)
    {
        uint8_t Kind = pRule->GetKind();
        uint32_t nSource = pRule->GetSourceSize(), nTarget = pRule->GetTargetSize();
        if (XSUCCEEDED(hr))
            hr = rWriter.WriteBytes(&Kind, 1);
        if (XSUCCEEDED(hr))
            hr = rWriter.SaveEndian32(&nSource);
        for (uint32_t i = 0; XSUCCEEDED(hr) && i < nSource; ++i)
        {
            // Source codes come from the copies made in AddSource; targets have no such copy, so
            // their atoms are asked.
            uint32_t Code = pRule->GetSymbols()[i].Code;
            hr = rWriter.SaveEndian32(&Code);
        }
        if (XSUCCEEDED(hr))
            hr = rWriter.SaveEndian32(&nTarget);
        for (uint32_t i = 0; XSUCCEEDED(hr) && i < nTarget; ++i)
        {
            uint32_t Code = pRule->GetTarget(i)->GetCode();
            hr = rWriter.SaveEndian32(&Code);
        }
    }
    return hr;
}

// Reads one rule per turn of the main loop: skip space and comments, find the arrow, find the
// semicolon, then split both sides into words. A failure keeps the rules added before it.
HRESULT StoryGrammar::LoadText(const char* pText, size_t nSize)
{
    if (!QOR_CHECK(m_pLexicon != nullptr, "m_Lexicon != 0"))
        return E_FAIL;
    size_t i = 0;
    // Splits the range from nFrom up to, not including, nTo at white space and adds each word to
    // one side of the rule. False means that the lexicon refused a word.
    auto addWords = [&](StoryRule& rRule, size_t nFrom, size_t nTo, bool bSource) {
        size_t k = nFrom;
        while (k < nTo)
        {
            while (k < nTo && IsSpace(pText[k]))
                ++k;
            size_t nStart = k;
            while (k < nTo && !IsSpace(pText[k]))
                ++k;
            // Only white space was left before nTo, so there is no further word.
            if (k == nStart)
                break;
            uint32_t nLength = static_cast<uint32_t>(k - nStart);
            // Looking up first lets wildcards and functions keep their type; a word that is not
            // found becomes an ordinary atom.
            const StoryAtom* pAtom = m_pLexicon->Find(pText + nStart, nLength);
            if (!pAtom)
                pAtom = m_pLexicon->AddWord(StoryAtom::kType_Norm, pText + nStart, nLength);
            if (!pAtom)
                return false;
            if (bSource)
                rRule.AddSource(pAtom);
            else
                rRule.AddTarget(pAtom);
        }
        return true;
    };
    for (;;)
    {
        while (i < nSize && IsSpace(pText[i]))
            ++i;
        if (i >= nSize)
            return S_OK;
        // Comments are recognised only where a rule could begin; inside a rule, "//" is read as
        // part of a word.
        if (i + 1 < nSize && pText[i] == '/' && pText[i + 1] == '/')
        {
            while (i < nSize && pText[i] != '\n')
                ++i;
            continue;
        }
        size_t nArrow = i;
        // The arrow needs no space around it: in "Hit|->Sound;" nArrow stops at 3 and the target
        // starts at 6. The bound keeps the three-character look-ahead inside the text.
        while (nArrow + 2 < nSize && !(pText[nArrow] == '|' && pText[nArrow + 1] == '-' && (pText[nArrow + 2] == '>' || pText[nArrow + 2] == 'X')))
            ++nArrow;
        if (nArrow + 2 >= nSize)
            return Failure("StoryGrammar::LoadText", "a rule without arrow");
        // Both limits count raw characters including white space, and are tested before any word
        // of the rule can enter the lexicon.
        if (nArrow - i > kMaxSourceText)
            return Failure("StoryGrammar::LoadText", "a rule source is too long");
        size_t nTargetStart = nArrow + 3, nEnd = nTargetStart;
        while (nEnd < nSize && pText[nEnd] != ';')
            ++nEnd;
        if (nEnd >= nSize)
            return Failure("StoryGrammar::LoadText", "a rule without semicolon");
        if (nEnd - nTargetStart > kMaxTargetText)
            return Failure("StoryGrammar::LoadText", "a rule target is too long");
        // Text rules all have specificity 0.
        auto pRule = std::make_unique<StoryRule>(pText[nArrow + 2] == 'X' ? 1 : 0, false);
        if (!addWords(*pRule, i, nArrow, true) || !addWords(*pRule, nTargetStart, nEnd, false))
            return Failure("StoryGrammar::LoadText", "a word is too long");
        if (pRule->GetSourceSize() == 0)
            return Failure("StoryGrammar::LoadText", "a rule without source");
        AddRule(std::move(pRule));
        i = nEnd + 1;
    }
}

// LoadText goes by size, so the file's bytes need no terminating zero. A file that cannot be read
// changes no rules.
HRESULT StoryGrammar::LoadTextFile(const char* pszPath)
{
    std::vector<uint8_t> data;
    if (!QorReadWholeFile(pszPath, 16u << 20, &data))
        return E_FAIL;
    return LoadText(reinterpret_cast<const char*>(data.data()), data.size());
}

// The order matters: LoadText gives unknown words the ordinary type, so wildcards and function
// names must be in the lexicon, with their own types, before the grammar is read.
HRESULT StoryGrammar::CompileText(const char* pWords, size_t nWords, const char* pGrammar, size_t nGrammar)
{
    if (!QOR_CHECK(m_pLexicon != nullptr, "m_Lexicon != 0"))
        return E_FAIL;
    HRESULT hr = m_pLexicon->LoadWordsText(pWords, nWords);
    if (XFAILED(hr))
        return Failure("StoryGrammar::CompileText", "a word of the list is too long");
    for (const char* pszAny : {"A?", "B?", "C?", "D?", "E?"})
        m_pLexicon->AddWord(StoryAtom::kType_Any, pszAny);
    m_pLexicon->AddWord(StoryAtom::kType_Span, "...");
    StoryFunc::Register(*this);
    return LoadText(pGrammar, nGrammar);
}

// Lays the rules out in one list, grouped by the code of their first source atom. Rules R0, R1, R2
// starting with codes 5, 3, 5 give the list R1, R0, R2, with run {0, 1} for code 3 and {1, 2} for
// code 5. Scanning all rules again for each code keeps rule order within a run, at a cost of codes
// times rules.
void StoryGrammar::BuildIndex()
{
    uint32_t nCodes = m_pLexicon ? m_pLexicon->GetCount() : 0;
    m_Index.assign(nCodes, Run{});
    m_IndexList.clear();
    for (uint32_t Code = 0; Code < nCodes; ++Code)
    {
        // A code without an atom keeps its empty run.
        if (!m_pLexicon->PeekAtom(Code))
            continue;
        m_Index[Code].Start = static_cast<uint32_t>(m_IndexList.size());
        for (const auto& pRule : m_RuleArray)
            if (pRule->GetSymbols()[0].Code == Code)
                m_IndexList.push_back(pRule.get());
        m_Index[Code].Count = static_cast<uint32_t>(m_IndexList.size()) - m_Index[Code].Start;
    }
    m_bIndexed = true;
}

// The result points into m_IndexList, so it must not be kept across an AddRule and the next
// lookup, which rebuilds the list.
StoryGrammar::Rules StoryGrammar::FindRules(uint32_t AtomCode)
{
    if (!m_bIndexed)
        BuildIndex();
    // The index covers the codes that the lexicon had when it was built; a code beyond them gets
    // an empty result.
    if (!QOR_CHECK(AtomCode < m_Index.size(), "m_IndexHead + AtomCode < m_IndexTail"))
        return {};
    const Run& run = m_Index[AtomCode];
    return run.Count ? Rules{m_IndexList.data() + run.Start, run.Count} : Rules{};
}

// The pattern is stored as a pointer, not copied, so the text must outlive the grammar.
void StoryGrammar::AddEval(uint32_t nArgs, const char* pszName, StoryEvalFunc pfnEval, const char* pszPattern)
{
    if (!QOR_CHECK(m_pLexicon != nullptr, "m_Lexicon != 0") || !QOR_CHECK(nArgs > 0, "Size > 0"))
        return;
    const StoryAtom* pAtom = m_pLexicon->AddWord(StoryAtom::kType_Eval, pszName);
    // A name already in the lexicon as another type gets no record, because FindEval accepts
    // function atoms only.
    if (!pAtom || pAtom->GetType() != StoryAtom::kType_Eval)
        return;
    m_Evals.push_back({pAtom, nArgs, pfnEval, pszPattern});
}

// Should an atom have several records, the earliest wins. The pointer lies inside m_Evals, so a
// later AddEval may invalidate it.
const StoryEval* StoryGrammar::FindEval(uint32_t AtomCode) const
{
    const StoryAtom* pAtom = m_pLexicon ? m_pLexicon->PeekAtom(AtomCode) : nullptr;
    if (!pAtom || pAtom->GetType() != StoryAtom::kType_Eval)
        return nullptr;
    for (const StoryEval& e : m_Evals)
        if (e.m_pAtom == pAtom)
            return &e;
    return nullptr;
}
