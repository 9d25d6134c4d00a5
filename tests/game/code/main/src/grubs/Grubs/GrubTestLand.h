// A small world for the grub movement tests and benchmark: a postmaster and
// a physics manager of their own on fresh token tables, and a landscape
// collision map (two pixels per world unit, 768 x 384 units) of one of two
// profiles, with a still pool of water the physics couples bodies to.
//
// The course, from left to right (ground heights are those of the landscape
// as the ray cast finds them; kFlatY is the flat ground's):
//   [ 20, 120)  flat ground
//   [120, 170)  a step up of exactly 2.0 (four pixel rows)
//   [170, 230)  flat ground again
//   [230, 280)  a box on the flat ground whose top lies 2.01 above it
//   [280, 330)  flat ground
//   [330, 360)  a slope rising 2 units per unit (about 63 degrees)
//   [360, 420)  the slope's top plateau
//   [420, 520)  a basin 20 below the flat ground, with water up to 8 below
//               the flat ground
//   [520, 748)  flat ground
// The rough profile is a triangle wave of several periods and heights over
// the whole width, for walking many grubs.
#pragma once

#include <cstdint>
#include <memory>

class PhysicsMan;
class Postmaster;
class AvatarHandle;

class GrubTestLand
{
public:
    enum eProfile
    {
        kProfile_Course,
        kProfile_Rough,
    };
    static constexpr float kFlatY = 100.0f;
    static constexpr float kStep20X = 120.0f;
    static constexpr float kStep201X = 230.0f;
    static constexpr float kSlopeX = 330.0f;
    static constexpr float kBasinX = 420.0f;
    static constexpr float kBasinEndX = 520.0f;
    static constexpr float kWaterY = kFlatY - 8.0f;

    explicit GrubTestLand(eProfile Profile);
    ~GrubTestLand();
    GrubTestLand(const GrubTestLand&) = delete;
    GrubTestLand& operator=(const GrubTestLand&) = delete;

    PhysicsMan& Man();
    // The top of the solid ground below (x, fFromY) by a ray cast through
    // the physics (landscape and the course's box); fFromY when none.
    float GroundY(float x, float fFromY = 380.0f);
    // The pool's water: on by default on the course, off on the rough land.
    void SetWaterOn(bool bOn);
    // One physics step (the caller adds gravity to its own bodies).
    void Step();
    // Takes away every solid pixel of the columns under [x0, x1) and, on
    // the course, the box step: whatever stood there has lost its support.
    void CutGround(float x0, float x1);
    void RemoveBox();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

class Grub;
class GrubStats;
class TaskMan;

// Grubs walking a test landscape: a match of one team of up to 16 grubs in
// one round (gravity -300, every grub may move), grub statistics with one
// set of class values for every grub, a task manager for the game clock
// (starting at 1000), and grubs with their body avatars set up from those
// values, in play, facing right, the first one active. Step runs each grub's
// logical update and then the physics.
class GrubTestWorld
{
public:
    static constexpr float kGravity = -300.0f;

    GrubTestWorld(GrubTestLand::eProfile Profile, uint32_t uGrubs);
    ~GrubTestWorld();
    GrubTestWorld(const GrubTestWorld&) = delete;
    GrubTestWorld& operator=(const GrubTestWorld&) = delete;

    GrubTestLand& Land() { return m_Land; }
    Grub& GetGrub(uint32_t i) { return *m_apGrubs[i]; }
    uint32_t GetCount() const { return m_uGrubs; }
    TaskMan& Tasks() { return *m_pTaskMan; }
    uint32_t Now() const;
    // A class value of every grub (by keyword) and the grub's derived
    // values again.
    void SetClassValue(const char* pszKeyword, float fValue);
    // The grub placed standing on the ground at x (its box just touching).
    void Stand(uint32_t i, float x);
    void Step();
    // Input for step n of a walk of every grub, each made active: grub i
    // walks right or left, turning every uTurnSteps steps (neighbours the
    // other way), and holds jump for ten steps every uJumpSteps steps (grub
    // i seven steps earlier than grub i - 1).
    void DriveWalkers(uint32_t n, uint32_t uTurnSteps, uint32_t uJumpSteps);
    // The physics step alone (the grubs' logic skipped), with gravity on
    // the bodies as their update would give it.
    void StepPhysicsOnly();
    // A hash of the grubs' blocks and bodies.
    uint64_t Hash();

    // For grubs in a world built elsewhere (on the physics manager that
    // exists): the class values these worlds give every grub, and a new
    // grub set up as these worlds set up grub i (its body on that physics,
    // in play, facing right; the caller places it).
    static void LoadClassValues(GrubStats& rStats);
    static Grub* MakeGrub(uint32_t i);

private:
    GrubTestLand m_Land;
    TaskMan* m_pTaskMan = nullptr;
    GrubStats* m_pStats = nullptr;
    Grub* m_apGrubs[16] = {};
    uint32_t m_uGrubs = 0;
};
