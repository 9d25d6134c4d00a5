// A stand-in for the engine's particle effect resources: effects described
// in code (duration, older form with its scene, emitting forever), views
// made through the particle entities' factory, and their calls logged.
// An effect stays alive until the test kills it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"

struct RecordingParticleResource
{
    float fDuration = 2.0f;
    bool bOlderForm = false;
    bool bForever = false;
};

// Shared by the views, which change the live count and the log. Unlike the mesh recorder it has no
// logging switch, so each logged call adds an entry.
class RecordingParticles
{
public:
    static RecordingParticles& Get()
    {
        static RecordingParticles s;
        return s;
    }
    // As with the meshes, this is for when no view is left: a later destructor would lower the
    // live count from 0.
    void Clear()
    {
        m_Resources.clear();
        m_Log.clear();
        m_uLoads = m_uLive = 0;
        m_bAlive = true;
    }
    // Matches whole entries, not prefixes: "Smoke: restart" counts the restarts of the view named
    // Smoke.
    size_t Count(const std::string& entry) const
    {
        size_t n = 0;
        for (const std::string& s : m_Log)
            n += s == entry ? 1 : 0;
        return n;
    }

    std::map<std::string, RecordingParticleResource> m_Resources;
    std::vector<std::string> m_Log;
    uint32_t m_uLoads = 0;
    uint32_t m_uLive = 0;
    // What every view answers to IsAlive.
    bool m_bAlive = true;
};

class RecordingParticleView final : public ParticleView
{
public:
    RecordingParticleView(const RecordingParticleResource& res, std::string name) : m_Res(res), m_Name(std::move(name))
    {
        RecordingParticles::Get().m_uLive++;
    }
    ~RecordingParticleView() override { RecordingParticles::Get().m_uLive--; }

    static std::unique_ptr<ParticleView> Factory(const char* pszName, bool bScene)
    {
        RecordingParticles& r = RecordingParticles::Get();
        // Logged before the lookup, so a failed request is in the log although m_uLoads stays as
        // it was and null is returned.
        r.m_Log.push_back(std::string(bScene ? "scene " : "load ") + pszName);
        auto it = r.m_Resources.find(pszName);
        if (it == r.m_Resources.end())
            return nullptr;
        r.m_uLoads++;
        return std::make_unique<RecordingParticleView>(it->second, pszName);
    }

    bool IsOlderForm() const override { return m_Res.bOlderForm; }
    // The pointer is into m_Name, so it is valid for the view's lifetime; an effect not of the
    // older form gives an empty string.
    const char* GetSceneName() const override { return m_Res.bOlderForm ? m_Name.c_str() : ""; }
    void SetVisible(bool b) override { m_bVisible = b; }
    void SetPosition(const XVector3f& v) override
    {
        m_Position = v;
        ++m_uMoves;
    }
    void SetRotation(const XVector3f& v) override { m_Rotation = v; }
    void SetWind(const XVector3f&) override {}
    void Restart() override { Log("restart"); }
    float GetDuration() override { return m_Res.fDuration; }
    bool EmitsForever() override { return m_Res.bForever; }
    void StopEmitting() override { Log("stopemitting"); }
    void ResetEmitters() override { Log("resetemitters"); }
    void Clear(bool) override { Log("clear"); }
    bool IsAlive() override { return RecordingParticles::Get().m_bAlive; }
    void Rebind() override { Log("rebind"); }
    bool AttachTo(MeshView* pMesh, const char*) override
    {
        // The mesh isn't stored, so GetBoundPosition doesn't follow it; the result only tells
        // whether a mesh was given.
        Log("attach");
        return pMesh != nullptr;
    }
    void Detach() override {}
    // Writes the same field as SetRotation, so m_Rotation shows whichever of the two was called
    // last.
    void SetInstanceRotation(const XVector3f& v) override { m_Rotation = v; }
    bool AttachToNode(LocatorNode* pNode) override
    {
        Log("attachnode");
        // Borrowed, so the node must outlive its use in GetBoundPosition. A null node replaces an
        // earlier one and returns false.
        m_pNode = pNode;
        return pNode != nullptr;
    }
    void SetTransform(const XMatrix43f&) override { Log("transform"); }
    bool GetBoundPosition(XVector3f* pOut) override
    {
        // Without a node this is false and *pOut is untouched.
        return m_pNode && m_pNode->GetWorldPosition(pOut);
    }
    LocatorNode* m_pNode = nullptr;

    bool m_bVisible = true;
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    XVector3f m_Rotation = {0.0f, 0.0f, 0.0f};
    uint32_t m_uMoves = 0;

private:
    void Log(const char* psz) { RecordingParticles::Get().m_Log.push_back(m_Name + ": " + psz); }

    RecordingParticleResource m_Res;
    std::string m_Name;
};
