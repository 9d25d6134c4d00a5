// The backgrounds' test bed: turn statistics a test sets, recording meshes
// and effects, and the generated data root (the theme groups read by the
// resource group reader, "scripts:" mapped onto its commondata folder).
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"

struct TestTurnStats
{
    bool Present = true;
    float Level = 0.0f;
    float Target = 0.0f;
    float Wind = 0.0f;
};
extern TestTurnStats g_Stats;
extern std::vector<std::string> g_BackgroundLog;

// Mesh entities as plain records, every call logged.
class RecordingBackgroundMeshes : public BackgroundMeshes
{
public:
    struct Mesh
    {
        std::string Resource, Layers;
        float Pos[3] = {};
        float Scale[3] = {1.0f, 1.0f, 1.0f};
        float Rotation = 0.0f;
        bool Visible = true, Suspended = false, Released = false;
        std::string Playing;
        float Speed = 0.0f;
        bool Flag = false;
    };
    bool HasResource(const char* pszName) override { return Resources.count(pszName) != 0; }
    int32_t Create(const char* pszResource, const char* pszLayers) override
    {
        if (!HasResource(pszResource))
            return -1;
        Meshes.push_back(Mesh{});
        Meshes.back().Resource = pszResource;
        Meshes.back().Layers = pszLayers;
        return static_cast<int32_t>(Meshes.size() - 1);
    }
    void Release(int32_t n) override { Meshes.at(n).Released = true; }
    void SetPosition(int32_t n, float x, float y, float z) override
    {
        Mesh& m = Meshes.at(n);
        m.Pos[0] = x, m.Pos[1] = y, m.Pos[2] = z;
    }
    bool GetPosition(int32_t n, float* p) override
    {
        const Mesh& m = Meshes.at(n);
        p[0] = m.Pos[0], p[1] = m.Pos[1], p[2] = m.Pos[2];
        return true;
    }
    void SetScale(int32_t n, float x, float y, float z) override
    {
        Mesh& m = Meshes.at(n);
        m.Scale[0] = x, m.Scale[1] = y, m.Scale[2] = z;
    }
    void SetRotationZ(int32_t n, float f) override { Meshes.at(n).Rotation = f; }
    void SetVisible(int32_t n, bool b) override { Meshes.at(n).Visible = b; }
    void SetSuspended(int32_t n, bool b) override { Meshes.at(n).Suspended = b; }
    bool HasInstance(int32_t n) override { return n >= 0; }
    int32_t FindAnim(int32_t n, const char* pszClip) override { return std::string(pszClip) == "Idle" ? 0 : -1; }
    void PlayAnim(int32_t n, const char* pszClip, bool bLoop) override { Meshes.at(n).Playing = pszClip; }
    void StopAnim(int32_t n, int32_t) override { Meshes.at(n).Playing.clear(); }
    void SetChannelValues(int32_t n, const char* pszClip, float fSpeed, bool bFlag) override
    {
        Meshes.at(n).Speed = fSpeed;
        Meshes.at(n).Flag = bFlag;
    }
    bool GetLocator(int32_t n, const char* pszLocator, float* pPos, float* pDir) override
    {
        if (!HasLocator || std::string(pszLocator) != "LightLocator")
            return false;
        for (int i = 0; i < 3; ++i)
            pPos[i] = LocatorPos[i], pDir[i] = LocatorDir[i];
        return true;
    }
    void AttachMesh(int32_t n, const char* pszLocator, void*) override
    {
        g_BackgroundLog.push_back(std::string("attach mesh ") + pszLocator);
    }
    void SetUniform(const char* pszName, const float* p) override
    {
        Uniforms[pszName] = {p[0], p[1], p[2], p[3]};
    }
    const Mesh* Find(const std::string& resource) const
    {
        for (const Mesh& m : Meshes)
            if (m.Resource == resource)
                return &m;
        return nullptr;
    }

    std::set<std::string> Resources{"ThemeBackground", "ThemeForeground", "Background_Water", "Cavern"};
    std::vector<Mesh> Meshes;
    std::map<std::string, std::vector<float>> Uniforms;
    bool HasLocator = false;
    float LocatorPos[3] = {};
    float LocatorDir[3] = {};
};

// The landscape in play has the theme "Meadow".
class ThemeWorld : public ThemeLandscapeSeam
{
public:
    bool HasLandData() override;
    bool IsDefaultData() override;
    uint32_t GetDataThemeHash() override;
};

// A world fixture with the generated theme in play, recording hooks and
// "scripts:" reading the generated root; skipped where the build has no
// data root. The landscape, physics and activities are the flat ground.
class BackgroundFixture : public WorldFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The theme in play becomes the one of the text (a "Themes" block),
    // read by the resource group reader in place of the generated one.
    void UseThemes(const std::string& text);
    // A background manager initialised over the ground (BaseBackground's
    // Initialise draws from the logic stream).
    BackgroundMan* MakeManager();
    void Step(uint32_t uCount = 1);

    std::unique_ptr<PhysicsGround> m_pGround;
    RecordingBackgroundMeshes m_Meshes;
    BackgroundMan* m_pMan = nullptr;
    uint32_t m_uNow = 1000;
    bool m_bSkip = false;

private:
    void LoadThemes(const std::string& text);
    ThemeWorld* m_pThemeWorld = nullptr;
    class ResourceGroupMan* m_pGroups = nullptr;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    std::filesystem::path m_OldDir;
};
