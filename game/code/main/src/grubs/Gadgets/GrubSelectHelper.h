// The player's choice of which grub of the team takes the turn: one grub
// highlighted, the highlight moved to the next grub that may play, the
// choice confirmed by making that grub the current one. Input on logical
// GUI input channel 9; while it runs it keeps an activity busy. Used by the
// turn logic at a turn's start and by the grub select gadget. Main thread.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/Trackable.h"

class GrubSelectHelper : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GrubSelectHelper, XEntityClass)

public:
    static constexpr uint32_t kChannel = 9;
    enum : uint8_t
    {
        kFlag_Enabled = 0x01,
        kFlag_ReturnToIdle = 0x02,
        kFlag_SkipRelease = 0x04,
    };
    enum eState : uint32_t
    {
        kState_Idle = 0,
        kState_WaitFire = 1,
        kState_Choosing = 2,
        kState_WaitRelease = 3,
    };
    enum eInput : uint32_t
    {
        kInput_Fire = 0,
        kInput_Next = 1,
        kInput_Walk = 2,
    };

    struct Data
    {
        PropertyInput<3> m_Input;
        uint32_t m_LinkId;
        uint8_t m_Flags;
        uint8_t m_Pad[3];
        uint32_t m_State;
        int32_t m_Team;
        int32_t m_Slot;
        int32_t m_Activity;
        float m_X, m_Y;
        uint32_t m_EndTime;
    };

    GrubSelectHelper();
    void Initialise() override;
    GADGET_HELPER_BLOCK_OPERATIONS()
    // The helper owns an activity while it highlights a grub, and the
    // cameras frame each activity by its owner's "Pos2": it answers the
    // highlighted grub's position, or no comment while no grub is
    // highlighted. Other codes stay unanswered, so a caller asking for
    // one is reported.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    void Start(int32_t Team, int32_t Slot);
    // True while a choice is under way (states 2 and 3).
    bool Process();
    void Stop();
    uint32_t CountSteps(int32_t Slot) const;
    void Hide();
    void Next();

    uint8_t GetFlags() const { return m_Ld.m_Flags; }
    void SetFlags(uint8_t Flags) { m_Ld.m_Flags = Flags; }
    uint32_t GetState() const { return m_Ld.m_State; }
    int32_t GetSlot() const { return m_Ld.m_Slot; }
    int32_t GetActivity() const { return m_Ld.m_Activity; }
    PropertyInput<3>& GetInput() { return m_Ld.m_Input; }
    const Data& GetData() const { return m_Ld; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void Advance();
    void Highlight(int32_t Team, int32_t Slot);
    void KeepBusy(const char* pszInterest);
    void EndActivity();
    int32_t GetTeamGrubCount() const;
    bool IsSelectable(int32_t Slot) const;

    void ZeroPadding();

    Data m_Ld;
    HelperLink m_Link{"GrubSelectHelper", kChannel};
};
