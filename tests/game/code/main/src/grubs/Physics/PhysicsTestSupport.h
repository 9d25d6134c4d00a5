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

// A story engine for tests: a story is a list of name/value pairs; closing
// applies a small rewrite table ("Shock-Range" r gives "Shock-Damage"
// 100 - r) and the reader reads numbers of the current story.
class FakeStories : public StoryHooks
{
public:
    FakeStories();
    ~FakeStories() override;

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
