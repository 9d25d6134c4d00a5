// The computer player's tuning files, written from their sources and read
// back through the game's own loaders: a key no loader knows, a key missing
// from the "Normal" block of the characters, or a weight of the wrong sign
// stops the data build instead of reaching a match as a report.
#include <string>
#include <vector>

#include "grubs/AI/AIWeights.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
namespace
{
// Ties a source's content name to its output path and its check. A check appends what it finds to
// *pProblems and returns false on failure.
struct AiFile
{
    const char* pszContent;
    const char* pszPath;
    bool (*pfnCheck)(const Script::Datum* pRoot, std::vector<std::string>* pProblems);
};

// The verdict is whether the list grew, so problems already in it do not count: entering with two
// and leaving with two passes.
bool CheckCharacters(const Script::Datum* pRoot, std::vector<std::string>* pProblems)
{
    AICpuCharacter Weights;
    const size_t uBefore = pProblems->size();
    AIWeights::LoadCpuCharacter(pRoot, &Weights, pProblems);
    // Every key must be in "Normal" itself: the other levels fall back on it.
    const Script::Datum* pNormal =
        pRoot && pRoot->GetCount() > int32_t(AIWeights::kNormalLevel) ? pRoot->GetChild(AIWeights::kNormalLevel) : nullptr;
    // Both key tables are walked by the same code. Without a "Normal" block pNormal is null and
    // this loop reports nothing.
    for (const AIWeights::Key* (*pfnKeys)(uint32_t*) : {&AIWeights::GetShotKeys, &AIWeights::GetNodeKeys})
    {
        uint32_t uCount = 0;
        const AIWeights::Key* pKeys = pfnKeys(&uCount);
        for (uint32_t i = 0; i < uCount && pNormal; ++i)
            if (pNormal->IndexOf(pKeys[i].pszKey) < 0)
                pProblems->push_back(std::string("\"Normal\" lacks \"") + pKeys[i].pszKey + "\"");
    }
    return pProblems->size() == uBefore;
}

// The loaded weights are discarded; the loader's own result is the verdict.
bool CheckPriorities(const Script::Datum* pRoot, std::vector<std::string>* pProblems)
{
    float aafWeights[AIWeights::kNumMoods][kEquip_Max];
    return AIWeights::LoadPriorityWeights(pRoot, aafWeights, pProblems);
}

bool CheckTests(const Script::Datum* pRoot, std::vector<std::string>* pProblems)
{
    float afTests[kEquip_Max];
    return AIWeights::LoadTestsPerWeapon(pRoot, afTests, pProblems);
}

constexpr AiFile kFiles[] = {
    {"ai/CpuCharacter.txt", "commondata/Scripts/AI/CpuCharacter.txt", &CheckCharacters},
    {"ai/WeaponPriorityWeights.txt", "commondata/Scripts/AI/WeaponPriorityWeights.txt", &CheckPriorities},
    {"ai/CpuNumberOfTestsPerWeapon.txt", "commondata/Scripts/AI/CpuNumberOfTestsPerWeapon.txt", &CheckTests},
};
} // namespace

// strName is the content name, such as "ai/CpuCharacter.txt", not the output path. An unlisted
// name is a failure.
bool CheckAiFile(const std::string& strName, const Script::Datum* pRoot, std::vector<std::string>* pProblems)
{
    for (const AiFile& f : kFiles)
        if (strName == f.pszContent)
            return f.pfnCheck(pRoot, pProblems);
    pProblems->push_back("no loader reads " + strName);
    return false;
}

std::vector<std::string> AiFilePaths()
{
    std::vector<std::string> paths;
    for (const AiFile& f : kFiles)
        paths.push_back(f.pszPath);
    return paths;
}

// A source that does not load ends the run at once; any other failure is remembered while the
// remaining files are still written and checked.
bool WriteAiFiles(Context& context)
{
    bool bDone = true;
    for (const AiFile& f : kFiles)
    {
        Script::Datum* pSource = context.LoadContent(f.pszContent);
        if (!pSource)
            return false;
        // The write stands left of the && so that it runs even after an earlier file has failed.
        bDone = context.WriteDatum(f.pszPath, pSource) && bDone;
        pSource->Release();
        const uint8_t* pData = nullptr;
        uint32_t nSize = 0;
        // The check runs on a fresh parse of the output bytes, not on the source datum, so a fault
        // in the writing shows up too.
        Script::Datum* pWritten = context.GetBytes(f.pszPath, &pData, &nSize)
                                      ? Script::Datum::LoadText(reinterpret_cast<const char*>(pData), nSize, f.pszPath)
                                      : nullptr;
        std::vector<std::string> problems;
        // An empty list means success below, so a refusal that came without a message is given one
        // here.
        if (!pWritten)
            problems.push_back("it does not read back");
        else if (!f.pfnCheck(pWritten, &problems) && problems.empty())
            problems.push_back("its loader refuses it");
        for (const std::string& s : problems)
            context.Error(std::string(f.pszPath) + ": " + s);
        bDone = bDone && problems.empty();
        if (pWritten)
            pWritten->Release();
    }
    return bDone;
}
} // namespace DataGen
