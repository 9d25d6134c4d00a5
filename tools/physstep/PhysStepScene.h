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
// Bodies are numbered from 0 in the order given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Physics/PhysicsAvatar.h"

class Postmaster;
class PhysicsMan;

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

    // False with a message for a bad line, a bad number, too many bodies or
    // links, or a link naming a body not given.
    bool Parse(const std::string& text, std::string& rError);
    std::string Format() const;

    std::vector<Body> m_Bodies;
    std::vector<Link> m_Links;
    float m_fGravity = 0.0f;
    uint32_t m_uSteps = 0;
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
    // Gravity on every body with mass, then one logical update.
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
};

// Steps a scene in a world of its own and returns the state hash after
// every step.
std::vector<uint64_t> RunPhysStepScene(const PhysStepScene& scene);
