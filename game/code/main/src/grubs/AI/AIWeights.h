// The computer player's tuning files and their loaders: the per-character
// weights of shot and node scoring (one block per difficulty level, the
// third named "Normal" and supplying what the others leave out), the
// weights with which equipment is drawn for testing and the number of test
// shots per item.
//
// Every loader reports each fault through the assertion reporter and goes
// on with what it has; given a problem list it also collects them, with
// keys it does not know, so that the data build can refuse a file the game
// would only complain about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/framework/EquipEnum.h"

namespace Script
{
class Datum;
}

namespace AIWeights
{
constexpr uint32_t kNumLevels = 5; // difficulty levels
constexpr uint32_t kNormalLevel = 2;
constexpr uint32_t kNumMoods = 2;  // blocks of the priority weights
constexpr uint32_t kShotFields = 49;

inline constexpr const char* kCpuCharacterPath = "scripts:/Scripts/AI/CpuCharacter.txt";
inline constexpr const char* kPriorityWeightsPath = "scripts:/Scripts/AI/WeaponPriorityWeights.txt";
inline constexpr const char* kTestsPerWeaponPath = "scripts:/Scripts/AI/CpuNumberOfTestsPerWeapon.txt";

enum Sign : uint8_t
{
    kSign_Any,
    kSign_NotNegative,
    kSign_NotPositive,
};

struct Key
{
    const char* pszKey;
    uint32_t uField; // index into the record the key fills
    Sign eSign;
    // The field's name in the reports ("m_CPUScore[i].<name> >= 0").
    const char* pszField;
};

// The shot keys in the order they are read (40), and the node keys (28).
const Key* GetShotKeys(uint32_t* pCount);
const Key* GetNodeKeys(uint32_t* pCount);
} // namespace AIWeights

// The weights of one level for node and utility scoring, and the same
// layout as the weighted terms of one node or utility use.
struct AINodeScore
{
    float SuddenDeathRiskScore;
    float OverheadCoverScore;
    float DangerOfDrowningScore;
    float DangerOfFallingScore;
    float CloseToBarrelScore;
    float CloseToMineScore;
    float CloseToPayloadExplosionPoint;
    float CloseToObjectScore;
    float CloseToFlameScore;
    float CloseToSentryGunScore;
    float CloseToMagnetScore;
    float CloseToTeammateScore;
    float ExplosionRiskScore;
    float GrenadeTrapRiskScore;
    float HealthCrateScore;
    float WeaponCrateScore;
    float UtilityCrateScore;
    float CoinCrateScore;
    float UnderwaterScore;
    float UnderObjectScore;
    float NotUnderwaterScore;
    float WaterEscapeScore;
    float PObjEscapeScore;
    float GrubSelectScore;
    float LowAmmoPenalty;
    float Unused;
    float NewVisibleTargetScore;
    float DarksidingScore;
    float DoomsdayScore;

    float* Fields() { return &SuddenDeathRiskScore; }
    const float* Fields() const { return &SuddenDeathRiskScore; }
};
static_assert(sizeof(AINodeScore) == 29 * 4, "the node score record");

// The weights of every level, as the character file gives them.
struct AICpuCharacter
{
    float m_aafShot[AIWeights::kNumLevels][AIWeights::kShotFields];
    AINodeScore m_aNode[AIWeights::kNumLevels];
};

namespace AIWeights
{
// The character file's root (its five level blocks). The records are
// zeroed first; keys missing everywhere stay 0.
bool LoadCpuCharacter(const Script::Datum* pRoot, AICpuCharacter* pOut, std::vector<std::string>* pProblems = nullptr);
// The priority weights' root: two blocks, the first "Normal", of
// "<item>Weight" values (a missing one is 0).
bool LoadPriorityWeights(const Script::Datum* pRoot, float aafWeights[kNumMoods][kEquip_Max],
                         std::vector<std::string>* pProblems = nullptr);
// The test counts' root: its first block, "Normal", of "<item>Tests"
// values (a missing one is 0).
bool LoadTestsPerWeapon(const Script::Datum* pRoot, float afTests[kEquip_Max],
                        std::vector<std::string>* pProblems = nullptr);
// The same three from their files; false when a file does not load.
bool LoadCpuCharacterFile(AICpuCharacter* pOut);
bool LoadPriorityWeightsFile(float aafWeights[kNumMoods][kEquip_Max]);
bool LoadTestsPerWeaponFile(float afTests[kEquip_Max]);
} // namespace AIWeights
