#include "physstep/PhysStepScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/StaticToken.h"

namespace
{
constexpr size_t kMaxBodies = 490;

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

bool PhysStepScene::Parse(const std::string& text, std::string& rError)
{
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    while (std::getline(lines, line))
    {
        ++nLine;
        const size_t nHash = line.find('#');
        if (nHash != std::string::npos)
            line.resize(nHash);
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd))
            continue;
        float v[9];
        bool bOk = false;
        if (cmd == "circle" && (bOk = ReadFloats(in, v, 8)))
            m_Bodies.push_back({false, v[0], v[1], v[2], v[2], v[3], v[4], v[5], v[6], v[7]});
        else if (cmd == "box" && (bOk = ReadFloats(in, v, 9)))
            m_Bodies.push_back({true, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
        else if (cmd == "link" && (bOk = ReadFloats(in, v, 5)))
        {
            bOk = v[0] >= 0 && v[1] >= 0 && v[0] < float(m_Bodies.size()) && v[1] < float(m_Bodies.size()) &&
                  m_Links.size() < LINKS_MAX;
            if (bOk)
                m_Links.push_back({uint32_t(v[0]), uint32_t(v[1]), v[2], v[3], v[4]});
        }
        else if (cmd == "gravity" && (bOk = ReadFloats(in, v, 1)))
            m_fGravity = v[0];
        else if (cmd == "steps" && (bOk = ReadFloats(in, v, 1)))
        {
            bOk = v[0] >= 0.0f && v[0] <= 1.0e6f;
            m_uSteps = bOk ? uint32_t(v[0]) : 0;
        }
        if (bOk && m_Bodies.size() > kMaxBodies)
            bOk = false;
        if (!bOk)
        {
            rError = "line " + std::to_string(nLine) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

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
    std::snprintf(sz, sizeof(sz), "gravity %.9g\nsteps %u\n", m_fGravity, m_uSteps);
    return s + sz;
}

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
    std::vector<AvatarIndex_t> idents;
    for (const PhysStepScene::Body& b : scene.m_Bodies)
        idents.push_back(AddBody(b));
    for (const PhysStepScene::Link& l : scene.m_Links)
        m_pMan->CreateLink(idents[l.a], idents[l.b], l.fLength, l.fApart, l.fTogether, 0.0f, 0.0f, 0.0f, 0.0f);
}

PhysStepWorld::~PhysStepWorld()
{
    for (size_t i = 0; i < m_nBodies; ++i)
        if (m_pOwners[i].IsOwner())
            m_pOwners[i].Destroy();
    m_pMan->Release();
    m_pPost->Release();
}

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
    for (size_t i = 0; i < m_nBodies; ++i)
    {
        if (!m_pOwners[i].IsValid())
            continue;
        PhysicsAvatar& a = m_pOwners[i].GetAvatar();
        if (a.m_fMass > 0.0f)
            a.AddImpulse({0.0f, -a.m_fMass * m_fGravity});
    }
    m_pMan->LogicalUpdate(0);
}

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
