// The theme backgrounds' data: "Background.txt" (the scene light when the
// background mesh has no light locator) and the small meshes the bundles
// list as "Mesh" entries: the background, foreground and water planes and
// the wind items, each an empty root that its one clip sways. A mesh with a
// "Backdrop" block (the theme's background) also holds the sky: one large
// rectangle far behind the land, its colour running from the block's "Top"
// to its "Bottom" with clouds across it, so that the match's window shows
// sky wherever no land, water or object stands. A mesh with a "Sea" block
// (the theme's water) holds the sea's surface.
#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xrm/XMeshDescriptor.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"
#include "xs/XS_Bound.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"
#include "xctr/XMFImpl.h"
#include "xmath/XColor.h"

#include <algorithm>
#include <cstring>

using Script::Datum;

namespace DataGen
{
namespace
{
XAnimCurve Sway(uint16_t uAttribute, float fLength, float fAmount)
{
    const float fSlope = fAmount / fLength;
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = uAttribute;
    curve.Keys = {{0.0f, 0.0f, 1.0f, fSlope, 1.0f, fSlope}, {fLength, fAmount, 1.0f, fSlope, 1.0f, fSlope}};
    return curve;
}

// Backdrop = { Left = ..; Right = ..; Bottom = ..; Top = ..; Depth = ..;
//              TopColour = {..}; BottomColour = {..}; }
// The sky's rectangle in the mesh's own space (the background stands at
// the land's middle, on the plane of play), graded from the bottom colour
// at the horizon to the top colour above, with clouds (SkyArt.cpp).
// Unlit and opaque: nothing is drawn behind it.
XShape* NewBackdrop(Context& context, const char* pszName, const Datum* pBlock)
{
    float l = 0.0f, r = 0.0f, b = 0.0f, t = 0.0f, z = 0.0f;
    XColor4ub top = {}, bottom = {};
    if (XFAILED(Script::ToNumber(pBlock, "Left", &l)) || XFAILED(Script::ToNumber(pBlock, "Right", &r)) ||
        XFAILED(Script::ToNumber(pBlock, "Bottom", &b)) || XFAILED(Script::ToNumber(pBlock, "Top", &t)) ||
        XFAILED(Script::ToNumber(pBlock, "Depth", &z)) || XFAILED(Script::ToColour(pBlock, "TopColour", &top)) ||
        XFAILED(Script::ToColour(pBlock, "BottomColour", &bottom)) || !(r > l) || !(t > b) || !(z < 0.0f))
    {
        context.Error(std::string("the backdrop of the mesh ") + pszName +
                      " needs Left < Right, Bottom < Top, a Depth behind the land and both colours");
        return nullptr;
    }
    return NewSky(context, l, r, b, t, z, top, bottom);
}

// Sea = { Left = ..; Right = ..; Back = ..; Front = ..;
//         WaterColour = {..}; SkyLowColour = {..}; SkyHighColour = {..}; }
// The water mesh's surface (SkyArt.cpp): from Back, behind the land and in
// front of the sky, to Front, past the camera.
XShape* NewSeaOf(Context& context, const char* pszName, const Datum* pBlock)
{
    float l = 0.0f, r = 0.0f, b = 0.0f, f = 0.0f;
    XColor4ub water = {}, low = {}, high = {};
    if (XFAILED(Script::ToNumber(pBlock, "Left", &l)) || XFAILED(Script::ToNumber(pBlock, "Right", &r)) ||
        XFAILED(Script::ToNumber(pBlock, "Back", &b)) || XFAILED(Script::ToNumber(pBlock, "Front", &f)) ||
        XFAILED(Script::ToColour(pBlock, "WaterColour", &water)) ||
        XFAILED(Script::ToColour(pBlock, "SkyLowColour", &low)) ||
        XFAILED(Script::ToColour(pBlock, "SkyHighColour", &high)) || !(r > l) || !(b < 0.0f) || !(f > 0.0f) ||
        (r - l) / 20.0f * 14.0f > 60000.0f)
    {
        context.Error(std::string("the sea of the mesh ") + pszName +
                      " needs Left < Right (at most 80000 apart), a Back behind the land, a Front before it and three colours");
        return nullptr;
    }
    return NewSea(context, l, r, b, f, water, low, high);
}
} // namespace

std::vector<std::string> BackgroundPaths()
{
    return {"commondata/Scripts/Background.txt"};
}

bool WriteBackground(Context& context)
{
    Datum* pDatum = context.LoadContent("Background.txt");
    if (!pDatum)
        return false;
    const bool bDone = context.WriteDatum("commondata/Scripts/Background.txt", pDatum);
    pDatum->Release();
    return bDone;
}

// Mesh = "Name" { Clip = "Idle"; ClipLength = 2.0; Locators = { Spot = { x = ..; y = ..; z = ..; } } }
XMeshDescriptor* NewSwayingMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = pEntry->GetValue().GetText();
    const char* pszClip = nullptr;
    if (!pszName || XFAILED(Script::AsText(pEntry, "Clip", &pszClip)) || !pszClip)
    {
        context.Error(std::string("the mesh ") + (pszName ? pszName : "") + " names no clip");
        return nullptr;
    }
    float fLength = 1.0f;
    Script::ToNumber(pEntry, "?ClipLength", &fLength);
    if (!(fLength > 0.0f))
        fLength = 1.0f;

    XTransform* pCore = XTransform::Create();
    pCore->SetTranslate(0.0f, 0.0f, 0.0f);
    XGroup* pRoot = QorCreateInstance<XGroup>();
    pRoot->m_strName = "Root";
    pRoot->SetCore(pCore);
    // Optional "Locators": named places the match's background toys stand
    // at ("name = { x; y; z; }"), before the sky: a search for a node by
    // name walks each group's first child only.
    if (const Datum* pLocators = pEntry->Find("Locators"))
        for (int32_t i = 0; i < pLocators->GetCount(); ++i)
        {
            const Datum* pLocator = pLocators->GetChild(i);
            const char* pszLocator = pLocator->GetName().GetText();
            float afAt[3] = {};
            if (!pszLocator || !*pszLocator || XFAILED(Script::ToNumber(pLocator, "x", &afAt[0])) ||
                XFAILED(Script::ToNumber(pLocator, "y", &afAt[1])) || XFAILED(Script::ToNumber(pLocator, "z", &afAt[2])))
            {
                context.Error(std::string("the mesh ") + pszName + " has an unusable locator");
                pRoot->Release();
                pCore->Release();
                return nullptr;
            }
            XTransform* pAt = XTransform::Create();
            pAt->SetTranslate(afAt[0], afAt[1], afAt[2]);
            XGroup* pGroup = QorCreateInstance<XGroup>();
            pGroup->m_strName = pszLocator;
            pGroup->SetCore(pAt);
            pAt->Release();
            pRoot->AddChild(pGroup);
        }
    if (const Datum* pBackdrop = pEntry->GetChild("Backdrop"))
    {
        XShape* pSky = NewBackdrop(context, pszName, pBackdrop);
        if (!pSky)
        {
            pRoot->Release();
            pCore->Release();
            return nullptr;
        }
        pRoot->AddChild(pSky);
    }
    if (const Datum* pSea = pEntry->GetChild("Sea"))
    {
        XShape* pSurface = NewSeaOf(context, pszName, pSea);
        if (!pSurface)
        {
            pRoot->Release();
            pCore->Release();
            return nullptr;
        }
        pRoot->AddChild(pSurface);
    }

    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(1);
    XAnimAttributeDesc* pAttribute = pLibrary->GetAttribute(0);
    pAttribute->NodePath = "Root";
    pAttribute->Field = static_cast<uint8_t>(FieldIndex(pCore, "Translate"));
    pAttribute->SubEntry = 0;
    pAttribute->Flags = XAnimInstance::kFlagCore;
    std::vector<XAnimCurve>* pCurves = nullptr;
    pLibrary->AddClipCurves({pszClip, fLength}, &pCurves, 0);
    *pCurves = {Sway(0, fLength, 1.0f)};
    const bool bOptimised = XSUCCEEDED(pLibrary->Optimise());

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
    pLibrary->Release();
    pCore->Release();

    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->SetResourceId(pszName);
    pMesh->SetGraphSet(pSet);
    pSet->Release();
    pMesh->LoadFrom(pMesh);
    if (!bOptimised)
        context.Error(std::string("the clips of the mesh ") + pszName + " do not optimise");
    return pMesh;
}
} // namespace DataGen
