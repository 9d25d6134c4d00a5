/*
 * Keeps each program's text and answers look-ups by searching its words, with no grammar behind
 * it. Creation stores a record with the uniform names, and FindParameter and IsParameterReferenced
 * read that record. Destruction only marks the record dead, so a test can still inspect it.
 */
#include "FakeProgramCompiler.h"

#include <cctype>

namespace
{
// Any character but a letter, digit, underscore or dot ends a word: "uniform sampler2D s[4];"
// gives uniform, sampler2D, s and 4.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')
            word += c;
        else
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}
} // namespace

uint32_t FakeProgramCompiler::CreateProgram(const char* pszSource, const char* pszEntry, XProgramStage eStage,
                                            uint32_t uSkinMatrixCount)
{
    ++nCreateCalls;
    std::string source = pszSource ? pszSource : "";
    if (source.find("#error") != std::string::npos)
        return 0;
    Program program;
    program.source = source;
    program.entry = pszEntry ? pszEntry : "";
    program.eStage = eStage;
    program.uSkinMatrixCount = uSkinMatrixCount;
    std::vector<std::string> words = Words(source);
    // Adding 2 to i, not subtracting it from the size, keeps the bound from wrapping on a text of
    // fewer than two words.
    for (size_t i = 0; i + 2 < words.size(); ++i)
        if (words[i] == "uniform")
            program.parameters.push_back(words[i + 2]);
    uint32_t uHandle = m_uNext++;
    programs[uHandle] = program;
    return uHandle;
}

void FakeProgramCompiler::DestroyProgram(uint32_t uProgram)
{
    destroyed.push_back(uProgram);
    auto it = programs.find(uProgram);
    if (it != programs.end())
        it->second.bAlive = false;
}

uint32_t FakeProgramCompiler::FindParameter(uint32_t uProgram, const char* pszName)
{
    ++nLookups;
    auto it = programs.find(uProgram);
    if (it == programs.end() || !it->second.bAlive || !pszName)
        return 0;
    const std::vector<std::string>& names = it->second.parameters;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == pszName)
            return ParameterHandle(uProgram, static_cast<uint32_t>(i));
    return 0;
}

bool FakeProgramCompiler::IsParameterReferenced(uint32_t uProgram, uint32_t uParameter)
{
    auto it = programs.find(uProgram);
    // Rejecting handles up to uProgram * 100 keeps the subtraction below from wrapping. For
    // program 2, handle 203 gives index 2. A destroyed program still gets an answer here, unlike
    // in FindParameter.
    if (it == programs.end() || uParameter <= uProgram * 100)
        return false;
    uint32_t nIndex = uParameter - uProgram * 100 - 1;
    if (nIndex >= it->second.parameters.size())
        return false;
    uint32_t nUses = 0;
    for (const std::string& word : Words(it->second.source))
        nUses += word == it->second.parameters[nIndex];
    return nUses > 1;
}
