/*
 * Turns three script files into the computer player's number tables: the character weights per
 * difficulty level, the item priorities per mood and the test counts per item. Each loader clears
 * its output first and gives up only when the data is missing or has the wrong number of blocks; a
 * bad single value is reported and loading goes on. Problems go to the assertion reporter, to an
 * optional list, or to both, and with a list the loader's result says whether the list grew. The
 * file versions at the end load the script, run the matching loader without a list and release the
 * script again.
 */
#include "grubs/AI/AIWeights.h"

#include <cstring>
#include <strings.h>

#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"

namespace AIWeights
{
namespace
{
// Shot keys in read order, with their field of the shot record.
constexpr Key kShotKeys[] = {
    {"GrubDamageScore", 0, kSign_NotNegative, "GrubDamageScore"},
    {"NearMissScore", 2, kSign_NotNegative, "NearMissScore"},
    {"WaterBombScore", 36, kSign_Any, "WaterBombScore"},
    {"ClusterBonus", 37, kSign_NotNegative, "ClusterBonus"},
    {"LandVolumePenalty", 25, kSign_NotNegative, "LandVolumePenalty"},
    {"GrubDiedScore", 3, kSign_NotNegative, "GrubDiedScore"},
    {"BarrelHitBonus", 4, kSign_NotNegative, "BarrelHitBonus"},
    {"CrateHitBonus", 5, kSign_NotNegative, "CrateHitBonus"},
    {"FlameBonus", 6, kSign_NotNegative, "FlameBonus"},
    {"SentryGunHitBonus", 7, kSign_NotNegative, "SentryGunHitBonus"},
    {"GrubDrownedScore", 30, kSign_NotNegative, "GrubDrownedScore"},
    {"MinefieldScore", 31, kSign_NotNegative, "MinefieldScore"},
    {"LowAmmoPenaltyShot", 18, kSign_NotPositive, "LowAmmoPenalty"},
    {"DangerPenalty", 38, kSign_NotPositive, "DangerPenalty"},
    {"SentryGunScore", 33, kSign_Any, "SentryGunScore"},
    {"ElectromagnetScore", 34, kSign_Any, "ElectromagnetScore"},
    {"CrateCollectScore", 26, kSign_Any, "CrateCollectScore"},
    {"HumanGrubBonus", 8, kSign_NotNegative, "HumanGrubBonus"},
    {"StrongestTeamBonus", 9, kSign_NotNegative, "StrongestTeamBonus"},
    {"FriendlyGrubPenalty", 10, kSign_NotPositive, "FriendlyGrubPenalty"},
    {"GrubHealthRegenScore", 1, kSign_NotNegative, "GrubHealthRegenScore"},
    {"LongshotPenalty", 19, kSign_Any, "LongshotPenalty"},
    {"OverTheShoulderPenalty", 20, kSign_Any, "OverTheShoulderPenalty"},
    {"CloseExplosionPenalty", 21, kSign_Any, "CloseExplosionPenalty"},
    {"BendyPenalty", 22, kSign_Any, "BendyPenalty"},
    {"IllegalArcPenalty", 23, kSign_Any, "IllegalArcPenalty"},
    {"RangePenalty", 24, kSign_NotPositive, "RangePenalty"},
    {"RevengeBonus", 12, kSign_NotNegative, "RevengeBonus"},
    {"DropEnemyDownBonus", 11, kSign_Any, "DropEnemyDownBonus"},
    {"BullyBonus", 13, kSign_NotNegative, "BullyBonus"},
    {"CloseGrubBonus", 14, kSign_NotNegative, "CloseGrubBonus"},
    {"NextGrubBonus", 15, kSign_NotNegative, "NextGrubBonus"},
    {"LastGrubBonus", 16, kSign_NotNegative, "LastGrubBonus"},
    {"MaxPowerError", 41, kSign_NotNegative, "MaxPowerError"},
    {"MinPowerError", 42, kSign_NotNegative, "MinPowerError"},
    {"MinShotScoreRange", 43, kSign_NotNegative, "MinShotScoreRange"},
    {"MaxShotScoreRange", 44, kSign_NotNegative, "MaxShotScoreRange"},
    {"TimeOut", 45, kSign_Any, "TimeOut"},
    {"Skill", 40, kSign_Any, "Skill"},
    {"BomberBirdMultiplier", 28, kSign_Any, "BomberBirdMultiplier"},
};
// The number in a row, not the row's place, decides where the value goes: "LandVolumePenalty" is
// fifth but fills field 25. Rows may therefore be moved freely, but two rows must not share a
// number. Fields that no row names, such as 17, keep the 0 from the clearing.
static_assert(sizeof(kShotKeys) / sizeof(kShotKeys[0]) == 40, "forty shot keys");

// Node keys in record order (field 25 is not read).
constexpr Key kNodeKeys[] = {
    {"SuddenDeathRiskScore", 0, kSign_NotPositive, "SuddenDeathRiskScore"},
    {"OverheadCoverScore", 1, kSign_Any, "OverheadCoverScore"},
    {"DangerOfDrowningScore", 2, kSign_NotPositive, "DangerOfDrowningScore"},
    {"DangerOfFallingScore", 3, kSign_NotPositive, "DangerOfFallingScore"},
    {"CloseToBarrelScore", 4, kSign_NotPositive, "CloseToBarrelScore"},
    {"CloseToMineScore", 5, kSign_NotPositive, "CloseToMineScore"},
    {"CloseToPayloadExplosionPoint", 6, kSign_Any, "CloseToPayloadExplosionPoint"},
    {"CloseToObjectScore", 7, kSign_NotPositive, "CloseToObjectScore"},
    {"CloseToFlameScore", 8, kSign_NotPositive, "CloseToFlameScore"},
    {"CloseToSentryGunScore", 9, kSign_NotPositive, "CloseToSentryGunScore"},
    {"CloseToMagnetScore", 10, kSign_NotNegative, "CloseToMagnetScore"},
    {"CloseToTeammateScore", 11, kSign_NotPositive, "CloseToTeammateScore"},
    {"ExplosionRiskScore", 12, kSign_NotPositive, "ExplosionRiskScore"},
    {"GrenadeTrapRiskScore", 13, kSign_NotPositive, "GrenadeTrapRiskScore"},
    {"HealthCrateScore", 14, kSign_NotNegative, "HealthCrateScore"},
    {"WeaponCrateScore", 15, kSign_NotNegative, "WeaponCrateScore"},
    {"UtilityCrateScore", 16, kSign_NotNegative, "UtilityCrateScore"},
    {"CoinCrateScore", 17, kSign_NotNegative, "CoinCrateScore"},
    {"UnderwaterScore", 18, kSign_NotPositive, "UnderwaterScore"},
    {"UnderObjectScore", 19, kSign_NotPositive, "UnderObjectScore"},
    {"NotUnderwaterScore", 20, kSign_NotNegative, "NotUnderwaterScore"},
    {"WaterEscapeScore", 21, kSign_Any, "WaterEscapeScore"},
    {"PObjEscapeScore", 22, kSign_Any, "PObjEscapeScore"},
    {"GrubSelectScore", 23, kSign_Any, "GrubSelectScore"},
    {"LowAmmoPenaltyNode", 24, kSign_NotPositive, "LowAmmoPenalty"},
    {"NewVisibleTargetScore", 26, kSign_NotNegative, "NewVisibleTargetScore"},
    {"DarksidingScore", 27, kSign_NotNegative, "DarksidingScore"},
    {"DoomsdayScore", 28, kSign_NotNegative, "DoomsdayScore"},
};
// Node and shot keys are read from the same block, so their names must differ. That is why the
// low-ammo keys end in "Shot" and "Node" although both are reported as "LowAmmoPenalty".
static_assert(sizeof(kNodeKeys) / sizeof(kNodeKeys[0]) == 28, "twenty-eight node keys");

// A token without text becomes an empty string, because the results go into strcasecmp and
// std::string, and neither accepts null.
const char* Text(const Script::Token& t)
{
    const char* psz = t.GetText();
    return psz ? psz : "";
}

// Upper and lower case count as equal, and a missing block matches no name.
bool SameName(const Script::Datum* pDatum, const char* pszName)
{
    return pDatum && strcasecmp(Text(pDatum->GetName()), pszName) == 0;
}

// A report to the assertion reporter, and to the list when one is given.
void Report(std::vector<std::string>* pProblems, const char* pszExpression, const std::string& strDetail)
{
    // The callers have already found the fault, so the check is made to fail outright; the
    // expression is only the text to show.
    QOR_CHECK_TEXT(false, pszExpression);
    if (pProblems)
        pProblems->push_back(strDetail);
}

// Null stands for both a missing block and a missing key, so callers need one test.
const Script::Datum* Child(const Script::Datum* pBlock, const char* pszKey)
{
    const int32_t n = pBlock ? pBlock->IndexOf(pszKey) : -1;
    return n >= 0 ? pBlock->GetChild(n) : nullptr;
}

// The value of the key as a float; false after a report.
bool Read(const Script::Datum* pValue, float* pf, std::vector<std::string>* pProblems, const std::string& strWhere)
{
    float f = 0.0f;
    // An entry with children is a block and not a value, so it is refused before its text is
    // converted.
    if (!pValue || pValue->GetCount() != 0 || pValue->GetValue().ToNumber(&f) < 0)
    {
        Report(pProblems, "((HRESULT)(Result) >= 0)", strWhere + " is not a number");
        return false;
    }
    *pf = f;
    // The output is written only here. After a failed read the field keeps what the caller put in
    // it, which is the 0 from the clearing.
    return true;
}

// Zero satisfies both signs. A value that is not a number fails both and passes only where any
// sign is allowed.
bool SignHolds(Sign e, float f)
{
    return e == kSign_Any || (e == kSign_NotNegative ? f >= 0.0f : f <= 0.0f);
}

// Called only after SignHolds has failed, which cannot happen for kSign_Any, so two texts are
// enough.
std::string SignText(Sign e) { return e == kSign_NotNegative ? " >= 0" : " <= 0"; }

// Lists the block's keys that no table names.
void CheckKnown(const Script::Datum* pBlock, const std::vector<std::string>& known, std::vector<std::string>* pProblems,
                const std::string& strWhere)
{
    // Unknown keys go only to the list and not to the assertion reporter, so without a list there
    // is nothing to do. With one, a single misspelt key is enough to make the loader return false.
    if (!pProblems || !pBlock)
        return;
    for (int32_t i = 0; i < pBlock->GetCount(); ++i)
    {
        const char* pszName = Text(pBlock->GetChild(i)->GetName());
        bool bKnown = false;
        for (const std::string& k : known)
            bKnown = bKnown || strcasecmp(k.c_str(), pszName) == 0;
        if (!bKnown)
            pProblems->push_back(strWhere + ": unknown key \"" + pszName + "\"");
    }
}
} // namespace

// The table is static and stays valid; the caller must not free it.
const Key* GetShotKeys(uint32_t* pCount)
{
    *pCount = sizeof(kShotKeys) / sizeof(kShotKeys[0]);
    return kShotKeys;
}

const Key* GetNodeKeys(uint32_t* pCount)
{
    *pCount = sizeof(kNodeKeys) / sizeof(kNodeKeys[0]);
    return kNodeKeys;
}

// Fills the weights of the five levels. A level's block needs to hold only what differs from
// "Normal", as missing keys are taken from there.
bool LoadCpuCharacter(const Script::Datum* pRoot, AICpuCharacter* pOut, std::vector<std::string>* pProblems)
{
    std::memset(pOut, 0, sizeof(*pOut));
    // Success is measured by growth, so a list that already holds entries from another file may be
    // passed in: 3 before and 3 after is a success. Without a list, the result is true even after
    // bad values were reported.
    const size_t uBefore = pProblems ? pProblems->size() : 0;
    if (!pRoot)
    {
        Report(pProblems, "Tweaks != 0", "the character file does not load");
        return false;
    }
    // Checked before any block is fetched, because the loop below asks for one child per level by
    // number.
    if (pRoot->GetCount() != int32_t(kNumLevels))
    {
        Report(pProblems, "Tweaks->GetCount() == kAILOD_NumDifficultyLevels",
               "the character file has " + std::to_string(pRoot->GetCount()) + " blocks, not 5");
        return false;
    }
    // The fallback block is found by its place, not by its name. A wrong name is reported, but the
    // block is still used.
    const Script::Datum* pNormal = pRoot->GetChild(int32_t(kNormalLevel));
    if (!SameName(pNormal, "Normal"))
        Report(pProblems, "Def->GetName() == \"Normal\"", "the character file's third block is not \"Normal\"");
    // One list of both tables' keys, since each block mixes shot and node keys and either kind
    // alone would make the other look unknown.
    std::vector<std::string> known;
    for (const Key& k : kShotKeys)
        known.push_back(k.pszKey);
    for (const Key& k : kNodeKeys)
        known.push_back(k.pszKey);
    for (uint32_t uLevel = 0; uLevel < kNumLevels; ++uLevel)
    {
        const Script::Datum* pBlock = pRoot->GetChild(int32_t(uLevel));
        const std::string strBlock = Text(pBlock->GetName());
        CheckKnown(pBlock, known, pProblems, strBlock);
        // Looks in the level's own block, then in "Normal". If "Normal" has "Skill" 50 and level 0
        // leaves it out, m_aafShot[0][40] becomes 50. Only a missing key falls back: one that is
        // present but not a number is reported and its field stays 0.
        auto ReadKey = [&](const Key& k, float* pfField) {
            const Script::Datum* pValue = Child(pBlock, k.pszKey);
            if (!pValue)
                pValue = Child(pNormal, k.pszKey);
            if (!pValue)
            {
                Report(pProblems, "Temp != 0", strBlock + ": \"" + k.pszKey + "\" is missing, and from \"Normal\" too");
                return;
            }
            if (!Read(pValue, pfField, pProblems, strBlock + "." + k.pszKey))
                return;
            // A value with the wrong sign is reported but kept, so whoever reads the table cannot
            // take the signs for granted.
            if (!SignHolds(k.eSign, *pfField))
            {
                const std::string strExpression = std::string("m_CPUScore[i].") + k.pszField + SignText(k.eSign);
                QOR_CHECK_TEXT(false, strExpression.c_str());
                if (pProblems)
                    pProblems->push_back(strBlock + "." + k.pszKey + " breaks " + strExpression);
            }
        };
        for (const Key& k : kShotKeys)
            ReadKey(k, &pOut->m_aafShot[uLevel][k.uField]);
        for (const Key& k : kNodeKeys)
            ReadKey(k, &pOut->m_aNode[uLevel].Fields()[k.uField]);
    }
    return !pProblems || pProblems->size() == uBefore;
}

namespace
{
// A block of "<item><suffix>" values: one float per item, 0 when missing.
void ReadItemBlock(const Script::Datum* pBlock, const char* pszSuffix, float afOut[kEquip_Max],
                   std::vector<std::string>* pProblems)
{
    // The block must not be null. Both loaders check the number of blocks before they fetch one.
    const std::string strBlock = Text(pBlock->GetName());
    std::vector<std::string> known;
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        const std::string strKey = std::string(EquipEnum::GetEquipName(e)) + pszSuffix;
        // The key is noted even when the block lacks it, so that the check for unknown keys below
        // sees the full set of permitted names.
        known.push_back(strKey);
        afOut[e] = 0.0f;
        const Script::Datum* pValue = Child(pBlock, strKey.c_str());
        // The order of the tests matters: the value is compared with 0 only after it was read. An
        // item that is left out is no fault and counts as 0, while a negative value is listed but
        // kept.
        if (pValue && Read(pValue, &afOut[e], pProblems, strBlock + "." + strKey) && afOut[e] < 0.0f && pProblems)
            pProblems->push_back(strBlock + "." + strKey + " is below 0");
    }
    CheckKnown(pBlock, known, pProblems, strBlock);
}
} // namespace

bool LoadPriorityWeights(const Script::Datum* pRoot, float aafWeights[kNumMoods][kEquip_Max],
                         std::vector<std::string>* pProblems)
{
    // Cleared before the first check, so that a failed load leaves zeros and not old weights.
    for (uint32_t m = 0; m < kNumMoods; ++m)
        for (int32_t e = 0; e < kEquip_Max; ++e)
            aafWeights[m][e] = 0.0f;
    const size_t uBefore = pProblems ? pProblems->size() : 0;
    if (!pRoot)
    {
        Report(pProblems, "Tweaks != 0 && \"WeaponPriorityWeights File failed to load\"",
               "the priority weights do not load");
        return false;
    }
    // The number of blocks must match exactly, as the blocks are matched to the moods by position.
    // Only the first block's name is checked.
    if (pRoot->GetCount() != int32_t(kNumMoods))
    {
        Report(pProblems, "Tweaks->GetCount() == kAIMood_Max",
               "the priority weights have " + std::to_string(pRoot->GetCount()) + " blocks, not 2");
        return false;
    }
    if (!SameName(pRoot->GetChild(0), "Normal"))
        Report(pProblems, "Def->GetName() == \"Normal\"", "the priority weights' first block is not \"Normal\"");
    for (uint32_t m = 0; m < kNumMoods; ++m)
        ReadItemBlock(pRoot->GetChild(int32_t(m)), "Weight", aafWeights[m], pProblems);
    return !pProblems || pProblems->size() == uBefore;
}

// Fills one test count per item from the first block. Further blocks are allowed but not read,
// which is why the check below asks for at least one and not an exact number.
bool LoadTestsPerWeapon(const Script::Datum* pRoot, float afTests[kEquip_Max], std::vector<std::string>* pProblems)
{
    for (int32_t e = 0; e < kEquip_Max; ++e)
        afTests[e] = 0.0f;
    const size_t uBefore = pProblems ? pProblems->size() : 0;
    if (!pRoot || pRoot->GetCount() < 1)
    {
        Report(pProblems, "Tweaks != 0 && \"CpuNumberOfTestsPerWeapon File failed to load\"",
               "the test counts do not load");
        return false;
    }
    if (!SameName(pRoot->GetChild(0), "Normal"))
        Report(pProblems, "Def->GetName() == \"Normal\"", "the test counts' first block is not \"Normal\"");
    ReadItemBlock(pRoot->GetChild(0), "Tests", afTests, pProblems);
    return !pProblems || pProblems->size() == uBefore;
}

namespace
{
// Loads the script, hands it to the body and releases it. The result says only whether the file
// could be loaded, not whether its values were good.
template <class F>
bool WithFile(const char* pszPath, F body)
{
    Script::Datum* pRoot = Script::Datum::Load(pszPath);
    // The body runs even when loading failed and then gets null. That way the loader still clears
    // its output and reports the failure.
    body(pRoot);
    if (!pRoot)
        return false;
    // The script is gone after this, so the body must copy what it needs; the loaders store plain
    // numbers only.
    pRoot->Release();
    return true;
}
} // namespace

// The loader's own result is dropped, so true can still mean that single values were reported. The
// weights are zeros when the file does not load.
bool LoadCpuCharacterFile(AICpuCharacter* pOut)
{
    return WithFile(kCpuCharacterPath, [&](const Script::Datum* p) { LoadCpuCharacter(p, pOut); });
}

// Without a list, negative weights and unknown keys pass unnoticed here; a value that is not a
// number still reaches the assertion reporter.
bool LoadPriorityWeightsFile(float aafWeights[kNumMoods][kEquip_Max])
{
    return WithFile(kPriorityWeightsPath, [&](const Script::Datum* p) { LoadPriorityWeights(p, aafWeights); });
}

// When the file does not load, the test counts are 0 for each item and the result is false.
bool LoadTestsPerWeaponFile(float afTests[kEquip_Max])
{
    return WithFile(kTestsPerWeaponPath, [&](const Script::Datum* p) { LoadTestsPerWeapon(p, afTests); });
}
} // namespace AIWeights
