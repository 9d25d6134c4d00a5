// The backgrounds' test bed: turn statistics a test sets, recording meshes
// and effects, and the generated data root (the theme groups read by the
// resource group reader, "scripts:" mapped onto its commondata folder).
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RecordingMeshView.h"
#include "RecordingParticleView.h"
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

// The background's mesh entities read back from their logical blocks as
// plain records. Resources go to the recording resource manager with the
// clips "Idle" and "Base"; the fixture installs its factory.
class BackgroundMeshRecords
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
    struct ResourceSet
    {
        void insert(const std::string& name);
    };
    struct MeshList
    {
        Mesh at(int32_t nId) const;
    };
    // The default theme resources; the recording manager starts afresh.
    void Reset();
    // A locator of a resource at the position.
    void AddLocator(const std::string& resource, const std::string& locator, const XVector3f& v);
    // The first live mesh of the resource (null when none).
    const Mesh* Find(const std::string& resource);
    // A water shader value; empty when never set.
    std::vector<float> Uniform(const char* pszName) const;

    ResourceSet Resources;
    MeshList Meshes;

private:
    Mesh m_Found;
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
    // The application's shutdown of the manager and its background.
    void ReleaseManager();
    void Step(uint32_t uCount = 1);

    std::unique_ptr<PhysicsGround> m_pGround;
    BackgroundMeshRecords m_Meshes;
    BackgroundMan* m_pMan = nullptr;
    // The effects manager over recording particle views.
    class EffectsMan* m_pEffects = nullptr;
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
