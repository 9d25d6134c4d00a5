/*
 * Resolves which landscape theme is in force and loads or unloads its bundles, images, music,
 * sounds and shader colours. Questions about the editor, landscape, match, sound and graphics go
 * through replaceable seam objects, so the code also runs with none installed. GetTheme picks the
 * theme and keeps one counted reference in g_pTheme; the key getters read from it. LoadResources
 * records the theme hash of each loaded part in g_Loaded, and UnloadResources empties that record
 * again, so a repeated load or unload of the same part does nothing. The colour uniforms have to
 * be created before a load can write the theme's colours into them.
 */
#include "grubs/framework/ThemeMan.h"
#include "grubs/framework/SeamAudit.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "grubs/framework/GameApp.h"
#include "grubs/framework/ResourceGroupCampaigns.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "qorhelp/IXRenderManager.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xrm/XBitmapResource.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

using Script::Datum;

// The one counted reference to the current theme, exchanged in HoldTheme. GetTheme also uses it as
// a cache, comparing its name hash with the wanted one before searching the groups.
Datum* ThemeMan::g_pTheme = nullptr;
// One slot for each loaded type, holding the hash of the theme that filled it, or kEmptyHash for
// nothing loaded. Each slot is listed because C++ sets left-out elements to zero, not to
// kEmptyHash; a new loaded type needs a new entry here.
uint32_t ThemeMan::g_Loaded[ThemeMan::kLoadedType_Count] = {ThemeMan::kEmptyHash, ThemeMan::kEmptyHash,
                                                            ThemeMan::kEmptyHash, ThemeMan::kEmptyHash,
                                                            ThemeMan::kEmptyHash};

// Returning false sends GetTheme on to the landscape for its answer; the output is left unwritten,
// which is why GetTheme presets its hash to 0.
bool ThemeEditorSeam::GetEditorTheme(uint32_t*)
{
    return false;
}

// With no land data GetTheme reports it, works with hash 0 and so skips the group search, handing
// back whatever theme is already held.
bool ThemeLandscapeSeam::HasLandData()
{
    return false;
}
bool ThemeLandscapeSeam::IsDefaultData()
{
    return false;
}
uint32_t ThemeLandscapeSeam::GetRoundThemeHash()
{
    return 0;
}
uint32_t ThemeLandscapeSeam::GetDataThemeHash()
{
    return 0;
}
bool ThemeLandscapeSeam::IsFortsMatch()
{
    return false;
}
bool ThemeLandscapeSeam::IsCavern()
{
    return false;
}

uint32_t ThemeMatchSeam::GetCurrentRoundKind()
{
    return 0;
}
uint32_t ThemeMatchSeam::GetAllianceCount()
{
    return 0;
}
uint32_t ThemeMatchSeam::GetTeamCount()
{
    return 0;
}
uint32_t ThemeMatchSeam::GetTeamAlliance(uint32_t)
{
    return 0;
}
const char* ThemeMatchSeam::GetTeamFort(uint32_t)
{
    return "";
}
const char* ThemeMatchSeam::GetCampaignName()
{
    return "";
}
const char* ThemeMatchSeam::GetMissionName()
{
    return "";
}

// With these empty defaults LoadResources still marks music and sound as loaded, so a sound seam
// installed later is not asked to start them until the slots are emptied or another theme is
// loaded.
void ThemeSoundSeam::StartMusic(const char*, const char*) {}
void ThemeSoundSeam::StopMusic() {}
void ThemeSoundSeam::LoadThemeSounds(const char*, const char*, const char*) {}
void ThemeSoundSeam::UnloadThemeSounds(const char*, const char*) {}

// Returns a borrowed pointer: the reference QueryInterface adds is dropped before returning, so
// callers must not release it. Null when the application, its render manager or the context is
// absent, or when the context does not offer the OpenGL interface.
IXOglRenderContext* ThemeGraphics::GetSharedScene()
{
    GameApp* pApp = GameApp::Get();
    IXRenderManager* pRenderManager = pApp ? pApp->GetRenderManager() : nullptr;
    IXRenderContext* pContext = pRenderManager ? pRenderManager->GetRenderContext() : nullptr;
    if (!pContext)
        return nullptr;
    IXOglRenderContext* pOgl = nullptr;
    if (XFAILED(pContext->QueryInterface(IID_IXOglRenderContext, reinterpret_cast<void**>(&pOgl))) || !pOgl)
        return nullptr;
    // The render manager keeps the context alive.
    pOgl->Release();
    return pOgl;
}

HRESULT ThemeGraphics::LoadBundle(const char* pszPath)
{
    return QorHelp::GrmLoadBundle(pszPath);
}

HRESULT ThemeGraphics::UnloadBundle(const char* pszPath)
{
    return QorHelp::GrmUnloadBundle(pszPath);
}

// Gives the bitmap resource's image a fixed name such as "ThemeSkylight", so that each theme's own
// resource can be bound under the same name. A missing resource, texture or image is reported and
// leaves everything as it was.
void ThemeGraphics::BindImage(const char* pszResource, const char* pszImage)
{
    IXBaseResourceDescriptor* pDescriptor = QorHelp::GrmFindResourceId(pszResource);
    // The type has to be checked before the static_cast below, which does no checking of its own.
    if (!QOR_CHECK(pDescriptor && XBitmapDescriptor::GetStaticType() == pDescriptor->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return;
    XOglTextureMap* pTexture = static_cast<XBitmapDescriptor*>(pDescriptor)->GetTexture();
    if (!QOR_CHECK(pTexture != nullptr, "pTexture"))
        return;
    XImage* pImage = QorCast<XImage>(pTexture->m_pTexture.Get());
    if (!QOR_CHECK(pImage != nullptr, "pImage"))
        return;
    pImage->m_strName = pszImage;
    // The rename above stands even without a scene; the scene then has nothing to register or
    // invalidate.
    if (IXOglRenderContext* pScene = GetSharedScene())
    {
        pScene->AddRenderSurface(pTexture);
        pScene->InvalidateProxyTextures();
    }
}

HRESULT ThemeGraphics::AddUniformProxy(XUniformProxy* pProxy)
{
    IXOglRenderContext* pScene = GetSharedScene();
    return pScene ? pScene->AddUniformProxy(pProxy) : E_FAIL;
}

// Null means there is no scene or the scene returned none. A proxy that does come back may be a
// fallback, which SetColourUniform sorts out by name.
XUniformProxy* ThemeGraphics::FindUniformProxy(const char* pszName)
{
    IXOglRenderContext* pScene = GetSharedScene();
    return pScene ? pScene->FindUniformProxy(pszName) : nullptr;
}

namespace
{
ThemeEditorSeam g_DefaultEditor;
ThemeLandscapeSeam g_DefaultLandscape;
ThemeMatchSeam g_DefaultMatch;
ThemeSoundSeam g_DefaultSound;
ThemeGraphics g_DefaultGraphics;
// These five pointers start at the defaults and their setters turn null back into the default, so
// the code here calls through them without a null check.
ThemeEditorSeam* g_pEditor = &g_DefaultEditor;
ThemeLandscapeSeam* g_pLandscape = &g_DefaultLandscape;
ThemeMatchSeam* g_pMatch = &g_DefaultMatch;
ThemeSoundSeam* g_pSound = &g_DefaultSound;
ThemeGraphics* g_pGraphics = &g_DefaultGraphics;

// While a load runs, the bundles it loaded, so a failure can take them back.
std::vector<std::string>* g_pLoadedNow = nullptr;

constexpr const char* kWaterUniform = "ThemeWaterColour";
constexpr const char* kShadowUniform = "Themeshadowcolour";

// A text key of the theme; a missing one is reported and reads as empty.
const char* Text(const Datum* pTheme, const char* pszPath)
{
    const char* pszText = "";
    if (!pTheme)
        return pszText;
    const HRESULT hRes = Script::AsText(pTheme, pszPath, &pszText);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    return pszText ? pszText : "";
}

// Without a theme the colour stays 0, 0, 0, 0. The lookup goes through GetTheme, so reading a
// colour can also change which theme is held.
XColor4ub Colour(const char* pszPath)
{
    XColor4ub colour = {0, 0, 0, 0};
    if (const Datum* pTheme = ThemeMan::GetTheme())
    {
        const HRESULT hRes = Script::ToColour(pTheme, pszPath, &colour);
        QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    }
    return colour;
}

// Maps a byte of 0 to 255 onto 0.0 to 1.0; 51, for instance, becomes 51 / 255 = 0.2.
void ToFloats(const XColor4ub& colour, float aOut[4])
{
    aOut[0] = colour.r / 255.0f;
    aOut[1] = colour.g / 255.0f;
    aOut[2] = colour.b / 255.0f;
    aOut[3] = colour.a / 255.0f;
}

// Makes pTheme the held theme, or drops the held one when given null. The new reference is taken
// before the old one is released, and passing the theme already held changes no count.
void HoldTheme(Datum* pTheme)
{
    if (pTheme == ThemeMan::g_pTheme)
        return;
    if (pTheme)
        pTheme->AddRef();
    if (ThemeMan::g_pTheme)
        ThemeMan::g_pTheme->Release();
    ThemeMan::g_pTheme = pTheme;
}

HRESULT LoadBundle(const char* pszPath)
{
    const HRESULT hRes = g_pGraphics->LoadBundle(pszPath);
    // Failed loads are not recorded, so the rollback in LoadResources unloads just what really
    // came in. The path is copied into a std::string, since the caller's buffer may be a temporary
    // XString.
    if (XSUCCEEDED(hRes) && g_pLoadedNow)
        g_pLoadedNow->push_back(pszPath);
    return hRes;
}

void UnloadBundle(const char* pszPath)
{
    g_pGraphics->UnloadBundle(pszPath);
}

// The fort bundle of each alliance's first team (the mirrored one for any
// team but team 0), stopping at the first failed load.
HRESULT ForEachFortBundle(bool bLoad)
{
    const uint32_t uAlliances = g_pMatch->GetAllianceCount();
    const uint32_t uTeams = g_pMatch->GetTeamCount();
    HRESULT hRes = S_OK;
    for (uint32_t uAlliance = 0; uAlliance < uAlliances; ++uAlliance)
    {
        // Finds the lowest team index in this alliance. If teams 0 and 1 are in alliances 1 and 0,
        // alliance 0 picks team 1 and its "_R" bundle, while alliance 1 picks team 0 and the plain
        // one.
        uint32_t uTeam = 0;
        while (uTeam < uTeams && g_pMatch->GetTeamAlliance(uTeam) != uAlliance)
            ++uTeam;
        // An alliance without a team has no fort to show.
        if (!QOR_CHECK(uTeam < uTeams, "Something is wrong with the forts teams alliance setup"))
            continue;
        XString strGameName;
        ResourceGroupForts::GetGameName(g_pMatch->GetTeamFort(uTeam), &strGameName);
        XString strPath;
        strPath.Format(uTeam == 0 ? "bundles:/%s.bdl" : "bundles:/%s_R.bdl", static_cast<const char*>(strGameName));
        if (!bLoad)
        {
            UnloadBundle(strPath);
            continue;
        }
        hRes = LoadBundle(strPath);
        // Forts loaded before the failure stay loaded here; within LoadResources they are on the
        // recorded list and are taken back there.
        if (XFAILED(hRes))
            return E_FAIL;
    }
    // The general fort bundle is shared by all forts, so it is handled once, after the loop, and
    // also when there are no alliances.
    if (!bLoad)
    {
        UnloadBundle("bundles:/FortGeneral.bdl");
        return S_OK;
    }
    return LoadBundle("bundles:/FortGeneral.bdl");
}

// The "?LandscapeTextures" of the match's campaign mission; null when none.
const char* MissionTextures()
{
    const char* pszCampaign = g_pMatch->GetCampaignName();
    const char* pszMission = g_pMatch->GetMissionName();
    // Both names are needed to look up a mission; outside a campaign this returns null, and the
    // mission bundle functions then do nothing.
    if (!pszCampaign || !pszMission || pszCampaign[0] == '\0' || pszMission[0] == '\0')
        return nullptr;
    CampaignInfo info;
    if (XFAILED(ResourceGroupCampaigns::GetCampaignInfo(&info, pszCampaign, pszMission)))
        return nullptr;
    return info.LandscapeTextures && info.LandscapeTextures[0] != '\0' ? info.LandscapeTextures : nullptr;
}

// The graphics of the theme: its bundles, the landscape's own bundles, then
// its images. E_FAIL at the first failed bundle.
HRESULT LoadGraphics(const Datum* pTheme)
{
    HRESULT hRes = LoadBundle(Text(pTheme, "Theme.BundleName"));
    if (XSUCCEEDED(hRes))
        hRes = LoadBundle(Text(pTheme, "Theme.ExtrasBundleName"));
    if (XFAILED(hRes))
        return E_FAIL;
    // The three cases exclude each other, with the playable intro tested first, so an intro round
    // does not load forts even if the landscape reports a forts match. UnloadResources repeats the
    // same tests in the same order; a change here has to be made there too.
    if (g_pMatch->GetCurrentRoundKind() == ThemeMatchSeam::kRoundKind_PlayableIntro)
        hRes = ThemeMan::LoadIntroBundle();
    else if (g_pLandscape->IsFortsMatch())
        hRes = ThemeMan::LoadFortBundles();
    else
    {
        ThemeMan::LoadMissionBundle();
        hRes = LoadBundle(Text(pTheme, "Theme.LandscapeBundleName"));
    }
    return XFAILED(hRes) ? E_FAIL : S_OK;
}

// Wraps a four-float uniform in a proxy and offers the proxy to the scene under pszName, the name
// SetColourUniform later searches for.
void MakeColourUniform(const char* pszName, float r, float g, float b, float a)
{
    XUniformVector4f* pUniform = QorCreateHeld<XUniformVector4f>();
    XUniformProxy* pProxy = QorCreateHeld<XUniformProxy>();
    if (QOR_CHECK(pUniform && pProxy, "the colour uniform classes are registered"))
    {
        const float aValue[4] = {r, g, b, a};
        pUniform->SetValue(aValue);
        pUniform->m_strName = pszName;
        pProxy->m_strName = "NoName";
        pProxy->m_strProxyName = pszName;
        pProxy->m_pUniform.Set(pUniform);
        g_pGraphics->AddUniformProxy(pProxy);
    }
    // Reached on success and failure alike: if just one of the two objects could be created, it is
    // still released. On success this drops the local references.
    if (pProxy)
        pProxy->Release();
    if (pUniform)
        pUniform->Release();
}

void SetColourUniform(const char* pszName, const float aColour[4])
{
    XUniformProxy* pProxy = g_pGraphics->FindUniformProxy(pszName);
    // A fallback proxy answers names nothing was registered under; only the
    // theme's own proxy is written.
    if (!pProxy || std::strcmp(pProxy->m_strProxyName, pszName) != 0)
        return;
    // The cast gives null when the proxy holds another kind of uniform, and the colour is then not
    // written.
    if (XUniformVector4f* pUniform = QorCast<XUniformVector4f>(pProxy->m_pUniform.Get()))
        pUniform->SetValue(aColour);
}
} // namespace

void ThemeMan::SetEditorSeam(ThemeEditorSeam* pSeam)
{
    g_pEditor = pSeam ? pSeam : &g_DefaultEditor;
}

void ThemeMan::SetLandscapeSeam(ThemeLandscapeSeam* pSeam)
{
    g_pLandscape = pSeam ? pSeam : &g_DefaultLandscape;
}

void ThemeMan::SetMatchSeam(ThemeMatchSeam* pSeam)
{
    g_pMatch = pSeam ? pSeam : &g_DefaultMatch;
}

void ThemeMan::SetSoundSeam(ThemeSoundSeam* pSeam)
{
    g_pSound = pSeam ? pSeam : &g_DefaultSound;
}

void ThemeMan::SetGraphics(ThemeGraphics* pGraphics)
{
    g_pGraphics = pGraphics ? pGraphics : &g_DefaultGraphics;
}

// Drops the theme reference and the load records without unloading any bundle or stopping any
// sound. Resources that should go have to be unloaded first, because UnloadResources skips a part
// whose slot is empty.
void ThemeMan::Reset()
{
    ForgetTheme();
    for (uint32_t& rLoaded : g_Loaded)
        rLoaded = kEmptyHash;
}

void ThemeMan::ForgetTheme()
{
    HoldTheme(nullptr);
}

uint32_t ThemeMan::GetThemeCount()
{
    return ResourceGroupMan::GetGroupCount(kResourceType_Themes);
}

// Appends to the vector without clearing it, so hashes already in it are kept.
void ThemeMan::GetThemeHashes(std::vector<uint32_t>* pHashes)
{
    const uint32_t uCount = GetThemeCount();
    for (uint32_t u = 0; u < uCount; ++u)
        pHashes->push_back(ResourceGroupMan::GetGroupNameHash(kResourceType_Themes, u));
}

uint32_t ThemeMan::GetRandomThemeHash()
{
    const uint32_t uCount = GetThemeCount();
    // Besides giving the empty answer, this keeps the remainder below from dividing by zero. With
    // 5 themes a random value of 12 picks index 12 % 5 = 2.
    if (uCount == 0)
        return kEmptyHash;
    return ResourceGroupMan::GetGroupNameHash(kResourceType_Themes, QorGraphicRand() % uCount);
}

HRESULT ThemeMan::GetThemeInfo(uint32_t uIndex, ThemeInfo* pOut)
{
    *pOut = ThemeInfo{};
    const Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Themes, uIndex);
    if (!pGroup)
        return E_FAIL;
    pOut->Name = pGroup->GetName().GetText();
    pOut->NameHash = ResourceGroupMan::GetGroupNameHash(kResourceType_Themes, uIndex);
    pOut->FrontendResource = Text(pGroup, "Theme.FrontendResource");
    pOut->MappedPath = Text(pGroup, "Theme.MappedPath");
    pOut->Index = uIndex;
    pOut->Title = Text(pGroup, "Theme.Title");
    return S_OK;
}

// Hashes the name and searches by hash, so the name has to be spelled in a way that CalcHash turns
// into the group's own name hash.
HRESULT ThemeMan::GetThemeInfoByName(const char* pszName, ThemeInfo* pOut)
{
    return GetThemeInfoByHash(Script::Token::CalcHash(pszName), pOut);
}

HRESULT ThemeMan::GetThemeInfoByHash(uint32_t uHash, ThemeInfo* pOut)
{
    uint32_t uIndex = 0;
    // Anything but S_OK counts as not found, even another success code. The output is cleared here
    // because GetThemeInfo, which otherwise clears it, is not reached.
    if (ResourceGroupMan::FindGroup(kResourceType_Themes, uHash, &uIndex) != S_OK)
    {
        *pOut = ThemeInfo{};
        return E_FAIL;
    }
    return GetThemeInfo(uIndex, pOut);
}

// Resolves the theme on each call: the editor's choice comes first, then the round's theme for
// default land data, then the theme stored with the land data. The pointer is borrowed, and a
// later call that resolves to another theme can release it, so keep a reference to hold on to it.
const Datum* ThemeMan::GetTheme()
{
    uint32_t uHash = 0;
    if (!g_pEditor->GetEditorTheme(&uHash))
    {
        if (!QOR_CHECK(g_pLandscape->HasLandData(), "g_LandData != 0"))
            uHash = 0;
        else if (g_pLandscape->IsDefaultData())
            uHash = g_pLandscape->GetRoundThemeHash();
        else
            uHash = g_pLandscape->GetDataThemeHash();
    }
    // The usual quick way out: while the wanted hash matches the held theme, no group is searched
    // and no reference count changes.
    if (g_pTheme && g_pTheme->GetNameHash() == uHash)
        return g_pTheme;
    if (uHash != 0)
    {
        uint32_t uIndex = 0;
        if (!QOR_CHECK(ResourceGroupMan::FindGroup(kResourceType_Themes, uHash, &uIndex) == S_OK,
                       "Could not find the theme group"))
            uIndex = 0;
        // Guards the fallback index 0 when no themes exist at all; the held theme, if there is
        // one, is then kept.
        if (uIndex < GetThemeCount())
            HoldTheme(ResourceGroupMan::GetGroup(kResourceType_Themes, uIndex));
    }
    QOR_CHECK(g_pTheme != nullptr, "No Theme Descriptions have been loaded!");
    return g_pTheme;
}

const char* ThemeMan::GetMissionLandscapeTextures()
{
    return MissionTextures();
}

const char* ThemeMan::GetThemeName()
{
    const Datum* pTheme = GetTheme();
    return pTheme ? pTheme->GetName().GetText() : "";
}

const Datum* ThemeMan::GetPhysicsObjects()
{
    const Datum* pTheme = GetTheme();
    const Datum* pPhysics = pTheme ? pTheme->Find("Theme.Physics.Objects") : nullptr;
    QOR_CHECK(pPhysics != nullptr, "pPhysics");
    return pPhysics;
}

const Datum* ThemeMan::GetDofTweaks()
{
    const Datum* pTheme = GetTheme();
    const Datum* pDof = pTheme ? pTheme->Find("Theme.Dof") : nullptr;
    QOR_CHECK(pDof != nullptr, "Theme does not contain a DOF block");
    return pDof;
}

const char* ThemeMan::GetBarrierTypeName()
{
    return Text(GetTheme(), "Theme.BarrierType");
}

// The comparison ignores case, so "cloud" and "Cloud" both count.
bool ThemeMan::IsCloudBarrier()
{
    return strcasecmp(GetBarrierTypeName(), "Cloud") == 0;
}

const char* ThemeMan::GetLandscapeDrownParticle()
{
    return Text(GetTheme(), "Theme.LandscapeDrownParticle");
}

const char* ThemeMan::GetCrustMappedPath()
{
    return Text(GetTheme(), "Theme.CrustMappedPath");
}

const char* ThemeMan::GetIntroTrack()
{
    // This check reports a call made before the theme's sounds are loaded, but the track name is
    // still returned.
    QOR_CHECK(g_Loaded[kLoadedType_Sound] != kEmptyHash, "g_Loaded[kLoadedType_Sound] != kEmptyHash");
    return Text(GetTheme(), "Theme.IntroTrack");
}

const char* ThemeMan::GetAmbientTrack()
{
    QOR_CHECK(g_Loaded[kLoadedType_Sound] != kEmptyHash, "g_Loaded[kLoadedType_Sound] != kEmptyHash");
    return Text(GetTheme(), "Theme.AmbientTrack");
}

void ThemeMan::GetWaterColour(float aColour[4])
{
    ToFloats(Colour("Theme.WaterColour"), aColour);
}

void ThemeMan::GetShadowColour(float aColour[4])
{
    ToFloats(Colour("Theme.ShadowColor"), aColour);
}

// Copies the four colour bytes unscaled, 0 to 255, unlike the water and shadow getters, which
// return floats from 0 to 1.
void ThemeMan::GetBackgroundColour(uint8_t aColour[4])
{
    const XColor4ub colour = Colour("Theme.BackgroundColour");
    std::memcpy(aColour, &colour, 4);
}

void ThemeMan::GetThemeColour(uint8_t aColour[4])
{
    const XColor4ub colour = Colour("Theme.ThemeColour");
    std::memcpy(aColour, &colour, 4);
}

void ThemeMan::GetLandscapeColours(float aTop[4], float aBottom[4])
{
    ToFloats(Colour("Theme.LandscapeColourTop"), aTop);
    ToFloats(Colour("Theme.LandscapeColourBottom"), aBottom);
}

bool ThemeMan::IsWindParticleSolid()
{
    // The preset 1 answers when there is no theme. The result of ToNumber is not checked, so a
    // theme without this key is not reported.
    uint32_t uSolid = 1;
    if (const Datum* pTheme = GetTheme())
        Script::ToNumber(pTheme, "?Theme.WindParticleSolid", &uSolid);
    return uSolid != 0;
}

float ThemeMan::GetWindParticleTilt()
{
    float fTilt = 1.0f;
    if (const Datum* pTheme = GetTheme())
        Script::ToNumber(pTheme, "?Theme.WindParticleTilt", &fTilt);
    return fTilt;
}

uint32_t ThemeMan::GetWindParticleGap()
{
    uint32_t uGap = 7000;
    if (const Datum* pTheme = GetTheme())
        Script::ToNumber(pTheme, "?Theme.WindParticleGap", &uGap);
    // Keeps the gap between 1000 and 7000: 500 becomes 1000, 9000 becomes 7000, and the preset is
    // the upper limit itself.
    return uGap < 1000 ? 1000 : (uGap > 7000 ? 7000 : uGap);
}

uint32_t ThemeMan::GetMaxWindParticles()
{
    uint32_t uMax = 3;
    if (const Datum* pTheme = GetTheme())
        Script::ToNumber(pTheme, "?Theme.MaxWindParticles", &uMax);
    // Caps the count at 20 but sets no lower limit, so a theme can ask for 0.
    return uMax > 20 ? 20 : uMax;
}

// Brings in the parts named by uMask for the given theme, passing over parts already recorded for
// it. With theme A's graphics loaded, a call for B unloads A, loads B and records B; a second call
// for B loads nothing. An unknown hash fails before anything is changed.
HRESULT ThemeMan::LoadResources(uint32_t uMask, uint32_t uThemeHash)
{
    uint32_t uIndex = 0;
    if (ResourceGroupMan::FindGroup(kResourceType_Themes, uThemeHash, &uIndex) != S_OK)
        return E_FAIL;
    HoldTheme(ResourceGroupMan::GetGroup(kResourceType_Themes, uIndex));
    // Held locally: the unloads below may resolve another theme.
    Datum* pTheme = g_pTheme;
    pTheme->AddRef();

    HRESULT hRes = S_OK;
    if ((uMask & kMask_Graphics) && g_Loaded[kLoadedType_Graphics] != uThemeHash)
    {
        // The old theme's graphics go first, so the two sets are not loaded together. The price is
        // that a failed load does not bring the old graphics back.
        if (g_Loaded[kLoadedType_Graphics] != kEmptyHash)
            UnloadResources(g_Loaded[kLoadedType_Graphics], kMask_Graphics);
        // A failure part-way takes back what this load brought in, so the
        // bundles are not left loaded with nothing recorded (the bundle
        // loader would refuse them the next time).
        std::vector<std::string> loaded;
        g_pLoadedNow = &loaded;
        hRes = LoadGraphics(pTheme);
        g_pLoadedNow = nullptr;
        if (XFAILED(hRes))
        {
            // Undoes the load in reverse order: if the landscape bundle fails after the main and
            // extras bundles, a recorded mission bundle goes first, then extras, then main.
            for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
                UnloadBundle(it->c_str());
        }
        else
        {
            // The record is set once the bundles are in and before the images are bound, so a
            // missing image is reported without making the load fail.
            g_Loaded[kLoadedType_Graphics] = uThemeHash;
            const char* pszSkylight = "";
            if (XSUCCEEDED(Script::AsText(pTheme, "Theme.Skylight", &pszSkylight)))
                BindThemeImage(pszSkylight, "ThemeSkylight");
            else
                QOR_CHECK(false, "XSUCCEEDED(hRes)");
            const char* pszReflection =
                Text(pTheme, g_pLandscape->IsCavern() ? "Theme.WaterReflectionCavern" : "Theme.WaterReflection");
            BindThemeImage(pszReflection, "WaterRefection");
            const char* pszRipple = Text(pTheme, "Theme.RippleColour");
            // An empty ripple text leaves the ripple image bound as it was, whereas the skylight
            // is bound whenever its key can be read.
            if (pszRipple[0] != '\0')
                BindThemeImage(pszRipple, "ThemeRipplesColour");
        }
    }
    // A graphics failure leaves hRes failed, so music, sound and colours are all skipped and their
    // records stay as they were.
    if (XSUCCEEDED(hRes) && (uMask & kMask_Music) && g_Loaded[kLoadedType_Music] != uThemeHash)
    {
        const char* pszTrack = Text(pTheme, "Theme.MusicTrack");
        const char* pszGroup = Text(pTheme, "Theme.MusicSoundGroup");
        if (g_Loaded[kLoadedType_Music] != kEmptyHash)
            UnloadResources(g_Loaded[kLoadedType_Music], kMask_Music);
        g_pSound->StartMusic(pszGroup, pszTrack);
        g_Loaded[kLoadedType_Music] = uThemeHash;
    }
    if (XSUCCEEDED(hRes) && (uMask & kMask_Sound) && g_Loaded[kLoadedType_Sound] != uThemeHash)
    {
        Text(pTheme, "Theme.AmbientTrack");
        const char* pszReverb = Text(pTheme, "Theme.AmbientReverb");
        if (g_Loaded[kLoadedType_Sound] != kEmptyHash)
            UnloadResources(g_Loaded[kLoadedType_Sound], kMask_Sound);
        const char* pszAmbient = Text(pTheme, "Theme.AmbientSoundGroup");
        const char* pszPhysics = Text(pTheme, "Theme.PhysicsSoundGroup");
        g_pSound->LoadThemeSounds(pszAmbient, pszPhysics, pszReverb);
        g_Loaded[kLoadedType_Sound] = uThemeHash;
    }
    // Runs on every success, even when each requested part was already loaded, so the uniforms are
    // refreshed as well. Where no proxy was created under these names, the two setters do nothing.
    if (XSUCCEEDED(hRes))
    {
        float aColour[4];
        GetShadowColour(aColour);
        SetShadowColourUniform(aColour);
        GetWaterColour(aColour);
        SetWaterColourUniform(aColour);
    }
    // Balances the AddRef above; the exits after that AddRef all pass through here.
    pTheme->Release();
    return XFAILED(hRes) ? E_FAIL : S_OK;
}

// Unloads the parts named by uMask, reading bundle and sound names from the group uThemeHash. A
// part with an empty slot is skipped, so a second call for it does nothing.
void ThemeMan::UnloadResources(uint32_t uThemeHash, uint32_t uMask)
{
    QorPrintf("ThemeMan::UnloadResources: %u %u\n", uMask, uThemeHash);
    uint32_t uIndex = 0;
    // Unloading what another theme loaded would take away the wrong bundles
    // and clear the record of the theme really loaded.
    if (!QOR_CHECK(ResourceGroupMan::FindGroup(kResourceType_Themes, uThemeHash, &uIndex) == S_OK,
                   "Could not find group uThemeHash"))
        return;
    const Datum* pTheme = ResourceGroupMan::GetGroup(kResourceType_Themes, uIndex);
    if ((uMask & kMask_Graphics) && g_Loaded[kLoadedType_Graphics] != kEmptyHash)
    {
        UnloadBundle(Text(pTheme, "Theme.BundleName"));
        UnloadBundle(Text(pTheme, "Theme.ExtrasBundleName"));
        // Asks about the round and landscape afresh rather than remembering the choice made at
        // load time. The match and landscape answers therefore have to be the same as when the
        // graphics were loaded, or other bundles would be named here.
        if (g_pMatch->GetCurrentRoundKind() == ThemeMatchSeam::kRoundKind_PlayableIntro)
            UnloadIntroBundle();
        else if (g_pLandscape->IsFortsMatch())
            UnloadFortBundles();
        else
        {
            UnloadMissionBundle();
            UnloadBundle(Text(pTheme, "Theme.LandscapeBundleName"));
        }
        // The theme's own skylight came from the bundles just unloaded, so the name is bound to
        // the cavern skylight. The shadow colour also goes back to a fixed grey, while the water
        // colour keeps its last value.
        ResetSkylight();
        const float aShadow[4] = {0.6f, 0.6f, 0.6f, 0.0f};
        SetShadowColourUniform(aShadow);
        g_Loaded[kLoadedType_Graphics] = kEmptyHash;
    }
    if ((uMask & kMask_Music) && g_Loaded[kLoadedType_Music] != kEmptyHash)
    {
        g_pSound->StopMusic();
        g_Loaded[kLoadedType_Music] = kEmptyHash;
    }
    if ((uMask & kMask_Sound) && g_Loaded[kLoadedType_Sound] != kEmptyHash)
    {
        const char* pszAmbient = Text(pTheme, "Theme.AmbientSoundGroup");
        const char* pszPhysics = Text(pTheme, "Theme.PhysicsSoundGroup");
        g_pSound->UnloadThemeSounds(pszAmbient, pszPhysics);
        g_Loaded[kLoadedType_Sound] = kEmptyHash;
    }
}

// Passes the resolved theme's own hash rather than the one asked for, so when GetTheme falls back
// to the first theme, that theme is what gets loaded and recorded.
HRESULT ThemeMan::LoadCurrentTheme(uint32_t uMask)
{
    const Datum* pTheme = GetTheme();
    return pTheme ? LoadResources(uMask, pTheme->GetNameHash()) : E_FAIL;
}

// Works on the theme GetTheme gives now, so call it before the editor or landscape answer moves on
// to another theme.
void ThemeMan::UnloadCurrentTheme()
{
    if (const Datum* pTheme = GetTheme())
        UnloadResources(pTheme->GetNameHash(), kMask_All);
}

// Loads the preview bundle of each theme plus the common one, outside the g_Loaded records;
// UnloadPreviewResources is the matching call, as UnloadResources does not touch these bundles.
HRESULT ThemeMan::LoadPreviewResources()
{
    const uint32_t uCount = GetThemeCount();
    for (uint32_t u = 0; u < uCount; ++u)
        if (XFAILED(LoadBundle(Text(ResourceGroupMan::GetGroup(kResourceType_Themes, u), "Theme.PreviewBundle"))))
            return E_FAIL;
    if (XFAILED(LoadBundle("bundles:/CommonPreview.bdl")))
        return E_FAIL;
    BindThemeImage("Reflection_RandomLandscape", "WaterRefection");
    return S_OK;
}

void ThemeMan::UnloadPreviewResources()
{
    const uint32_t uCount = GetThemeCount();
    for (uint32_t u = 0; u < uCount; ++u)
        UnloadBundle(Text(ResourceGroupMan::GetGroup(kResourceType_Themes, u), "Theme.PreviewBundle"));
    UnloadBundle("bundles:/CommonPreview.bdl");
}

HRESULT ThemeMan::LoadIntroBundle()
{
    return LoadBundle("bundles:/PlayableIntro.bdl");
}

void ThemeMan::UnloadIntroBundle()
{
    UnloadBundle("bundles:/PlayableIntro.bdl");
}

HRESULT ThemeMan::LoadFortBundles()
{
    return ForEachFortBundle(true);
}

void ThemeMan::UnloadFortBundles()
{
    ForEachFortBundle(false);
}

HRESULT ThemeMan::LoadMissionBundle()
{
    const char* pszTextures = MissionTextures();
    // A mission without textures of its own is a success, not a failure, as there is nothing to
    // load.
    return pszTextures ? LoadBundle(pszTextures) : S_OK;
}

void ThemeMan::UnloadMissionBundle()
{
    if (const char* pszTextures = MissionTextures())
        UnloadBundle(pszTextures);
}

void ThemeMan::BindThemeImage(const char* pszResource, const char* pszImage)
{
    g_pGraphics->BindImage(pszResource, pszImage);
}

void ThemeMan::ResetSkylight()
{
    BindThemeImage("Skylight_Cavern", "ThemeSkylight");
}

void ThemeMan::CreateWaterColourUniform(float r, float g, float b, float a)
{
    MakeColourUniform(kWaterUniform, r, g, b, a);
}

void ThemeMan::CreateShadowColourUniform(float r, float g, float b, float a)
{
    MakeColourUniform(kShadowUniform, r, g, b, a);
}

// Changes the value inside the registered proxy, so CreateWaterColourUniform has to have run
// first; otherwise the colour is dropped without a report.
void ThemeMan::SetWaterColourUniform(const float aColour[4])
{
    SetColourUniform(kWaterUniform, aColour);
}

void ThemeMan::SetShadowColourUniform(const float aColour[4])
{
    SetColourUniform(kShadowUniform, aColour);
}

// The seam audit: whether something other than the defaults answers the
// theme manager's questions about the editor, the landscape, the match and
// the sound.
QOR_SEAM("ThemeEditorSeam", g_pEditor != &g_DefaultEditor)
QOR_SEAM("ThemeLandscapeSeam", g_pLandscape != &g_DefaultLandscape)
QOR_SEAM("ThemeMatchSeam", g_pMatch != &g_DefaultMatch)
QOR_SEAM("ThemeSoundSeam", g_pSound != &g_DefaultSound)
