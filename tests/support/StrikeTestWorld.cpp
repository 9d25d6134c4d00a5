/*
 * Runs a stepped physics world whose bodies log the stories that reach them, and provides strike
 * hooks that log what they are asked to do. AddBody makes an entity and its avatar, Step advances
 * the physics, and a delivered story is read back from the shared RuleStories and appended to
 * m_Deliveries. Entities hold raw pointers to the test world and to the stories inside Impl, so
 * they are released before Impl goes.
 */
#include "support/StrikeTestWorld.h"

#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "landscape/BaseLandscape.h"
#include "physstep/PhysStepScene.h"

namespace
{
// The stepper's stories with a few grammar rules: numbers that a story
// gives because of its words.
class RuleStories : public PhysStepStories
{
public:
    struct Rule
    {
        std::string m_Words, m_Key;
        float m_Value;
    };
    std::vector<Rule> m_Rules;

    void SetCurrent(StoryId Story) override
    {
        // GetNumber is given only a name, so the id is kept here to find the words the rules are
        // matched against.
        m_Selected = Story;
        PhysStepStories::SetCurrent(Story);
    }
    bool GetNumber(const char* pszName, float& rValue) override
    {
        if (PhysStepStories::GetNumber(pszName, rValue))
            return true;
        const std::string& Words = this->Words(m_Selected);
        // Reached only when the story carries no such number itself. The first match in order of
        // adding wins: with the rules big/Damage/5 and then big bomb/Damage/9, a story worded big
        // bomb reads 5.
        for (const Rule& r : m_Rules)
            if (r.m_Key == pszName && Words.find(r.m_Words) != std::string::npos)
            {
                rValue = r.m_Value;
                return true;
            }
        return false;
    }

private:
    StoryId m_Selected = ~0u;
};

class RecordingEntity : public PhysicalEntity
{
public:
    StrikeTestWorld* m_pWorld = nullptr;
    RuleStories* m_pStories = nullptr;

    bool ApplyStory(StoryId Story) override
    {
        // Words and values are copied at delivery, so a record stays readable after the engine
        // drops the story.
        StrikeTestWorld::Delivery d;
        d.m_Index = GetAvatar().GetIdent();
        d.m_Key = PhysicsMan::GetInstance()->GetKey(d.m_Index);
        d.m_Words = m_pStories->Words(Story);
        d.m_Values = m_pStories->Get(Story);
        m_pWorld->m_Deliveries.push_back(d);
        return true;
    }
};

PhysStepScene MakeScene(bool bCave, int32_t nFloor, int32_t nCeiling)
{
    PhysStepScene scene;
    if (bCave)
    {
        scene.m_nCaveFloor = nFloor;
        scene.m_nCaveCeiling = nCeiling;
    }
    return scene;
}
} // namespace

struct StrikeTestWorld::Impl
{
    explicit Impl(const PhysStepScene& scene) : m_World(scene) {}
    // Declared first and so destroyed last: the stories go while the physics world still stands.
    PhysStepWorld m_World;
    RuleStories m_Stories;
    std::vector<RecordingEntity*> m_Entities;
};

StrikeTestWorld::StrikeTestWorld(bool bCave, int32_t nFloor, int32_t nCeiling)
    : m_pImpl(std::make_unique<Impl>(MakeScene(bCave, nFloor, nCeiling)))
{
}

StrikeTestWorld::~StrikeTestWorld()
{
    for (RecordingEntity* p : m_pImpl->m_Entities)
    {
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
    m_pImpl.reset();
}

StrikeAvatar StrikeTestWorld::AddBody(const char* pszTags, float x, float y, float fRadius, float fMass)
{
    RecordingEntity* p = new RecordingEntity();
    p->AddRef();
    // Both pointers are set before the avatar exists, since ApplyStory uses them without a check.
    p->m_pWorld = this;
    p->m_pStories = &m_pImpl->m_Stories;
    m_pImpl->m_Entities.push_back(p);
    p->CreateAvatar(kAS_Circle);
    AvatarHandle& h = p->GetAvatar();
    h.Enable();
    h.SetRadius(fRadius);
    h.SetPosition({x, y});
    h.SetMass(fMass);
    Postmaster::ClassifyAvatar(pszTags, h);
    StrikeAvatar a;
    a.m_Index = h.GetIdent();
    a.m_Key = PhysicsMan::GetInstance()->GetKey(h.GetIdent());
    return a;
}

void StrikeTestWorld::DestroyBody(const StrikeAvatar& Body)
{
    // The entity stays in the list with its reference until the destructor; only its avatar goes
    // here.
    for (RecordingEntity* p : m_pImpl->m_Entities)
        if (p->GetAvatar().GetIdent() == Body.m_Index && p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
}

void StrikeTestWorld::Step(int n)
{
    for (int i = 0; i < n; ++i)
        m_pImpl->m_World.Step();
}

uint64_t StrikeTestWorld::Hash() const { return PhysicsMan::GetInstance()->HashState(); }
int StrikeTestWorld::LiveStories() const { return m_pImpl->m_Stories.Live(); }

std::map<std::string, float> StrikeTestWorld::StoryValues(uint32_t Story) const
{
    return m_pImpl->m_Stories.Get(Story);
}

std::string StrikeTestWorld::StoryWords(uint32_t Story) const { return m_pImpl->m_Stories.Words(Story); }

void StrikeTestWorld::SetStoryNumber(const std::string& Words, const std::string& Key, float fValue)
{
    // Rules are matched when a number is read, so a new one also affects stories that already
    // exist.
    m_pImpl->m_Stories.m_Rules.push_back({Words, Key, fValue});
}

bool StrikeTestWorld::IsSolid(float x, float y) const
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->IsPointSolid(x, y);
}

// Recording hooks.
RecordingStrikeHooks::RecordingStrikeHooks() : m_pPrevious(SetStrikeHooks(this)) {}
// Puts back the hooks found at construction, so nested recorders must be destroyed in reverse
// order.
RecordingStrikeHooks::~RecordingStrikeHooks() { SetStrikeHooks(m_pPrevious); }

int32_t RecordingStrikeHooks::StartEffect(const char* pszName, float x, float y, const StrikeAvatar* pAttach)
{
    m_Effects.push_back(pszName);
    m_Started.push_back(m_NextEffect);
    return m_NextEffect++;
}

void RecordingStrikeHooks::StopEffect(int32_t Id) { m_Stopped.push_back(Id); }

void RecordingStrikeHooks::CutCrater(float x, float y, float fRadius)
{
    m_Craters.push_back({x, y, fRadius});
    if (m_bCutLand)
        StrikeHooks::CutCrater(x, y, fRadius);
}

float RecordingStrikeHooks::GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault)
{
    // The grub is not looked at: a value set for a name answers for every grub.
    auto it = m_ClassValues.find(pszName);
    return it == m_ClassValues.end() ? fDefault : it->second;
}

int32_t RecordingStrikeHooks::GetGrubOfAvatar(uint16_t AvatarIndex)
{
    auto it = m_GrubOfAvatar.find(AvatarIndex);
    return it == m_GrubOfAvatar.end() ? -1 : it->second;
}
