// A physics world for tests: a postmaster and a physics manager, started
// on fresh token tables, and small builders of circles and boxes that
// collide with everything.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/BaseEntity.h"
#include "physstep/PhysStepScene.h"

class PhysicsWorld
{
public:
    PhysicsWorld() : m_World(PhysStepScene()) {}

    PhysicsMan& Man() { return m_World.Man(); }
    Postmaster& Post() { return m_World.Post(); }

    // An enabled circle or box that collides with every avatar, owned by
    // the world; returns its ident.
    AvatarIndex_t Circle(float x, float y, float r, float fMass, float fElasticity = 0.0f, float fFriction = 0.0f)
    {
        return m_World.AddBody({false, x, y, r, r, fMass, fElasticity, fFriction, 0.0f, 0.0f});
    }
    AvatarIndex_t Box(float x, float y, float w, float h, float fMass, float fElasticity = 0.0f,
                      float fFriction = 0.0f)
    {
        return m_World.AddBody({true, x, y, w, h, fMass, fElasticity, fFriction, 0.0f, 0.0f});
    }
    PhysicsAvatar& A(AvatarIndex_t u) { return Man().GetAvatar(u); }
    PhysicsWork& W(AvatarIndex_t u) { return Man().GetWork(u); }
    // Logical updates (no gravity).
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Man().LogicalUpdate(0);
    }

private:
    PhysStepWorld m_World;
};

// The stepper's story engine serves the tests too.
using FakeStories = PhysStepStories;
