/*
 * Reads a scene from text, builds a physics world from it and steps that world, giving a state
 * hash after each step. Parse fills the scene's lists, the PhysStepWorld constructor turns them
 * into avatars, links and an optional cave, and Step applies due blasts and gravity before it
 * updates the manager. Scenes with blasts also install PhysStepStories as the story hooks, a small
 * in-memory store of named values and words. The hooks and the landscape factory are replaced
 * while a world lives and put back when it is destroyed, so worlds that overlap have to end in
 * reverse order.
 */
#include "physstep/PhysStepScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <map>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/StaticToken.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
// The limit on circles, boxes and barrels together, since each of them takes an avatar.
constexpr size_t kMaxBodies = 490;

// Succeeds only with exactly n numbers: a missing, malformed or extra word fails the line. The
// bound of 1.0e7 on the magnitude also keeps the later casts to 32-bit integers in range.
bool ReadFloats(std::istringstream& in, float* pOut, int n)
{
    for (int i = 0; i < n; ++i)
    {
        std::string word;
        if (!(in >> word))
            return false;
        char* pEnd = nullptr;
        double d = std::strtod(word.c_str(), &pEnd);
        if (*pEnd != '\0' || !std::isfinite(d) || std::fabs(d) > 1.0e7)
            return false;
        pOut[i] = float(d);
    }
    std::string extra;
    return !(in >> extra);
}
} // namespace

// Adds to what the scene already holds and does not clear it first; on failure the entries from
// earlier lines stay.
bool PhysStepScene::Parse(const std::string& text, std::string& rError)
{
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    while (std::getline(lines, line))
    {
        ++nLine;
        // The comment is cut off before the command is read, so a line with nothing else counts as
        // blank.
        const size_t nHash = line.find('#');
        if (nHash != std::string::npos)
            line.resize(nHash);
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd))
            continue;
        float v[9];
        bool bOk = false;
        // Each test sets the flag as it reads. A failed read leaves it false and falls down the
        // chain, where no other keyword matches, so bad numbers and unknown commands end at the
        // same error. A circle stores its radius as both width and height.
        if (cmd == "circle" && (bOk = ReadFloats(in, v, 8)))
            m_Bodies.push_back({false, v[0], v[1], v[2], v[2], v[3], v[4], v[5], v[6], v[7]});
        else if (cmd == "box" && (bOk = ReadFloats(in, v, 9)))
            m_Bodies.push_back({true, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
        else if (cmd == "link" && (bOk = ReadFloats(in, v, 5)))
        {
            // A link names circles and boxes by their order in the file, from 0, and they have to
            // stand above it: after two bodies 0 and 1 are accepted and 2 is refused. Barrels are
            // not counted.
            bOk = v[0] >= 0 && v[1] >= 0 && v[0] < float(m_Bodies.size()) && v[1] < float(m_Bodies.size()) &&
                  m_Links.size() < LINKS_MAX;
            if (bOk)
                m_Links.push_back({uint32_t(v[0]), uint32_t(v[1]), v[2], v[3], v[4]});
        }
        else if (cmd == "cave" && (bOk = ReadFloats(in, v, 2)))
        {
            bOk = v[0] >= 0.0f && v[0] < 768.0f && v[1] >= 0.0f && v[1] < v[0];
            m_nCaveFloor = int32_t(v[0]);
            m_nCaveCeiling = int32_t(v[1]);
        }
        else if (cmd == "barrel" && (bOk = ReadFloats(in, v, 3)))
            m_Barrels.push_back({v[0], v[1], v[2]});
        else if (cmd == "blast" && (bOk = ReadFloats(in, v, 4)))
        {
            // The number of blasts is checked before the new one is added, so 1000 are accepted
            // and the next is refused.
            bOk = v[2] >= 0.0f && v[3] >= 0.0f && v[3] <= 1.0e6f && m_Blasts.size() < 1000;
            if (bOk)
                m_Blasts.push_back({v[0], v[1], v[2], uint32_t(v[3])});
        }
        else if (cmd == "gravity" && (bOk = ReadFloats(in, v, 1)))
            m_fGravity = v[0];
        else if (cmd == "steps" && (bOk = ReadFloats(in, v, 1)))
        {
            bOk = v[0] >= 0.0f && v[0] <= 1.0e6f;
            m_uSteps = bOk ? uint32_t(v[0]) : 0;
        }
        // Tested after every line, so the error names the line that went over the limit.
        if (bOk && m_Bodies.size() + m_Barrels.size() > kMaxBodies)
            bOk = false;
        if (!bOk)
        {
            rError = "line " + std::to_string(nLine) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Writes a scene in the form Parse reads. Bodies come before links because Parse checks link
// indices against the bodies read so far, and nine digits bring each float back exactly.
std::string PhysStepScene::Format() const
{
    std::string s;
    char sz[256];
    for (const Body& b : m_Bodies)
    {
        if (b.bBox)
            std::snprintf(sz, sizeof(sz), "box %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", b.x, b.y, b.w, b.h,
                          b.fMass, b.fElasticity, b.fFriction, b.vx, b.vy);
        else
            std::snprintf(sz, sizeof(sz), "circle %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", b.x, b.y, b.w, b.fMass,
                          b.fElasticity, b.fFriction, b.vx, b.vy);
        s += sz;
    }
    for (const Link& l : m_Links)
    {
        std::snprintf(sz, sizeof(sz), "link %u %u %.9g %.9g %.9g\n", l.a, l.b, l.fLength, l.fApart, l.fTogether);
        s += sz;
    }
    for (const Barrel& b : m_Barrels)
    {
        std::snprintf(sz, sizeof(sz), "barrel %.9g %.9g %.9g\n", b.x, b.y, b.fMass);
        s += sz;
    }
    for (const Blast& b : m_Blasts)
    {
        std::snprintf(sz, sizeof(sz), "blast %.9g %.9g %.9g %u\n", b.x, b.y, b.fRange, b.uStep);
        s += sz;
    }
    // A negative floor means that the scene has no cave.
    if (m_nCaveFloor >= 0)
    {
        std::snprintf(sz, sizeof(sz), "cave %d %d\n", m_nCaveFloor, m_nCaveCeiling);
        s += sz;
    }
    std::snprintf(sz, sizeof(sz), "gravity %.9g\nsteps %u\n", m_fGravity, m_uSteps);
    return s + sz;
}

// The static tables are cleared before anything is built, so that nothing from an earlier world
// carries over. The cave comes before the barrels, whose radius depends on the landscape's scale.
PhysStepWorld::PhysStepWorld(const PhysStepScene& scene) : m_pOwners(new AvatarHandle[AVATARS_MAX]), m_fGravity(scene.m_fGravity)
{
    StaticToken::ClearAll();
    Postmaster_ClearTables();
    m_pPost = new Postmaster();
    m_pPost->AddRef();
    m_pPost->Initialise();
    m_pMan = new PhysicsMan();
    m_pMan->AddRef();
    m_pMan->Initialise();
    // Kept in the order of the scene's bodies, so that a link's body numbers can be used as
    // indices here.
    std::vector<AvatarIndex_t> idents;
    for (const PhysStepScene::Body& b : scene.m_Bodies)
        idents.push_back(AddBody(b));
    for (const PhysStepScene::Link& l : scene.m_Links)
        m_pMan->CreateLink(idents[l.a], idents[l.b], l.fLength, l.fApart, l.fTogether, 0.0f, 0.0f, 0.0f, 0.0f);
    if (scene.m_nCaveFloor >= 0)
    {
        // No visual landscape: only the collision map.
        m_pLodFactory = GetLodLandFactory();
        // Removed before the landscape is created and put back by the destructor.
        SetLodLandFactory(nullptr);
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        SpanArray& spans = m_pLand->GetCollisionMap();
        spans.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            // A zigzag that repeats every 64 columns: 0 at column 0, 32 at column 32 and 1 at
            // column 63. It gives the ceiling and floor their slopes.
            const int32_t w = x % 64 < 32 ? x % 64 : 64 - x % 64;
            spans.NewLine(x);
            spans.OpenSpan(0);
            spans.CloseSpan(uint32_t(scene.m_nCaveCeiling - w / 4));
            spans.OpenSpan(uint32_t(scene.m_nCaveFloor - w / 2));
            spans.CloseSpan(767);
        }
    }
    if (!scene.m_Barrels.empty())
    {
        // An octagonal drum, 22 samples across.
        std::vector<uint32_t> px(32 * 32, 0);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                // Distances from the centre at 16. The sum cuts the corners off the square: 11 and
                // 5 add up to 16 and are in, 11 and 11 are out.
                const int32_t ax = x < 16 ? 16 - x : x - 16, ay = y < 16 ? 16 - y : y - 16;
                if (ax <= 11 && ay <= 11 && ax + ay <= 16)
                    px[size_t(y) * 32 + size_t(x)] = 0xFF000000u;
            }
        m_pBarrel = std::make_unique<AvatarDescriptor>();
        m_pBarrel->Compile(px.data(), 32, 32, 1);
        m_pBarrel->m_Name = "PhysStepBarrel";
        // The compiled radius is in pixels and squared, so it is rooted and then scaled to world
        // units; Compile has to run first.
        const float fWorldPerPixel = m_pLand ? m_pLand->GetWorldPerPixelX() : 0.5f;
        m_pBarrel->m_fRadius = std::sqrt(m_pBarrel->m_fMaxRadiusSquared) * fWorldPerPixel;
        m_pBarrel->m_fFriction = 0.8f;
        m_pBarrel->m_fElasticity = 0.1f;
        m_pBarrel->m_fDrag = 1.0f;
        m_pBarrel->m_bValid = true;
        // The manager gets a plain pointer while this object keeps ownership. The slot is filled
        // before the barrels are added because they ask for the descriptor by name.
        m_pMan->SetDescriptorSlot(0, m_pBarrel.get());
        for (const PhysStepScene::Barrel& b : scene.m_Barrels)
            AddBarrel(b);
    }
    if (!scene.m_Blasts.empty())
        m_pStories = std::make_unique<PhysStepStories>();
    m_Blasts = scene.m_Blasts;
}

// Avatars are destroyed while the manager still exists, and the story hooks are put back before it
// is released. The barrel descriptor is a member and outlives the release.
PhysStepWorld::~PhysStepWorld()
{
    for (size_t i = 0; i < m_nBodies; ++i)
        if (m_pOwners[i].IsOwner())
            m_pOwners[i].Destroy();
    for (PhysicalEntity* p : m_Entities)
    {
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
    m_pStories.reset();
    m_pMan->Release();
    m_pPost->Release();
    if (m_pLand)
    {
        m_pLand.reset();
        SetLodLandFactory(m_pLodFactory);
    }
}

uint16_t PhysStepWorld::AddBarrel(const PhysStepScene::Barrel& b)
{
    PhysicalEntity* p = new PhysicalEntity();
    p->AddRef();
    // Stored before the avatar is checked, so the destructor releases the entity even when no
    // avatar could be made.
    m_Entities.push_back(p);
    p->CreateAvatar(kAS_Descriptor);
    AvatarHandle& h = p->GetAvatar();
    if (!h.IsValid())
        return kPAI_Invalid;
    h.Enable();
    h.SetDescriptor("PhysStepBarrel");
    h.SetPosition({b.x, b.y});
    h.SetMass(b.fMass);
    h.UpdateMomentOfInertia();
    h.SetCategoryBitsA(0x80000000u);
    return h.GetIdent();
}

// The slot is counted even if the avatar cannot be created; gravity and the destructor test each
// handle before they use it.
uint16_t PhysStepWorld::AddBody(const PhysStepScene::Body& b)
{
    if (m_nBodies >= AVATARS_MAX)
        return kPAI_Invalid;
    AvatarHandle& h = m_pOwners[m_nBodies++];
    h.Create(b.bBox ? kAS_Box : kAS_Circle, -1);
    if (!h.IsValid())
        return kPAI_Invalid;
    h.Enable();
    if (b.bBox)
        h.SetExtents(b.w, b.h);
    else
        h.SetRadius(b.w);
    h.SetPosition({b.x, b.y});
    h.SetMass(b.fMass);
    // Only circles with mass get their moment updated here, after the radius and mass are set.
    if (!b.bBox && b.fMass > 0.0f)
        h.UpdateMomentOfInertia();
    h.SetElasticity(b.fElasticity);
    h.SetFriction(b.fFriction);
    h.GetAvatar().SetVelocity({b.vx, b.vy});
    h.SetCategoryBitsA(0x80000000u);
    return h.GetIdent();
}

void PhysStepWorld::Step()
{
    // Blasts are compared with the counter before it goes up, so a blast at step 0 acts before the
    // first update. Its story lives only for the call.
    for (const PhysStepScene::Blast& b : m_Blasts)
        if (b.uStep == m_uStep && m_pStories)
        {
            const StoryId story = m_pStories->Make({{"Exp-Range", b.fRange}});
            m_pMan->ApplyExplosion({b.x, b.y}, story);
            m_pStories->Release(story);
        }
    ++m_uStep;
    auto fall = [this](const AvatarHandle& h) {
        if (!h.IsValid())
            return;
        PhysicsAvatar& a = h.GetAvatar();
        // The impulse grows with mass: mass 2 under gravity 0.5 gets -1 in y. Bodies with a mass
        // of 0 get none.
        if (a.m_fMass > 0.0f)
            a.AddImpulse({0.0f, -a.m_fMass * m_fGravity});
    };
    for (size_t i = 0; i < m_nBodies; ++i)
        fall(m_pOwners[i]);
    for (PhysicalEntity* p : m_Entities)
        fall(p->GetAvatar());
    m_pMan->LogicalUpdate(0);
}

// The hash is taken after each step, so the first entry is the state after one step and a scene of
// 0 steps gives an empty list.
std::vector<uint64_t> RunPhysStepScene(const PhysStepScene& scene)
{
    PhysStepWorld world(scene);
    std::vector<uint64_t> hashes;
    hashes.reserve(scene.m_uSteps);
    for (uint32_t n = 0; n < scene.m_uSteps; ++n)
    {
        world.Step();
        hashes.push_back(world.Man().HashState());
    }
    return hashes;
}

// The story engine -------------------------------------------------------------

PhysStepStories::PhysStepStories()
{
    // The hooks in place before are kept so that the destructor can put them back.
    m_pPrevious = SetStoryHooks(this);
}

PhysStepStories::~PhysStepStories()
{
    SetStoryHooks(m_pPrevious);
}

// Numbers count up and Release does not hand them back, so an old id does not come to name a newer
// story.
StoryId PhysStepStories::Make(const std::map<std::string, float>& values)
{
    StoryId id = m_Next++;
    m_Stories[id] = values;
    return id;
}

// Starts the edit from a copy of the base story, or empty if the base is unknown; whatever an
// earlier edit left is dropped. The base itself is not changed.
void PhysStepStories::Open(StoryHelper*, StoryId Base)
{
    m_bOpen = true;
    m_Editing.clear();
    m_EditingWords.clear();
    if (m_Stories.count(Base))
    {
        m_Editing = m_Stories[Base];
        m_EditingWords = m_Words[Base];
    }
}

void PhysStepStories::AppendWords(StoryHelper*, const char* pszWords)
{
    // HasWord splits at blanks, so without this one "a" and "b" would join into "ab".
    if (!m_EditingWords.empty())
        m_EditingWords += ' ';
    m_EditingWords += pszWords;
}

void PhysStepStories::AddValue(StoryHelper*, const char* pszName, float fValue)
{
    // The value travels as text printed with "%f", read back in the C
    // locale, as the story engine keeps it.
    char sz[64];
    // Six decimals are kept, so 0.1234567 becomes 0.123457. The buffer has room for the largest
    // float, 39 digits before the point.
    std::snprintf(sz, sizeof(sz), "%f", double(fValue));
    m_Editing[pszName] = std::strtof(sz, nullptr);
}

// Saves the edit as a new story under a new id. Without an open edit it returns all bits set and
// stores nothing.
StoryId PhysStepStories::Close(StoryHelper*)
{
    if (!m_bOpen)
        return ~0u;
    m_bOpen = false;
    auto it = m_Editing.find("Shock-Range");
    // The damage is derived from the range and replaces any value set by hand: a range of 30 gives
    // 70.
    if (it != m_Editing.end())
        m_Editing["Shock-Damage"] = 100.0f - it->second;
    StoryId id = Make(m_Editing);
    m_Words[id] = m_EditingWords;
    return id;
}

void PhysStepStories::Release(StoryId Story)
{
    m_Stories.erase(Story);
    m_Words.erase(Story);
}

// Looks in the current story only. If the story or the name is not there, the caller's value is
// left as it was.
bool PhysStepStories::GetNumber(const char* pszName, float& rValue)
{
    auto it = m_Stories.find(m_Current);
    if (it == m_Stories.end())
        return false;
    auto v = it->second.find(pszName);
    if (v == it->second.end())
        return false;
    rValue = v->second;
    return true;
}

// Compares whole words with case, so "shock" is not found in "shocked". A null or empty word is
// never found.
bool PhysStepStories::HasWord(const char* pszWord)
{
    auto it = m_Words.find(m_Current);
    if (it == m_Words.end() || !pszWord || !*pszWord)
        return false;
    std::istringstream words(it->second);
    std::string word;
    while (words >> word)
        if (word == pszWord)
            return true;
    return false;
}
