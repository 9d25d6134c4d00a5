// The achievements: whether a gamer has earned one of the 36, and its
// award. Callers only name the achievement and the gamer (a 64-bit gamer
// code) when something relevant happened; the achievement's checker answers
// from the gamer's saved counters, the running round's tallies and the
// gamer's progress criteria. An earned achievement is queued for the
// platform every time it is checked again, but recorded in the gamer's
// save data ("Achievements") and reported to the analytics only once.
//
// Nothing is awarded in development runs ("?AutoExec", "?ScriptEditor"), in
// the landscape editor's firing range (round kind 5), or when the game
// options turn achievements off ("?AchvsEnabled" false: every checker is
// the null one). The manager lives from the save manager's start to its
// end. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"

namespace Achievements
{
inline constexpr uint32_t kNumAchievements = 36;

// The checker of one achievement: a question, no state of its own.
class AchvChecker : public QorAutoObject
{
public:
    explicit AchvChecker(const char* pszName) : m_pszName(pszName) {}
    virtual bool Check(uint64_t uGamer) const = 0;
    const char* GetName() const { return m_pszName; }

private:
    const char* m_pszName;
};

// Never earned; the checker of id 0 and of every id a factory lacks.
class NullAchvChecker : public AchvChecker
{
public:
    NullAchvChecker() : AchvChecker("NOT_A_REAL_ACHIEVEMENT") {}
    bool Check(uint64_t) const override { return false; }
};

// Earned once a sum of counters reaches the threshold.
class SumChecker : public AchvChecker
{
public:
    SumChecker(const char* pszName, uint32_t uThreshold) : AchvChecker(pszName), m_Threshold(uThreshold) {}
    bool Check(uint64_t uGamer) const override { return GetSum(uGamer) >= m_Threshold; }
    virtual uint32_t GetSum(uint64_t uGamer) const = 0;
    uint32_t GetThreshold() const { return m_Threshold; }

private:
    uint32_t m_Threshold;
};

class AchvCheckerFactory
{
public:
    virtual ~AchvCheckerFactory() = default;
    // The checker of the id; the null checker for an id it does not know.
    virtual QorPtr<AchvChecker> Create(uint32_t uId) const;
    virtual QorPtr<AchvChecker> CreateNull() const;
};

// Every achievement gets the null checker.
class AchvCheckNullFactory : public AchvCheckerFactory
{
public:
    QorPtr<AchvChecker> Create(uint32_t) const override { return CreateNull(); }
};

class AchvManager : public QorAutoObject
{
public:
    virtual bool CheckAchievement(uint64_t uGamer, uint32_t uId) = 0;
};

class AchvManImpl : public AchvManager
{
public:
    explicit AchvManImpl(const AchvCheckerFactory& rFactory);
    bool CheckAchievement(uint64_t uGamer, uint32_t uId) override;
    const AchvChecker* GetChecker(uint32_t uId) const { return uId < kNumAchievements ? m_ppAchv[uId].Get() : nullptr; }

private:
    QorPtr<AchvChecker> m_ppAchv[kNumAchievements];
};

// The achievement's name (the platform's and the save data's text);
// "NOT_A_REAL_ACHIEVEMENT" for an unknown id.
const char* GetName(uint32_t uId);

// Builds the manager with the real factory, or with the null one when the
// game options turn achievements off, and installs it.
void Initialise();
void Install(AchvManager* pMan);
void Shutdown();
bool IsInstalled();
// Whether the gamer has earned the achievement, awarding it when so.
// Without a manager: reported, false.
bool CheckAchievement(uint64_t uGamer, uint32_t uId);
} // namespace Achievements
