// The computer player's manager: the round makes it by class name ("AIMan")
// when a team of the match is played by the computer, as the round's child,
// and removes it at the round's end. It owns what the computer player keeps
// for the round: the turn processor (with the "AI" input source, the
// simulation bracket and the searches) and its payload pools (a child in
// the task tree). Its own update is the processor's thinking pass, run in
// the simulation property mode; it comes before the turn logic's update in
// the round's children, so each step thinks first and acts second. It
// caches each team's character level and serves the two computer-player
// script rows. One instance; main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "script/ScriptStack.h"

#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"

class AIGrubMan;
class AIPayloadMan;
class AIProcessor;
class AISimulationManager;

class AIMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(AIMan, XEntityClass)

public:
    // The influence map's work requests: the round's start (land and
    // darkside) and each computer turn (danger).
    static constexpr uint32_t kInfluence_RoundStart = 0x22;
    static constexpr uint32_t kInfluence_Turn = 0x80;

    AIMan();
    ~AIMan() override;
    static AIMan* GetInstance() { return c_pTheInstance; }

    static constexpr int32_t kMaxTeams = 4;
    // Not looked up yet.
    static constexpr int32_t kNoLevel = 5;

    void Initialise() override;
    // Nothing while in-game time is paused; otherwise the thinking pass in
    // the simulation property mode.
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;

    AIPayloadMan* GetPayloadMan() const { return m_pPayloads.Get(); }
    AISimulationManager* GetSimulation() const;
    AIGrubMan* GetGrubMan() const;
    AIProcessor* GetProcessor() const { return m_pProcessor.get(); }

    // The current team's character level (0 .. 4), looked up once per team
    // and round.
    int32_t GetCpuLevel();
    int32_t GetTeamCpuLevel(int32_t nTeam);
    // "Rookie" .. "Mastermind" give 0 .. 4, exactly; anything else 2.
    static int32_t LevelFromName(const char* pszName);

    // The round's end: the per-grub values fade (unless the grub was
    // switched this turn) and the turn program is dropped.
    void EndRound();

    // The script rows "SetAIGrubPreferredWeapon" and
    // "SetAIGrubPreferredTarget": they check their arguments and keep
    // nothing (the computer player has no preferences).
    static HRESULT ScriptSetGrubPreferredWeapon(Script::Stack& rStack);
    static HRESULT ScriptSetGrubPreferredTarget(Script::Stack& rStack);
    static void InstallNatives(bool bInstall);

    // Binds each computer team's player to the "AI" input source (the
    // round's set-up, once the manager exists).
    void PrepareTeams();

    // Asks the influence map for work; without a map the bits are kept
    // (ORed) and handed to it on the next request once it exists.
    void MarkInfluence(uint32_t uBits);
    uint32_t GetPendingInfluence() const { return m_uPendingInfluence; }

private:
    static AIMan* c_pTheInstance;

    std::unique_ptr<AIProcessor> m_pProcessor;
    QorPtr<AIPayloadMan> m_pPayloads;
    uint32_t m_uPendingInfluence = 0;
    int32_t m_anCpuLevel[kMaxTeams] = {kNoLevel, kNoLevel, kNoLevel, kNoLevel};
};
