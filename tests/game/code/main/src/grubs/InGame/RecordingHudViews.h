// Recording views in place of the engine's HUD instances: every mesh, text
// and sprite set an element makes is kept by resource name with what it was
// told, so tests check an element's drawing without a renderer. A scope
// installs them and puts the engine's back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Hud/HudViews.h"

namespace RecordingHud
{
// What one mesh view was told. The log and the view share it by shared_ptr, so a test can still
// read it after the element has destroyed the view.
struct MeshLog
{
    std::string name, layer;
    bool bVisible = false;
    // Counts repeats as well: two calls with the same value add two, which lets a test tell an
    // element that sets visibility each step from one that sets it on a change.
    int nVisibleCalls = 0;
    XVector3f pos = {0, 0, 0}, rot = {0, 0, 0}, scale = {1, 1, 1};
    std::vector<std::string> clips;
    // Kept on the child, one "parent:locator" entry for each attach. Detach records nothing, so
    // this is the history of attachments, not the present state.
    std::vector<std::string> attachedAt;
    // Keyed by the bare parameter name without its shader: a value set through
    // "Powerbar.StrengthNum" is found under "StrengthNum".
    std::map<std::string, float> floats;
    std::vector<std::string> params; // "Shader.Param" in the order found
    std::map<std::string, float> poses; // clip -> the time it is held at
};
struct TextLog
{
    std::string text;
    int nTexts = 0;
    bool bVisible = false;
    XVector3f pos = {0, 0, 0};
    uint32_t uTop = 0, uBottom = 0;
    uint32_t uColour = 0;
    // The characters' own colours, while set (SetColour clears them).
    std::vector<uint32_t> characterColours;
    XVector3f scale = {1, 1, 1}, rot = {0, 0, 0};
    uint32_t uAlignment = 0;
};
// One record stands for the whole sprite set: colour, position and size hold the last value given
// for whichever sprite, since the view drops the index.
struct SpriteLog
{
    std::string name;
    bool bVisible = false;
    XVector3f pos = {0, 0, 0};
    XVector2f size = {0, 0};
    uint32_t uColour = 0;
    // The first sprite's enable (the single-sprite boxes).
    bool bFirstEnabled = false;
};

struct Log
{
    std::vector<std::shared_ptr<MeshLog>> meshes;
    std::vector<std::shared_ptr<TextLog>> texts;
    std::vector<std::shared_ptr<SpriteLog>> sprites;
    // Shader parameters a mesh is made with ("Shader.Param"); a name not
    // listed is not found.
    std::map<std::string, std::vector<std::string>> params;

    // Gives the first mesh made under the name, so a later one of the same name is reached through
    // the meshes vector instead; nullptr when there is none.
    MeshLog* Mesh(const std::string& name) const
    {
        for (const auto& p : meshes)
            if (p->name == name)
                return p.get();
        return nullptr;
    }
};

// The static of an inline function is one object for the whole program, so the views, the makers
// and the test sources share the same log.
inline Log& TheLog()
{
    static Log s_Log;
    return s_Log;
}

class Mesh final : public HudMeshView
{
public:
    explicit Mesh(std::shared_ptr<MeshLog> p) : m_p(std::move(p)) {}
    void SetVisible(bool b) override
    {
        m_p->bVisible = b;
        ++m_p->nVisibleCalls;
    }
    void SetPosition(const XVector3f& v) override { m_p->pos = v; }
    void SetRotation(const XVector3f& v) override { m_p->rot = v; }
    void SetScale(const XVector3f& v) override { m_p->scale = v; }
    bool Attach(HudMeshView* pChild, const char* pszLocator) override
    {
        // A null child or a view of another class fails the cast; the call then answers false and
        // records nothing.
        auto* p = dynamic_cast<Mesh*>(pChild);
        if (!p)
            return false;
        p->m_p->attachedAt.push_back(std::string(m_p->name) + ":" + pszLocator);
        return true;
    }
    void Detach(HudMeshView*) override {}
    bool PlayClip(const char* pszClip, float) override
    {
        m_p->clips.push_back(pszClip);
        return true;
    }
    // Every clip lasts half a second; a pose is logged as "pose:" + clip.
    float GetClipLength(const char*) override { return 0.5f; }
    bool PoseClip(const char* pszClip, float fTime) override
    {
        // The suffix tells only the sign of the time: a negative one is "@end", and 0.25 is logged
        // as "@0" just like 0. The exact time is in poses.
        m_p->clips.push_back(std::string("pose:") + pszClip + (fTime < 0.0f ? "@end" : "@0"));
        m_p->poses[pszClip] = fTime;
        return true;
    }
    // The handle is the index of the entry just added to params, so the first parameter found is 0
    // and the next 1. Finding the same name twice gives two handles that write the same floats
    // entry.
    int32_t FindFloat(const char* pszShader, const char* pszParameter) override
    {
        const std::string full = std::string(pszShader) + "." + pszParameter;
        // The subscript adds an empty list for a mesh that Scope does not name, so its parameters
        // are all answered with -1.
        const auto& list = TheLog().params[m_p->name];
        for (const std::string& s : list)
            if (s == full)
            {
                m_p->params.push_back(pszParameter);
                return int32_t(m_p->params.size() - 1);
            }
        return -1;
    }
    void SetFloat(int32_t n, float f) override
    {
        // An element may pass on the -1 of a parameter that was not found; that value is dropped
        // instead of indexing params.
        if (n >= 0 && size_t(n) < m_p->params.size())
            m_p->floats[m_p->params[n]] = f;
    }
private:
    std::shared_ptr<MeshLog> m_p;
};

class Text final : public HudTextView
{
public:
    explicit Text(std::shared_ptr<TextLog> p) : m_p(std::move(p)) {}
    bool NeedsLayout() override { return false; }
    void UpdateLayout() override {}
    void SetScale(const XVector3f& v) override { m_p->scale = v; }
    void SetRotation(const XVector3f& v) override { m_p->rot = v; }
    void SetPosition(const XVector3f& v) override { m_p->pos = v; }
    void SetText(const char* psz) override
    {
        m_p->text = psz;
        ++m_p->nTexts;
    }
    void SetColour(uint32_t u) override
    {
        m_p->uColour = u;
        m_p->characterColours.clear();
    }
    // Copies the n colours, so the caller's array need not outlive the call.
    void SetCharacterColours(const uint32_t* pu, uint32_t n) override { m_p->characterColours.assign(pu, pu + n); }
    void SetGradient(uint32_t uTop, uint32_t uBottom) override
    {
        m_p->uTop = uTop;
        m_p->uBottom = uBottom;
    }
    void SetVisible(bool b) override { m_p->bVisible = b; }
    void SetAlignment(uint32_t u) override { m_p->uAlignment = u; }
    // Ten units a character.
    float GetScaledWidth() override { return 10.0f * float(m_p->text.size()); }

private:
    std::shared_ptr<TextLog> m_p;
};

class Sprites final : public HudSpriteView
{
public:
    explicit Sprites(std::shared_ptr<SpriteLog> p) : m_p(std::move(p)) {}
    void SetSpriteCount(uint32_t) override {}
    void SetVisible(bool b) override { m_p->bVisible = b; }
    void SetColour(uint32_t, uint32_t u) override { m_p->uColour = u; }
    void SetFrame(uint32_t, uint8_t) override {}
    void SetEnabled(uint32_t i, bool b) override
    {
        // Only sprite 0 is followed; enabling the others leaves no trace in the log.
        if (i == 0)
            m_p->bFirstEnabled = b;
    }
    void SetPosition(uint32_t, const XVector3f& v) override { m_p->pos = v; }
    void SetSize(uint32_t, const XVector2f& v) override { m_p->size = v; }

private:
    std::shared_ptr<SpriteLog> m_p;
};

// The record goes into the log before the view is returned, so the meshes vector is in the order
// of making.
inline std::unique_ptr<HudMeshView> MakeMesh(const char* pszName, const char* pszLayer)
{
    auto p = std::make_shared<MeshLog>();
    p->name = pszName;
    p->layer = pszLayer;
    TheLog().meshes.push_back(p);
    return std::make_unique<Mesh>(p);
}
// Name and layer are dropped, so a test finds a text by its place in the order of making.
inline std::unique_ptr<HudTextView> MakeText(const char*, const char*)
{
    auto p = std::make_shared<TextLog>();
    TheLog().texts.push_back(p);
    return std::make_unique<Text>(p);
}
inline std::unique_ptr<HudSpriteView> MakeSprites(const char* pszName, const char*)
{
    auto p = std::make_shared<SpriteLog>();
    p->name = pszName;
    TheLog().sprites.push_back(p);
    return std::make_unique<Sprites>(p);
}

// Installs the recording views with the shader parameters of the HUD's
// generated meshes, and a fresh log.
class Scope
{
public:
    Scope()
    {
        // Emptied before the makers are installed, so a test starts with no views. A view left
        // from earlier keeps its own record but is no longer listed.
        TheLog() = Log();
        TheLog().params = {
            {"ShotPowerBar", {"Powerbar.StrengthNum", "Powerbar.SelfharmNum"}},
            {"aimingtarget", {"TeamColour5.TeamcolourNum"}},
            {"WeaponsPanelIcons",
             {"FE_IconList.IconnumberNum", "FE_IconList.GreyscaleNum", "FE_IconList.SecondaryiconnumberNum"}},
            {"GrubsOffScreenArrow", {"TeamColour3.TeamcolourNum"}},
            {"GrubSelectRotatingArrow", {"TeamColour1.TeamcolourNum"}},
            {"TimePanel01", {"TeamColour7.TeamcolourNum"}},
            {"windpanel01", {"WindPower.AmountNum", "WindPower.TeamcolourNum"}},
            {"windpanel02", {"Clouds.TeamcolourNum", "Clouds.ArrowflipNum", "Clouds.ArrowcrossNum"}},
            {"GrubClassPanel", {"GrubClassPanel.GrubclassNum", "GrubClassPanel.TeamcolourColor"}},
            {"GrubSelectArrow", {"BouncingArrow_TeamColour.TeamcolourNum"}},
        };
        // Set hands back the makers that were in place; they are kept for the destructor.
        m_Old = HudViews::Set({&MakeText, &MakeSprites, &MakeMesh});
    }
    // Puts only the makers back. The log keeps its contents and can be read after the scope until
    // the next one begins.
    ~Scope() { HudViews::Set(m_Old); }

private:
    HudViewMakers m_Old;
};
} // namespace RecordingHud
