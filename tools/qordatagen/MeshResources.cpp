// The mesh and particle effect resources of the bundles: mesh descriptors
// whose graph sets are built from real scene-graph, animation and particle
// objects. A "Mesh" is a flat square of one colour under a moving node with
// one clip sliding it sideways. The particle effects are ParticleArt.cpp's.
#include <algorithm>
#include <cstring>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "particles/XPfxEmitter.h"
#include "particles/XPfxModules.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ModelMeshes.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XColor.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Bound.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace DataGen
{
int32_t FieldIndex(XContainer* pCtr, const char* pszName)
{
    const std::vector<XFieldDescriptor*>& list = pCtr->GetContainerClass()->GetFieldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i]->GetName(), pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

XGroup* NewGroup(const char* pszName, XCore* pCore)
{
    XGroup* p = QorCreateInstance<XGroup>();
    p->m_strName = pszName;
    if (pCore)
        p->SetCore(pCore);
    return p;
}

XShape* NewSquare(const char* pszName, float fSize, const XColor4ub& colour)
{
    return NewRectangle(pszName, fSize, fSize, 0.0f, 0.0f, colour);
}

XShape* NewRectangle(const char* pszName, float fWidth, float fHeight, float fBorder, float fZ,
                     const XColor4ub& colour)
{
    const float w = fWidth / 2.0f, h = fHeight / 2.0f;
    // A frame is four bands around an open middle (eight corners, eight
    // triangles); a plain rectangle is two triangles.
    const bool bFrame = fBorder > 0.0f && fBorder * 2.0f < fWidth && fBorder * 2.0f < fHeight;
    const float iw = w - fBorder, ih = h - fBorder;
    std::vector<XCoord3f> corners = {{-w, -h, fZ}, {w, -h, fZ}, {w, h, fZ}, {-w, h, fZ}};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    if (bFrame)
    {
        corners.insert(corners.end(), {{-iw, -ih, fZ}, {iw, -ih, fZ}, {iw, ih, fZ}, {-iw, ih, fZ}});
        indices = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    }
    XCoord3fSet* pCoords = QorCreateInstance<XCoord3fSet>();
    XCoord3f* pc = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr,
                                                  static_cast<uint32_t>(corners.size()));
    std::memcpy(pc, corners.data(), corners.size() * sizeof(XCoord3f));
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    uint16_t* pi = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr,
                                                  static_cast<uint32_t>(indices.size()));
    std::memcpy(pi, indices.data(), indices.size() * sizeof(uint16_t));
    XConstColorSet* pColour = QorCreateInstance<XConstColorSet>();
    pColour->m_Color = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
    XIndexedTriangleSet* pSet = QorCreateInstance<XIndexedTriangleSet>();
    pSet->m_pCoordSet.Set(pCoords);
    pSet->m_pIndexSet.Set(pIndex);
    pSet->m_pColorSet.Set(pColour);
    pSet->m_uPrimitiveCount = static_cast<uint32_t>(indices.size() / 3);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_strName = pszName;
    pShape->m_pGeometry.Set(pSet);
    // Blended by alpha: a shape's own colour may be see-through, and an
    // instance's tint (a dimming cover-up, a fading panel) sets alpha too;
    // unblended, those draw as solid colour. Opaque colours draw as before.
    XSimpleShader* pShader = QorCreateInstance<XSimpleShader>();
    XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, pBlend);
    pShape->m_pShader.Set(pShader);
    pShape->m_Bounds.Set(0, 0, fZ, std::max(w, h) * 1.5f);
    return pShape;
}

namespace
{
XAnimCurve LinearCurve(uint16_t uAttribute, float v0, float v1, float fLength)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = uAttribute;
    const float fSlope = (v1 - v0) / fLength;
    curve.Keys = {{0.0f, v0, 1.0f, fSlope, 1.0f, fSlope}, {fLength, v1, 1.0f, fSlope, 1.0f, fSlope}};
    return curve;
}

XMeshDescriptor* NewDescriptor(const char* pszName, XGraphSet* pSet);

// A curve through the points, straight between them: each key's tangents
// are the slopes of its two segments.
XAnimCurve PolylineCurve(uint16_t uAttribute, const std::vector<std::pair<float, float>>& points)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = uAttribute;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const auto Slope = [&](size_t a, size_t b) {
            return (points[b].second - points[a].second) / (points[b].first - points[a].first);
        };
        const float fIn = i > 0 ? Slope(i - 1, i) : (n > 1 ? Slope(0, 1) : 0.0f);
        const float fOut = i + 1 < n ? Slope(i, i + 1) : fIn;
        curve.Keys.push_back({points[i].first, points[i].second, 1.0f, fIn, 1.0f, fOut});
    }
    return curve;
}

// One animated component of a locator: the point list of its curve.
struct LocatorTrack
{
    const char* pszLocator;
    uint8_t uComponent;
    std::vector<std::pair<float, float>> points;
};

// One clip of a locator mesh: its name, length and tracks (each clip has
// the same tracks in the same order).
struct LocatorClip
{
    XString strClip;
    float fLength;
    std::vector<LocatorTrack> tracks;
};

// A mesh of locator groups (named, under a root) with clips moving their
// translations along the tracks; no geometry. The tracks must come sorted by
// locator name and component, as the clip library keeps its attributes.
XMeshDescriptor* NewLocatorMesh(Context& context, const char* pszName, const std::vector<const char*>& locators,
                                const std::vector<LocatorClip>& clips);

XMeshDescriptor* NewLocatorMesh(Context& context, const char* pszName, const std::vector<const char*>& locators,
                                const XString& strClip, float fLength, const std::vector<LocatorTrack>& tracks)
{
    return NewLocatorMesh(context, pszName, locators, {{strClip, fLength, tracks}});
}

XMeshDescriptor* NewLocatorMesh(Context& context, const char* pszName, const std::vector<const char*>& locators,
                                const std::vector<LocatorClip>& clips)
{
    const std::vector<LocatorTrack>& tracks = clips.front().tracks;
    XTransform* pRootCore = XTransform::Create();
    XGroup* pRoot = NewGroup("Root", pRootCore);
    std::vector<XTransform*> cores;
    for (const char* pszLocator : locators)
    {
        cores.push_back(XTransform::Create());
        pRoot->AddChild(NewGroup(pszLocator, cores.back()));
    }
    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(static_cast<uint32_t>(tracks.size()));
    for (size_t i = 0; i < tracks.size(); ++i)
        *pLibrary->GetAttribute(static_cast<uint32_t>(i)) = {tracks[i].pszLocator,
                                                             static_cast<uint8_t>(FieldIndex(cores[0], "Translate")),
                                                             tracks[i].uComponent, XAnimInstance::kFlagCore};
    for (const LocatorClip& clip : clips)
    {
        std::vector<XAnimCurve> curves;
        for (size_t i = 0; i < clip.tracks.size(); ++i)
            curves.push_back(PolylineCurve(static_cast<uint16_t>(i), clip.tracks[i].points));
        std::vector<XAnimCurve>* pCurves = nullptr;
        pLibrary->AddClipCurves({clip.strClip, clip.fLength}, &pCurves, 0);
        *pCurves = curves;
    }
    const bool bOptimised = XSUCCEEDED(pLibrary->Optimise());

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
    pLibrary->Release();
    pRootCore->Release();
    for (XTransform* pCore : cores)
        pCore->Release();
    XMeshDescriptor* pMesh = NewDescriptor(pszName, pSet);
    pSet->Release();
    if (!bOptimised)
        context.Error(std::string("the clips of the mesh ") + pszName + " cannot be laid out");
    return pMesh;
}

XMeshDescriptor* NewDescriptor(const char* pszName, XGraphSet* pSet)
{
    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->SetResourceId(pszName);
    pMesh->SetGraphSet(pSet);
    // The descriptor's own root and animation info references, as a
    // converter sets them before writing.
    pMesh->LoadFrom(pMesh);
    return pMesh;
}
} // namespace

XMeshDescriptor* NewSquareMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    float fSize = 0, fLength = 0, fSlide = 0;
    XColor4ub colour = {};
    XString strClip;
    // Optional: a rectangle's "Width" and "Height" (instead of the square's
    // size), a frame's "Border" (the middle left open) and the shape's
    // depth "Z".
    float fWidth = 0, fHeight = 0, fBorder = 0, fZ = 0;
    const bool bRectangle = pEntry->Find("Width") != nullptr;
    if (bRectangle &&
        (XFAILED(Script::ToNumber(pEntry, "Width", &fWidth)) || XFAILED(Script::ToNumber(pEntry, "Height", &fHeight)) ||
         !(fWidth > 0) || !(fHeight > 0)))
    {
        context.Error(std::string("the mesh ") + pszName + " has no usable width or height");
        return nullptr;
    }
    if ((pEntry->Find("Border") && XFAILED(Script::ToNumber(pEntry, "Border", &fBorder))) ||
        (pEntry->Find("Z") && XFAILED(Script::ToNumber(pEntry, "Z", &fZ))))
    {
        context.Error(std::string("the mesh ") + pszName + " has an unusable border or depth");
        return nullptr;
    }
    if (bRectangle)
        fSize = std::max(fWidth, fHeight);
    // Optional "Model": the body is that lit model of the model sources
    // instead of a rectangle (then "Size" and "Colour" may be left out), its
    // points and normals squashed in y by "Squash" for a mesh the game
    // stretches by the inverse.
    XString strModel, strShader = "Model";
    float fSquash = 1.0f;
    Script::ToString(pEntry, "?Model", &strModel);
    // "Shader" names the model's shaders for code that sets a parameter of
    // one by its name (the sentry gun's and the magnet's team colour).
    Script::ToString(pEntry, "?Shader", &strShader);
    Script::ToNumber(pEntry, "?Squash", &fSquash);
    // "Scale" draws a model larger than it is modelled (small shots are
    // drawn larger than their collision, to be seen).
    float fModelScale = 1.0f;
    Script::ToNumber(pEntry, "?Scale", &fModelScale);
    const bool bModel = !strModel.IsEmpty();
    // Optional "Picture": the rectangle draws that named picture (the
    // entry giving its colours) instead of one colour.
    XString strPicture;
    Script::ToString(pEntry, "?Picture", &strPicture);
    const bool bPicture = !strPicture.IsEmpty();
    if (bPicture && !bRectangle)
    {
        context.Error(std::string("the mesh ") + pszName + " draws a picture without a width and height");
        return nullptr;
    }
    if (bModel && !pEntry->Find("Size") && !bRectangle)
        fSize = 1.0f;
    if ((!bRectangle && !(bModel && !pEntry->Find("Size")) && XFAILED(Script::ToNumber(pEntry, "Size", &fSize))) ||
        (!((bModel || bPicture) && !pEntry->Find("Colour")) && XFAILED(Script::ToColour(pEntry, "Colour", &colour))) ||
        XFAILED(Script::ToString(pEntry, "Clip", &strClip)) || XFAILED(Script::ToNumber(pEntry, "ClipLength", &fLength)) ||
        XFAILED(Script::ToNumber(pEntry, "Slide", &fSlide)) || !(fSize > 0) || !(fLength > 0) || !(fSquash > 0) ||
        !(fModelScale > 0))
    {
        context.Error(std::string("the mesh ") + pszName + " has no usable size, colour or clip");
        return nullptr;
    }
    // Optional "Locators": named points that move with the body ("name =
    // { x; y; }", offsets from its centre), for code that finds a node of
    // the mesh by name, such as the point the air strikes' plane drops from.
    struct Locator
    {
        XString name;
        float fX, fY;
    };
    std::vector<Locator> locators;
    if (const Datum* pLocators = pEntry->Find("Locators"))
        for (int32_t i = 0; i < pLocators->GetCount(); ++i)
        {
            const Datum* pLocator = pLocators->GetChild(i);
            const char* pszLocator = pLocator->GetName().GetText();
            Locator locator{TextOf(pszLocator), 0, 0};
            if (!pszLocator || !*pszLocator || XFAILED(Script::ToNumber(pLocator, "x", &locator.fX)) ||
                XFAILED(Script::ToNumber(pLocator, "y", &locator.fY)))
            {
                context.Error(std::string("the mesh ") + pszName + " has an unusable locator");
                return nullptr;
            }
            locators.push_back(locator);
        }
    XTransform* pRootCore = XTransform::Create();
    XGroup* pRoot = NewGroup("Root", pRootCore);
    XTransform* pMoverCore = XTransform::Create();
    XGroup* pMover = NewGroup("Mover", pMoverCore);
    std::vector<XTransform*> locatorCores;
    // The locators come before the body: a search for a node by name walks
    // each group's first child only.
    for (const Locator& locator : locators)
    {
        locatorCores.push_back(XTransform::Create());
        locatorCores.back()->SetTranslate(locator.fX, locator.fY, 0.0f);
        pMover->AddChild(NewGroup(static_cast<const char*>(locator.name), locatorCores.back()));
    }
    // Optional "Forms": named groups of one rectangle each ("name = { Width;
    // Height; Border; Y; Z; Colour; }", Y the group's height above the
    // centre) instead of the body, for code that shows one form or another
    // by its group's name (the landscape editor's construction border).
    std::vector<XTransform*> formCores;
    if (const Datum* pForms = pEntry->Find("Forms"))
        for (int32_t i = 0; i < pForms->GetCount(); ++i)
        {
            const Datum* pForm = pForms->GetChild(i);
            const char* pszForm = pForm->GetName().GetText();
            float fFormWidth = 0, fFormHeight = 0, fFormBorder = 0, fFormY = 0, fFormZ = 0;
            XColor4ub formColour = {};
            if (!pszForm || !*pszForm || XFAILED(Script::ToNumber(pForm, "Width", &fFormWidth)) ||
                XFAILED(Script::ToNumber(pForm, "Height", &fFormHeight)) ||
                XFAILED(Script::ToNumber(pForm, "Border", &fFormBorder)) || XFAILED(Script::ToNumber(pForm, "Y", &fFormY)) ||
                XFAILED(Script::ToNumber(pForm, "Z", &fFormZ)) || XFAILED(Script::ToColour(pForm, "Colour", &formColour)) ||
                !(fFormWidth > 0) || !(fFormHeight > 0))
            {
                context.Error(std::string("the mesh ") + pszName + " has an unusable form");
                return nullptr;
            }
            formCores.push_back(XTransform::Create());
            formCores.back()->SetTranslate(0.0f, fFormY, 0.0f);
            XGroup* pFormGroup = NewGroup(pszForm, formCores.back());
            pFormGroup->AddChild(NewRectangle((std::string(pszForm) + "Body").c_str(), fFormWidth, fFormHeight, fFormBorder,
                                              fFormZ, formColour));
            pMover->AddChild(pFormGroup);
        }
    if (bModel)
    {
        ModelOptions options;
        options.squash = {fModelScale, fModelScale * fSquash, fModelScale};
        options.strShader = static_cast<const char*>(strShader);
        const std::vector<ModelShape> shapes = NewModelShapes(context, static_cast<const char*>(strModel), options);
        if (shapes.empty())
            context.Error(std::string("the mesh ") + pszName + " has no model " + static_cast<const char*>(strModel));
        for (const ModelShape& shape : shapes)
            pMover->AddChild(shape.pShape);
    }
    else if (bPicture)
    {
        XShape* pBody = NewPictureRectangle(context, "Body", fWidth, fHeight, fZ, static_cast<const char*>(strPicture),
                                            pEntry);
        if (!pBody)
            context.Error(std::string("the mesh ") + pszName + " cannot draw its picture");
        else
            pMover->AddChild(pBody);
    }
    else if (formCores.empty())
        pMover->AddChild(NewRectangle("Body", bRectangle ? fWidth : fSize, bRectangle ? fHeight : fSize, fBorder, fZ,
                                      colour));
    pRoot->AddChild(pMover);
    // A "Measured" mesh stores its root's box: the GUI sizes a button's
    // looks by it. Others keep no box, as the scenes they are drawn in
    // expect.
    float fMeasured = 0;
    if (pEntry->Find("Measured") && XFAILED(Script::ToNumber(pEntry, "Measured", &fMeasured)))
    {
        context.Error(std::string("the mesh ") + pszName + " has an unusable \"Measured\"");
        return nullptr;
    }
    if (XBoundAction* pBound = fMeasured != 0 ? XBoundAction::Create() : nullptr)
    {
        pBound->Apply(pRoot);
        pBound->Release();
    }

    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(1);
    *pLibrary->GetAttribute(0) = {"Mover", static_cast<uint8_t>(FieldIndex(pMoverCore, "Translate")), 0,
                                  XAnimInstance::kFlagCore};
    std::vector<XAnimCurve>* pCurves = nullptr;
    pLibrary->AddClipCurves({strClip, fLength}, &pCurves, 0);
    *pCurves = {LinearCurve(0, 0, fSlide, fLength)};
    // Optional "StillClips": more clips ("name = seconds") that hold the
    // body where it is, for payloads that name several of their mesh's clips.
    bool bClipsRead = true;
    if (const Datum* pStill = pEntry->Find("StillClips"))
        for (int32_t i = 0; i < pStill->GetCount(); ++i)
        {
            const Datum* pClip = pStill->GetChild(i);
            float fStill = 0;
            const char* pszClip = pClip->GetName().GetText();
            if (!pszClip || !*pszClip || XFAILED(Script::ToNumber(pStill, pszClip, &fStill)) || !(fStill > 0))
            {
                bClipsRead = false;
                continue;
            }
            pLibrary->AddClipCurves({pszClip, fStill}, &pCurves, 0);
            *pCurves = {LinearCurve(0, 0, 0, fStill)};
        }
    if (!bClipsRead)
        context.Error(std::string("the mesh ") + pszName + " has an unusable still clip");
    const bool bOptimised = XSUCCEEDED(pLibrary->Optimise());

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
    pLibrary->Release();
    pRootCore->Release();
    pMoverCore->Release();
    for (XTransform* pCore : locatorCores)
        pCore->Release();
    for (XTransform* pCore : formCores)
        pCore->Release();
    XMeshDescriptor* pMesh = NewDescriptor(pszName, pSet);
    pSet->Release();
    if (!bOptimised)
        context.Error(std::string("the clips of the mesh ") + pszName + " cannot be laid out");
    return pMesh;
}

XMeshDescriptor* NewCameraActionsMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XString strClip;
    float fLength = 0, fAmplitude = 0;
    if (XFAILED(Script::ToString(pEntry, "Clip", &strClip)) || XFAILED(Script::ToNumber(pEntry, "ClipLength", &fLength)) ||
        XFAILED(Script::ToNumber(pEntry, "Amplitude", &fAmplitude)) || !(fLength > 0))
    {
        context.Error(std::string("the camera actions ") + pszName + " have no usable clip");
        return nullptr;
    }
    // The shaker swings either way with a falling amplitude and comes to
    // rest at the origin; y runs a quarter swing behind x.
    const float a = fAmplitude, t = fLength / 6.0f;
    std::vector<LocatorTrack> tracks = {
        {"Shaker", 0, {{0, 0}, {t, a}, {2 * t, -0.8f * a}, {3 * t, 0.6f * a}, {4 * t, -0.4f * a}, {5 * t, 0.2f * a}, {fLength, 0}}},
        {"Shaker", 1, {{0, 0}, {1.5f * t, 0.9f * a}, {2.5f * t, -0.7f * a}, {3.5f * t, 0.5f * a}, {4.5f * t, -0.3f * a}, {fLength, 0}}},
    };
    return NewLocatorMesh(context, pszName, {"Shaker"}, strClip, fLength, tracks);
}

XMeshDescriptor* NewCameraFlightMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XString strClip;
    float fLength = 0, fWidth = 0, fHeight = 0;
    if (XFAILED(Script::ToString(pEntry, "Clip", &strClip)) || XFAILED(Script::ToNumber(pEntry, "ClipLength", &fLength)) ||
        XFAILED(Script::ToNumber(pEntry, "WorldWidth", &fWidth)) || XFAILED(Script::ToNumber(pEntry, "Height", &fHeight)) ||
        !(fLength > 0) || !(fWidth > 0))
    {
        context.Error(std::string("the camera flight ") + pszName + " has no usable clip or world");
        return nullptr;
    }
    // The mesh is placed at the middle of the world: the eye sweeps from its
    // left edge to its right one, high at the start and closing in at the
    // end, always looking at a point of the ground ahead of it.
    const float h = fWidth / 2.0f;
    std::vector<LocatorTrack> tracks = {
        {"Aim", 0, {{0, -h}, {fLength, h * 0.5f}}},
        {"Aim", 1, {{0, fHeight * 0.25f}, {fLength, fHeight * 0.25f}}},
        {"Aim", 2, {{0, 0}, {fLength, 0}}},
        {"Cam", 0, {{0, -h}, {fLength * 0.5f, 0}, {fLength, h * 0.5f}}},
        {"Cam", 1, {{0, fHeight * 0.5f}, {fLength, fHeight * 0.4f}}},
        {"Cam", 2, {{0, fHeight}, {fLength * 0.5f, fHeight * 0.8f}, {fLength, fHeight * 0.5f}}},
    };
    return NewLocatorMesh(context, pszName, {"Aim", "Cam"}, strClip, fLength, tracks);
}
// A locator moving straight from one point to another in each of its
// clips: "Locator" names the node; each "Clip" entry (its value the clip's
// name) gives "Length" seconds and the points "From" and "To".
XMeshDescriptor* NewLocatorPathMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XString strLocator;
    if (XFAILED(Script::ToString(pEntry, "Locator", &strLocator)) || strLocator.IsEmpty())
    {
        context.Error(std::string("the locator path ") + pszName + " names no locator");
        return nullptr;
    }
    std::vector<LocatorClip> clips;
    uint32_t uCursor = 0;
    while (const Datum* pClip = pEntry->FindNext("Clip", &uCursor))
    {
        float fLength = 0;
        XVector3f from = {}, to = {};
        if (XFAILED(Script::ToNumber(pClip, "Length", &fLength)) || XFAILED(Script::ToVector(pClip, "From", &from)) ||
            XFAILED(Script::ToVector(pClip, "To", &to)) || !(fLength > 0))
        {
            context.Error(std::string("a clip of the locator path ") + pszName + " has no usable length or points");
            return nullptr;
        }
        const float afFrom[3] = {from.x, from.y, from.z}, afTo[3] = {to.x, to.y, to.z};
        LocatorClip clip{TextOf(pClip->GetValue().GetText()), fLength, {}};
        for (uint8_t c = 0; c < 3; ++c)
            clip.tracks.push_back({nullptr, c, {{0.0f, afFrom[c]}, {fLength, afTo[c]}}});
        clips.push_back(std::move(clip));
    }
    if (clips.empty())
    {
        context.Error(std::string("the locator path ") + pszName + " has no clip");
        return nullptr;
    }
    // The tracks point at the locator's name, which lives as long as this
    // call.
    for (LocatorClip& clip : clips)
        for (LocatorTrack& track : clip.tracks)
            track.pszLocator = strLocator;
    return NewLocatorMesh(context, pszName, {static_cast<const char*>(strLocator)}, clips);
}
} // namespace DataGen
