// Contact sheets of the generated data root's art, drawn by the game's own
// renderer headless (SDL's offscreen window over Mesa): the grubs of every
// class in every pose the match shows, facing either way, in two teams'
// colours ("grubs.bmp"), and the payloads and world objects ("objects.bmp").
// Every cell is drawn on its own, its mesh at the world's origin seen by
// the match's main camera at the default zoom (the "Mid" band's distance,
// scaled from the match's 720 lines to the cell's height), so a cell shows
// a grub the size a player sees it; the cells are then laid out on one
// sheet. scripts/screenshot --sheets turns the sheets into PNG files.
//
//   contact_sheets <data root> <out folder>
#include "support/ContactSheets.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/Hud/HudViews.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "script/ScriptDatum.h"
#include "support/RenderTestSupport.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xctr/XAction.h"
#include "xbase/XMultiStorage.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XTextInstance.h"
#include "xs/XCamera.h"
#include "xs/XS_Shaders.h"

namespace ContactSheets
{
namespace
{
constexpr float kPi = 3.14159265358979f;
// The main camera's half-height slope and the default zoom's distance at
// the match's 720 lines (the game's main frustum and the "Mid" band).
constexpr float kMainTangent = 0.26229808f;
constexpr float kDefaultDistance = 450.0f;
constexpr float kMatchLines = 720.0f;

const char c_szScript[] =
    "Define Pass 'Main' Using Canvas None Viewport (0, 0,%100,%100) Clear Colour (176, 204, 228, 255) Clear Depth "
    "{ 'Grubs' 'Objects' }\n"
    "Define Pass 'MainBack' Using Canvas None { 'Accessories' 'BackgroundSnow' }\n"
    "Define Pass 'Labels' Using Canvas None Viewport (0, 0,%100,%100) Clear Depth { 'Text' }\n";
const char* const c_apszLayers[] = {"Main:Grubs", "Main:Objects", "MainBack:Accessories", "MainBack:BackgroundSnow"};
} // namespace

Sheet::Sheet(int32_t nCellWidth, int32_t nCellHeight, int32_t nColumns, int32_t nRows)
    : m_nCellWidth(nCellWidth), m_nCellHeight(nCellHeight), m_nColumns(nColumns), m_nRows(nRows),
      m_Pixels(static_cast<size_t>(nCellWidth) * nColumns * nCellHeight * nRows * 3, 255)
{
}

void Sheet::Put(int32_t nColumn, int32_t nRow, const std::vector<uint8_t>& rgba)
{
    const int32_t nWidth = m_nCellWidth * m_nColumns;
    for (int32_t y = 0; y < m_nCellHeight; ++y)
        for (int32_t x = 0; x < m_nCellWidth; ++x)
        {
            // GL's rows run from the bottom; the sheet's from the top.
            const uint8_t* p = &rgba[(static_cast<size_t>(m_nCellHeight - 1 - y) * m_nCellWidth + x) * 4];
            uint8_t* q = &m_Pixels[(static_cast<size_t>(nRow * m_nCellHeight + y) * nWidth + nColumn * m_nCellWidth + x) * 3];
            // A thin frame between cells.
            const bool bEdge = x == 0 || y == 0;
            q[0] = bEdge ? 120 : p[0];
            q[1] = bEdge ? 130 : p[1];
            q[2] = bEdge ? 140 : p[2];
        }
}

bool Sheet::WriteBmp(const std::string& strPath) const
{
    const int32_t nWidth = m_nCellWidth * m_nColumns, nHeight = m_nCellHeight * m_nRows;
    const uint32_t uRow = static_cast<uint32_t>((nWidth * 3 + 3) / 4 * 4);
    const uint32_t uSize = 54 + uRow * static_cast<uint32_t>(nHeight);
    std::vector<uint8_t> bytes(uSize, 0);
    const auto U32 = [&](size_t at, uint32_t u) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    U32(2, uSize);
    U32(10, 54);
    U32(14, 40);
    U32(18, static_cast<uint32_t>(nWidth));
    U32(22, static_cast<uint32_t>(nHeight));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int32_t y = 0; y < nHeight; ++y)
        for (int32_t x = 0; x < nWidth; ++x)
        {
            const uint8_t* p = &m_Pixels[(static_cast<size_t>(y) * nWidth + x) * 3];
            uint8_t* q = &bytes[54 + static_cast<size_t>(nHeight - 1 - y) * uRow + static_cast<size_t>(x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    std::ofstream out(strPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Bed::Impl
{
    HeadlessRender render;
    // A caption at the cell's top and one at its foot, in the data root's
    // font, drawn over the cell.
    QorPtr<XTextInstance> captions[2];
    TaskManager* pEngine = nullptr;
    TaskMan* pTaskMan = nullptr;
    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pStorage = nullptr;
    ResourceGroupMan* pGroups = nullptr;
    std::vector<std::string> bundles;
    std::vector<IXCamera*> cameras;
    IXCamera* labelCamera = nullptr;
    int32_t nWidth = 0, nHeight = 0;
};

Bed::Bed() : m_pImpl(new Impl) {}

Bed::~Bed()
{
    Impl& d = *m_pImpl;
    for (QorPtr<XTextInstance>& pCaption : d.captions)
        pCaption = nullptr;
    if (IXGraphicalResourceManager* pManager = d.render.Manager())
        for (const std::string& strBundle : d.bundles)
            pManager->UnloadBundle(strBundle.c_str());
    for (size_t i = 0; i < d.cameras.size(); ++i)
    {
        if (d.render.Renderer())
            d.render.Renderer()->SetLayerCamera(c_apszLayers[i], nullptr);
        d.cameras[i]->Release();
    }
    if (d.labelCamera)
    {
        if (d.render.Renderer())
            d.render.Renderer()->SetLayerCamera("Labels:Text", nullptr);
        d.labelCamera->Release();
    }
    d.render.Stop();
    if (d.pGroups)
    {
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        Dictionary::Shutdown();
        TaskManager::SetUpdateType(kUpdateTypeNone);
        d.pGroups->Release();
    }
    if (d.pStorage)
    {
        QorResetDefaultStorage();
        d.pStorage->Release();
        d.pFiles->Release();
    }
    Script::Datum::Term();
    if (d.pTaskMan)
    {
        d.pTaskMan->Reset();
        d.pTaskMan->Release();
    }
    if (d.pEngine)
        d.pEngine->Release();
    delete m_pImpl;
}

namespace
{
bool Fail(const std::string& strWhy)
{
    std::fprintf(stderr, "contact sheets: %s\n", strWhy.c_str());
    return false;
}
} // namespace

bool Bed::Start(const std::string& strRoot, int32_t nWidth, int32_t nHeight)
{
    Impl& d = *m_pImpl;
    d.nWidth = nWidth;
    d.nHeight = nHeight;
    XActionClass::InitialiseActionSystem();
    d.pEngine = QorNewTask<TaskManager>();
    d.pEngine->AddRef();
    d.pTaskMan = QorNewTask<TaskMan>();
    d.pTaskMan->AddRef();
    Script::Datum::Init();
    if (XMeshDescriptor::GetMaxInstances() == 0 && XFAILED(XMeshDescriptor::SetMaxInstances(64)))
        return Fail("the mesh instances cannot be made");
    if (XGraphicalResourceManager* pGrm = QorGetSingleton<XGraphicalResourceManager>())
        pGrm->SetMaxInstances(kRDT_Text, 4);
    if (!d.render.Start(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight), c_szScript))
        return Fail("no GL context");
    IXGraphicalResourceManager* pManager = d.render.Manager();
    const std::string strBundles = strRoot + "/DataPC/Bundles/";
    if (!pManager || XFAILED(pManager->LoadShaderLibrary((strBundles + "ShaderProgLibrary.qor").c_str())))
        return Fail("the shader library does not load");
    const std::vector<uint8_t> tables = ReadFileBytes(strBundles + "BundleStrings.qor");
    if (XFAILED(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size()))))
        return Fail("the bundles' string tables do not load");
    // The data root as the game names it: "data" for its "DataPC" folder,
    // "scripts" for its script folder.
    d.pFiles = XFileSystemStorage::CreateInstance();
    d.pFiles->AddRef();
    d.pFiles->SetRoot(strRoot.c_str());
    d.pStorage = XMultiStorage::CreateInstance();
    d.pStorage->AddRef();
    d.pStorage->AddStorage(d.pFiles);
    d.pStorage->AddRoot("data", "DataPC/", nullptr);
    d.pStorage->AddRoot("scripts", "commondata/", nullptr);
    QorSetDefaultStorage(d.pStorage);
    d.pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    d.pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "GrubClasses.txt");
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "GrubAttachments.txt");
    // The captions, in a layer seen in pixels.
    if (!LoadBundle(strRoot, "font"))
        return false;
    for (QorPtr<XTextInstance>& pCaption : d.captions)
    {
        if (XFAILED(GrmCreateInstance<XTextInstance>("Font", pCaption, "Labels:Text", false)) || !pCaption)
            return Fail("the font makes no text");
        pCaption->SetVisible(false);
    }
    IXCamera* pLabels = QorCreateHeld<XCamera>();
    pLabels->SetFrustum({0.0f, static_cast<float>(nWidth), 0.0f, static_cast<float>(nHeight), -100.0f, 100.0f, 1});
    pLabels->SetPosition(0.0f, 0.0f, 10.0f);
    pLabels->SetTarget(0.0f, 0.0f, 0.0f);
    pLabels->SetUp(0.0f, 1.0f, 0.0f);
    d.labelCamera = pLabels;
    if (XFAILED(d.render.Renderer()->SetLayerCamera("Labels:Text", pLabels)))
        return Fail("the script has no layer Labels:Text");
    // The match's main camera at the default zoom, for a cell as tall as
    // the match's lines would draw it at this height.
    const float fAspect = static_cast<float>(nWidth) / static_cast<float>(nHeight);
    const float fDistance = kDefaultDistance * static_cast<float>(nHeight) / kMatchLines;
    for (const char* pszLayer : c_apszLayers)
    {
        IXCamera* pCamera = QorCreateHeld<XCamera>();
        pCamera->SetFrustum({-kMainTangent * fAspect, kMainTangent * fAspect, -kMainTangent, kMainTangent, 30.0f, 4200.0f, 0});
        pCamera->SetPosition(0.0f, 0.0f, fDistance);
        pCamera->SetTarget(0.0f, 0.0f, 0.0f);
        pCamera->SetUp(0.0f, 1.0f, 0.0f);
        d.cameras.push_back(pCamera);
        if (XFAILED(d.render.Renderer()->SetLayerCamera(pszLayer, pCamera)))
            return Fail(std::string("the script has no layer ") + pszLayer);
    }
    return true;
}

bool Bed::LoadBundle(const std::string& strRoot, const std::string& strBundle)
{
    Impl& d = *m_pImpl;
    const std::vector<uint8_t> bytes = ReadFileBytes(strRoot + "/DataPC/Bundles/" + strBundle + ".bdl");
    if (bytes.empty() ||
        XFAILED(d.render.Manager()->LoadBundleFrom(strBundle.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))))
        return Fail("the bundle " + strBundle + " does not load");
    d.bundles.push_back(strBundle);
    return true;
}

int32_t Bed::Width() const
{
    return m_pImpl->nWidth;
}

int32_t Bed::Height() const
{
    return m_pImpl->nHeight;
}

void Bed::LookAt(float fX, float fY, float fZoom)
{
    Impl& d = *m_pImpl;
    const float fDistance = kDefaultDistance * static_cast<float>(d.nHeight) / kMatchLines / fZoom;
    for (IXCamera* pCamera : d.cameras)
    {
        pCamera->SetPosition(fX, fY, fDistance);
        pCamera->SetTarget(fX, fY, 0.0f);
    }
}

void Bed::Caption(const std::string& strTop, const std::string& strBottom)
{
    Impl& d = *m_pImpl;
    const std::string* apText[2] = {&strTop, &strBottom};
    // The font's em is one unit: lines about 11 pixels tall on a cell of
    // the grubs' sheet, in proportion on larger ones.
    const float fScale = 11.0f * static_cast<float>(std::min(d.nWidth, d.nHeight)) / 72.0f;
    for (int i = 0; i < 2; ++i)
    {
        XTextInstance* pText = d.captions[i].Get();
        if (!pText)
            continue;
        pText->SetText(apText[i]->c_str());
        pText->SetScale({fScale, fScale, 1.0f}, false);
        pText->SetColour({30, 34, 44, 255});
        pText->UpdateLayout();
        // Texts are placed by the middle of their line.
        const float fLine = fScale;
        const float fY = i == 0 ? static_cast<float>(d.nHeight) - 0.8f * fLine : 0.7f * fLine;
        pText->SetPosition({static_cast<float>(d.nWidth) / 2.0f, fY, 0.0f}, false);
        pText->SetVisible(!apText[i]->empty());
    }
}

std::vector<uint8_t> Bed::Draw()
{
    Impl& d = *m_pImpl;
    std::vector<uint8_t> pixels(static_cast<size_t>(d.nWidth) * d.nHeight * 4, 0);
    if (XFAILED(d.render.Renderer()->Render(16)))
        return {};
    g_Gl.ReadPixels(0, 0, d.nWidth, d.nHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// ---- the grubs ----

namespace
{
struct ClipPose
{
    const char* pszClip;
    float fTime;
};

struct Pose
{
    const char* pszName;
    std::vector<ClipPose> clips;
    bool bBazooka = false;
    bool bElectrocuted = false;
    bool bGravestone = false;
    // The roll the poser gives a grub flung through the air, along its
    // flight, for a grub facing right (mirrored facing left).
    float fRoll = 0.0f;
};

// The poses a match shows, each as the poser leaves the rig's clips: time
// 1 of the turning clips is neutral, less turns up (the aim of 30 degrees
// above level is 2/3), more down.
const std::vector<Pose>& Poses()
{
    static const std::vector<Pose> s_Poses = {
        {"Idle", {{"Base", 1.0f}, {"Idle1", 0.75f}}},
        {"Walk", {{"Walk", 0.5f}, {"WalkTail", 0.8f}, {"HeadRotX", 1.1f}}},
        {"Jump", {{"Jump", 0.8f}, {"HeadRotX", 0.8f}}},
        {"Fall", {{"Fall", 1.0f}, {"Terror", 0.5f}, {"TerrorMouth", 0.5f}}},
        {"Aim", {{"BazookaAim", 1.333f}}, true},
        // Flung back by a blast in front of it, up and away at about 40
        // degrees from the upright, the poser lying the body along the flight.
        {"Hurt", {{"Blastflight", 0.6f}, {"Blastflight2", 0.6f}, {"Blastflight3", 0.5f}, {"Wounded", 0.5f}, {"O", 1.0f}}, false, false, false, -0.7f},
        {"Drown", {{"UnderWater", 1.2f}, {"UnderWaterMouth", 1.5f}, {"Fall", 0.5f}, {"Scared", 0.5f}}},
        {"Shock", {{"Electrocuted", 0.25f}}, false, true},
        {"Dead", {}, false, false, true},
    };
    return s_Poses;
}

const char* const c_apszClasses[] = {"Soldier", "Scout", "Heavy", "Scientist"};
const char* const c_apszShort[] = {"Sol", "Sco", "Hea", "Sci"};
const float c_afScale[] = {1.0f, 0.9f, 1.15f, 1.0f};
} // namespace

bool DrawGrub(Bed& bed, const GrubCell& cell, std::vector<uint8_t>* pPixels)
{
    GrubPoserCore* p = QorNewTask<GrubPoserCore>();
    p->AddRef();
    bool bDone = XSUCCEEDED(p->CreateMesh(c_apszClasses[cell.nClass], "Main:Grubs,ForegroundShadow:Shadow", false));
    MeshView* pMesh = bDone ? p->GetMesh() : nullptr;
    std::unique_ptr<MeshView> pBazooka, pStone;
    const Pose& pose = Poses()[static_cast<size_t>(cell.nPose)];
    if (pMesh)
    {
        for (const char* pszAttachment : {"Hat01", "Glasses01", "Face01", "Trinket01"})
            p->PutOnAttachment(pszAttachment, c_apszShort[cell.nClass], false);
        const float s = c_afScale[cell.nClass];
        // As the match's poser places a grub: a quarter turn about y, and
        // mirrored in z to face left.
        pMesh->SetPosition(XVector3f{0.0f, 0.0f, 0.0f});
        pMesh->SetRotation(XVector3f{0.0f, kPi / 2.0f, cell.bFacingRight ? pose.fRoll : -pose.fRoll});
        pMesh->SetScale(XVector3f{s, s, cell.bFacingRight ? s : -s});
        pMesh->SetVisible(!pose.bGravestone);
        for (uint32_t i = 0; i < kGrubAttachment_Num; ++i)
            if (MeshView* pAttachment = p->GetAttachment(i))
                pAttachment->SetVisible(!pose.bGravestone);
        if (MeshView* pTwin = p->GetElectrocutedMesh())
        {
            pTwin->SetVisible(pose.bElectrocuted);
            uint32_t uClip = 0;
            if (pose.bElectrocuted && pTwin->FindAnim("Electrocuted", &uClip))
                pTwin->SetAnimPose(uClip, 0.25f, 1.0f);
            pTwin->UpdatePose();
        }
        if (auto* pTeam = QorDynamicCast<XUniformVector4f>(pMesh->FindShaderParameter("GrubShader", "TeamcolourColor")))
        {
            const uint8_t* c = TeamColours::GetColour(static_cast<uint32_t>(cell.nTeamColour));
            const float af[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
            pTeam->SetValue(af);
        }
        else
            bDone = false;
        // The poser plays "Base" at full weight under every pose: it holds
        // the rest of the scales the other clips blend from.
        uint32_t uBase = 0;
        if (pMesh->FindAnim("Base", &uBase))
            pMesh->SetAnimPose(uBase, 0.0f, 1.0f);
        else
            bDone = false;
        for (const ClipPose& clip : pose.clips)
        {
            uint32_t uClip = 0;
            if (pMesh->FindAnim(clip.pszClip, &uClip))
                pMesh->SetAnimPose(uClip, clip.fTime, 1.0f);
            else
                bDone = false;
        }
        uint32_t uAim = 0;
        if (cell.fAim >= 0.0f && pMesh->FindAnim("BazookaAim", &uAim))
            pMesh->SetAnimPose(uAim, cell.fAim, 1.0f);
        uint32_t uEyes = 0;
        if (cell.fGaze >= 0.0f && pMesh->FindAnim("EyesUD", &uEyes))
            pMesh->SetAnimPose(uEyes, cell.fGaze, 1.0f);
        pMesh->UpdatePose();
        if (pose.bBazooka)
        {
            pBazooka = CreateMeshView("Bazooka", "MainBack:Accessories");
            bDone = bDone && pBazooka && pMesh->AttachChild(pBazooka.get(), "WeaponLocator");
        }
        if (pose.bGravestone)
        {
            // As the poser shows it: at the grub's place, scaled by its
            // class's scale and (in y) its collision box's height.
            pStone = CreateMeshView("G01", "Main:Grubs");
            if (pStone)
            {
                pStone->SetPosition(XVector3f{0.0f, 0.0f, 0.0f});
                pStone->SetScale(XVector3f{s, s * 10.0f, s});
                pStone->SetVisible(true);
            }
            bDone = bDone && pStone != nullptr;
        }
    }
    bed.LookAt(0.0f, kGrubLookHeight, cell.fZoom);
    *pPixels = bed.Draw();
    if (pBazooka && pMesh)
        pMesh->RemoveChild(pBazooka.get());
    pBazooka.reset();
    pStone.reset();
    p->Release();
    return bDone && !pPixels->empty();
}

int32_t PoseCount()
{
    return static_cast<int32_t>(Poses().size());
}

const char* PoseName(int32_t nPose)
{
    return Poses()[static_cast<size_t>(nPose)].pszName;
}

bool DrawObject(Bed& bed, const ObjectCell& cell, std::vector<uint8_t>* pPixels)
{
    std::unique_ptr<MeshView> pMesh = CreateMeshView(cell.pszMesh, "Main:Objects");
    if (!pMesh)
        return false;
    pMesh->SetPosition(XVector3f{0.0f, 0.0f, 0.0f});
    pMesh->SetRotation(XVector3f{cell.afRotation[0], cell.afRotation[1], cell.afRotation[2]});
    pMesh->SetScale(XVector3f{cell.afScale[0], cell.afScale[1], cell.afScale[2]});
    pMesh->SetVisible(true);
    bed.LookAt(cell.afLook[0], cell.afLook[1], cell.fZoom);
    *pPixels = bed.Draw();
    return !pPixels->empty();
}

bool DrawIcon(Bed& bed, const IconCell& cell, std::vector<uint8_t>* pPixels)
{
    // The cell's body (44 units square where the icon fills the cell) in
    // the world's pass, which draws before the pixels' pass the icon is
    // drawn in as the HUD's: the main camera at the default zoom, over the
    // cell's middle, puts kPixelsPerUnit pixels in a unit.
    bed.LookAt(0.0f, 0.0f, 1.0f);
    std::unique_ptr<MeshView> pBody = CreateMeshView("FEWeaponsBox", "Main:Objects");
    std::unique_ptr<HudMeshView> pIcon = HudViews::MakeMesh("WeaponsPanelIcons", "Labels:Text");
    if (!pBody || !pIcon)
        return false;
    const int32_t nFrame = pIcon->FindFloat("FE_IconList", "IconnumberNum");
    if (nFrame < 0)
        return false;
    pIcon->SetFloat(nFrame, cell.fIcon);
    pIcon->SetFloat(pIcon->FindFloat("FE_IconList", "GreyscaleNum"), cell.fGrey);
    const float fBody = cell.fSize / kPixelsPerUnit / 44.0f;
    pBody->SetPosition(XVector3f{(cell.fX - bed.Width() / 2.0f) / kPixelsPerUnit,
                                 (cell.fY - bed.Height() / 2.0f) / kPixelsPerUnit, 0.0f});
    pBody->SetScale(XVector3f{fBody, fBody, fBody});
    pBody->SetVisible(true);
    pIcon->SetPosition(XVector3f{cell.fX, cell.fY, 0.0f});
    pIcon->SetScale(XVector3f{cell.fSize, cell.fSize, 1.0f});
    pIcon->SetVisible(true);
    *pPixels = bed.Draw();
    return !pPixels->empty();
}
} // namespace ContactSheets
