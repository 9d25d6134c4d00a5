// Progress tracking: whether a signed-in gamer has completed a progress
// criterion (what guards an item, mission, stage or grub class), whether a
// completed one still seeks the player's attention, and the recording of
// completions and acknowledgements. Criteria are named and addressed by a
// small index: 0 INVALID, 1 NO_LOCK (always complete), 2 NEVER_UNLOCKED
// (never), the fixed table up to 108, and names met later from 109 up in
// the order first seen (only names are ever stored). One tracker per added
// gamer; the game option "IgnoreLocks" answers every question with a
// tracker that has everything but NEVER_UNLOCKED. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"
#include "xplatform/XPlatformPlayers.h"

namespace ProgressTracking
{
enum : uint32_t
{
    INVALID = 0,
    NO_LOCK = 1,
    NEVER_UNLOCKED = 2,
    kFixedCriteria = 109,
};

class ProgressTracker : public QorAutoObject
{
public:
    ~ProgressTracker() override = default;
    virtual bool IsComplete(const uint32_t& uCriterion) = 0;
    virtual void Acknowledge(const uint32_t& uCriterion) = 0;
    virtual bool IsSeekingAttention(const uint32_t& uCriterion) = 0;
    virtual void CompleteObjective(const uint32_t& uCriterion) = 0;
    virtual void Complete(const uint32_t& uCriterion) = 0;
    virtual void CompleteAll() {}
};

// Complete for NO_LOCK only; nothing seeks attention; changes nothing.
class NullTracker : public ProgressTracker
{
public:
    bool IsComplete(const uint32_t& uCriterion) override { return uCriterion == NO_LOCK; }
    void Acknowledge(const uint32_t&) override {}
    bool IsSeekingAttention(const uint32_t&) override { return false; }
    void CompleteObjective(const uint32_t&) override {}
    void Complete(const uint32_t&) override {}
};

// Complete for everything but NEVER_UNLOCKED.
class YesTracker : public NullTracker
{
public:
    bool IsComplete(const uint32_t& uCriterion) override { return uCriterion != NEVER_UNLOCKED; }
};

void Initialise();
void Shutdown();
bool IsInitialised();

uint32_t GetCriteriaIndex(const char* pszName);
void CriteriaIndexOf(const char* pszName, uint32_t* puIndex);
// The name of an index ("" for one never seen).
const char* GetCriteriaName(uint32_t uIndex);
uint32_t GetCriteriaCount();

void AddGamer(const XPlatform::Gamer& gamer);
void RemoveGamer(const XPlatform::Gamer& gamer);
void ReloadGamer(const XPlatform::Gamer& gamer);
// The same by gamer code (the save manager's records are keyed by it).
void AddGamer(uint64_t uGamer);
void RemoveGamer(uint64_t uGamer);
void ReloadGamer(uint64_t uGamer);
bool HasGamer(uint64_t uGamer);

// Borrowed: the gamer tree or the shared instance keeps it alive.
ProgressTracker* GetTracker(const XPlatform::Gamer& gamer);
ProgressTracker* GetTracker(uint64_t uGamer);

bool IsUnlocked(uint64_t uGamer, uint32_t uCriterion);
void Acknowledge(uint64_t uGamer, uint32_t uCriterion);
bool IsSeekingAttention(uint64_t uGamer, uint32_t uCriterion);
void CompleteObjective(uint64_t uGamer, uint32_t uCriterion);
void Complete(uint64_t uGamer, uint32_t uCriterion);

void AcknowledgeForEveryone(uint32_t uCriterion);
void CompleteObjectiveForEveryone(uint32_t uCriterion);
bool IsSeekingAttentionForAnyone(uint32_t uCriterion);
bool IsCompleteForAnyone(uint32_t uCriterion);
void CompleteAllForEveryone();
} // namespace ProgressTracking
