// The bundles: object archives whose root list holds the resource
// descriptors, made from real descriptor and container objects and saved by
// the engine's binary object writer. What each bundle holds is read from a
// content list (Bundles.txt, ThemeBundles.txt).
#include <algorithm>
#include <cstring>

#include "grubs/frontend/HowToPlayTables.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/FontPages.h"
#include "qordatagen/Pictures.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xmath/XColor.h"
#include "xrm/GRM_Defines.h"
#include "grubs/framework/GameApp.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextDescriptor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

using Script::Datum;

namespace DataGen
{
namespace
{
const char* const c_BootBundles[] = {"Startup", "core",    "font",            "BootGui", "SuperBundle",
                                     "Gui",     "In-Game", "WeaponParticles", "Weapons", "GuiBackMain", "Editor"};
const char* const c_ThemeBundles[] = {"Meadow",        "MeadowExtras", "MeadowLandscape", "MeadowPreview",
                                      "CommonPreview", "PlayableIntro"};

std::string BundlePath(const std::string& strName)
{
    return "DataPC/Bundles/" + strName + ".bdl";
}

template <size_t N> std::vector<std::string> PathsOf(const char* const (&names)[N])
{
    std::vector<std::string> paths;
    for (const char* pszName : names)
        paths.push_back(BundlePath(pszName));
    return paths;
}

// A texture binding of the image, as every shader of these resources has.
XPsTextureReference* NewTextureReference(XImage* pImage)
{
    XOglTextureMap* pMap = QorCreateInstance<XOglTextureMap>();
    pMap->m_pTexture.Set(pImage);
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    pReference->m_pTextureMap.Set(pMap);
    return pReference;
}

XImage* NewImage(const char* pszName, uint32_t eFormat, uint16_t uWidth, uint16_t uHeight)
{
    XImage* pImage = QorCreateInstance<XImage>();
    pImage->m_strName = pszName;
    pImage->m_uWidth = uWidth;
    pImage->m_uHeight = uHeight;
    pImage->m_uMipLevels = 1;
    pImage->m_eFormat = eFormat;
    if (XFAILED(XImage::AllocateMipLevels(pImage)))
    {
        pImage->AddRef();
        pImage->Release();
        return nullptr;
    }
    return pImage;
}

uint8_t Blend(uint8_t a, uint8_t b, uint32_t uRow, uint32_t uRows)
{
    if (uRows <= 1)
        return a;
    return static_cast<uint8_t>((a * (uRows - 1 - uRow) + b * uRow + (uRows - 1) / 2) / (uRows - 1));
}

// The image of a vertical gradient, as a font shader over it: what a
// bitmap and a sprite set entry both draw with. Null (reported) when the
// entry has no usable size or colours.
XPsTexFont* NewGradientShader(Context& context, const Datum* pEntry, const char* pszWhat, bool bBottomFirst,
                              uint32_t* puWidth, uint32_t* puHeight)
{
    uint32_t uWidth = 0, uHeight = 0;
    XColor4ub top = {}, bottom = {};
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    // A "Picture" entry is drawn by the named painter instead, at its size.
    XString strPicture;
    if (XSUCCEEDED(Script::ToString(pEntry, "?Picture", &strPicture)) && !strPicture.IsEmpty())
    {
        Picture picture;
        XImage* pImage = PaintNamedPicture(context, static_cast<const char*>(strPicture), pEntry, &picture)
                             ? NewImageOf(picture, pszName)
                             : nullptr;
        if (!pImage)
        {
            context.Error(std::string(pszWhat) + " " + pszName + " has no picture");
            return nullptr;
        }
        XPsTexFont* pShader = QorCreateInstance<XPsTexFont>();
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, NewTextureReference(pImage));
        *puWidth = static_cast<uint32_t>(picture.nWidth);
        *puHeight = static_cast<uint32_t>(picture.nHeight);
        return pShader;
    }
    if (XFAILED(Script::ToNumber(pEntry, "Width", &uWidth)) || XFAILED(Script::ToNumber(pEntry, "Height", &uHeight)) ||
        XFAILED(Script::ToColour(pEntry, "Top", &top)) || XFAILED(Script::ToColour(pEntry, "Bottom", &bottom)) ||
        uWidth == 0 || uHeight == 0 || uWidth > 4096 || uHeight > 4096)
    {
        context.Error(std::string(pszWhat) + " " + pszName + " has no usable size or colours");
        return nullptr;
    }
    XImage* pImage = NewImage(pszName, kImageFormat_A8R8G8B8, static_cast<uint16_t>(uWidth), static_cast<uint16_t>(uHeight));
    if (!pImage)
    {
        context.Error(std::string("cannot lay out the image of ") + pszName);
        return nullptr;
    }
    uint32_t nBytes = 0;
    uint8_t* pPixels = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, &nBytes, pImage->m_Data.GetCount());
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            // The engine's 32-bit images lie in memory as red, green, blue,
            // alpha bytes (so the image loaders and the texture upload).
            // A sprite set's row 0 is its bottom row, as the sprite renderer
            // samples it (1 - v at the top; the painted pictures are stored
            // so too): its top colour is the last row's. A bitmap is a
            // texture its program samples with v from the row given first
            // (the land's from the world's top): its top colour is row 0's.
            uint8_t* p = pPixels + (static_cast<size_t>(y) * uWidth + x) * 4;
            const uint32_t uFromTop = bBottomFirst ? uHeight - 1 - y : y;
            p[0] = Blend(top.r, bottom.r, uFromTop, uHeight);
            p[1] = Blend(top.g, bottom.g, uFromTop, uHeight);
            p[2] = Blend(top.b, bottom.b, uFromTop, uHeight);
            p[3] = Blend(top.a, bottom.a, uFromTop, uHeight);
        }
    XImage::ComputeAlphaClass(pImage);
    XPsTexFont* pShader = QorCreateInstance<XPsTexFont>();
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, NewTextureReference(pImage));
    *puWidth = uWidth;
    *puHeight = uHeight;
    return pShader;
}

// A single-frame bitmap of a vertical gradient.
XBitmapDescriptor* NewGradientBitmap(Context& context, const Datum* pEntry)
{
    uint32_t uWidth = 0, uHeight = 0;
    XPsTexFont* pShader = NewGradientShader(context, pEntry, "the bitmap", false, &uWidth, &uHeight);
    if (!pShader)
        return nullptr;
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XBitmapDescriptor* pBitmap = QorCreateInstance<XBitmapDescriptor>();
    pBitmap->SetResourceId(pszName);
    pBitmap->SetImageSize(static_cast<uint16_t>(uWidth), static_cast<uint16_t>(uHeight));
    pBitmap->SetFrames(1, 1, static_cast<uint16_t>(uWidth), static_cast<uint16_t>(uHeight), 1);
    pBitmap->SetShader(pShader);
    return pBitmap;
}

// A one-frame sprite set of a vertical gradient: the whole image is its
// only frame, drawn by a sprite node under a single shape in a group, as
// the sprite set loader expects.
XSpriteSetDescriptor* NewGradientSpriteSet(Context& context, const Datum* pEntry)
{
    uint32_t uWidth = 0, uHeight = 0;
    XPsTexFont* pShader = NewGradientShader(context, pEntry, "the sprite set", true, &uWidth, &uHeight);
    if (!pShader)
        return nullptr;
    QorMFGetWritableData<XCoord2f>(pShader, &XPsTexFont::m_CharCoords, nullptr, 1)[0] = {0.0f, 0.0f};
    QorMFGetWritableData<XVector2f>(pShader, &XPsTexFont::m_CharSizes, nullptr, 1)[0] = {1.0f, 1.0f};
    // Blended by the sprites' alpha: a label box fades with its text, and a
    // box faded out to nothing is not drawn as a solid box.
    XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    QorSetAttribute(pShader, pBlend);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_pGeometry.Set(QorCreateInstance<XSpriteSet>());
    pShape->m_pShader.Set(pShader);
    XGroup* pGroup = QorCreateInstance<XGroup>();
    pGroup->AddChild(pShape);
    XSpriteSetDescriptor* pSprites = QorCreateInstance<XSpriteSetDescriptor>();
    pSprites->SetResourceId(TextOf(pEntry->GetValue().GetText()));
    pSprites->SetFrames(1, 1, static_cast<uint16_t>(uWidth), static_cast<uint16_t>(uHeight), 1);
    pSprites->m_pGroup.Set(pGroup);
    pSprites->m_pShape.Set(pShape);
    return pSprites;
}

template <class T, class C, class M> void SetArray(C* pCtr, M C::*pField, const std::vector<T>& values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), p);
}

// The text resource: one page of glyphs. Glyph sizes are texture units of
// the page; the design scale turns them into half extents in ems, and the
// bearings and advances are ems.
XTextDescriptor* NewFontText(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    uint32_t uPixelSize = 0, uPageSize = 0;
    if (XFAILED(Script::ToNumber(pEntry, "PixelSize", &uPixelSize)) ||
        XFAILED(Script::ToNumber(pEntry, "PageSize", &uPageSize)) || uPixelSize < 4 || uPixelSize > 256 ||
        uPageSize < 64 || uPageSize > 4096)
    {
        context.Error(std::string("the text resource ") + pszName + " has no usable sizes");
        return nullptr;
    }
    RasterPage raster;
    std::string strError;
    if (!RasterisePage(context.GetSettings().strFontPath, uPixelSize, uPageSize, &raster, &strError))
    {
        context.Error(strError);
        return nullptr;
    }
    XImage* pImage = NewImage("FontPage0", kImageFormat_A8, static_cast<uint16_t>(uPageSize), static_cast<uint16_t>(uPageSize));
    if (!pImage)
    {
        context.Error("cannot lay out the font page");
        return nullptr;
    }
    // The page is stored bottom row first, as the texture upload takes an
    // image's first row for its bottom: the renderer samples a glyph whose
    // tables place it v from the page's top between 1 - v - h and 1 - v.
    uint32_t nBytes = 0;
    uint8_t* pPixels = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, &nBytes, pImage->m_Data.GetCount());
    if (nBytes < raster.coverage.size() || raster.coverage.size() != static_cast<size_t>(uPageSize) * uPageSize)
    {
        context.Error("the font page's coverage does not fill its image");
        pImage->AddRef();
        pImage->Release();
        return nullptr;
    }
    for (uint32_t uRow = 0; uRow < uPageSize; ++uRow)
        std::memcpy(pPixels + static_cast<size_t>(uRow) * uPageSize,
                    raster.coverage.data() + static_cast<size_t>(uPageSize - 1 - uRow) * uPageSize, uPageSize);
    XImage::ComputeAlphaClass(pImage);

    const float fPage = static_cast<float>(uPageSize);
    const float fEm = static_cast<float>(uPixelSize);
    XPsMultiTexFontPage* pPage = QorCreateInstance<XPsMultiTexFontPage>();
    std::vector<uint16_t> pageMap, codes;
    std::vector<XCoord2f> coords;
    std::vector<XVector2f> sizes, bearings;
    std::vector<float> advances;
    std::vector<uint16_t> ascii(256, 0);
    for (size_t i = 0; i < raster.glyphs.size(); ++i)
    {
        const RasterGlyph& g = raster.glyphs[i];
        pageMap.push_back(static_cast<uint16_t>(g.cUnicode));
        codes.push_back(static_cast<uint16_t>(i)); // page 0, slot i
        coords.push_back({static_cast<float>(g.uX) / fPage, static_cast<float>(g.uY) / fPage});
        sizes.push_back({static_cast<float>(g.uWidth) / fPage, static_cast<float>(g.uHeight) / fPage});
        bearings.push_back({(g.fLeft + static_cast<float>(g.uWidth) / 2.0f) / fEm,
                            (g.fTop - static_cast<float>(g.uHeight) / 2.0f) / fEm});
        advances.push_back(g.fAdvance / fEm);
        if (g.cUnicode < 256)
            ascii[g.cUnicode] = static_cast<uint16_t>(i);
    }
    SetArray(pPage, &XPsMultiTexFontPage::m_CharacterMap, pageMap);
    SetArray(pPage, &XPsMultiTexFontPage::m_GlyphCoords, coords);
    SetArray(pPage, &XPsMultiTexFontPage::m_GlyphSizes, sizes);
    SetArray(pPage, &XPsMultiTexFontPage::m_Bearings, bearings);
    SetArray(pPage, &XPsMultiTexFontPage::m_Advances, advances);
    QorMFAppendRef(pPage, &XPsShaderInstance::m_Textures, NewTextureReference(pImage));
    // Text lies on the panel it labels, in the same plane: by depth it would
    // win or lose against the panel by rounding, which moves with the
    // camera. It draws over whatever its layer drew before it (the layer's
    // order is the layout's), leaves the depth alone and is blended by its
    // alpha.
    XDepthTest* pDepth = QorCreateInstance<XDepthTest>();
    pDepth->m_bEnable = true;
    pDepth->m_eCompareFunction = kCompareFunctionAlways;
    QorSetAttribute(pPage, pDepth);
    XZBufferWriteEnable* pDepthWrite = QorCreateInstance<XZBufferWriteEnable>();
    pDepthWrite->m_bEnable = false;
    QorSetAttribute(pPage, pDepthWrite);
    XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    QorSetAttribute(pPage, pBlend);
    XCullFace* pCull = QorCreateInstance<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pPage, pCull);

    XPsMultiTexFont* pFont = QorCreateInstance<XPsMultiTexFont>();
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages, pPage);
    SetArray(pFont, &XPsMultiTexFont::m_CharacterMap, codes);
    SetArray(pFont, &XPsMultiTexFont::m_AsciiMap, ascii);
    // A glyph of w texture units is w * page / em ems wide: half of that is
    // its half extent.
    pFont->m_DesignScale = {fPage / (2.0f * fEm), fPage / (2.0f * fEm)};
    pFont->m_fAscent = raster.fAscent / fEm;
    pFont->m_fDescent = raster.fDescent / fEm;

    XGroup* pGroup = QorCreateInstance<XGroup>();
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_pShader.Set(pFont);
    pGroup->AddChild(pShape);
    XTextDescriptor* pText = QorCreateInstance<XTextDescriptor>();
    pText->AddRef();
    pText->SetResourceId(pszName);
    pText->SetTextGroup(pGroup);
    pText->SetColours({255, 255, 255, 255}, {0, 0, 0, 255});
    pText->LoadFrom(pText);
    pText->BuildUnicodeMap();
    return pText;
}

// A custom resource whose instances the game's callback of that name builds
// (its index in the callback table the string tables hold).
XCustomDescriptor* NewCustom(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XString strCallback;
    if (XFAILED(Script::ToString(pEntry, "InstanceCallback", &strCallback)))
    {
        context.Error(std::string("the custom resource ") + pszName + " names no instance callback");
        return nullptr;
    }
    const auto indexOf = [&](const XString& strName) {
        int32_t nIndex = -1;
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(GameApp::kResourceCallbackNames)); ++i)
            if (std::strcmp(GameApp::kResourceCallbackNames[i], strName) == 0)
                nIndex = i;
        if (nIndex < 0)
            context.Error(std::string("the custom resource ") + pszName + " names an unknown callback " +
                          static_cast<const char*>(strName));
        return nIndex;
    };
    const int32_t nIndex = indexOf(strCallback);
    // The callback that builds the resource's own scene, when it names one.
    XString strCreate;
    const int32_t nCreate =
        XSUCCEEDED(Script::ToString(pEntry, "CreateCallback", &strCreate)) ? indexOf(strCreate) : -1;
    if (nIndex < 0 || (!strCreate.IsEmpty() && nCreate < 0))
        return nullptr;
    XCustomDescriptor* pCustom = QorCreateInstance<XCustomDescriptor>();
    pCustom->SetResourceId(pszName);
    pCustom->SetCallbackIndices(nCreate, nIndex, -1);
    return pCustom;
}

// Writes the bundles the content list names; each must be one of the
// module's declared bundles (the context checks the paths).
bool WriteBundleList(Context& context, const char* pszContent)
{
    Datum* pList = context.LoadContent(pszContent);
    if (!pList)
        return false;
    bool bDone = true;
    uint32_t uCursor = 0;
    while (const Datum* pBundle = pList->FindNext("Bundle", &uCursor))
    {
        const std::string strBundle = TextOf(pBundle->GetValue().GetText());
        XObjectList* pObjects = QorCreateInstance<XObjectList>();
        pObjects->AddRef();
        for (int32_t i = 0; i < pBundle->GetCount() && bDone; ++i)
        {
            const Datum* pEntry = pBundle->GetChild(i);
            const std::string strKind = TextOf(pEntry->GetName().GetText());
            if (strKind == "Bitmap")
            {
                if (XBitmapDescriptor* pBitmap = NewGradientBitmap(context, pEntry))
                    pObjects->AddObject(GUID_GraphicalResource, pBitmap);
                else
                    bDone = false;
            }
            else if (strKind == "SpriteSet")
            {
                if (XSpriteSetDescriptor* pSprites = NewGradientSpriteSet(context, pEntry))
                    pObjects->AddObject(GUID_GraphicalResource, pSprites);
                else
                    bDone = false;
            }
            else if (strKind == "Custom")
            {
                if (XCustomDescriptor* pCustom = NewCustom(context, pEntry))
                    pObjects->AddObject(GUID_GraphicalResource, pCustom);
                else
                    bDone = false;
            }
            else if (strKind == "Mesh")
            {
                if (XMeshDescriptor* pMesh = NewSwayingMesh(context, pEntry))
                    pObjects->AddObject(GUID_GraphicalResource, pMesh);
                else
                    bDone = false;
            }
            else if (strKind == "Square" || strKind == "ParticleEffect" || strKind == "CameraActions" ||
                     strKind == "CameraFlight" || strKind == "GrubRig" || strKind == "LocatorPath" ||
                     strKind == "HudMesh")
            {
                XMeshDescriptor* pMesh = strKind == "GrubRig"         ? NewGrubRigMesh(context, pEntry)
                                         : strKind == "HudMesh"       ? NewHudMesh(context, pEntry)
                                         : strKind == "Square"        ? NewSquareMesh(context, pEntry)
                                         : strKind == "ParticleEffect" ? NewParticleEffect(context, pEntry)
                                         : strKind == "CameraActions"  ? NewCameraActionsMesh(context, pEntry)
                                         : strKind == "LocatorPath"    ? NewLocatorPathMesh(context, pEntry)
                                                                       : NewCameraFlightMesh(context, pEntry);
                if (pMesh && !context.HasFailed())
                    pObjects->AddObject(GUID_GraphicalResource, pMesh);
                else
                {
                    if (pMesh)
                    {
                        pMesh->AddRef();
                        pMesh->Release();
                    }
                    bDone = false;
                }
            }
            else if (strKind == "Text")
            {
                if (XTextDescriptor* pText = NewFontText(context, pEntry))
                {
                    pObjects->AddObject(GUID_GraphicalResource, pText);
                    pText->Release();
                }
                else
                    bDone = false;
            }
            else
            {
                context.Error(strBundle + ": unknown resource kind " + strKind);
                bDone = false;
            }
        }
        bDone = bDone && context.WriteArchive(BundlePath(strBundle), pObjects);
        pObjects->Release();
        if (!bDone)
            break;
    }
    pList->Release();
    return bDone;
}
} // namespace

XBitmapDescriptor* NewBundleBitmap(Context& context, const Datum* pEntry)
{
    return NewGradientBitmap(context, pEntry);
}

const std::vector<std::string>& GetBundleNames()
{
    static const std::vector<std::string> s_Names = [] {
        std::vector<std::string> names(std::begin(c_BootBundles), std::end(c_BootBundles));
        names.insert(names.end(), std::begin(c_ThemeBundles), std::end(c_ThemeBundles));
        return names;
    }();
    return s_Names;
}

std::vector<std::string> BootBundlePaths()
{
    return PathsOf(c_BootBundles);
}

// The how-to-play pages' pictures and the white behind their movies are
// squares of the "Gui" bundle, loaded whenever the front end is: one
// the pages' table names that is not there would leave a page blank.
static bool CheckHowToPlayImages(Context& context)
{
    Datum* pList = context.LoadContent("Bundles.txt");
    if (!pList)
        return false;
    std::vector<std::string> sprites;
    uint32_t uCursor = 0;
    while (const Datum* pBundle = pList->FindNext("Bundle", &uCursor))
        if (std::string(TextOf(pBundle->GetValue().GetText())) == "Gui")
            for (int32_t i = 0; i < pBundle->GetCount(); ++i)
                if (std::string(TextOf(pBundle->GetChild(i)->GetName().GetText())) == "Square")
                    sprites.push_back(TextOf(pBundle->GetChild(i)->GetValue().GetText()));
    pList->Release();
    std::vector<std::string> wanted = {"FE_MovieBacking"};
    for (uint32_t sec = 0; sec < HowToPlay::GetSectionCount(); ++sec)
        for (uint32_t p = 0; p < HowToPlay::GetPageCount(sec); ++p)
        {
            const HowToPlay::Page* pPage = HowToPlay::GetPage(sec, p);
            if (pPage->eKind == HowToPlay::kMedia_Images)
                for (uint32_t m = 0; m < HowToPlay::GetMediaCount(*pPage); ++m)
                    wanted.push_back(pPage->apszMedia[m]);
        }
    bool bAll = true;
    for (const std::string& name : wanted)
        if (std::find(sprites.begin(), sprites.end(), name) == sprites.end())
        {
            context.Error("Bundles.txt: the how-to-play picture \"" + name + "\" is no square of the Gui bundle");
            bAll = false;
        }
    return bAll;
}

bool WriteBootBundles(Context& context)
{
    return WriteBundleList(context, "Bundles.txt") && CheckHowToPlayImages(context);
}

std::vector<std::string> ThemeBundlePaths()
{
    return PathsOf(c_ThemeBundles);
}

bool WriteThemeBundles(Context& context)
{
    return WriteBundleList(context, "ThemeBundles.txt");
}
} // namespace DataGen
