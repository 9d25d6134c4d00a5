/*
 * Shows a grub, a body mesh with attachments hung on its locators, as a GUI item. Setters only
 * store the look and mark the item changed; the next Layout frees the old models, rebuilds them
 * through BuildGrub, places them and starts the waiting clip. A mood is turned into a clip name by
 * ChooseAnimation, held in m_PendingAnim and played by StartPendingAnimation once a model exists.
 * Class data, attachments, resources and random numbers come from g_pServices, which can be
 * replaced, and FeGrubItem is the handle that forwards to the item.
 */
#include "grubs/Gui/FeGrubItemImpl.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiRecordFields.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Callback.h"
#include "xs/XS_Main.h"
#include "grubs/framework/SeamAudit.h"

using namespace Gui;

namespace
{
// The mood clips of moods 1 to 3.
const char* const c_apszContent[] = {"Curious", "Daft",        "EvilGrin",    "Happy",
                                     "Normal",  "Patronising", "Incredulity", "Interested"};
// ChooseAnimation redraws until it gets a clip other than the current one, so each mood list needs
// at least two different names.
const char* const c_apszCross[] = {"Angry", "Disgust", "Frown", "Grumpy", "Sad", "Scared", "Terror", "Nervous"};
const char* const c_apszHurt[] = {"Ill", "Wounded"};

FeGrubServices g_DefaultServices;
FeGrubServices* g_pServices = &g_DefaultServices;

// Every level-of-detail switch of the grub shows its first level at all
// distances: the first level's far range becomes the largest distance and
// the switch keeps no range for the others, so they are never drawn.
HRESULT DetailCallback(XContainer* pContainer, uintptr_t)
{
    if (auto* pSwitch = QorDynamicCast<XDetailSwitch>(pContainer))
        QorMFGetWritableData<float>(pSwitch, &XDetailSwitch::m_Range, nullptr, 1)[0] = 1e38f;
    return S_OK;
}

// Takes the pointer by reference so that the slot itself becomes null; dropping an empty slot is
// harmless and callers need no test.
void Drop(MeshGraphics*& p)
{
    delete p;
    p = nullptr;
}

// Joins the two names without a separator: base "Hat" and short name "Sol" would give "HatSol". An
// empty part adds nothing.
Text MeshNameOf(const Text& base, const Text& shortName)
{
    return Text((std::string(base.IsEmpty() ? "" : base.Get()) + (shortName.IsEmpty() ? "" : shortName.Get())).c_str());
}
} // namespace

// ---------------------------------------------------------------------------
// The game's own services

bool FeGrubServices::FindClass(const char* pszClass, ClassInfo* pOut)
{
    const char* pszMesh = nullptr;
    const char* pszShort = nullptr;
    // Both lookups must succeed before pOut is written, so a class without a short name counts as
    // not found and leaves pOut as it was.
    if (XFAILED(ResourceGroupMan::GetGrubClassMeshResource(pszClass, &pszMesh)) ||
        XFAILED(ResourceGroupMan::GetGrubClassShortName(pszClass, &pszShort)))
        return false;
    pOut->meshResource = pszMesh;
    pOut->shortName = pszShort;
    return true;
}

bool FeGrubServices::FindAttachment(const char* pszName, const char* pszShortName, AttachmentInfo* pOut)
{
    GrubAttachment record{};
    if (XFAILED(ResourceGroupGrubAttachments::GetAttachmentByName(pszName, pszShortName, &record)))
        return false;
    pOut->meshBase = record.Resource;
    pOut->resourceFile = record.MappedPath;
    pOut->locator = record.Locator;
    return true;
}

HRESULT FeGrubServices::LoadResource(const char* pszFile, const char* pszName)
{
    return QorHelp::GrmLoadResource(pszFile, pszName);
}

HRESULT FeGrubServices::ReleaseResource(const char* pszName)
{
    return QorHelp::GrmReleaseResource(pszName);
}

bool FeGrubServices::FindVictoryAnim(const char* pszDance, Text* pOut)
{
    XString name;
    // A null dance is a plain miss. pOut is written only on success, and the callers here put
    // "Victory1" in its place on a miss.
    if (!pszDance || XFAILED(ResourceGroupMan::GetVictoryDanceAnimName(pszDance, &name)))
        return false;
    *pOut = static_cast<const char*>(name);
    return true;
}

// No turn statistics exist yet: never a turn, no match grubs.
bool FeGrubServices::IsTurnRunning()
{
    return false;
}

bool FeGrubServices::FindMatchGrub(int32_t, MatchGrub*)
{
    return false;
}

// Looks only: the graphical stream, which the GUI may draw from inside the
// logical step as well.
uint32_t FeGrubServices::Random(uint32_t uCount)
{
    // A count of 0 answers 0 and draws nothing from the stream.
    return uCount ? static_cast<uint32_t>(QorGraphicRandIntAny(static_cast<int32_t>(uCount))) : 0;
}

void FeSetGrubServices(FeGrubServices* pServices)
{
    // The pointer is kept, not owned: replacement services must live until another call puts
    // something else here.
    g_pServices = pServices ? pServices : &g_DefaultServices;
}

FeGrubServices* FeGetGrubServices()
{
    return g_pServices;
}

// ---------------------------------------------------------------------------
// The record

void GrubItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void GrubItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

FeGrubItemImpl::FeGrubItemImpl(Data& reader) : BaseItemImpl(reader)
{
    GrubItemRecord record;
    record.Read(reader);
    // Kept as inverses for the scaling in Layout. A width of 0 gives 0, so the model is scaled to
    // nothing and no division by zero takes place.
    m_InvWidth = record.fModelWidth != 0.0f ? 1.0f / record.fModelWidth : 0.0f;
    m_InvHeight = record.fModelHeight != 0.0f ? 1.0f / record.fModelHeight : 0.0f;
    m_RecordName = record.recordName;
    m_TurnAngle = record.fTurnAngle;
}

FeGrubItemImpl::~FeGrubItemImpl()
{
    FeGrubItemImpl::FreeResources();
}

// ---------------------------------------------------------------------------
// Resources

void FeGrubItemImpl::ReleaseModels()
{
    // Attachments go before the body, because BuildGrub attached them to it and had them share its
    // lights. UnloadAttachment drops the instance itself when it releases a resource; the Drop
    // after it takes instances whose slot had no resource to release.
    for (int32_t i = 0; i < kSlots; ++i)
    {
        UnloadAttachment(i);
        Drop(m_AttachmentInstances[i]);
    }
    Drop(m_Instance);
    // Nothing plays on a model that is gone.
    m_BodyAnim = m_MouthAnim = -1;
    m_CurrentAnim.Clear();
}

void FeGrubItemImpl::CreateResources()
{
    if (AreAnyFlags(kBaseFlag_Changed))
    {
        // Clearing the failed flag as well gives a grub that could not be built another try, but
        // only after a setter has changed something.
        m_Flags &= ~(kBaseFlag_Changed | kMeshFlag_Failed);
        ReleaseModels();
    }
    // Layout comes here each time, so the failed flag keeps a missing class or mesh from being
    // looked up and loaded again on every layout.
    if (m_Instance || AreAnyFlags(kMeshFlag_Failed))
        return;
    if (XFAILED(BuildGrub()))
    {
        m_Flags |= kMeshFlag_Failed;
        return;
    }
    m_Flags &= ~kMeshFlag_Failed;
    m_Instance->SetOn(true);
    const int32_t nBase = m_Instance->FindAnim("Base");
    if (nBase >= 0)
        m_Instance->SetPose(nBase, 0.0f, 1.0f);
    // The mood outlives the model, so a rebuilt grub gets a clip for the mood it had before.
    ChooseAnimation();
}

// Makes the body first, since the attachments need its locators and lights, then fills the slots
// and sets the shader values. A missing class or body mesh fails the build; a missing attachment
// only leaves its slot empty.
HRESULT FeGrubItemImpl::BuildGrub()
{
    if (m_ClassName.IsEmpty())
        return E_FAIL;
    FeGrubServices::ClassInfo info;
    const bool bClass = g_pServices->FindClass(m_ClassName.Get(), &info);
    for (int32_t i = 0; i < kSlots; ++i)
        UnloadAttachment(i);
    Drop(m_Instance);
    m_Instance = bClass ? MakeMeshGraphics(info.meshResource.Get()) : nullptr;
    if (!m_Instance)
        return E_FAIL;
    XCallbackAction callbacks;
    if (callbacks.IsValid())
        callbacks.AddCallback(&XDetailSwitch::c_class, &DetailCallback, 0);
    for (int32_t i = 0; i < kSlots; ++i)
    {
        FeGrubServices::AttachmentInfo attachment;
        if (m_AttachmentNames[i].IsEmpty() ||
            !g_pServices->FindAttachment(m_AttachmentNames[i].Get(), info.shortName.Get(), &attachment) ||
            attachment.meshBase.IsEmpty())
            continue;
        const Text mesh = MeshNameOf(attachment.meshBase, info.shortName);
        // The resource is loaded before the instance is made from it, and UnloadAttachment takes
        // them down in the opposite order.
        LoadAttachment(m_AttachmentNames[i], i);
        Drop(m_AttachmentInstances[i]);
        m_AttachmentInstances[i] = MakeMeshGraphics(mesh.Get());
        // Without an instance the slot stays empty; its loaded resource is
        // released with the slot like any other.
        if (!QOR_CHECK(m_AttachmentInstances[i] != nullptr, "XSUCCEEDED(hRes)"))
            continue;
        MeshGraphics* pAttachment = m_AttachmentInstances[i];
        pAttachment->ApplyCallback(callbacks);
        pAttachment->SetOn(true);
        m_Instance->AttachChild(pAttachment, attachment.locator.Get());
        pAttachment->ShareLights(m_Instance);
    }
    m_Instance->ApplyCallback(callbacks);
    if (m_HasTeamColour)
    {
        // Bytes become fractions of 1 for the shader: 255 gives 1.0 and 51 gives 0.2.
        const float afColour[4] = {m_TeamColour[0] / 255.0f, m_TeamColour[1] / 255.0f, m_TeamColour[2] / 255.0f,
                                   m_TeamColour[3] / 255.0f};
        m_Instance->SetShaderValue("GrubShader", "TeamcolourColor", afColour, 4);
    }
    if (g_pServices->IsTurnRunning())
    {
        // Damage runs against health in tenths: health 100 gives 0, 25 gives 7.5 and 0 gives 10.
        // Health above 100 is capped first, so damage is not negative.
        const float fDamage = (100.0f - std::min(m_Health, 100.0f)) / 10.0f;
        m_Instance->SetShaderValue("GrubShaderMorph", "q", &fDamage, 1);
        const float fPoison = m_Poisoned ? 1.0f : 0.0f;
        m_Instance->SetShaderValue("GrubShader", "DamageNum", &fDamage, 1);
        m_Instance->SetShaderValue("GrubShader", "PoisonNum", &fPoison, 1);
    }
    // The class's model stands this far into the item, by its height.
    const float fHeight = m_Size.y;
    const char* pszClass = m_ClassName.Get();
    // The offset is a share of the item's height: at a height of 200 a Soldier gets -32, a Scout
    // -46 and a Heavy -4. Layout adds it as the y translation.
    if (m_NoClassOffset)
        m_YOffset = 0.0f;
    else if (std::strcmp(pszClass, "Soldier") == 0 || std::strcmp(pszClass, "Scientist") == 0)
        m_YOffset = fHeight * -0.16f;
    else if (std::strcmp(pszClass, "Scout") == 0)
        m_YOffset = fHeight * -0.23f;
    else if (std::strcmp(pszClass, "Heavy") == 0)
        m_YOffset = fHeight * -0.02f;
    return S_OK;
}

void FeGrubItemImpl::LoadAttachment(const Text& name, int32_t i)
{
    if (name.IsEmpty() || m_ClassName.IsEmpty())
        return;
    FeGrubServices::ClassInfo info;
    FeGrubServices::AttachmentInfo attachment;
    if (!g_pServices->FindClass(m_ClassName.Get(), &info) ||
        !g_pServices->FindAttachment(name.Get(), info.shortName.Get(), &attachment) ||
        attachment.resourceFile.IsEmpty())
        return;
    // The attachment's own file, as every grub's: the class's variant it
    // wears is a mesh of the game's bundle.
    const HRESULT hRes = g_pServices->LoadResource(attachment.resourceFile.Get(), attachment.meshBase.Get());
    // The name is remembered apart from m_AttachmentNames, because a setter may have put a new
    // name there by the time this slot is unloaded.
    m_LoadedAttachments[i] = name;
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
}

void FeGrubItemImpl::UnloadAttachment(int32_t i)
{
    if (m_LoadedAttachments[i].IsEmpty())
        return;
    // Only the attachment's name was kept, so the resource to release is found by the same lookups
    // that loaded it.
    FeGrubServices::ClassInfo info;
    FeGrubServices::AttachmentInfo attachment;
    if (!m_ClassName.IsEmpty() && g_pServices->FindClass(m_ClassName.Get(), &info) &&
        g_pServices->FindAttachment(m_LoadedAttachments[i].Get(), info.shortName.Get(), &attachment) &&
        !attachment.resourceFile.IsEmpty())
    {
        // The instance goes before the resource it was loaded with.
        Drop(m_AttachmentInstances[i]);
        QOR_CHECK(XSUCCEEDED(g_pServices->ReleaseResource(attachment.meshBase.Get())), "XSUCCEEDED(hRes)");
    }
    m_LoadedAttachments[i].Clear();
}

// Builds what is missing, places body and attachments, then starts a waiting clip. Each placed
// mesh takes one draw order number: from 10, a body with two attachments uses 10, 11 and 12, and
// 13 is returned. An item that BeginLeafLayout turns down uses none.
int32_t FeGrubItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!BeginLeafLayout(this, world))
        return nDrawOrder;
    CreateResources();
    if (m_Instance)
    {
        XMatrix43f local;
        local.SetRotation(XVector3f{0.0f, 1.0f, 0.0f}, m_TurnAngle);
        local.m41 = 0.0f, local.m42 = m_YOffset, local.m43 = 35.0f;
        XMatrix43f placed;
        // The local matrix stands first, so the model is turned about its own y axis and shifted
        // before the item's placement applies.
        XMatrix43f::Multiply(placed, local, LayerMatrix(world, 1.0f, 1.0f, 1.0f));
        // Sized by the item's shorter side over the model's width.
        const float k = m_InvWidth * std::min(m_Size.x, m_Size.y);
        // Only the three axis rows are scaled. The translation in m41 to m43 stays as it is, so
        // m_YOffset, already taken from the item's height, is not multiplied by k.
        placed.m11 *= k, placed.m12 *= k, placed.m13 *= k;
        placed.m21 *= k, placed.m22 *= k, placed.m23 *= k;
        placed.m31 *= k, placed.m32 *= k, placed.m33 *= k;
        m_Instance->Place(nDrawOrder++, placed);
        // The attachments follow the model through their locators.
        XMatrix43f identity;
        identity.SetScale(1.0f, 1.0f, 1.0f);
        for (MeshGraphics* pAttachment : m_AttachmentInstances)
            if (pAttachment)
                pAttachment->Place(nDrawOrder++, identity);
    }
    // Comes after CreateResources so that a clip asked for before the model existed can start in
    // the layout that builds it.
    StartPendingAnimation();
    return nDrawOrder;
}

void FeGrubItemImpl::FreeResources()
{
    // The changed flag is left alone: the next Layout builds the grub again simply because
    // m_Instance is null.
    ReleaseModels();
    m_CurrentAnim.Clear();
}

// ---------------------------------------------------------------------------
// Setters and moods

void FeGrubItemImpl::MarkChanged()
{
    // Nothing is torn down here. The work waits for the next Layout, so several setters in a row
    // cost a single rebuild.
    m_Flags |= kBaseFlag_Changed;
    Gui::InvalidateLayout();
}

// Takes the clip to play for victory, not the name of a dance. Health, poison and team colour go
// back to their defaults, so callers that want others must set them after this call; the mood and
// the class offset setting are kept.
void FeGrubItemImpl::SetGrub(const char* pszClass, const char* pszHead, const char* pszEyes, const char* pszMouth,
                             const char* pszVictoryClip)
{
    m_ClassName = pszClass;
    m_AttachmentNames[0] = pszHead;
    m_AttachmentNames[1] = pszEyes;
    m_AttachmentNames[2] = pszMouth;
    m_VictoryAnim = pszVictoryClip;
    m_Health = 100.0f;
    m_Poisoned = 0;
    m_HasTeamColour = 0;
    MarkChanged();
}

void FeGrubItemImpl::SetGrubByIndex(int32_t nGrub, int32_t nDamageState, bool bNoClassOffset)
{
    FeGrubServices::MatchGrub grub;
    // Without such a grub the item keeps the look it has.
    if (nGrub == -1 || !g_pServices->FindMatchGrub(nGrub, &grub))
        return;
    // A team without a dance has none (its celebration is a content mood);
    // a dance whose group is missing dances the first victory clip.
    Text victory;
    if (!grub.victoryDance.IsEmpty() && !g_pServices->FindVictoryAnim(grub.victoryDance.Get(), &victory))
        victory = "Victory1";
    // A vital grub wears the vital mark on its head.
    SetGrub(grub.className.Get(), grub.bVital ? "Vital01" : grub.attachments[0].Get(), grub.attachments[1].Get(),
            grub.attachments[2].Get(), victory.Get());
    // SetGrub has just reset these values, so they have to follow it. They still reach the model,
    // because the rebuild it asked for happens only in the next Layout.
    m_HasTeamColour = grub.bTeamColour ? 1 : 0;
    std::memcpy(m_TeamColour, grub.aTeamColour, sizeof(m_TeamColour));
    m_NoClassOffset = bNoClassOffset ? 1 : 0;
    // State 0 keeps the full health SetGrub gave, 1 shows a nearly dead grub (health 1, damage
    // 9.9), and 2 takes the match grub's own health and poison.
    switch (nDamageState)
    {
    case 0:
        break;
    case 1:
        m_Health = 1.0f;
        break;
    case 2:
        m_Health = grub.fHealth;
        m_Poisoned = grub.bPoisoned ? 1 : 0;
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled damage state\"");
        break;
    }
}

void FeGrubItemImpl::SetGrubFromTeam(const FeTeamLook& team, const FeGrubRecordView& grub)
{
    Text victory;
    // Unlike SetGrubByIndex, an empty dance is not treated apart here: whenever the lookup fails,
    // the clip is "Victory1".
    if (!g_pServices->FindVictoryAnim(team.victoryDance.Get(), &victory))
        victory = "Victory1";
    SetGrub(grub.className.Get(), team.attachments[0].Get(), team.attachments[1].Get(), team.attachments[2].Get(),
            victory.Get());
}

void FeGrubItemImpl::SetHealth(float fHealth, bool bPoisoned)
{
    m_Health = fHealth;
    m_Poisoned = bPoisoned ? 1 : 0;
    // A rebuild is needed because BuildGrub is where health and poison are handed to the shaders.
    MarkChanged();
}

void FeGrubItemImpl::SetNoClassOffset(bool bNoOffset)
{
    m_NoClassOffset = bNoOffset ? 1 : 0;
    MarkChanged();
}

void FeGrubItemImpl::SetMood(int32_t nMood)
{
    // A grub without a victory clip celebrates with a content mood, and that is also the mood
    // stored, so a later rebuild chooses from the same list.
    if (nMood == kMood_Victory && m_VictoryAnim.IsEmpty())
        nMood = kMood_Content;
    m_Mood = nMood;
    ChooseAnimation();
}

// Turns m_Mood into a clip request. It runs when a mood is set and again after each build, so
// setting the same mood twice picks a fresh clip. Still is the exception: it stops the clips and
// poses the model at once.
void FeGrubItemImpl::ChooseAnimation()
{
    const char* const* ppNames = nullptr;
    uint32_t uCount = 0;
    switch (m_Mood)
    {
    case kMood_Still:
        StopAnimations();
        if (m_Instance)
        {
            const int32_t nBase = m_Instance->FindAnim("Base");
            if (nBase >= 0)
                m_Instance->SetPose(nBase, 0.0f, 1.0f);
        }
        return;
    case kMood_Content:
        ppNames = c_apszContent, uCount = std::size(c_apszContent);
        break;
    case kMood_Cross:
        ppNames = c_apszCross, uCount = std::size(c_apszCross);
        break;
    case kMood_Hurt:
        ppNames = c_apszHurt, uCount = std::size(c_apszHurt);
        break;
    case kMood_Victory:
        // The dance starts again even when it is the clip playing.
        m_CurrentAnim.Clear();
        SetAnimation(m_VictoryAnim.IsEmpty() ? "Happy" : m_VictoryAnim.Get(), 1, 1.0f);
        return;
    default:
        QOR_CHECK(false, "false");
        m_AnimMode = 1;
        m_AnimSpeed = 1.0f;
        return;
    }
    // Another clip than the one playing, each of the others equally likely:
    // drawn again while it is the one playing.
    uint32_t u = g_pServices->Random(uCount) % uCount;
    while (!m_CurrentAnim.IsEmpty() && std::strcmp(ppNames[u], m_CurrentAnim.Get()) == 0)
        u = g_pServices->Random(uCount) % uCount;
    SetAnimation(ppNames[u], 1, 1.0f);
}

void FeGrubItemImpl::StartPendingAnimation()
{
    // Without a model the request stays and is tried again in the next layout. A request for the
    // clip already playing does not restart it.
    if (!m_Instance || m_PendingAnim.IsEmpty() ||
        (!m_CurrentAnim.IsEmpty() && std::strcmp(m_PendingAnim.Get(), m_CurrentAnim.Get()) == 0))
        return;
    // A clip the model lacks plays "Normal"; without that either the request
    // is reported and dropped, and whatever plays goes on.
    Text clip = m_PendingAnim;
    if (m_Instance->FindAnim(clip.Get()) < 0)
        clip = "Normal";
    if (!QOR_CHECK(m_Instance->FindAnim(clip.Get()) >= 0, "Invalid anim"))
    {
        m_PendingAnim.Clear();
        return;
    }
    // Stopping clears both handles and m_CurrentAnim, so it must come before the new values are
    // stored below.
    StopAnimations();
    const int32_t nBase = m_Instance->FindAnim("Base");
    if (nBase >= 0)
        m_Instance->SetPose(nBase, 0.0f, 1.0f);
    int32_t nHandle = -1;
    if (m_Instance->PlayAnim(clip.Get(), m_AnimMode, m_AnimSpeed, &nHandle))
        m_BodyAnim = nHandle;
    // The face has its own clip, named after the body's: "Happy" goes with "HappyMouth". A model
    // without one plays the body clip alone and m_MouthAnim stays -1.
    const std::string mouth = std::string(clip.Get()) + "Mouth";
    if (m_Instance->PlayAnim(mouth.c_str(), m_AnimMode, m_AnimSpeed, &nHandle))
        m_MouthAnim = nHandle;
    // Holds the clip really chosen, so after a fallback this is "Normal" and not the name that was
    // asked for.
    m_CurrentAnim = clip;
    m_PendingAnim.Clear();
}

bool FeGrubItemImpl::HasAnimationFinished()
{
    // A clip that is requested but not yet started counts as unfinished; otherwise a caller asking
    // right after SetAnimation would get the answer for the previous clip.
    if (!m_PendingAnim.IsEmpty() &&
        (m_CurrentAnim.IsEmpty() || std::strcmp(m_PendingAnim.Get(), m_CurrentAnim.Get()) != 0))
        return false;
    // With no model or no body clip the answer is true, so a caller waiting for the end is not
    // held up by a clip that could not start.
    return !m_Instance || m_BodyAnim == -1 || m_Instance->IsFinished(m_BodyAnim);
}

void FeGrubItemImpl::StopAnimations()
{
    if (m_Instance)
        for (int32_t nHandle : {m_BodyAnim, m_MouthAnim})
            if (nHandle != -1)
                m_Instance->StopAnims(nHandle);
    m_BodyAnim = m_MouthAnim = -1;
    // Forgetting the name lets the same clip be requested and started again.
    m_CurrentAnim.Clear();
}

// Only stores the request: the clip starts in the layout asked for here, and a second call before
// then replaces the first.
void FeGrubItemImpl::SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed)
{
    m_PendingAnim = pszClip;
    m_AnimMode = uMode;
    m_AnimSpeed = fSpeed;
    Gui::InvalidateLayout();
}

void FeGrubItemImpl::SetTurnAngle(float fAngle)
{
    m_TurnAngle = fAngle;
    // Layout reads the angle each time it places the model, so a new layout is enough and the
    // models can stay.
    Gui::InvalidateLayout();
}

void FeGrubItemImpl::SetRecordName(const Text& name)
{
    m_RecordName = name;
    MarkChanged();
}

bool FeGrubItemImpl::Register()
{
    // Ties the type's name to a function that builds the item from its record; the caller of that
    // function receives a newly allocated item.
    return RegisterType("FeGrubItemImpl", [](Data& reader) -> BaseItemImpl* { return new FeGrubItemImpl(reader); });
}

// ---------------------------------------------------------------------------
// The handle

void FeGrubItem::Create(FeGrubItem& out, uint32_t uItemId)
{
    BaseItem made;
    BaseItem::Create(made, uItemId);
    out = FeGrubItem(made);
}

void FeGrubItem::SetTurnAngle(float fAngle) const
{
    // On an empty handle this does nothing, as do the grub and mood setters that follow.
    if (Get())
        Get()->SetTurnAngle(fAngle);
}

void FeGrubItem::SetGrubByIndex(int32_t nGrub, int32_t nDamageState, bool bNoClassOffset) const
{
    if (Get())
        Get()->SetGrubByIndex(nGrub, nDamageState, bNoClassOffset);
}

void FeGrubItem::SetMood(int32_t nMood) const
{
    if (Get())
        Get()->SetMood(nMood);
}

void FeGrubItem::SetGrubFromTeam(const FeTeamLook& team, const FeGrubRecordView& grub) const
{
    if (Get())
        Get()->SetGrubFromTeam(team, grub);
}

// Takes the name of a dance, where the item's own SetGrub takes a clip; the lookup happens here
// and a dance that is not found becomes "Victory1".
void FeGrubItem::SetGrub(const char* pszClass, const char* pszHead, const char* pszEyes, const char* pszMouth,
                         const char* pszVictoryDance) const
{
    if (!Get())
        return;
    Text victory;
    if (!g_pServices->FindVictoryAnim(pszVictoryDance, &victory))
        victory = "Victory1";
    Get()->SetGrub(pszClass, pszHead, pszEyes, pszMouth, victory.Get());
}

bool FeGrubItem::HasAnimationFinished() const
{
    // Needs a handle that holds an item, as do the calls after it.
    return Get()->HasAnimationFinished();
}

void FeGrubItem::StopAnimations() const
{
    Get()->StopAnimations();
}

void FeGrubItem::SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed) const
{
    Get()->SetAnimation(pszClip, uMode, fSpeed);
}

Text FeGrubItem::GetRecordName() const
{
    return Get()->GetRecordName();
}

void FeGrubItem::SetRecordName(const char* pszName) const
{
    Get()->SetRecordName(Text(pszName));
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("FeGrubServices", g_pServices != &g_DefaultServices)
