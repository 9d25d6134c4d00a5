// The theme backgrounds' data: "Background.txt" (the scene light when the
// background mesh has no light locator) and the small meshes the bundles
// list as "Mesh" entries: the background, foreground and water planes and
// the wind items, each an empty root that its one clip sways.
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
#include "xs/XS_Shaders.h"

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

// Mesh = "Name" { Clip = "Idle"; ClipLength = 2.0; }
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
