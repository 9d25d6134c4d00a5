// The story grammar: rewrite rules that turn an event story into the
// quantities the game reads from it, and the registry of evaluation
// functions that rules may write. Rules name lexicon atoms by code, so the
// grammar is read right after its lexicon.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Director/StoryNode.h"
#include "xbase/XTypes.h"

class StoryAtom;
class StoryLexicon;
class StreamReader;
class StreamWriter;

class StoryRule
{
public:
    // Kind 0 is an ordinary rule; any other kind is final (applied once the
    // whole story has been read). Only ordinary rules count specificity.
    explicit StoryRule(uint8_t Kind = 0, bool bCountSpecificity = true) : m_Kind(Kind), m_bCount(bCountSpecificity && Kind == 0) {}

    struct Symbol
    {
        uint32_t Code;
        uint32_t Type;
    };

    uint8_t GetKind() const { return m_Kind; }
    bool IsFinal() const { return m_Kind != 0; }
    uint32_t GetSpecificity() const { return m_Specificity; }

    void AddSource(const StoryAtom* pAtom);
    void AddTarget(const StoryAtom* pAtom);
    uint32_t GetSourceSize() const { return static_cast<uint32_t>(m_SourceArray.size()); }
    uint32_t GetTargetSize() const { return static_cast<uint32_t>(m_TargetArray.size()); }
    const StoryAtom* GetSource(uint32_t Index) const;
    const StoryAtom* GetTarget(uint32_t Index) const;
    // The source atoms' codes and types as they were when added.
    const Symbol* GetSymbols() const { return m_Symbols.data(); }

private:
    uint8_t m_Kind;
    bool m_bCount;
    uint32_t m_Specificity = 0;
    std::vector<const StoryAtom*> m_SourceArray;
    std::vector<Symbol> m_Symbols;
    std::vector<const StoryAtom*> m_TargetArray;
};

struct StoryEval
{
    const StoryAtom* m_pAtom = nullptr;
    uint32_t m_nArgs = 0;
    StoryEvalFunc m_pfnEval = nullptr;
    const char* m_pszPattern = nullptr;
};

class StoryGrammar
{
public:
    // The longest source and target texts of one rule in the text form.
    static constexpr uint32_t kMaxSourceText = 4095;
    static constexpr uint32_t kMaxTargetText = 4096;

    StoryGrammar() = default;
    StoryGrammar(const StoryGrammar&) = delete;
    StoryGrammar& operator=(const StoryGrammar&) = delete;

    void SetLexicon(StoryLexicon* pLexicon);
    StoryLexicon* GetLexicon() const { return m_pLexicon; }

    // The rule record; rules read before a failing one stay.
    HRESULT Load(StreamReader& rReader);
    HRESULT Save(StreamWriter& rWriter) const;
    // The text form: rules "source |-> target ;" (ordinary) or "|-X" (final),
    // "//" comments before a rule. Missing words become ordinary atoms.
    HRESULT LoadText(const char* pText, size_t nSize);
    HRESULT LoadTextFile(const char* pszPath);
    // The authoring path of both story files: the word list into the empty
    // lexicon, the wildcards "A?" to "E?" and "..." typed, the functions
    // registered, then the text grammar (whose missing words join the
    // lexicon). Saving the lexicon and the grammar afterwards writes the files.
    HRESULT CompileText(const char* pWords, size_t nWords, const char* pGrammar, size_t nGrammar);

    void AddRule(std::unique_ptr<StoryRule> pRule);
    uint32_t GetRuleCount() const { return static_cast<uint32_t>(m_RuleArray.size()); }
    const StoryRule* GetRule(uint32_t Index) const;

    // The rules whose first source atom has the code, in rule order.
    struct Rules
    {
        const StoryRule* const* m_ppFirst = nullptr;
        uint32_t m_nCount = 0;
    };
    Rules FindRules(uint32_t AtomCode);

    // Registers a function under its name (a function atom of the lexicon).
    void AddEval(uint32_t nArgs, const char* pszName, StoryEvalFunc pfnEval, const char* pszPattern);
    // Null unless the code's atom is a function atom with a record.
    const StoryEval* FindEval(uint32_t AtomCode) const;
    uint32_t GetEvalCount() const { return static_cast<uint32_t>(m_Evals.size()); }
    // The record of that registration, or null beyond the count.
    const StoryEval* GetEval(uint32_t Index) const { return Index < m_Evals.size() ? &m_Evals[Index] : nullptr; }

private:
    void BuildIndex();

    StoryLexicon* m_pLexicon = nullptr;
    std::vector<std::unique_ptr<StoryRule>> m_RuleArray;
    std::vector<StoryEval> m_Evals;
    // Per lexicon code: the start and length of its run in m_IndexList.
    struct Run
    {
        uint32_t Start = 0;
        uint32_t Count = 0;
    };
    std::vector<Run> m_Index;
    std::vector<const StoryRule*> m_IndexList;
    bool m_bIndexed = false;
};
