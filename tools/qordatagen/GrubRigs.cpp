// The grubs' bodies: the class meshes of the "In-Game" bundle built on the
// face rig of the content folder ("grubs/GrubRig.txt"), each with its
// electrocuted twin, and the resource files of the attachments of the
// default match ("DataPC/Attachments/<resource>.qor", where the attachment
// records' mapped path points). A file holds the attachment's own mesh under
// the resource name; a grub wears the class's variant ("<resource><class
// short name>", squares of the "In-Game" bundle) while the file is loaded.
// Every grub wears its attachments so, in a match and in the front end
// alike (the front end's grub items and the scene's grub toys). A match's
// teams load, besides, each grub's attachments by the class's
// full name ("attachments:/Hat01Soldier.qor") and the team's gravestone
// ("gravestones:/GraveStone01.qor"): those files lie beside the group files,
// whose headers map the two roots there.
//
// A class mesh is a square body under the rig's transform groups, with the
// two grub shaders the poser finds by name ("GrubShaderMorph" with its
// morph weights and "q", "GrubShader" with the damage, poison and teeth
// values) held by shapes without geometry, so they carry values and draw
// nothing. The twin has the same groups and clips and a body of its own
// colour, without the grub shaders.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ModelMeshes.h"
#include "qordatagen/ShaderPieces.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XColor.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace DataGen
{
namespace
{
// The attachments of the default match and the vital grub's mark, with the
// size and colour of each attachment's square.

struct AttachmentLook
{
    const char* pszResource;
    float fSize;
    XColor4ub colour;
};
const AttachmentLook c_Attachments[] = {
    {"Hat01", 8.0f, {200, 40, 40, 255}},     {"Glasses01", 5.0f, {30, 30, 30, 255}},
    {"Face01", 4.0f, {90, 60, 30, 255}},     {"Trinket01", 3.0f, {230, 200, 40, 255}},
    {"Vital01", 3.0f, {250, 250, 120, 255}}, {"Hat02", 9.0f, {40, 90, 200, 255}},
};

constexpr const char* kAttachmentFolder = "data:/Attachments/";

std::string AttachmentPath(const char* pszResource)
{
    return std::string("DataPC/Attachments/") + pszResource + ".qor";
}

// What a team wears (the vital grub's mark is the match's own), on each
// grub class, and the gravestones, with the look of each.
const char* const c_apszTeamAttachments[] = {"Hat01", "Glasses01", "Face01", "Trinket01", "Hat02"};
const char* const c_apszClasses[] = {"Heavy", "Scientist", "Scout", "Soldier"};
// The classes' short names, in the order of the classes.
const char* const c_apszShortNames[] = {"Hea", "Sci", "Sco", "Sol"};
const AttachmentLook c_Gravestones[] = {{"GraveStone01", 10.0f, {130, 130, 140, 255}},
                                        {"GraveStone02", 12.0f, {110, 100, 90, 255}},
                                        {"GraveStone03", 9.0f, {160, 160, 170, 255}}};
constexpr const char* kTeamFileFolder = "commondata/Scripts/";
// The poser scales a gravestone by the grub's class values "GrubScale" and
// "CollisionBoxHeight" (in y), ten units for every class near enough: its
// model is stored at a tenth of its height, and stands as modelled.
constexpr float kGravestoneSquash = 0.1f;

// The pictures of the uniform screens' list entries: each attachment's
// standard-definition variant beside its files ("Hat01SD"), and the
// gravestones', forts' and dances' front-end files in the folders their
// records map ("data:/Gravestones/", "data:/Forts/", "data:/Dances/").
constexpr const char* kPreviewVariant = "SD";
struct PreviewFile
{
    const char* pszPath;
    AttachmentLook look;
};
const PreviewFile c_Previews[] = {
    {"DataPC/Gravestones/GraveStone01.qor", {"GraveStone01", 10.0f, {130, 130, 140, 255}}},
    {"DataPC/Gravestones/GraveStone02.qor", {"GraveStone02", 12.0f, {110, 100, 90, 255}}},
    {"DataPC/Gravestones/GraveStone03.qor", {"GraveStone03", 9.0f, {160, 160, 170, 255}}},
    {"DataPC/Forts/Fort01Preview.qor", {"Fort01Preview", 14.0f, {150, 110, 70, 255}}},
    {"DataPC/Forts/Fort02Preview.qor", {"Fort02Preview", 14.0f, {120, 120, 130, 255}}},
    {"DataPC/Forts/Fort03Preview.qor", {"Fort03Preview", 14.0f, {90, 140, 80, 255}}},
    {"DataPC/Dances/Victory1Preview.qor", {"Victory1Preview", 8.0f, {240, 200, 60, 255}}},
    {"DataPC/Dances/Victory2Preview.qor", {"Victory2Preview", 8.0f, {240, 120, 60, 255}}},
    {"DataPC/Dances/Victory3Preview.qor", {"Victory3Preview", 8.0f, {60, 200, 240, 255}}},
};

std::string TeamFilePath(const std::string& strResource)
{
    return kTeamFileFolder + strResource + ".qor";
}

const AttachmentLook& LookOf(const char* pszResource)
{
    for (const AttachmentLook& look : c_Attachments)
        if (std::strcmp(look.pszResource, pszResource) == 0)
            return look;
    return c_Attachments[0];
}

// The names of a group file's groups (its "Header" aside).
std::vector<std::string> GroupNames(const Datum* pGroups)
{
    std::vector<std::string> names;
    for (int32_t i = 0; pGroups && i < pGroups->GetCount(); ++i)
        if (std::strcmp(pGroups->GetChild(i)->GetName().GetText(), "Header") != 0)
            names.emplace_back(pGroups->GetChild(i)->GetName().GetText());
    std::sort(names.begin(), names.end());
    return names;
}

const char* const c_apszFields[] = {"Translate", "Rotate", "Scale"};
constexpr uint8_t kScaleField = 2;

// A shape without geometry holding a programmable shader of the name with
// its parameters: four-float ones first, then floats.
XShape* NewShaderHolder(const char* pszShader, const std::vector<const char*>& vectors,
                        const std::vector<const char*>& floats)
{
    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = pszShader;
    for (const char* psz : vectors)
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, NewUniformOf<XUniformVector4f>(psz));
    for (const char* psz : floats)
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, NewUniformOf<XUniformFloat>(psz));
    // The shape takes a name of its own: a search by the shader's name must
    // meet the shader.
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_strName = std::string(pszShader).append("Holder").c_str();
    pShape->m_pShader.Set(pShader);
    return pShape;
}

XAnimCurve StraightCurve(float v0, float v1, float fLength)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    const float fSlope = (v1 - v0) / fLength;
    curve.Keys = {{0.0f, v0, 1.0f, fSlope, 1.0f, fSlope}, {fLength, v1, 1.0f, fSlope, 1.0f, fSlope}};
    return curve;
}

struct Track
{
    std::string strNode;
    uint8_t uField; // index into c_apszFields
    uint8_t uComponent;
    float fFrom;
    float fTo;
};

struct Clip
{
    std::string strName;
    float fLength;
    std::vector<Track> tracks;
};

struct Node
{
    std::string strName;
    std::string strParent;
    XVector3f position;
};

struct Rig
{
    std::vector<Node> nodes;
    std::vector<Clip> clips;
};

bool ReadRig(Context& context, const std::string& strContent, Rig* pRig)
{
    Datum* pRoot = context.LoadContent(strContent);
    if (!pRoot)
        return false;
    bool bDone = true;
    const Datum* pNodes = pRoot->Find("Nodes");
    const Datum* pClips = pRoot->Find("Clips");
    if (!pNodes || !pClips)
    {
        context.Error("the grub rig has no nodes or clips");
        bDone = false;
    }
    for (int32_t i = 0; bDone && i < pNodes->GetCount(); ++i)
    {
        const Datum* pNode = pNodes->GetChild(i);
        Node node;
        node.strName = TextOf(pNode->GetName().GetText());
        XString strParent;
        bDone = XSUCCEEDED(Script::ToString(pNode, "Parent", &strParent)) &&
                XSUCCEEDED(Script::ToVector(pNode, "Position", &node.position));
        node.strParent = static_cast<const char*>(strParent);
        const bool bKnownParent =
            node.strParent == "Root" || std::any_of(pRig->nodes.begin(), pRig->nodes.end(),
                                                    [&](const Node& n) { return n.strName == node.strParent; });
        if (!bDone || !bKnownParent)
        {
            context.Error("the grub rig's node " + node.strName + " has no position or no earlier parent");
            bDone = false;
        }
        pRig->nodes.push_back(node);
    }
    for (int32_t i = 0; bDone && i < pClips->GetCount(); ++i)
    {
        const Datum* pEntry = pClips->GetChild(i);
        Clip clip;
        clip.strName = TextOf(pEntry->GetName().GetText());
        bDone = XSUCCEEDED(Script::ToNumber(pEntry, "Length", &clip.fLength)) && clip.fLength > 0.0f;
        uint32_t uCursor = 0;
        while (bDone)
        {
            const Datum* pTrack = pEntry->FindNext("Track", &uCursor);
            if (!pTrack)
                break;
            Track track;
            XString strNode;
            uint32_t uField = 0, uComponent = 0;
            bDone = XSUCCEEDED(Script::ToString(pTrack, "Node", &strNode)) &&
                    XSUCCEEDED(Script::ToIndex(pTrack, "Field", &uField, c_apszFields, 3)) &&
                    XSUCCEEDED(Script::ToNumber(pTrack, "Component", &uComponent)) && uComponent < 3 &&
                    XSUCCEEDED(Script::ToNumber(pTrack, "From", &track.fFrom)) &&
                    XSUCCEEDED(Script::ToNumber(pTrack, "To", &track.fTo));
            track.strNode = static_cast<const char*>(strNode);
            track.uField = static_cast<uint8_t>(uField);
            track.uComponent = static_cast<uint8_t>(uComponent);
            bDone = bDone && std::any_of(pRig->nodes.begin(), pRig->nodes.end(),
                                         [&](const Node& n) { return n.strName == track.strNode; });
            clip.tracks.push_back(track);
        }
        if (!bDone || clip.tracks.empty())
        {
            context.Error("the grub rig's clip " + clip.strName + " has no length or a broken track");
            bDone = false;
        }
        pRig->clips.push_back(clip);
    }
    pRoot->Release();
    return bDone;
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

// A mesh under a root group, no clips: the lit model of the model sources
// when there is one (squashed in y as the game stretches it), else one
// square of the look.
XMeshDescriptor* NewAttachmentMesh(Context& context, const std::string& strName, const std::string& strModel,
                                   float fSquash, const AttachmentLook& look)
{
    XTransform* pRootCore = XTransform::Create();
    XGroup* pRoot = NewGroup("Root", pRootCore);
    if (!strModel.empty())
    {
        ModelOptions options;
        options.squash = {1.0f, fSquash, 1.0f};
        for (const ModelShape& shape : NewModelShapes(context, strModel, options))
            pRoot->AddChild(shape.pShape);
    }
    else
        pRoot->AddChild(NewSquare("Body", look.fSize, look.colour));
    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pRootCore->Release();
    XMeshDescriptor* pMesh = NewDescriptor(strName.c_str(), pSet);
    pSet->Release();
    return pMesh;
}

// The model a file's mesh shows, by the mesh's name: a class's variant by
// the class's short name ("Hat01Soldier" is "Hat01Sol"), the soldier's for
// the attachment's own and preview meshes ("Hat01", "Hat01SD"), and the
// gravestones' and previews' own models; "" for none.
std::string ModelOfFile(Context& context, const std::string& strMesh)
{
    for (size_t c = 0; c < std::size(c_apszClasses); ++c)
    {
        const std::string strClass = c_apszClasses[c];
        if (strMesh.size() > strClass.size() && strMesh.compare(strMesh.size() - strClass.size(), strClass.size(), strClass) == 0)
            return strMesh.substr(0, strMesh.size() - strClass.size()) + c_apszShortNames[c];
    }
    std::string strBase = strMesh;
    if (strBase.size() > 2 && strBase.compare(strBase.size() - 2, 2, kPreviewVariant) == 0)
        strBase.resize(strBase.size() - 2);
    for (const AttachmentLook& look : c_Attachments)
        if (strBase == look.pszResource)
            return strBase + "Sol";
    return HasModel(context, strMesh) ? strMesh : std::string();
}

// A node's scale is a factor about a rest of 1, where a turn or a move is
// an offset about 0: the clips' weights sum offsets, so a scaling clip
// that fades in or out (the poser fades each acting clip by tenths, and
// one that takes over from another starts near 0) would shrink its node
// towards nothing, and leave it so once its weight is 0 and nothing writes
// the scale any more. The scales are therefore averaged by their weights
// (the library's attributes say so), and the meshes the grub poser drives,
// on which it plays "Base" at full weight every update, hold each scaled
// component's rest in "Base": a scaling clip's weight then takes the node
// from its rest to the clip's pose and back. As that average with the
// rest halves what a clip at full weight shows, each scaling track is
// written as far again from the rest, 2v - 1, and a clip at full weight
// alone with "Base" shows the rig's values.
bool HoldRestScales(Context& context, const char* pszMesh, Rig* pRig)
{
    const auto base = std::find_if(pRig->clips.begin(), pRig->clips.end(),
                                   [](const Clip& clip) { return clip.strName == "Base"; });
    if (base == pRig->clips.end())
    {
        context.Error(std::string("the grub mesh ") + pszMesh + "'s rig has no \"Base\" clip to hold its rest");
        return false;
    }
    std::vector<std::pair<std::string, uint8_t>> scaled;
    for (const Track& track : base->tracks)
        if (track.uField == kScaleField)
        {
            context.Error(std::string("the grub mesh ") + pszMesh + "'s \"Base\" scales " + track.strNode +
                          ": it holds the rest of the scales itself");
            return false;
        }
    for (Clip& clip : pRig->clips)
        for (Track& track : clip.tracks)
            if (track.uField == kScaleField)
            {
                track.fFrom = 2.0f * track.fFrom - 1.0f;
                track.fTo = 2.0f * track.fTo - 1.0f;
                scaled.emplace_back(track.strNode, track.uComponent);
            }
    std::sort(scaled.begin(), scaled.end());
    scaled.erase(std::unique(scaled.begin(), scaled.end()), scaled.end());
    for (const auto& [strNode, uComponent] : scaled)
        base->tracks.push_back({strNode, kScaleField, uComponent, 1.0f, 1.0f});
    return true;
}
} // namespace

XMeshDescriptor* NewGrubRigMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    // "Plain" meshes (the electrocuted twins, the thought bubble) carry no
    // grub shaders; "Rig" names another rig of the content folder. A mesh
    // with a "Model" is that lit model of the model sources, its parts on
    // the rig's nodes ("Electrocuted" for a class's twin); one without is a
    // square "Size" wide of its "Colour" on the body.
    bool bPlain = false, bElectrocuted = false;
    Script::ToBool(pEntry, "?Plain", &bPlain);
    Script::ToBool(pEntry, "?Electrocuted", &bElectrocuted);
    XString strRig = "grubs/GrubRig.txt", strModel;
    Script::ToString(pEntry, "?Rig", &strRig);
    Script::ToString(pEntry, "?Model", &strModel);
    float fSize = 0;
    XColor4ub colour = {};
    if (strModel.IsEmpty() && (XFAILED(Script::ToNumber(pEntry, "Size", &fSize)) ||
                               XFAILED(Script::ToColour(pEntry, "Colour", &colour)) || !(fSize > 0)))
    {
        context.Error(std::string("the grub mesh ") + pszName + " has no usable model, size or colour");
        return nullptr;
    }
    Rig rig;
    if (!ReadRig(context, static_cast<const char*>(strRig), &rig))
        return nullptr;
    if (!bPlain && !HoldRestScales(context, pszName, &rig))
        return nullptr;

    XTransform* pRootCore = XTransform::Create();
    XGroup* pRoot = NewGroup("Root", pRootCore);
    std::map<std::string, XGroup*> groups;
    std::map<std::string, XTransform*> cores;
    for (const Node& node : rig.nodes)
    {
        XTransform* pCore = XTransform::Create();
        pCore->SetTranslate(node.position.x, node.position.y, node.position.z);
        XGroup* pGroup = NewGroup(node.strName.c_str(), pCore);
        (node.strParent == "Root" ? pRoot : groups[node.strParent])->AddChild(pGroup);
        groups[node.strName] = pGroup;
        cores[node.strName] = pCore;
    }
    XGroup* pBody = groups["Body"];
    if (!pBody)
    {
        context.Error("the grub rig has no \"Body\"");
        return nullptr;
    }
    // The body's shader of a grub is the "GrubShader" the poser sets its
    // damage and poison on; it also holds the team colour the match sets.
    bool bBodyShader = false;
    if (strModel.IsEmpty())
        pBody->AddChild(NewSquare("Body", fSize, colour));
    else
    {
        ModelOptions options;
        options.bElectrocuted = bElectrocuted;
        // The twin is shown over the grub itself: a little larger, so that
        // its glow covers the body instead of fighting it for the depth.
        if (bElectrocuted)
            options.squash = {1.04f, 1.04f, 1.04f};
        options.strShader = bPlain ? "Model" : "GrubSkin";
        if (!bPlain)
        {
            options.nodeShaders["Body"] = "GrubShader";
            options.extraFloats = {"DamageNum", "PoisonNum", "TeethframeNum"};
        }
        std::vector<ModelShape> shapes = NewModelShapes(context, static_cast<const char*>(strModel), options);
        bool bNodes = !shapes.empty();
        for (const ModelShape& shape : shapes)
        {
            XGroup* pGroup = shape.strNode == "Root" ? pRoot : (groups.count(shape.strNode) ? groups[shape.strNode] : nullptr);
            if (pGroup)
                pGroup->AddChild(shape.pShape);
            else
            {
                context.Error(std::string("the grub mesh ") + pszName + "'s model hangs a part on " + shape.strNode +
                              ", which the rig has not");
                bNodes = false;
                shape.pShape->AddRef();
                shape.pShape->Release();
            }
            bBodyShader = bBodyShader || shape.strNode == "Body";
        }
        if (!bNodes)
        {
            pRoot->AddRef();
            pRoot->Release();
            pRootCore->Release();
            for (auto& [strName, pCore] : cores)
                pCore->Release();
            return nullptr;
        }
    }
    if (!bPlain)
    {
        pBody->AddChild(NewShaderHolder("GrubShaderMorph", {"morphWeights0", "morphWeights1"}, {"q"}));
        if (!bBodyShader)
            pBody->AddChild(NewShaderHolder("GrubShader", {}, {"DamageNum", "PoisonNum", "TeethframeNum"}));
    }

    // One attribute per animated node component; every clip holds a curve
    // for each (the full layout the library sorts and culls).
    std::vector<std::tuple<std::string, uint8_t, uint8_t>> attributes;
    for (const Clip& clip : rig.clips)
        for (const Track& track : clip.tracks)
            attributes.emplace_back(track.strNode, track.uField, track.uComponent);
    std::sort(attributes.begin(), attributes.end());
    attributes.erase(std::unique(attributes.begin(), attributes.end()), attributes.end());
    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(static_cast<uint32_t>(attributes.size()));
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        const auto& [strNode, uField, uComponent] = attributes[i];
        *pLibrary->GetAttribute(static_cast<uint32_t>(i)) = {
            strNode.c_str(), static_cast<uint8_t>(FieldIndex(cores[strNode], c_apszFields[uField])), uComponent,
            static_cast<uint16_t>(XAnimInstance::kFlagCore |
                                  (uField == kScaleField ? XAnimInstance::kFlagNormalise : 0))};
    }
    for (const Clip& clip : rig.clips)
    {
        std::vector<XAnimCurve>* pCurves = nullptr;
        pLibrary->AddClip({clip.strName.c_str(), clip.fLength}, &pCurves);
        for (const Track& track : clip.tracks)
        {
            const size_t i =
                static_cast<size_t>(std::lower_bound(attributes.begin(), attributes.end(),
                                                     std::make_tuple(track.strNode, track.uField, track.uComponent)) -
                                    attributes.begin());
            (*pCurves)[i] = StraightCurve(track.fFrom, track.fTo, clip.fLength);
            (*pCurves)[i].uAttribute = static_cast<uint16_t>(i);
        }
    }
    const bool bOptimised = XSUCCEEDED(pLibrary->Optimise());

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
    pLibrary->Release();
    pRootCore->Release();
    for (auto& [strName, pCore] : cores)
        pCore->Release();
    XMeshDescriptor* pMesh = NewDescriptor(pszName, pSet);
    pSet->Release();
    if (!bOptimised)
        context.Error(std::string("the clips of the grub mesh ") + pszName + " cannot be laid out");
    return pMesh;
}

std::vector<std::string> GrubAttachmentPaths()
{
    std::vector<std::string> paths;
    for (const AttachmentLook& look : c_Attachments)
        paths.push_back(AttachmentPath(look.pszResource));
    for (const char* pszAttachment : c_apszTeamAttachments)
        for (const char* pszClass : c_apszClasses)
            paths.push_back(TeamFilePath(std::string(pszAttachment) + pszClass));
    for (const AttachmentLook& look : c_Gravestones)
        paths.push_back(TeamFilePath(look.pszResource));
    for (const AttachmentLook& look : c_Attachments)
        paths.push_back(AttachmentPath((std::string(look.pszResource) + kPreviewVariant).c_str()));
    for (const PreviewFile& file : c_Previews)
        paths.emplace_back(file.pszPath);
    return paths;
}

bool WriteGrubAttachments(Context& context)
{
    // The attachment groups must be the ones built here: every record's
    // resource, mapped to the folder of the files.
    Datum* pAttachments = context.LoadContent("groups/GrubAttachments.txt");
    bool bDone = pAttachments && pAttachments->GetCount() == static_cast<int32_t>(std::size(c_Attachments));
    for (int32_t i = 0; bDone && i < pAttachments->GetCount(); ++i)
    {
        const Datum* pRecord = pAttachments->GetChild(i)->GetChild("Attachment");
        XString strResource, strPath;
        bDone = pRecord && XSUCCEEDED(Script::ToString(pRecord, "Resource", &strResource)) &&
                XSUCCEEDED(Script::ToString(pRecord, "MappedPath", &strPath)) && strPath == kAttachmentFolder &&
                std::any_of(std::begin(c_Attachments), std::end(c_Attachments),
                            [&](const AttachmentLook& look) { return strResource == look.pszResource; });
    }
    if (pAttachments)
        pAttachments->Release();
    if (!bDone)
    {
        context.Error("the grub attachments of the groups are not the ones whose files are built");
        return false;
    }
    // The class variants and gravestones are made for the classes and
    // gravestones of the groups, and no others.
    Datum* pClasses = context.LoadContent("groups/GrubClasses.txt");
    Datum* pGravestones = context.LoadContent("groups/GraveStones.txt");
    std::vector<std::string> gravestones;
    for (const AttachmentLook& look : c_Gravestones)
        gravestones.emplace_back(look.pszResource);
    const bool bSame = GroupNames(pClasses) == std::vector<std::string>(std::begin(c_apszClasses), std::end(c_apszClasses)) &&
                       GroupNames(pGravestones) == gravestones;
    if (pClasses)
        pClasses->Release();
    if (pGravestones)
        pGravestones->Release();
    if (!bSame)
    {
        context.Error("the grub classes or gravestones of the groups are not the ones whose files are built");
        return false;
    }
    // What a grub wears of each attachment: the class's variant, a mesh of
    // the game's bundle.
    if (Datum* pBundles = context.LoadContent("Bundles.txt"))
    {
        std::vector<std::string> meshes;
        std::function<void(const Datum*)> collect = [&](const Datum* p) {
            if (const char* psz = p->GetValue().GetText())
                meshes.emplace_back(psz);
            for (int32_t i = 0; i < p->GetCount(); ++i)
                collect(p->GetChild(i));
        };
        collect(pBundles);
        pBundles->Release();
        for (const AttachmentLook& look : c_Attachments)
            for (const char* pszShort : c_apszShortNames)
                if (std::find(meshes.begin(), meshes.end(), std::string(look.pszResource) + pszShort) == meshes.end())
                {
                    context.Error(std::string("the bundles hold no ") + look.pszResource + pszShort +
                                  ", the class variant a grub wears of the attachment");
                    return false;
                }
    }
    std::vector<std::pair<std::string, AttachmentLook>> files;
    for (const AttachmentLook& look : c_Attachments)
        files.emplace_back(AttachmentPath(look.pszResource), look);
    for (const char* pszAttachment : c_apszTeamAttachments)
        for (const char* pszClass : c_apszClasses)
            files.emplace_back(TeamFilePath(std::string(pszAttachment) + pszClass), LookOf(pszAttachment));
    for (const AttachmentLook& look : c_Gravestones)
        files.emplace_back(TeamFilePath(look.pszResource), look);
    for (const AttachmentLook& look : c_Attachments)
        files.emplace_back(AttachmentPath((std::string(look.pszResource) + kPreviewVariant).c_str()), look);
    for (const PreviewFile& file : c_Previews)
        files.emplace_back(file.pszPath, file.look);
    for (const auto& [strPath, look] : files)
    {
        // The mesh is named as the game loads it: the file's own name. The
        // gravestones a match's teams load are stretched by the grubs'
        // collision height (a tenth of which they are modelled at); the
        // front end's previews are shown as they are.
        const size_t uFrom = strPath.rfind('/') + 1;
        const std::string strMesh = strPath.substr(uFrom, strPath.size() - uFrom - 4);
        const bool bStretched = strPath.rfind(kTeamFileFolder, 0) == 0 && strMesh.rfind("GraveStone", 0) == 0;
        XMeshDescriptor* pMesh =
            NewAttachmentMesh(context, strMesh, ModelOfFile(context, strMesh), bStretched ? kGravestoneSquash : 1.0f, look);
        pMesh->AddRef();
        const bool bWritten = context.WriteArchive(strPath, pMesh);
        pMesh->Release();
        if (!bWritten)
            return false;
    }
    return true;
}
} // namespace DataGen
