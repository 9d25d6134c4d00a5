// The computer player's hands: its own input source "AI", through which it
// plays the current grub like a pad, and the three primitives the movement
// and shot tests use to place the current grub, apply a move to it and
// advance it and the physics by one 33 ms step on the live world (inside
// the simulation bracket, which puts the world back).
//
// At the start of a round Initialise builds the source and binds the
// player of each computer team to it: the player's game channels then take
// their values from the source's actions of the same names, and a Pad
// command only writes a value into a slot. One instance, owned by the AI
// manager; main thread only.
#pragma once

#include <cstdint>

#include "grubs/Input/InputSource.h"
#include "xbase/QorPtr.h"
#include "xmath/XVector2.h"

class Grub;
class InputDevice;

class AIGrubMan
{
public:
    enum eSlot : uint32_t
    {
        kSlot_WalkLeftRight = 0,
        kSlot_AimUpDown = 1,
        kSlot_Fire = 2,
        kSlot_Jump = 3,
        kSlot_FuseTime = 4,
        kSlot_FuseNext = 5,
        kSlot_Cancel = 6,
        kSlot_TargetSelect = 7,
        kSlot_Count = 8,
    };
    static constexpr const char* kSourceName = "AI";
    // A fall ends once it has lasted longer than this.
    static constexpr uint32_t kFallLimitMs = 2000;
    static constexpr uint32_t kStepMs = 33;
    // The grub's sub-state of a backflip.
    static constexpr uint32_t kBackflipSubState = 6;

    // The source the computer player's values live in.
    class LocalSource : public InputSource
    {
    public:
        using InputSource::InputSource;
        const char* GetClassName() const override { return "AIGrubMan::LocalSource"; }
    };

    // One move test's record, owned by the caller: where the grub starts
    // (two floats), the grub under test and the test's elapsed time in ms.
    struct MoveTest
    {
        const float* m_pPosition = nullptr;
        Grub* m_pGrub = nullptr;
        uint32_t m_uElapsed = 0;
    };

    AIGrubMan();
    ~AIGrubMan();
    AIGrubMan(const AIGrubMan&) = delete;
    AIGrubMan& operator=(const AIGrubMan&) = delete;
    static AIGrubMan* GetInstance() { return c_pTheInstance; }

    // Builds and registers the source (once) and binds the computer teams'
    // players to it.
    void Initialise();
    void SetInput(uint32_t uSlot, float fValue);
    float GetInput(uint32_t uSlot) const;
    // Every action of the source to 0, those no slot names included.
    void ReleaseAll();
    // The source's values take effect now: the current team's player is
    // evaluated and its GUI user given the channels (its input targets, the
    // replay's recorder among them, only outside a simulation).
    void PushInputNow();

    // Places the record's grub (none given: the current grub) at the
    // record's position and applies the move, then runs one step. Always
    // false.
    bool StartMoveTest(MoveTest& rTest, uint32_t uMove);
    void StepMoveTest(MoveTest& rTest);
    // One step of a fall; true once the grub is at or below the water or
    // the fall has lasted longer than kFallLimitMs.
    bool StepFall(Grub* pGrub, MoveTest& rTest, XVector2f& rPosition);

    InputSource* GetSource() const { return m_pSource.Get(); }
    // True when the team's local player takes its "Fire" channel from the
    // "AI" source (a computer team's, once bound); false for a team
    // without a local player or one bound to anything else.
    bool IsTeamOnSource(uint32_t uTeam) const;
    int32_t GetSlotChannel(uint32_t uSlot) const { return uSlot < kSlot_Count ? m_anSlotChannels[uSlot] : -1; }

private:
    // The slot's channel (its action in the source); a slot outside the
    // eight is reported and uses channel 0.
    uint32_t SlotChannel(uint32_t uSlot) const;
    void BindTeams();
    // One 33 ms step of the physics and the grub under test.
    static void StepWorld(Grub* pGrub, uint32_t uElapsed);

    static AIGrubMan* c_pTheInstance;
    QorPtr<InputDevice> m_pDevice;
    QorPtr<LocalSource> m_pSource;
    int32_t m_anSlotChannels[kSlot_Count] = {};
};
