#include "xrender/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "particles/XPfxEmitter.h"
#include "particles/XPfxModules.h"
#include "qorhelp/IXCamera.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

namespace
{
// One pass into the window: the lit scene first, then the blended
// fountain (sorted back to front among itself), then the overlay.
const char c_szScript[] = "// The demo's pipeline: everything goes straight to the window.\n"
                          "Define Pass 'Main' Using Canvas None Clear Colour (20, 24, 40, 255) Clear Depth\n"
                          "{\n"
                          "    'Scene'\n"
                          "    Sort(State,BackToFront) 'Effects'\n"
                          "    'Hud'\n"
                          "}\n";

// ---- the font ----
// A 128 x 64 texture of 16 x 8 cells of 8 x 8 texels, one per character
// code. Code 0 is a soft round dot (the particles), code 1 a diamond (the
// sprites); the letters of the title are 5 x 7 bitmaps, one row a byte,
// the leftmost column the highest of five bits.
constexpr uint32_t kFontWidth = 128, kFontHeight = 64, kCell = 8;
constexpr uint8_t kDotGlyph = 0, kDiamondGlyph = 1;

struct Letter
{
    char c;
    uint8_t auRows[7];
};
constexpr Letter c_aLetters[] = {
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
};

// A new object made through the registry; the caller holds the reference.
template <class T>
T* New()
{
    return QorCreateHeld<T>();
}

// Hands a new child to the parent, which keeps the only reference.
template <class T>
T* AddNew(XInteriorNode* pParent)
{
    T* p = New<T>();
    if (p && pParent)
    {
        pParent->AddChild(p);
        p->Release();
    }
    return p;
}

// Sets a single-valued container field to a new object it then owns.
template <class T, class F>
T* Attach(F& field)
{
    T* p = New<T>();
    if (p)
    {
        field.Set(p);
        p->Release();
    }
    return p;
}

// An image of one level of A8R8G8B8 texels (bytes red, green, blue,
// alpha), filled by fnTexel(x, y, rgba) with image row 0 at texture v 0.
template <class F>
XImage* NewImage(uint32_t uWidth, uint32_t uHeight, F fnTexel)
{
    XImage* pImage = New<XImage>();
    if (!pImage)
        return nullptr;
    pImage->m_eFormat = kImageFormat_A8R8G8B8;
    pImage->m_uWidth = static_cast<uint16_t>(uWidth);
    pImage->m_uHeight = static_cast<uint16_t>(uHeight);
    pImage->m_uMipLevels = 1;
    *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, 1) = 0;
    uint8_t* p = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, uWidth * uHeight * 4);
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
            fnTexel(x, y, p + 4 * (y * uWidth + x));
    return pImage;
}

// Gives the shader a first texture stage showing the image, and drops the
// caller's reference to the image.
void AddTexture(XSimpleShader* pShader, XImage* pImage, uint32_t eFilter)
{
    XTextureMap* pMap = pImage ? New<XTextureMap>() : nullptr;
    if (pMap)
    {
        pMap->m_pTexture.Set(pImage);
        pMap->m_eMagFilter = eFilter;
        pMap->m_eMinFilter = eFilter;
        pMap->m_eMipFilter = kFilterModeNone;
        pMap->m_eAddressModeS = kAddressModeClamp;
        pMap->m_eAddressModeT = kAddressModeClamp;
        QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
        pMap->Release();
    }
    if (pImage)
        pImage->Release();
}

template <class T>
T* AddAttribute(XSimpleShader* pShader)
{
    T* p = New<T>();
    if (p)
    {
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);
        p->Release();
    }
    return p;
}

// The glyph texel of code c at (gx, gy) of its cell, gy 0 the top row:
// its alpha (the colour is white).
uint8_t GlyphAlpha(uint32_t c, uint32_t gx, uint32_t gy)
{
    const float dx = static_cast<float>(gx) - 3.5f, dy = static_cast<float>(gy) - 3.5f;
    if (c == kDotGlyph)
    {
        const float f = 1.0f - std::sqrt(dx * dx + dy * dy) / 4.0f;
        return static_cast<uint8_t>(255.0f * std::clamp(f, 0.0f, 1.0f));
    }
    if (c == kDiamondGlyph)
        return std::fabs(dx) + std::fabs(dy) <= 4.0f ? 255 : 0;
    if (gx < 1 || gx > 5 || gy > 6)
        return 0;
    for (const Letter& letter : c_aLetters)
        if (static_cast<unsigned char>(letter.c) == c)
            return (letter.auRows[gy] >> (5 - gx)) & 1u ? 255 : 0;
    return 0;
}

// The demo font: a texture font whose glyphs are blended over what lies
// below (or added to it), drawn without depth and without lighting.
XTexFont* NewFont(bool bAdditive)
{
    XTexFont* pFont = New<XTexFont>();
    if (!pFont)
        return nullptr;
    // A glyph's top row is at the high v of its cell: the quads put v + dv
    // at the top.
    XImage* pImage = NewImage(kFontWidth, kFontHeight, [](uint32_t x, uint32_t y, uint8_t* pTexel) {
        const uint32_t c = (y / kCell) * (kFontWidth / kCell) + x / kCell;
        pTexel[0] = pTexel[1] = pTexel[2] = 255;
        pTexel[3] = GlyphAlpha(c, x % kCell, kCell - 1 - y % kCell);
    });
    AddTexture(pFont, pImage, kFilterModeNearest);
    constexpr uint32_t nCodes = (kFontWidth / kCell) * (kFontHeight / kCell);
    auto* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XTexFont::m_CharCoords, nullptr, nCodes);
    auto* pSizes = QorMFGetWritableData<XVector2f>(pFont, &XTexFont::m_CharSizes, nullptr, nCodes);
    const float fDu = static_cast<float>(kCell) / kFontWidth, fDv = static_cast<float>(kCell) / kFontHeight;
    for (uint32_t c = 0; c < nCodes; ++c)
    {
        pCoords[c] = XCoord2f{static_cast<float>(c % (kFontWidth / kCell)) * fDu,
                              static_cast<float>(c / (kFontWidth / kCell)) * fDv};
        pSizes[c] = XVector2f{fDu, fDv};
    }
    if (auto* pBlend = AddAttribute<XBlendModeGL>(pFont))
    {
        pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
        pBlend->m_eDestFactor = bAdditive ? kBlendFactorOne : kBlendFactorOneMinusSrcAlpha;
    }
    if (auto* pDepth = AddAttribute<XDepthTest>(pFont))
        pDepth->m_bEnable = false;
    if (auto* pWrite = AddAttribute<XZBufferWriteEnable>(pFont))
        pWrite->m_bEnable = false;
    if (auto* pCull = AddAttribute<XCullFace>(pFont))
        pCull->m_eCullMode = kCullModeOff;
    AddAttribute<XLightingEnable>(pFont); // off
    return pFont;
}

// A shape of the geometry drawn with the shader; the shape holds both.
XShape* AddShape(XInteriorNode* pParent, const char* pszName, XContainer* pShader, XContainer* pGeometry,
                 bool bBlended)
{
    XShape* pShape = AddNew<XShape>(pParent);
    if (!pShape)
        return nullptr;
    pShape->m_strName = pszName;
    pShape->m_pShader.Set(pShader);
    pShape->m_pGeometry.Set(pGeometry);
    pShape->m_uFlags = bBlended ? (1u << 1) : 0u;
    return pShape;
}

// ---- the cube ----
// Six faces of four corners each, with their own normals and the whole
// texture on every face; two triangles a face, counter-clockwise outside.
XIndexedTriangleSet* NewCube(float fHalf)
{
    auto* pCube = New<XIndexedTriangleSet>();
    if (!pCube)
        return nullptr;
    struct Face
    {
        XNormal3f n, u, v; // outward normal, the face's right and up
    };
    static const Face c_aFaces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    auto* pCoords = Attach<XCoord3fSet>(pCube->m_pCoordSet);
    auto* pNormals = Attach<XNormal3fSet>(pCube->m_pNormalSet);
    auto* pTexCoords = Attach<XTexCoord2fSet>(pCube->m_pTexCoordSet);
    auto* pIndices = Attach<XIndexSet>(pCube->m_pIndexSet);
    if (!pCoords || !pNormals || !pTexCoords || !pIndices)
        return pCube;
    auto* pC = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 24);
    auto* pN = QorMFGetWritableData<XNormal3f>(pNormals, &XNormal3fSet::m_Elements, nullptr, 24);
    auto* pT = QorMFGetWritableData<XCoord2f>(pTexCoords, &XTexCoord2fSet::m_Elements, nullptr, 24);
    auto* pI = QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, 36);
    static const float c_aCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint16_t f = 0; f < 6; ++f)
    {
        const Face& face = c_aFaces[f];
        for (int k = 0; k < 4; ++k)
        {
            const float a = c_aCorner[k][0], b = c_aCorner[k][1];
            const int i = f * 4 + k;
            pC[i] = XCoord3f{fHalf * (face.n.x + a * face.u.x + b * face.v.x),
                             fHalf * (face.n.y + a * face.u.y + b * face.v.y),
                             fHalf * (face.n.z + a * face.u.z + b * face.v.z)};
            pN[i] = face.n;
            pT[i] = XCoord2f{0.5f * (a + 1.0f), 0.5f * (b + 1.0f)};
        }
        const uint16_t o = static_cast<uint16_t>(f * 4);
        const uint16_t aTri[6] = {o, static_cast<uint16_t>(o + 1), static_cast<uint16_t>(o + 2),
                                  o, static_cast<uint16_t>(o + 2), static_cast<uint16_t>(o + 3)};
        std::memcpy(pI + f * 6, aTri, sizeof aTri);
    }
    pCube->m_uPrimitiveCount = 12;
    return pCube;
}

// The cube's look: a checker of the two texture colours, modulated by
// fixed-function lighting of a white material.
XSimpleShader* NewCubeShader()
{
    auto* pShader = New<XSimpleShader>();
    if (!pShader)
        return nullptr;
    XImage* pImage = NewImage(64, 64, [](uint32_t x, uint32_t y, uint8_t* pTexel) {
        const uint8_t* pColour = ((x / 16) + (y / 16)) % 2 ? DemoScene::kTextureB : DemoScene::kTextureA;
        std::memcpy(pTexel, pColour, 3);
        pTexel[3] = 255;
    });
    AddTexture(pShader, pImage, kFilterModeLinear);
    if (auto* pMaterial = AddAttribute<XMaterial>(pShader))
    {
        pMaterial->m_Diffuse = XColor4f{1.0f, 1.0f, 1.0f, 1.0f};
        pMaterial->m_Ambient = XColor4f{1.0f, 1.0f, 1.0f, 1.0f};
    }
    if (auto* pLighting = AddAttribute<XLightingEnable>(pShader))
        pLighting->m_bEnable = true;
    AddAttribute<XDepthTest>(pShader); // on, less or equal
    if (auto* pCull = AddAttribute<XCullFace>(pShader))
        pCull->m_eCullMode = kCullModeBack;
    return pShader;
}

// ---- the fountain ----
XAnimChannel* NewConstantChannel(float fValue)
{
    XAnimChannel* pChannel = New<XAnimChannel>();
    if (!pChannel)
        return nullptr;
    pChannel->m_ePreInfinity = kInfinityConstant;
    pChannel->m_ePostInfinity = kInfinityConstant;
    pChannel->m_bIsLinear = true;
    // One key: time, value, then flat in and out tangents.
    const float aKey[6] = {0.0f, fValue, 1.0f, 0.0f, 1.0f, 0.0f};
    std::copy(aKey, aKey + 6, QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr, 6));
    return pChannel;
}

void SetChannel(QorCtrMember& field, float fValue)
{
    if (XAnimChannel* p = NewConstantChannel(fValue))
    {
        field.Set(p);
        p->Release();
    }
}

// An endless emitter throwing particles up in a cone that gravity pulls
// back; they die when they fall to the emitter's height.
XPfxEmitter* NewFountainEmitter()
{
    XPfxEmitter* pEmitter = New<XPfxEmitter>();
    if (!pEmitter)
        return nullptr;
    pEmitter->m_uMaxParticles = 256;
    if (auto* pEmission = Attach<XPfxBasicEmission>(pEmitter->m_pEmissionModule))
    {
        pEmission->m_fMinLifeSpan = 1.6f;
        pEmission->m_fMaxLifeSpan = 2.0f;
        pEmission->m_fMinSpread = 0.0f;
        pEmission->m_fMaxSpread = 0.25f;
        SetChannel(pEmission->m_pEmissionRateCurve, 90.0f);
        SetChannel(pEmission->m_pMinVelocityCurve, 2.4f);
        SetChannel(pEmission->m_pMaxVelocityCurve, 3.0f);
    }
    if (auto* pGravity = New<XPfxGravityModule>())
    {
        pGravity->m_Gravity = XCoord4f{0.0f, -2.6f, 0.0f, 0.0f};
        pGravity->m_fFloor = -0.05f;
        pGravity->m_bDieAtFloor = true;
        QorMFAppendRef(pEmitter, &XPfxEmitter::m_Modules, pGravity);
        pGravity->Release();
    }
    return pEmitter;
}

IXCamera* NewCamera()
{
    IXCamera* p = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&p))))
        return nullptr;
    return p;
}

template <class T>
void ReleaseHeld(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
} // namespace

DemoScene::DemoScene() = default;

DemoScene::~DemoScene()
{
    Clear();
}

void DemoScene::Clear()
{
    ReleaseHeld(m_pParticles);
    ReleaseHeld(m_pCubeTurn);
    ReleaseHeld(m_pEmitter);
    ReleaseHeld(m_pEffect);
    ReleaseHeld(m_pSceneCamera);
    ReleaseHeld(m_pHudCamera);
    if (m_pScript)
    {
        // The layers are emptied: whoever still holds the script (the
        // render manager, until it is given the next one) must not pass
        // this content on to a script built after it.
        for (uint32_t i = 0; i < m_pScript->GetNumLayers(); ++i)
            if (XInteriorNode* pNode = m_pScript->GetLayer(i)->GetNode())
                QorMFRemoveRefs(pNode, &XInteriorNode::m_Children, 0, pNode->GetChildCount());
        m_pScript->Release();
        m_pScript = nullptr;
    }
}

bool DemoScene::Build(int32_t nWidth, int32_t nHeight)
{
    Clear();
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    m_pScript = new SceneScript(static_cast<int16_t>(std::min(nWidth, 32767)),
                                static_cast<int16_t>(std::min(nHeight, 32767)));
    m_pScript->AddRef();
    if (XFAILED(m_pScript->Parse(c_szScript)) || !BuildContent(nWidth, nHeight))
    {
        Clear();
        return false;
    }
    Update(0.0f);
    return true;
}

bool DemoScene::BuildContent(int32_t nWidth, int32_t nHeight)
{
    SceneLayer* pScene = m_pScript->FindLayer("Main:Scene");
    SceneLayer* pEffects = m_pScript->FindLayer("Main:Effects");
    SceneLayer* pHud = m_pScript->FindLayer("Main:Hud");
    m_pSceneCamera = NewCamera();
    m_pHudCamera = NewCamera();
    if (!pScene || !pEffects || !pHud || !pScene->GetNode() || !pEffects->GetNode() || !pHud->GetNode() ||
        !m_pSceneCamera || !m_pHudCamera)
        return false;
    const float fW = static_cast<float>(nWidth), fH = static_cast<float>(nHeight);

    // A perspective view down -z from 6 units away: at the origin's depth
    // the window spans 2.4 units each way up and down.
    constexpr float fSlope = 0.4f;
    const float fAspect = fW / fH;
    m_pSceneCamera->SetFrustum({-fSlope * fAspect, fSlope * fAspect, -fSlope, fSlope, 1.0f, 50.0f, 0});
    m_pSceneCamera->SetPosition(0.0f, 0.0f, 6.0f);
    m_pSceneCamera->SetTarget(0.0f, 0.0f, 0.0f);
    m_pSceneCamera->SetUp(0.0f, 1.0f, 0.0f);
    pScene->SetCamera(m_pSceneCamera);
    pEffects->SetCamera(m_pSceneCamera);
    // The overlay is in pixels from the bottom left.
    m_pHudCamera->SetFrustum({0.0f, fW, 0.0f, fH, -1.0f, 1.0f, 1});
    XMatrix4f identity = c_IdentityMatrix4f;
    m_pHudCamera->GetViewMatrix();
    m_pHudCamera->SetViewMatrix(identity);
    pHud->SetCamera(m_pHudCamera);
    // Where the fractions of the window lie at the origin's depth.
    const float fHalfH = 6.0f * fSlope, fHalfW = fHalfH * fAspect;
    auto WorldX = [&](float f) { return (2.0f * f - 1.0f) * fHalfW; };
    auto WorldY = [&](float f) { return (1.0f - 2.0f * f) * fHalfH; };

    // The cube, under a light scope whose light shines along the cube's
    // own +z: the face that looks that way is lit fully, the others by the
    // ambient part.
    XGroup* pLit = AddNew<XGroup>(pScene->GetNode());
    auto* pScope = pLit ? New<XLightScope>() : nullptr;
    auto* pLight = New<XDirectionalLight>();
    if (!pScope || !pLight)
    {
        ReleaseHeld(pScope);
        ReleaseHeld(pLight);
        return false;
    }
    pLight->m_AmbientColor = XColor3f{0.35f, 0.35f, 0.35f};
    pLight->m_DiffuseColor = XColor3f{0.75f, 0.75f, 0.75f};
    QorMFAppendRef(pScope, &XLightScope::m_Lights, pLight);
    pLight->Release();
    pLit->SetCore(pScope);
    pScope->Release();
    XGroup* pPlaced = AddNew<XGroup>(pLit);
    auto* pPlace = XTransform::Create();
    if (!pPlaced || !pPlace)
    {
        ReleaseHeld(pPlace);
        return false;
    }
    pPlace->SetTranslate(WorldX(0.5f * (kCubeArea.fLeft + kCubeArea.fRight)),
                         WorldY(0.5f * (kCubeArea.fTop + kCubeArea.fBottom)), 0.0f);
    pPlaced->SetCore(pPlace);
    pPlace->Release();
    XGroup* pTurned = AddNew<XGroup>(pPlaced);
    m_pCubeTurn = XTransform::Create();
    if (!pTurned || !m_pCubeTurn)
        return false;
    pTurned->SetCore(m_pCubeTurn);
    XSimpleShader* pCubeShader = NewCubeShader();
    XIndexedTriangleSet* pCube = NewCube(0.55f);
    XShape* pCubeShape = pCubeShader && pCube ? AddShape(pTurned, "Cube", pCubeShader, pCube, false) : nullptr;
    ReleaseHeld(pCubeShader);
    ReleaseHeld(pCube);
    if (!pCubeShape)
        return false;

    // The fountain: its particles are the font's dot, blended additively.
    XTexFont* pFountainShader = NewFont(true);
    m_pParticles = New<XParticleSet>();
    m_pEffect = New<XPfxEffect>();
    m_pEmitter = NewFountainEmitter();
    XGroup* pFountain = AddNew<XGroup>(pEffects->GetNode());
    auto* pFountainPlace = XTransform::Create();
    bool bFountain = pFountainShader && m_pParticles && m_pEffect && m_pEmitter && pFountain && pFountainPlace;
    if (bFountain)
    {
        const float fBottom = WorldY(kFountainArea.fBottom) + 0.15f;
        pFountainPlace->SetTranslate(WorldX(0.5f * (kFountainArea.fLeft + kFountainArea.fRight)), fBottom, 0.0f);
        pFountain->SetCore(pFountainPlace);
        bFountain = AddShape(pFountain, "Fountain", pFountainShader, m_pParticles, true) != nullptr;
        QorMFAppendRef(m_pEffect, &XPfxEffect::m_Emitters, m_pEmitter);
        m_pEffect->Reset();
        m_pEffect->ApplyPosition();
    }
    ReleaseHeld(pFountainShader);
    ReleaseHeld(pFountainPlace);

    // The overlay: the title at the top left and five sprites along the
    // bottom, both of the font.
    XTexFont* pFont = NewFont(false);
    auto* pTitle = New<XScreenText>();
    auto* pSprites = New<XSpriteSet>();
    bool bHud = pFont && pTitle && pSprites;
    if (bHud)
    {
        const uint16_t uSize = static_cast<uint16_t>(std::max(16.0f, fH / 15.0f));
        *QorMFGetWritableData<XString>(pTitle, &XScreenText::m_Text, nullptr, 1) = GetTitle();
        *QorMFGetWritableData<XCoord2f>(pTitle, &XScreenText::m_Position, nullptr, 1) =
            XCoord2f{static_cast<float>(uSize) / 2, static_cast<float>(uSize) / 2};
        *QorMFGetWritableData<uint16_t>(pTitle, &XScreenText::m_FontSize, nullptr, 1) = uSize;
        *QorMFGetWritableData<XColor4f>(pTitle, &XScreenText::m_Color, nullptr, 1) =
            XColor4f{kTitle[0] / 255.0f, kTitle[1] / 255.0f, kTitle[2] / 255.0f, 1.0f};
        bHud = AddShape(pHud->GetNode(), "Title", pFont, pTitle, true) != nullptr;

        constexpr uint32_t nSprites = 5;
        auto* pFrames = QorMFGetWritableData<uint8_t>(pSprites, &XSpriteSet::m_FrameNumber, nullptr, nSprites);
        auto* pPositions = QorMFGetWritableData<XCoord3f>(pSprites, &XSpriteSet::m_Position, nullptr, nSprites);
        auto* pEnables = QorMFGetWritableData<uint8_t>(pSprites, &XSpriteSet::m_Enable, nullptr, nSprites);
        const float fHalf = std::max(6.0f, fH / 40.0f);
        *QorMFGetWritableData<XVector2f>(pSprites, &XSpriteSet::m_Size, nullptr, 1) = XVector2f{fHalf, fHalf};
        *QorMFGetWritableData<XColor4ub>(pSprites, &XSpriteSet::m_Color, nullptr, 1) =
            XColor4ub{kSprite[0], kSprite[1], kSprite[2], 255};
        const float fY = fH * (1.0f - 0.5f * (kSpriteArea.fTop + kSpriteArea.fBottom));
        const float fLeft = fW * kSpriteArea.fLeft + fHalf, fRight = fW * kSpriteArea.fRight - fHalf;
        for (uint32_t i = 0; i < nSprites; ++i)
        {
            pFrames[i] = kDiamondGlyph;
            pPositions[i] = XCoord3f{fLeft + (fRight - fLeft) * static_cast<float>(i) / (nSprites - 1), fY, 0.0f};
            pEnables[i] = 1;
        }
        bHud = bHud && AddShape(pHud->GetNode(), "Sprites", pFont, pSprites, true) != nullptr;
    }
    ReleaseHeld(pTitle);
    ReleaseHeld(pSprites);
    ReleaseHeld(pFont);
    return bFountain && bHud;
}

void DemoScene::Update(float fSeconds)
{
    if (m_pCubeTurn)
        m_pCubeTurn->SetRotate(0.45f, -0.6f + 0.5f * fSeconds, 0.0f);
    if (m_pEffect)
    {
        m_pEffect->Update(fSeconds);
        CopyParticles();
    }
}

void DemoScene::CopyParticles()
{
    const int32_t nLast = m_pEmitter->GetLastActiveParticle();
    const uint32_t nCount = nLast >= 0 ? static_cast<uint32_t>(nLast) + 1 : 0;
    uint32_t nPositions = 0, nScales = 0;
    const auto* pPositions = QorMFGetData<XCoord4f>(m_pEmitter, &XPfxEmitter::m_Positions, &nPositions);
    const auto* pScales = QorMFGetData<XCoord4f>(m_pEmitter, &XPfxEmitter::m_Scales, &nScales);
    const uint32_t n = std::min({nCount, nPositions, nScales});
    auto* pOut = QorMFGetWritableData<XCoord4f>(m_pParticles, &XParticleSet::m_PositionSize, nullptr, n);
    auto* pColours = QorMFGetWritableData<XColor4f>(m_pParticles, &XParticleSet::m_Color, nullptr, n);
    const XColor4f colour = {kParticle[0] / 255.0f, kParticle[1] / 255.0f, kParticle[2] / 255.0f, 1.0f};
    for (uint32_t i = 0; i < n; ++i)
    {
        // The fourth value of a position is the particle's age, 0 at birth
        // and 1 at death: it fades as it ages.
        pOut[i] = XCoord4f{pPositions[i].x, pPositions[i].y, pPositions[i].z, 0.09f * pScales[i].x};
        pColours[i] = colour;
        pColours[i].a = std::clamp(1.25f - pPositions[i].w, 0.0f, 1.0f);
    }
    m_pParticles->SetChanged();
}
