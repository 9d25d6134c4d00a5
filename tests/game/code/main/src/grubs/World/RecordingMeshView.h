// A stand-in resource manager for mesh entities: resources described in
// code (clips with their lengths, a colour set, lighting, a paper-clip
// animation, shader parameters), instances made through the mesh entity's
// factory, and every call an instance receives logged as text. Poses are
// counted apart, so long runs can keep the text log off.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grubs/World/BaseMesh.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Shaders.h"

struct RecordingMeshResource
{
    std::vector<std::pair<std::string, float>> clips; // name, length in s
    bool bColourSet = false;
    bool bLit = false;
    bool bPaperClip = false;
    // Locator name -> its world position (looked up by the caller's text
    // without building a string: posers read a locator every step).
    std::map<std::string, XVector3f, std::less<>> locators;
    // "shader|parameter" -> uniform kind: 'c' colour, 'f' float.
    std::map<std::string, char> parameters;
};

// One instance per process, shared by the factory, the views and their callers. Its contents
// outlive a single test, so Clear is what separates one test's entries and counts from the next.
class RecordingMeshes
{
public:
    static RecordingMeshes& Get()
    {
        static RecordingMeshes s;
        return s;
    }
    // Call it once the views are gone: the live count goes to 0, and a view destroyed afterwards
    // would take the unsigned count below it.
    void Clear()
    {
        m_Resources.clear();
        m_Log.clear();
        m_uCreated = m_uLive = m_uPoses = 0;
        m_bLogging = true;
    }
    void Add(const std::string& name, RecordingMeshResource res) { m_Resources[name] = std::move(res); }
    void Log(const std::string& s)
    {
        if (m_bLogging)
            m_Log.push_back(s);
    }
    // The log entries that begin with the text.
    std::vector<std::string> Find(const std::string& prefix) const
    {
        // An entry shorter than the prefix doesn't match, and an empty prefix returns the whole
        // log. Since a view's entries start with its name, "Worm: pose" finds the poses of the
        // view named Worm.
        std::vector<std::string> out;
        for (const std::string& s : m_Log)
            if (s.compare(0, prefix.size(), prefix) == 0)
                out.push_back(s);
        return out;
    }

    std::map<std::string, RecordingMeshResource> m_Resources;
    std::vector<std::string> m_Log;
    // Total since the last Clear; destroying a view lowers only m_uLive.
    uint32_t m_uCreated = 0;
    uint32_t m_uLive = 0;
    uint64_t m_uPoses = 0;
    bool m_bLogging = true;
};

class RecordingMeshView final : public MeshView
{
public:
    RecordingMeshView(const RecordingMeshResource& res, std::string name) : m_Res(res), m_Name(std::move(name))
    {
        RecordingMeshes::Get().m_uCreated++;
        RecordingMeshes::Get().m_uLive++;
        // A uniform object is made for each described parameter up front, so FindShaderParameter
        // returns the same one at every call. A kind other than 'c' gives a float.
        for (const auto& [key, kind] : m_Res.parameters)
        {
            QorPtr<XUniform> p;
            if (kind == 'c')
                p = QorCreateInstance<XUniformVector4f>();
            else
                p = QorCreateInstance<XUniformFloat>();
            m_Uniforms[key] = p;
        }
    }
    ~RecordingMeshView() override
    {
        RecordingMeshes::Get().m_uLive--;
        Log("release");
    }

    static std::unique_ptr<MeshView> Factory(const char* pszName, const char* pszLayers)
    {
        RecordingMeshes& r = RecordingMeshes::Get();
        auto it = r.m_Resources.find(pszName);
        // An unknown name gives null before anything is counted or logged.
        if (it == r.m_Resources.end())
            return nullptr;
        auto p = std::make_unique<RecordingMeshView>(it->second, pszName);
        p->LogIf([&] { return std::string("create ") + pszLayers; });
        return p;
    }

    void SetPosition(const XVector3f& v) override { LogIf([&] { return "position " + Vec(v); }); }
    void SetRotation(const XVector3f& v) override { LogIf([&] { return "rotation " + Vec(v); }); }
    // Out of line (RecordingMeshView.cpp), so a benchmark's reference loop
    // pays the same call as the entity does.
    void SetScale(const XVector3f& v) override;
    void SetVisible(bool b) override { Log(b ? "visible 1" : "visible 0"); }
    bool HasColourSet() override { return m_Res.bColourSet; }
    void SetColour(const float af[4]) override
    {
        LogIf([&] { return "colour " + Num(af[0]) + " " + Num(af[1]) + " " + Num(af[2]) + " " + Num(af[3]); });
    }
    bool IsLit() override { return m_Res.bLit; }
    void RemoveLights() override { Log("removelights"); }
    bool AddLight(XNode*) override
    {
        Log("light");
        return true;
    }
    void ChangeLayers(const char* psz) override { Log(std::string("layers ") + psz); }
    bool GetWorldPosition(XVector3f*) override { return false; }
    // The first clip of that name wins, and its index is the one GetAnimLength takes. On a miss
    // *puIndex is left as it was; the search is logged either way.
    bool FindAnim(const char* pszName, uint32_t* puIndex) override
    {
        LogIf([&] { return std::string("find ") + pszName; });
        for (uint32_t i = 0; i < m_Res.clips.size(); ++i)
            if (m_Res.clips[i].first == pszName)
            {
                *puIndex = i;
                return true;
            }
        return false;
    }
    uint32_t GetAnimCount() override { return static_cast<uint32_t>(m_Res.clips.size()); }
    float GetAnimLength(uint32_t u) override { return u < m_Res.clips.size() ? m_Res.clips[u].second : 0.0f; }
    void SetAnimPose(uint32_t u, float fTime, float fWeight) override;
    void UpdatePose() override { Log("updatepose"); }
    void StopAnims(int32_t n) override { Log("stopanims " + std::to_string(n)); }
    bool HasPaperClip() override { return m_Res.bPaperClip; }
    bool MakeDoubleSided() override
    {
        if (m_Res.bPaperClip)
            Log("doublesided");
        return m_Res.bPaperClip;
    }
    XUniform* FindShaderParameter(const char* pszShader, const char* pszParameter) override
    {
        // The key is joined as in the resource: shader "Cloth" and parameter "Tint" look up
        // "Cloth|Tint". The returned pointer is borrowed; the view's m_Uniforms holds the
        // reference.
        auto it = m_Uniforms.find(std::string(pszShader) + "|" + pszParameter);
        return it == m_Uniforms.end() ? nullptr : it->second.Get();
    }
    bool GetNodeTransform(const char*, XMatrix43f*) override { return false; }
    bool GetLocatorTransform(const char* pszLocator, XMatrix43f* pOut) override
    {
        // A null name is looked up as an empty one, because a string_view can't be built from a
        // null pointer.
        auto it = m_Res.locators.find(std::string_view(pszLocator ? pszLocator : ""));
        if (it == m_Res.locators.end())
            return false;
        // Builds an identity rotation with the position in the fourth row: a locator at (1, 2, 3)
        // gives m41 = 1, m42 = 2, m43 = 3. The memset clears the off-diagonal elements, which
        // nothing below writes.
        std::memset(pOut, 0, sizeof(*pOut));
        pOut->m11 = pOut->m22 = pOut->m33 = 1.0f;
        pOut->m41 = it->second.x;
        pOut->m42 = it->second.y;
        pOut->m43 = it->second.z;
        return true;
    }
    // Returns a handle for GetFoundLocatorPosition, so the name is searched once and later reads
    // are a plain index. Handles count up from 0 in the order of successful calls; finding one
    // name twice gives two handles to the same position.
    int32_t FindLocator(const char* pszLocator) override
    {
        auto it = m_Res.locators.find(std::string_view(pszLocator ? pszLocator : ""));
        if (it == m_Res.locators.end())
            return -1;
        // The pointer stays good because map elements don't move and m_Res isn't changed after
        // construction.
        m_FoundLocators.push_back(&it->second);
        return static_cast<int32_t>(m_FoundLocators.size() - 1);
    }
    bool GetFoundLocatorPosition(int32_t nLocator, XVector3f* pOut) override
    {
        // Covers FindLocator's -1 as well as handles past the end; *pOut is then left unwritten.
        if (nLocator < 0 || static_cast<size_t>(nLocator) >= m_FoundLocators.size())
            return false;
        *pOut = *m_FoundLocators[static_cast<size_t>(nLocator)];
        return true;
    }
    // A node at a locator, reporting the locator's position.
    class Node final : public LocatorNode
    {
    public:
        // Copies the position, so the node doesn't depend on the view that made it.
        explicit Node(const XVector3f& v) : m_v(v) {}
        bool GetWorldPosition(XVector3f* pOut) override
        {
            *pOut = m_v;
            return true;
        }
        XVector3f m_v;
    };
    std::unique_ptr<LocatorNode> AttachNullNode(const char* pszLocator, const char* pszLayers) override
    {
        auto it = m_Res.locators.find(std::string_view(pszLocator ? pszLocator : ""));
        LogIf([&] { return std::string("null ") + (pszLocator ? pszLocator : "") + " " + pszLayers; });
        if (it == m_Res.locators.end())
            return nullptr;
        return std::make_unique<Node>(it->second);
    }

    bool AttachChild(MeshView* pChild, const char* pszNode) override
    {
        // The child must be a RecordingMeshView, as the cast isn't checked. Only the child's back
        // pointer records the link: nothing is owned, and a new parent replaces the old one
        // without a RemoveChild.
        auto* p = static_cast<RecordingMeshView*>(pChild);
        LogIf([&] { return "attach " + p->m_Name + " " + (pszNode ? pszNode : ""); });
        p->m_pParent = this;
        return true;
    }
    bool RemoveChild(MeshView* pChild) override
    {
        auto* p = static_cast<RecordingMeshView*>(pChild);
        if (p->m_pParent != this)
            return false;
        p->m_pParent = nullptr;
        return true;
    }
    bool HasParent() override { return m_pParent != nullptr; }
    void DetachFromParent() override { m_pParent = nullptr; }
    bool ShareLightsFrom(MeshView* pFrom) override
    {
        LogIf([&] { return "sharelights " + static_cast<RecordingMeshView*>(pFrom)->m_Name; });
        return true;
    }
    RecordingMeshView* m_pParent = nullptr;

    static std::string Num(float f)
    {
        char ac[32];
        // %g drops trailing zeros and keeps six significant digits: 1.0f is logged as "1", 0.25f
        // as "0.25".
        std::snprintf(ac, sizeof(ac), "%g", static_cast<double>(f));
        return ac;
    }

    // No pose set yet: ~0u stands until the first SetAnimPose.
    uint32_t m_uLastPoseClip = ~0u;
    float m_fLastPoseTime = 0.0f;
    float m_fLastPoseWeight = 0.0f;

private:
    void Log(const std::string& s)
    {
        if (RecordingMeshes::Get().m_bLogging)
            RecordingMeshes::Get().Log(m_Name + ": " + s);
    }
    // Calls that format their entry only while the log is on.
    template <class F> void LogIf(F make)
    {
        // make runs only past this test and before LogIf returns, so its captured references need
        // to last no longer than the call.
        if (RecordingMeshes::Get().m_bLogging)
            Log(make());
    }
    static std::string Vec(const XVector3f& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

    // A copy: Factory passes a reference into the shared map, which Clear or Add may change while
    // the view lives.
    RecordingMeshResource m_Res;
    // What FindLocator found, in its own copy of the resource.
    std::vector<const XVector3f*> m_FoundLocators;
    std::string m_Name;
    std::map<std::string, QorPtr<XUniform>> m_Uniforms;
};
