// The rules of grub damage that need no grub: the words a grub adds to a
// story as its source and as its target, the summary of its damage totals,
// and the bounded conversions of story numbers. Stories print numbers in
// the C locale ("%u", "%f"), whatever locale the process runs in.
#pragma once

#include <cstdint>
#include <string>

// The damage kinds, in the order of the totals and of the tallies.
enum GrubDamageKind : int32_t
{
    kGrubDamage_Shock = 0,
    kGrubDamage_Fall = 1,
    kGrubDamage_Fire = 2,
    kGrubDamage_Poison = 3,
    kGrubDamage_Drowning = 4,
    kGrubDamage_Health = 5,
};
constexpr int32_t kNumGrubDamageKinds = 6;

// What a grub says of itself in a story.
struct GrubStoryFacts
{
    uint32_t uTeam = 0;
    uint32_t uUnit = 0;
    bool bPhantom = false;
    const char* pszClass = ""; // the class word of the grub's team slot
    bool bInPlay = false;
    bool bBlasted = false;
    bool bOnGround = false;     // target words only
    int32_t nHatedGrub = -1;    // source words only
    float fExplosionPush = 0.0f; // target words only: the class value GrubPushY
};

namespace GrubDamageRules
{
// "Source Team <team> Grub <unit or Phantom> <class> [InPlay] [Blasted]
// [Hates <grub>]".
std::string SourceWords(const GrubStoryFacts& rFacts);
// "Target Team <team> Grub <unit or Phantom> <class> [Active] [Blasted]
// [On-Ground] Grub-Explosion-Push <value>".
std::string TargetWords(const GrubStoryFacts& rFacts);

// The kind of the largest of the six totals (the first on ties); shock when
// the largest is below half the sum of all six, health when the sum is
// negative. Totals are taken within the 32-bit range, so huge or endless
// totals still give a kind.
int32_t DamageKindSummary(const float afTotals[kNumGrubDamageKinds]);

// A story number as a whole amount: truncated toward zero after clamping to
// the 32-bit range (not-a-number gives 0).
int32_t Truncate(float fValue);
// A story number kept within what Truncate can take.
float ClampToInt32Range(float fValue);
} // namespace GrubDamageRules
