/*
 * Turns a grub's facts into story words and reduces float damage figures to a whole number or a
 * damage kind. The two word builders share one identity phrase after their role word and then
 * append their own state words, with numbers written through the StoryFunc formatters into a stack
 * buffer. Truncate and DamageKindSummary both send their floats through ClampToInt32Range first,
 * so the casts and sums that follow meet only finite, bounded values. No state is kept between
 * calls.
 */
#include "grubs/Grubs/GrubDamageRules.h"

#include "grubs/Director/StoryFunc.h"

namespace GrubDamageRules
{
namespace
{
// The largest float below 2^31 and the smallest at or above -2^31.
constexpr float kMaxInt32Float = 2147483520.0f;
constexpr float kMinInt32Float = -2147483648.0f;

void AddUnsigned(std::string& rWords, uint32_t uValue)
{
    char aText[StoryFunc::kMaxNumberText];
    rWords.append(aText, StoryFunc::FormatUInt(uValue, aText));
}

// "Team <team> Grub <unit or Phantom> <class>", after the role word.
void AddIdentity(std::string& rWords, const GrubStoryFacts& rFacts)
{
    rWords += " Team ";
    AddUnsigned(rWords, rFacts.uTeam);
    rWords += " Grub ";
    if (rFacts.bPhantom)
        rWords += "Phantom";
    else
        AddUnsigned(rWords, rFacts.uUnit);
    if (rFacts.pszClass && *rFacts.pszClass)
    {
        rWords += ' ';
        rWords += rFacts.pszClass;
    }
}
} // namespace

std::string SourceWords(const GrubStoryFacts& rFacts)
{
    std::string words = "Source";
    AddIdentity(words, rFacts);
    if (rFacts.bInPlay)
        words += " InPlay";
    if (rFacts.bBlasted)
        words += " Blasted";
    if (rFacts.nHatedGrub != -1)
    {
        words += " Hates ";
        AddUnsigned(words, static_cast<uint32_t>(rFacts.nHatedGrub));
    }
    return words;
}

std::string TargetWords(const GrubStoryFacts& rFacts)
{
    std::string words = "Target";
    AddIdentity(words, rFacts);
    if (rFacts.bInPlay)
        words += " Active";
    if (rFacts.bBlasted)
        words += " Blasted";
    if (rFacts.bOnGround)
        words += " On-Ground";
    words += " Grub-Explosion-Push ";
    char aText[StoryFunc::kMaxNumberText];
    words.append(aText, StoryFunc::FormatFloat(rFacts.fExplosionPush, aText));
    return words;
}

float ClampToInt32Range(float fValue)
{
    // Only a not-a-number differs from itself. It has to be caught here, because both range tests
    // below are false for it and would let it through to the cast in Truncate.
    if (!(fValue == fValue))
        return 0.0f;
    if (fValue > kMaxInt32Float)
        return kMaxInt32Float;
    if (fValue < kMinInt32Float)
        return kMinInt32Float;
    return fValue;
}

int32_t Truncate(float fValue)
{
    return static_cast<int32_t>(ClampToInt32Range(fValue));
}

int32_t DamageKindSummary(const float afTotals[kNumGrubDamageKinds])
{
    // Within the 32-bit range each total is exact in a double, and so is
    // the sum of six of them.
    double adTotals[kNumGrubDamageKinds];
    double dSum = 0.0;
    int32_t nLargest = 0;
    for (int32_t k = 0; k < kNumGrubDamageKinds; ++k)
    {
        adTotals[k] = static_cast<double>(ClampToInt32Range(afTotals[k]));
        dSum += adTotals[k];
        if (adTotals[k] > adTotals[nLargest])
            nLargest = k;
    }
    // Must come before the half test: with health at -50 and the rest 0, the largest is 0, which
    // is not below -25, so shock would be returned instead of health.
    if (dSum < 0.0)
        return kGrubDamage_Health;
    // Fall 40, fire 30 and poison 30 sum to 100, and 40 is below 50, so the answer is shock; with
    // 50, 30 and 20 the largest is exactly half and fall is returned.
    if (adTotals[nLargest] < dSum * 0.5)
        return kGrubDamage_Shock;
    return nLargest;
}
} // namespace GrubDamageRules
