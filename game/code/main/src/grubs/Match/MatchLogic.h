// The match logic: the flow logic that plays a match as a sequence of
// rounds. For every round it builds the story system (atom pool, lexicon,
// archive, grammar with the evaluation functions, the story helper that
// stands behind the entities' story seam), the match story and the match
// scripts, opens the round in the match spec, creates the round's ender and
// round logic by their class ids and drives the round logic through its
// signals; when the round is over it tears all of that down and goes on to
// the next round, plays the same round again, or ends the match.
//
// A story file that cannot be read ends the match through its abort path
// (the failure is logged): a round without its lexicon or grammar would
// play with no damage and no grub values while reporting nothing wrong.
//
// Snapshot: the state word, then the flow logic's block (17 bytes). Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/GameFlow.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"

class StoryArchive;
class StoryGrammar;
class StoryHelper;
class StoryLexicon;
class StoryMemPool;

inline constexpr GUID CLSID_BaseMatchLogic = {0x36F21AA4, 0x50EF, 0x437B, {0xAF, 0xDE, 0x92, 0x18, 0xBB, 0xF6, 0x07, 0xCC}};

// What the match logic needs of the platform's session finder, which does
// not exist yet: the default does nothing; tests record.
class MatchLogicHooks
{
public:
    virtual ~MatchLogicHooks() = default;
    // The match may (again) be advertised to searchers.
    virtual void SetFinderCanAdvertise(bool bAdvertise) {}
};
// Null restores the default; returns the previous hooks (null for the
// default).
MatchLogicHooks* SetMatchLogicHooks(MatchLogicHooks* pHooks);

class BaseMatchLogic : public BaseFlowLogic
{
    QOR_DECLARE_TASK_CLASS(BaseMatchLogic, XEntityClass)

public:
    static constexpr uint32_t kMaxTeamsPerRound = 4;
    static constexpr int32_t kInvalidPeep = 100;

    BaseMatchLogic();
    ~BaseMatchLogic() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 4 + BaseFlowLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    int32_t GetMatchState() const { return m_State; }
    BaseFlowLogic* GetRoundLogic() const;
    BaseFlowEnder* GetRoundEnder() const;
    // The peep the match logic added for a team slot, -1 for none.
    int32_t GetAddedPeep(uint32_t uSlot) const { return uSlot < kMaxTeamsPerRound ? m_AddedPeeps[uSlot] : -1; }
    bool HasStorySystem() const { return m_pHelper != nullptr; }

private:
    void CreateRound();
    bool BuildStorySystem();
    void DestroyStorySystem();
    void MapPeepsToTeams();
    void EndRound();
    void EndMatch();
    // Passes an abort on to the match ender.
    void AbortMatch();
    bool IsRoundEnderAt(int32_t nSignal) const;

    int32_t m_State = 0;
    std::unique_ptr<StoryMemPool> m_pPool;
    std::unique_ptr<StoryLexicon> m_pLexicon;
    std::unique_ptr<StoryArchive> m_pArchive;
    std::unique_ptr<StoryGrammar> m_pGrammar;
    std::unique_ptr<StoryHelper> m_pHelper;
    uint32_t m_MatchStory = ~0u;
    QorPtr<TaskObject> m_FlowLogic;
    QorPtr<TaskObject> m_FlowEnder;
    int32_t m_AddedPeeps[kMaxTeamsPerRound];
};
