/*
 * Puts a real BackgroundMan to work over recorded meshes, effects, water, wind and toys, so that
 * tests can set its inputs and read back what it did. Inputs go through g_Stats, which the hooks
 * read at each call; toy calls come back as lines in g_BackgroundLog, and mesh state is read from
 * the live background's logical data. BackgroundFixture builds the storage, themes and effects
 * manager in SetUp, and TearDown undoes them. A test adds its resources and locators first, then
 * calls MakeManager, then Step.
 */
#include "BackgroundTestSupport.h"

#include <fstream>
#include <sstream>

#include "grubs/World/BaseBackground.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

TestTurnStats g_Stats;
std::vector<std::string> g_BackgroundLog;

bool ThemeWorld::HasLandData()
{
    return true;
}

bool ThemeWorld::IsDefaultData()
{
    return false;
}

// Has to be the hash of a theme name in the loaded text, since this is how the landscape names its
// theme.
uint32_t ThemeWorld::GetDataThemeHash()
{
    return Script::Token::CalcHash("Meadow");
}

namespace
{
// The order of the clips matters: MeshList::at turns a channel's clip number back into a name by
// its place here, so 0 is "Idle" and 1 is "Base".
RecordingMeshResource BackgroundResource()
{
    RecordingMeshResource res;
    res.clips = {{"Idle", 2.0f}, {"Base", 1.0f}};
    return res;
}

// Looked up afresh on each call, because a test may replace the manager halfway. Null without a
// manager or a background, which the callers check for.
BackgroundMeshes* LiveMeshes()
{
    BackgroundMan* pMan = BackgroundMan::GetInstance();
    BaseBackground* pBackground = pMan ? pMan->GetBackground() : nullptr;
    return pBackground ? &pBackground->GetMeshes() : nullptr;
}
} // namespace

void BackgroundMeshRecords::ResourceSet::insert(const std::string& name)
{
    RecordingMeshes::Get().Add(name, BackgroundResource());
}

void BackgroundMeshRecords::Reset()
{
    RecordingMeshes::Get().Clear();
    for (const char* psz : {"ThemeBackground", "ThemeForeground", "Background_Water", "Cavern"})
        Resources.insert(psz);
}

void BackgroundMeshRecords::AddLocator(const std::string& resource, const std::string& locator, const XVector3f& v)
{
    RecordingMeshes::Get().m_Resources[resource].locators[locator] = v;
}

// Returns a copy, so later steps do not change it. An id without a mesh gives a record with
// Released set and the other fields at their defaults.
BackgroundMeshRecords::Mesh BackgroundMeshRecords::MeshList::at(int32_t nId) const
{
    Mesh m;
    BackgroundMeshes* pMeshes = LiveMeshes();
    const BaseMesh* p = pMeshes ? pMeshes->Get(nId) : nullptr;
    if (!p)
    {
        m.Released = true;
        return m;
    }
    const BaseMesh::Data& d = p->GetData();
    m.Resource = d.m_Name;
    m.Layers = d.m_Layers;
    for (int i = 0; i < 3; ++i)
        m.Pos[i] = d.m_afPosition[i], m.Scale[i] = d.m_afScale[i];
    m.Rotation = d.m_afRotation[2];
    m.Visible = d.m_Visible != 0;
    m.Suspended = p->IsSuspended();
    const auto clips = BackgroundResource().clips;
    // The first channel with a known clip wins. A negative number or one past the list is passed
    // over; if no channel qualifies, Playing stays empty and Speed 0.
    for (int32_t c = 0; c < BaseMesh::kChannels; ++c)
    {
        const int32_t nClip = d.m_ChanClip[c];
        if (nClip < 0 || static_cast<size_t>(nClip) >= clips.size())
            continue;
        m.Playing = clips[static_cast<size_t>(nClip)].first;
        m.Speed = d.m_ChanSpeed[c];
        m.Flag = (d.m_ChanFlags[c] & 2u) != 0;
        break;
    }
    return m;
}

// The result points at m_Found, which the next Find overwrites: read or copy what is needed before
// searching again.
const BackgroundMeshRecords::Mesh* BackgroundMeshRecords::Find(const std::string& resource)
{
    BackgroundMeshes* pMeshes = LiveMeshes();
    for (uint32_t i = 0; pMeshes && i < pMeshes->GetCount(); ++i)
    {
        m_Found = Meshes.at(static_cast<int32_t>(i));
        if (!m_Found.Released && m_Found.Resource == resource)
            return &m_Found;
    }
    return nullptr;
}

// Copies four floats, so the name must belong to a uniform of at least that size.
std::vector<float> BackgroundMeshRecords::Uniform(const char* pszName) const
{
    BackgroundMeshes* pMeshes = LiveMeshes();
    const float* p = pMeshes ? pMeshes->GetUniform(pszName) : nullptr;
    return p ? std::vector<float>(p, p + 4) : std::vector<float>{};
}

namespace
{
void SetRecordingHooks()
{
    // Starts from the defaults, so that a hook set by an earlier test, such as IsCavern, does not
    // carry over.
    BackgroundMan::ResetHooks();
    BackgroundHooks& h = BackgroundMan::GetHooks();
    h.GetWaterLevels = [](float* pLevel, float* pTarget) {
        *pLevel = g_Stats.Level;
        *pTarget = g_Stats.Target;
        return g_Stats.Present;
    };
    // Writes back to the same statistics GetWaterLevels reads, so a level set in one step is the
    // one found in the next.
    h.SetWaterLevels = [](float fLevel, float fTarget) {
        g_Stats.Level = fLevel;
        g_Stats.Target = fTarget;
    };
    h.GetWind = [] { return g_Stats.Wind; };
    h.ShutdownToys = [] { g_BackgroundLog.push_back("toys shut down"); };
    h.LoadToys = [](const char* pszId) { g_BackgroundLog.push_back(std::string("toys load ") + pszId); };
    h.RefreshToys = [](const char* pszId) { g_BackgroundLog.push_back(std::string("toys refresh ") + pszId); };
    h.HideForegroundToys = [] { g_BackgroundLog.push_back("toys hide foreground"); };
}
} // namespace

void BackgroundFixture::SetUp()
{
    WorldFixture::SetUp();
    const std::string root = QOR_DATA_ROOT;
    if (root.empty() || !std::filesystem::exists(root + "/commondata/Scripts/Background.txt"))
    {
        // TearDown still runs after a skip; the flag keeps it from releasing what was never
        // created.
        m_bSkip = true;
        GTEST_SKIP() << "this build generates no data root";
    }
    Script::Datum::Init();
    // These globals outlive a test, so each one starts them afresh.
    g_Stats = TestTurnStats{};
    g_BackgroundLog.clear();
    m_Meshes.Reset();
    BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
    RecordingParticles::Get().Clear();
    BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
    SetRecordingHooks();
    m_pGround = std::make_unique<PhysicsGround>();

    m_pFiles = XFileSystemStorage::CreateInstance();
    m_pFiles->AddRef();
    m_pFiles->SetRoot(root.c_str());
    m_pMulti = XMultiStorage::CreateInstance();
    m_pMulti->AddRef();
    m_pMulti->AddStorage(m_pFiles);
    m_pMulti->AddRoot("scripts", "./commondata", nullptr);
    // "./commondata" is relative, so the working directory moves to the data root; the old one is
    // kept for TearDown.
    m_OldDir = std::filesystem::current_path();
    std::filesystem::current_path(root);
    QorSetDefaultStorage(m_pMulti);

    m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pGroups->AddRef();
    ThemeMan::Reset();
    m_pThemeWorld = new ThemeWorld;
    ThemeMan::SetLandscapeSeam(m_pThemeWorld);
    std::ifstream in(root + "/commondata/Scripts/Themes.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    LoadThemes(text.str());
    // With the theme in place: the effects manager reads it as it starts.
    // Its screen-effect names enter the dictionary, a logical-step job.
    const uint32_t uMode = Property::g_Mode;
    Property::g_Mode = Property::kMode_Logical;
    m_pEffects = QorNewTask<EffectsMan>();
    m_pEffects->AddRef();
    m_pEffects->Initialise();
    Property::g_Mode = uMode;
}

void BackgroundFixture::LoadThemes(const std::string& text)
{
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "Themes.txt");
    ASSERT_NE(pRoot, nullptr);
    ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
    pRoot->Release();
}

// The old group manager is let go first, so the text replaces the generated groups instead of
// adding to them. The effects manager has already started under the generated theme and is not
// started again.
void BackgroundFixture::UseThemes(const std::string& text)
{
    ThemeMan::Reset();
    m_pGroups->Release();
    m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pGroups->AddRef();
    LoadThemes(text);
}

// Some tests call TearDown and SetUp in mid-test to begin again, so everything global is put back
// here. m_uNow is not: a test comparing two runs sets it back itself.
void BackgroundFixture::TearDown()
{
    if (!m_bSkip)
    {
        ReleaseManager();
        // Before the theme goes: the effects read it as they shut down.
        m_pEffects->Shutdown();
        m_pEffects->Release();
        m_pEffects = nullptr;
        ThemeMan::SetLandscapeSeam(nullptr);
        delete m_pThemeWorld;
        ThemeMan::Reset();
        m_pGroups->Release();
        QorResetDefaultStorage();
        std::filesystem::current_path(m_OldDir);
        m_pMulti->Release();
        m_pFiles->Release();
        m_pGround.reset();
        BackgroundMan::ResetHooks();
        BaseMesh::SetViewFactory(nullptr);
        BaseParticleEffect::SetViewFactory(nullptr);
        Script::Datum::Term();
    }
    WorldFixture::TearDown();
}

// Does nothing without a manager and clears the pointer at the end, so a test may call it before
// TearDown does.
void BackgroundFixture::ReleaseManager()
{
    if (!m_pMan)
        return;
    m_pMan->Shutdown();
    if (BaseBackground* p = m_pMan->GetBackground())
        p->Shutdown();
    m_pTaskMan->RemoveChildren(m_pMan);
    m_pMan->Release();
    m_pMan = nullptr;
}

// Holds one manager at a time: release the last one before making another, as m_pMan is
// overwritten.
BackgroundMan* BackgroundFixture::MakeManager()
{
    m_pMan = static_cast<BackgroundMan*>(BackgroundMan::c_class.GetCreateFunction()());
    m_pMan->AddRef();
    InLogical([&] { m_pMan->Initialise(); });
    return m_pMan;
}

void BackgroundFixture::Step(uint32_t uCount)
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // A step is 33 ms of game time: the first goes from 1000 to 1033, and 1820 steps make
        // 60060 ms, just over a minute. The clock moves before the updates, and the manager is
        // updated before its background.
        m_uNow += 33;
        SetTime(m_uNow);
        InLogical([&] {
            m_pMan->LogicalUpdate(m_uNow);
            if (BaseBackground* p = m_pMan->GetBackground())
                p->LogicalUpdate(m_uNow);
        });
    }
}
