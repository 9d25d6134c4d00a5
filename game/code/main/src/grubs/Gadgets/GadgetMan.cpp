#include "grubs/Gadgets/GadgetMan.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptUtils.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

QOR_IMPLEMENT_TASK_CLASS(GadgetMan, BaseManager, XEntityClass, &CLSID_GadgetMan, &g_GameUnit)

namespace
{
struct GadgetName
{
    int32_t Value;
    const char* pszName;
};

const GadgetName kGadgetNames[kGadget_Max] = {
    {kGadget_Null, "kGadget_Null"},
    {kGadget_ClimbingRope, "kGadget_ClimbingRope"},
    {kGadget_Girder, "kGadget_Girder"},
    {kGadget_JetPack, "kGadget_JetPack"},
    {kGadget_Teleport, "kGadget_Teleport"},
    {kGadget_PassTurn, "kGadget_PassTurn"},
    {kGadget_Surrender, "kGadget_Surrender"},
    {kGadget_Drill, "kGadget_Drill"},
    {kGadget_Parachute, "kGadget_Parachute"},
    {kGadget_LightningStrike, "kGadget_LightningStrike"},
    {kGadget_Projectile, "kGadget_Projectile"},
    {kGadget_BombDrop, "kGadget_BombDrop"},
    {kGadget_Toss, "kGadget_Toss"},
    {kGadget_Shotgun, "kGadget_Shotgun"},
    {kGadget_AutomaticFire, "kGadget_AutomaticFire"},
    {kGadget_Kamikaze, "kGadget_Kamikaze"},
    {kGadget_Homing, "kGadget_Homing"},
    {kGadget_RandomStrike, "kGadget_RandomStrike"},
    {kGadget_BaseballBat, "kGadget_BaseballBat"},
    {kGadget_Prod, "kGadget_Prod"},
    {kGadget_FlameFist, "kGadget_FlameFist"},
    {kGadget_UnpoweredProjectile, "kGadget_UnpoweredProjectile"},
    {kGadget_BlowTorch, "kGadget_BlowTorch"},
    {kGadget_GrubSelect, "kGadget_GrubSelect"},
    {kGadget_Hammer, "kGadget_Hammer"},
    {kGadget_BomberBird, "kGadget_BomberBird"},
    {kGadget_TeleSwap, "kGadget_TeleSwap"},
    {kGadget_TeleShield, "kGadget_TeleShield"},
    {kGadget_WaterPistol, "kGadget_WaterPistol"},
    {kGadget_CrateStrike, "kGadget_CrateStrike"},
    {kGadget_SecondaryDropGadget, "kGadget_SecondaryDropGadget"},
    {kGadget_Knockout, "kGadget_Knockout"},
    {kGadget_Telekinesis, "kGadget_Telekinesis"},
    {kGadget_ExplosionTool, "kGadget_ExplosionTool"},
    {kGadget_UFO, "kGadget_UFO"},
    {kGadget_Wrench, "kGadget_Wrench"},
    {kGadget_StickUp, "kGadget_StickUp"},
    {kGadget_MagnetToss, "kGadget_MagnetToss"},
    {kGadget_MoleToss, "kGadget_MoleToss"},
    {kGadget_PlugHoleToss, "kGadget_PlugHoleToss"},
    {kGadget_PoisonGun, "kGadget_PoisonGun"},
};
} // namespace


GadgetMan* GadgetMan::c_pTheInstance = nullptr;

namespace
{
const GUID* g_apServingClass[kGadget_Max] = {};

// A new object of the registered class, when it is one of the base's kind.
TaskObject* CreateByClass(const GUID& Class, const QorClass& rBase)
{
    QorClass* pClass = QorGetRezur()->FindClass(&Class);
    if (!pClass || !pClass->IsKindOf(&rBase) || !pClass->GetCreateFunction())
        return nullptr;
    return static_cast<TaskObject*>(pClass->GetCreateFunction()());
}

template <class T> T* CreateHelper(const GUID& Class, QorPtr<TaskObject>& rOwned, TaskObject* pParent)
{
    TaskObject* pObject = CreateByClass(Class, T::c_class);
    if (!pObject)
        return nullptr;
    rOwned = pObject;
    pObject->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(pParent, pObject);
    return static_cast<T*>(pObject);
}

// A chain longer than the number of kinds runs in a cycle.
constexpr uint32_t kChain_HopLimit = kGadget_Max;
} // namespace

GadgetMan::GadgetMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GadgetMan::~GadgetMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GadgetMan::Initialise()
{
    EquipData::Load();
    m_TargetHelper = CreateHelper<TargetHelper>(CLSID_TargetHelper, m_apOwned[kGadget_Max + 0], this);
    m_FuseTimeHelper = CreateHelper<FuseTimeHelper>(CLSID_FuseTimeHelper, m_apOwned[kGadget_Max + 1], this);
    m_AimAngleHelper = CreateHelper<AimAngleHelper>(CLSID_AimAngleHelper, m_apOwned[kGadget_Max + 2], this);
    m_pGrubSelectHelper = CreateHelper<GrubSelectHelper>(CLSID_GrubSelectHelper, m_apOwned[kGadget_Max + 3], this);
    for (int32_t Kind = 0; Kind < kGadget_Max; ++Kind)
        if (Kind != kGadget_ExplosionTool)
            CreateGadget(Kind);
    CreateGadget(kGadget_ExplosionTool);
    for (BaseGadget* pGadget : m_apGadgets)
        if (pGadget)
            pGadget->SetGadgetArray(m_apGadgets);
    m_Ld.m_GadgetID = kGadget_Null;
    m_Ld.m_AllowSelect = 0;
}

void GadgetMan::CreateGadget(int32_t Kind)
{
    const GUID Class = g_apServingClass[Kind] ? *g_apServingClass[Kind] : GadgetClassId(static_cast<uint32_t>(Kind));
    TaskObject* pObject = CreateByClass(Class, BaseGadget::c_class);
    if (!pObject)
        return;
    m_apOwned[Kind] = pObject;
    BaseGadget* pGadget = static_cast<BaseGadget*>(pObject);
    m_apGadgets[Kind] = pGadget;
    pGadget->SetHelpers(m_TargetHelper, m_FuseTimeHelper, m_AimAngleHelper, m_pGrubSelectHelper);
    pGadget->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, pGadget);
}

void GadgetMan::ServeKindWith(int32_t Kind, const GUID* pClass)
{
    if (QOR_CHECK(Kind >= 0 && Kind < kGadget_Max, "Kind >= 0 && Kind < kGadget_Max"))
        g_apServingClass[Kind] = pClass;
}

void GadgetMan::Shutdown()
{
    for (QorPtr<TaskObject>& rOwned : m_apOwned)
        if (rOwned && !rOwned->GetParent())
            rOwned->Shutdown();
    EquipData::Release();
}

uint32_t GadgetMan::SaveData(uint8_t* pDest)
{
    m_Ld.m_AllowSelect &= 0xFF;
    std::memcpy(pDest, &m_Ld, sizeof(Data));
    return sizeof(Data) + TaskObject::SaveData(pDest + sizeof(Data));
}

uint32_t GadgetMan::LoadData(const uint8_t* pSource)
{
    Data Read;
    std::memcpy(&Read, pSource, sizeof(Data));
    // A kind outside the table would index past the gadgets.
    if (QOR_CHECK(Read.m_GadgetID >= 0 && Read.m_GadgetID < kGadget_Max, "(0 <= GadgetID) && (GadgetID < kGadget_Max)"))
        m_Ld.m_GadgetID = Read.m_GadgetID;
    m_Ld.m_AllowSelect = Read.m_AllowSelect & 0xFF;
    return sizeof(Data) + TaskObject::LoadData(pSource + sizeof(Data));
}

void GadgetMan::RegisterProperties() { Property::Register(&m_Ld, &m_Ld + 1); }

void GadgetMan::PrepareSimulation()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    TaskObject* apHelpers[] = {m_TargetHelper, m_FuseTimeHelper, m_AimAngleHelper};
    for (TaskObject* pHelper : apHelpers)
    {
        if (!pHelper)
            continue;
        pHelper->RegisterProperties();
        rHooks.AddSimulationEntity(pHelper);
    }
}

BaseGadget* GadgetMan::GetGadget(int32_t GadgetID) const
{
    return GadgetID >= 0 && GadgetID < kGadget_Max ? m_apGadgets[GadgetID] : nullptr;
}

void GadgetMan::Equip(const GadgetOwner& rOwner)
{
    // An item from a peer, a save or a script may lie outside the table:
    // refused, the current gadget kept.
    if (!QOR_CHECK(rOwner.m_EquipID >= 0 && rOwner.m_EquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return;
    BaseGadget* pCurrent = GetCurrentGadget();
    // A gadget that leaves the item choice open once used (the jet pack,
    // the rope, the grub select) lets the grub take its next item: only an
    // item taken after one that closed the choice is a switch.
    QOR_CHECK(GetAllowSelect() || !pCurrent || pCurrent->GetDeploymentCount() == 0 ||
                  GetGadgetHooks().GetTurnFlag(kTurnFlag_ItemChoice),
              "m_Ld.m_AllowSelect || (m_Gadgets[m_Ld.m_GadgetID]->GetDeploymentCount() == 0)");
    m_Ld.m_AllowSelect = 0;
    if (pCurrent)
        pCurrent->Unequip();
    if (m_pGrubSelectHelper)
        m_pGrubSelectHelper->Stop();
    int32_t EquipID = rOwner.m_EquipID;
    int32_t Kind = EquipEnum::GetGadget(EquipID);
    if (!GetGadget(Kind))
    {
        // A kind whose class has not landed yet: reported once, and the
        // grub holds nothing.
        if (Kind >= 0 && Kind < kGadget_Max && !m_abReported[Kind])
        {
            m_abReported[Kind] = true;
            char szText[96];
            std::snprintf(szText, sizeof szText, "no gadget class serves %s", GetGadgetName(Kind));
            QOR_CHECK_TEXT(false, szText);
        }
        EquipID = kEquip_Nothing;
        Kind = kGadget_Null;
    }
    SetCurrent(Kind);
    AnnounceEquip(EquipID);
    BaseGadget* pGadget = GetGadget(Kind);
    if (!pGadget)
        return;
    pGadget->Setup(EquipID, EquipData::GetDatum(EquipID), rOwner.m_Team, rOwner.m_Grub, rOwner.m_Avatar,
                   rOwner.m_EntityHandle, rOwner.m_Story);
    pGadget->Equip();
}

void GadgetMan::Process(GadgetUpdate& rUpdate)
{
    if (!m_bEnabled)
        return;
    BaseGadget* pGadget = GetCurrentGadget();
    if (!pGadget)
        return;
    pGadget->Process(rUpdate);
    for (uint32_t Hops = 0; pGadget && (pGadget->GetFlags() & BaseGadget::kFlag_Chain); ++Hops)
    {
        const int32_t Next = pGadget->GetChainedGadgetID();
        if (!QOR_CHECK(Next != kGadget_Max, "GadgetID != kGadget_Max") ||
            !QOR_CHECK(Hops < kChain_HopLimit, "a chain of gadgets longer than 41 hops"))
            break;
        pGadget->Unequip();
        SetCurrent(Next);
        pGadget = GetGadget(Next);
    }
    if (pGadget && (pGadget->GetFlags() & BaseGadget::kFlag_Deselect))
    {
        pGadget->Unequip();
        SetCurrent(kGadget_Null);
    }
}

void GadgetMan::Deselect()
{
    if (m_Ld.m_GadgetID == kGadget_Null)
        return;
    if (BaseGadget* pGadget = GetCurrentGadget())
        pGadget->Unequip();
    SetCurrent(kGadget_Null);
}

void GadgetMan::GetEquipGadgetData(int32_t EquipID, XString* pMesh, XString* pAttachment, XString* pHoldAnim,
                                   XString* pAimAnim, XString* pFireAnim, float* pDeploymentTime)
{
    *pMesh = *pAttachment = *pHoldAnim = *pAimAnim = *pFireAnim = XString();
    *pDeploymentTime = 0.0f;
    if (!QOR_CHECK(EquipID >= 0 && EquipID < kEquip_Max, "Index < kEquip_Max"))
        return;
    const Script::Datum* pItem = EquipData::GetDatum(EquipID);
    const Script::Datum* pGadget = pItem ? pItem->GetChild("Gadget") : nullptr;
    auto Check = [](HRESULT hr) { QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)"); };
    Check(Script::ToString(pGadget, "ResourceMesh", pMesh));
    Check(Script::ToString(pGadget, "AttachmentPoint", pAttachment));
    Check(Script::ToString(pGadget, "AimAnim", pAimAnim));
    Check(Script::ToString(pGadget, "HoldAnim", pHoldAnim));
    Check(Script::ToString(pGadget, "FireAnim", pFireAnim));
    Check(Script::ToNumber(pGadget, "DeploymentTime", pDeploymentTime));
}

void GadgetMan::SetFuseIndex(uint32_t Index)
{
    if (m_FuseTimeHelper)
        m_FuseTimeHelper->SetIndex(Index);
}

void GadgetMan::SetAimAngle(int32_t Facing, float fDegrees)
{
    if (m_AimAngleHelper)
        m_AimAngleHelper->SetAimAngle(Facing, fDegrees);
}

void GadgetMan::SetTargetPosition(float x, float y)
{
    if (m_TargetHelper)
        m_TargetHelper->SetPosition(x, y);
}

void GadgetMan::SelectGrub(int32_t Team, int32_t Grub)
{
    if (!m_pGrubSelectHelper)
        return;
    const uint8_t Flags = m_pGrubSelectHelper->GetFlags();
    m_pGrubSelectHelper->SetFlags(static_cast<uint8_t>(Flags | GrubSelectHelper::kFlag_Enabled));
    m_pGrubSelectHelper->Start(Team, Grub);
    m_pGrubSelectHelper->SetFlags(Flags);
}

void EquipEnum::SnapshotGadget(int32_t EquipID, BaseGadget* const* ppGadgets)
{
    if (!QOR_CHECK(EquipID >= 0 && EquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)") || !ppGadgets)
        return;
    const int32_t Kind = GetGadget(EquipID);
    BaseGadget* pGadget = Kind >= 0 && Kind < kGadget_Max ? ppGadgets[Kind] : nullptr;
    if (!QOR_CHECK(pGadget != nullptr, "pGadget != 0"))
        return;
    GetGadgetHooks().AddSimulationEntity(pGadget);
    pGadget->RegisterProperties();
}

const char* GadgetMan::GetGadgetName(int32_t eGadget)
{
    for (const GadgetName& row : kGadgetNames)
        if (row.Value == eGadget)
            return row.pszName;
    return "[unknown gadget]";
}

int32_t GadgetMan::GetGadgetFromName(const char* pszName)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != nullptr"))
        return kGadget_Max;
    for (const GadgetName& row : kGadgetNames)
        if (Script::Number::CompareNoCase(pszName, row.pszName) == 0)
            return row.Value;
    return kGadget_Max;
}
