// A world of circles, boxes and links described in text, built into a
// physics manager and stepped with the same inputs every run. The stepper
// tool and the determinism tests share it, so a second process (or a
// second build) steps exactly what the test steps.
//
// One command a line, numbers in the C locale; '#' starts a comment:
//     circle x y radius mass elasticity friction vx vy
//     box x y halfwidth halfheight mass elasticity friction vx vy
//     link first second length stiffness-apart stiffness-together
//     gravity g          (an impulse of -mass * g on every body, each step)
//     steps n
//     cave floor ceiling (a landscape: land below a wavy floor row and above
//                         a wavy ceiling row, two pixels per world unit)
//     barrel x y mass    (an image-shaped body with a physical entity)
//     blast x y range step (an explosion story delivered before that step)
// Bodies are numbered from 0 in the order given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/BaseEntity.h"
#include "landscape/LodLand.h"

class Postmaster;
class PhysicsMan;
class BaseLandscape;
class PhysicalEntity;
struct AvatarDescriptor;

class PhysStepScene
{
public:
    struct Body
    {
        bool bBox;
        float x, y, w, h, fMass, fElasticity, fFriction, vx, vy;
    };
    struct Link
    {
        uint32_t a, b;
        float fLength, fApart, fTogether;
    };
    struct Barrel
    {
        float x, y, fMass;
    };
    struct Blast
    {
        float x, y, fRange;
        uint32_t uStep;
    };

    // False with a message for a bad line, a bad number, too many bodies or
    // links, or a link naming a body not given.
    bool Parse(const std::string& text, std::string& rError);
    std::string Format() const;

    std::vector<Body> m_Bodies;
    std::vector<Link> m_Links;
    std::vector<Barrel> m_Barrels;
    std::vector<Blast> m_Blasts;
    int32_t m_nCaveFloor = -1;
    int32_t m_nCaveCeiling = -1;
    float m_fGravity = 0.0f;
    uint32_t m_uSteps = 0;
};

// A small story engine (the stepper's blasts, and tests): a story is a
// list of name/value pairs; closing applies a small rewrite table ("Shock-Range" r gives "Shock-Damage"
// 100 - r) and the reader reads numbers of the current story.
class PhysStepStories : public StoryHooks
{
public:
    PhysStepStories();
    ~PhysStepStories() override;

    StoryId Make(const std::map<std::string, float>& values);
    const std::map<std::string, float>& Get(StoryId id) { return m_Stories[id]; }
    const std::string& Words(StoryId id) { return m_Words[id]; }
    int Live() const { return int(m_Stories.size()); }

    StoryHelper* GetHelper() override { return reinterpret_cast<StoryHelper*>(this); }
    void Open(StoryHelper*, StoryId Base) override;
    void AppendWords(StoryHelper*, const char* pszWords) override;
    void AddValue(StoryHelper*, const char* pszName, float fValue) override;
    StoryId Close(StoryHelper*) override;
    void Release(StoryId Story) override;
    void SetCurrent(StoryId Story) override { m_Current = Story; }
    bool GetNumber(const char* pszName, float& rValue) override;
    // A word of the current story's words.
    bool HasWord(const char* pszWord) override;

private:
    std::map<StoryId, std::map<std::string, float>> m_Stories;
    std::map<StoryId, std::string> m_Words;
    std::map<std::string, float> m_Editing;
    std::string m_EditingWords;
    bool m_bOpen = false;
    StoryId m_Next = 1;
    StoryId m_Current = ~0u;
    StoryHooks* m_pPrevious;
};

// A postmaster and a physics manager of their own (none may exist yet), on
// fresh token tables, with the scene's bodies as enabled avatars that
// collide with everything, and its links.
class PhysStepWorld
{
public:
    explicit PhysStepWorld(const PhysStepScene& scene);
    ~PhysStepWorld();
    PhysStepWorld(const PhysStepWorld&) = delete;
    PhysStepWorld& operator=(const PhysStepWorld&) = delete;

    // Adds a body (owned by the world); its ident, kPAI_Invalid when full.
    uint16_t AddBody(const PhysStepScene::Body& body);
    uint16_t AddBarrel(const PhysStepScene::Barrel& barrel);
    // The scene's blasts of this step, gravity on every body with mass,
    // then one logical update.
    void Step();
    PhysicsMan& Man() { return *m_pMan; }
    Postmaster& Post() { return *m_pPost; }
    size_t GetBodyCount() const { return m_nBodies; }
    AvatarHandle& GetBody(size_t i) { return m_pOwners[i]; }

private:
    Postmaster* m_pPost;
    PhysicsMan* m_pMan;
    std::unique_ptr<AvatarHandle[]> m_pOwners;
    size_t m_nBodies = 0;
    float m_fGravity;
    std::vector<PhysStepScene::Blast> m_Blasts;
    uint32_t m_uStep = 0;
    std::unique_ptr<BaseLandscape> m_pLand;
    LodLandFactory m_pLodFactory = nullptr;
    std::unique_ptr<AvatarDescriptor> m_pBarrel;
    std::vector<PhysicalEntity*> m_Entities;
    std::unique_ptr<PhysStepStories> m_pStories;
};

// Steps a scene in a world of its own and returns the state hash after
// every step.
std::vector<uint64_t> RunPhysStepScene(const PhysStepScene& scene);
