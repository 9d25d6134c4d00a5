// The mole: a walking animal that digs. It walks until its player's "Fire"
// or its fuse, then goes underground and burrows in a straight line at a
// steady speed, carving a tunnel, while its player steers it with
// "WalkLeftRight". In the dig-down mode it digs straight down where it
// stands; in the leap-up mode it leaps forward and up first and digs into
// the first land it meets, up or down. A second "Fire", the fuse, anything
// but land, land that cannot be dug or open space ahead blow it up.
//
// Its 44 bytes (the two-input record, the link's id, the mode, the state,
// the dig state, the burrow's direction and heading) follow the animal's
// block (233).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/PropertyInput.h"

class MolePayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(MolePayload, XEntityClass)

public:
    enum : uint32_t
    {
        kMole_Walking = 0,
        kMole_Jumping = 1,
        kMole_Sinking = 2,
        kMole_Preparing = 3,
        kMole_Leaping = 4,
        kMole_Burrowing = 5,
    };
    enum : uint32_t
    {
        kDig_Above = 0,
        kDig_Begun = 1,
        kDig_Burrowing = 2,
    };
    static constexpr uint8_t kMode_LeapUp = 0x01;
    // What ends a burrow underground: every location-explorer category but
    // land, crates and the triggers.
    static constexpr uint32_t kBurrowMask = 0x4DFB;

    struct MoleData
    {
        PropertyInput<2> m_Input;
        uint32_t m_LinkId;
        uint8_t m_Mode;
        uint8_t m_Pad[3];
        uint32_t m_State;
        uint32_t m_DigState;
        float m_Direction[2];
        float m_Heading;
    };
    static constexpr uint32_t kMoleDataSize = 44;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kMoleDataSize;

    MolePayload();

    void Initialise() override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void UpdateOrientation() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void UpdateWalk(uint32_t uTime) override;
    void ExplodeAndRemove() override;
    void CountDownFuse() override;
    void Jump() override;
    void Land() override;
    float GetMotionValue() override { return m_Md.m_State == kMole_Jumping ? -1.0f : 2.0f; }

    virtual void Leap();
    virtual void UpdateBurrow();
    virtual void UpdateLeap();
    virtual void PrepareLeap();
    virtual void StartBurrow(float dx, float dy);

    void AddHeading(float fDelta) { TurnHeading(m_Md.m_Heading, fDelta); }
    bool IsOpenAhead();
    // Fire or the fuse while above ground.
    void Dig();

    uint32_t GetState() const { return m_Md.m_State; }
    uint32_t GetDigState() const { return m_Md.m_DigState; }
    float GetHeading() override { return m_Md.m_Heading; }
    XVector2f GetDirection() const { return {m_Md.m_Direction[0], m_Md.m_Direction[1]}; }
    bool IsLeapUp() const { return (m_Md.m_Mode & kMode_LeapUp) != 0; }
    const AnimalInputLink& GetLink() const { return m_Link; }

private:
    void ExplodeAndLeave();

    MoleData m_Md{};
    AnimalInput<2, 2> m_Link;
    QorPtr<BaseSound> m_pRunLoop;
    QorPtr<BaseSound> m_pDigLoop;
    int32_t m_nBurrowEffect = -1;
};

static_assert(sizeof(MolePayload::MoleData) == MolePayload::kMoleDataSize, "the mole's own block");
static_assert(offsetof(MolePayload::MoleData, m_Mode) == 20 && offsetof(MolePayload::MoleData, m_Heading) == 40,
              "the mole's snapshot layout");
