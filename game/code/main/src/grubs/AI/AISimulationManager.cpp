/*
 * Entities are listed in a table with their sizes, and their bytes are packed back to back in one
 * buffer in the order of that table. BeginSimulation fills the table, TakeSnapshot writes the
 * bytes, AddEntity appends latecomers behind them, and EndSimulation walks the same table with the
 * same offsets to load everything back before emptying it. Story and input go through streams into
 * buffers of their own, and the logic random state into a small array. The calls must therefore
 * come in the order begin, snapshot, trial, end. The current grub has a separate buffer that can
 * be restored many times within one trial.
 */
#include "grubs/AI/AISimulationManager.h"

#include <cstring>
#include <initializer_list>

#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/TaskObject.h"
#include "xapp/TaskManager.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"

AISimulationManager* AISimulationManager::c_pTheInstance = nullptr;
bool AISimulationManager::s_bSimulating = false;
uint32_t AISimulationManager::s_uSimulationTime = 0;

namespace
{
// Holds one reference for the length of a scope, so the early return in WriteState also releases
// its stream. Declared ahead of the reader or writer, it is destroyed after it.
template <class T>
struct StreamRef
{
    explicit StreamRef(T* p) : m_p(p) { m_p->AddRef(); }
    ~StreamRef() { m_p->Release(); }
    T* m_p;
};

// Writes the state twice: once into a counting stream to learn its size,
// then into the buffer made exactly that size.
template <class Fn>
void WriteState(std::vector<uint8_t>& rBuffer, bool bReversed, Fn&& fnWrite)
{
    // fnWrite runs once for each pass and must write the same number of bytes both times, so it
    // may only read the state it saves.
    uint32_t uSize = 0;
    {
        StreamRef<XFakeStream> counter(new XFakeStream);
        StreamWriter writer;
        HRESULT hr = writer.Attach(bReversed, counter.m_p);
        if (XSUCCEEDED(hr))
            hr = fnWrite(writer);
        writer.Close();
        XStreamStats stats = {};
        if (XSUCCEEDED(hr))
            hr = counter.m_p->Stat(&stats);
        // A failed count leaves the buffer empty, which ReadState takes as nothing to restore.
        if (!QOR_CHECK(XSUCCEEDED(hr), "((HRESULT)(Result) >= 0)"))
        {
            rBuffer.clear();
            return;
        }
        uSize = stats.nSize;
    }
    // Sized before the stream is made, because the stream is given the raw pointer: the vector
    // must not grow while the stream is in use.
    rBuffer.assign(uSize, 0);
    StreamRef<XStaticStream> buffer(XStaticStream::CreateInstance(rBuffer.data(), uSize));
    StreamWriter writer;
    HRESULT hr = writer.Attach(bReversed, buffer.m_p);
    if (XSUCCEEDED(hr))
        hr = fnWrite(writer);
    writer.Close();
    // A half-written state is dropped whole, so it can't be loaded later.
    if (!QOR_CHECK(XSUCCEEDED(hr), "((HRESULT)(Result) >= 0)"))
        rBuffer.clear();
}

// Reads what WriteState wrote (either byte order); an empty buffer is a
// state that could not be kept, and nothing is read.
template <class Fn>
void ReadState(std::vector<uint8_t>& rBuffer, Fn&& fnRead)
{
    if (rBuffer.empty())
        return;
    StreamRef<XStaticStream> buffer(
        XStaticStream::CreateInstance(rBuffer.data(), static_cast<uint32_t>(rBuffer.size())));
    StreamReader reader;
    HRESULT hr = reader.Attach(buffer.m_p);
    if (XSUCCEEDED(hr))
        hr = fnRead(reader);
    reader.Close();
    // A failure is only reported here; whatever fnRead applied before it stays applied.
    QOR_CHECK(XSUCCEEDED(hr), "((HRESULT)(Result) >= 0)");
}

// The turn's grub is looked up afresh on each call, so saving and restoring meet the same grub
// only while the turn's grub index stands still. Null when either manager is missing.
Grub* CurrentGrub()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    return pTurn && pGrubs ? pGrubs->GetGrubByIndex(static_cast<int32_t>(pTurn->GetGrubIndex())) : nullptr;
}

// The local player whose match slot is the current team (kInvalidPeep
// when none is).
uint32_t CurrentTeamPeep()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return UserMan::kInvalidPeep;
    const int32_t nTeam = static_cast<int32_t>(pTurn->GetTeamIndex());
    // The lowest matching index wins, and the slot is compared only for peeps marked as used.
    for (uint32_t p = 0; p < UserMan::kMaxPeeps; ++p)
        if ((UserMan::GetPeepFlags(p) & UserMan::kPeep_Used) && UserMan::GetPeepSlot(p) == nTeam)
            return p;
    return UserMan::kInvalidPeep;
}

// Reads the category that the avatar's physics record holds for the "AISensor" sensor. The answer
// ~0u stands for no category and matches no case in OnSimulatedContact, so such a contact falls to
// the default.
uint32_t AiCategory(AvatarIndex_t uIdent)
{
    const uint32_t uSensor = Postmaster_GetSensorId("AISensor");
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || uSensor == 0 || uIdent >= AVATARS_MAX)
        return ~0u;
    return pPhysics->GetWork(uIdent).m_auCategories[uSensor];
}

// Maps an avatar to its owning entity through the physics record; a negative or out-of-range
// entity index gives null.
PhysicalEntity* EntityOf(AvatarIndex_t uIdent)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || uIdent >= AVATARS_MAX)
        return nullptr;
    const int32_t nEntity = pPhysics->GetWork(uIdent).m_nEntity;
    return nEntity >= 0 && uint32_t(nEntity) < pPhysics->GetNumEntities() ? pPhysics->GetEntity(nEntity) : nullptr;
}
} // namespace

AISimulationManager::AISimulationManager()
{
    // A second instance is reported and does not take over the pointer, which is why the
    // destructor clears it only when it points to itself.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AISimulationManager::~AISimulationManager()
{
    // A bracket left open would leave the world in its trial: close it.
    if (s_bSimulating)
        EndSimulation();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

TaskObject* AISimulationManager::GetEntry(uint32_t uIndex) const
{
    return uIndex < m_uFreeEntryIndex ? m_aEntries[uIndex].m_pEntity : nullptr;
}

bool AISimulationManager::AddEntity(TaskObject* pEntity)
{
    if (!pEntity)
        return false;
    if (!QOR_CHECK(m_uFreeEntryIndex < kMaxSnapshottedItems, "too many objects snapshotted"))
        return false;
    // Refusing a duplicate protects the first saved state: a second copy, taken during the trial,
    // would be loaded after the first and bring the trial's values back.
    for (uint32_t i = 0; i < m_uFreeEntryIndex; ++i)
        if (m_aEntries[i].m_pEntity == pEntity)
            return false;
    // The size is fixed at this moment and used for all later offsets. With entries of 100 and 40
    // bytes listed, a third of 24 gets offset 140 and raises the total to 164.
    const uint32_t uSize = pEntity->GetDataSize();
    const uint32_t uOffset = m_uPendingTotalSize;
    m_aEntries[m_uFreeEntryIndex++] = {pEntity, uSize};
    m_uPendingTotalSize += uSize;
    // Before the snapshot an entity is only listed; TakeSnapshot writes its bytes.
    if (!m_bSnapshotTaken)
        return true;
    // The snapshot exists: the entity is saved now, or not listed at all,
    // so the restore never reads bytes that were not written.
    if (!QOR_CHECK(m_uPendingTotalSize <= m_Snapshot.size(), "too much data to snapshot - somethings gone wrong!"))
    {
        --m_uFreeEntryIndex;
        m_aEntries[m_uFreeEntryIndex] = {};
        m_uPendingTotalSize = uOffset;
        return false;
    }
    // What is saved is the state at this call, so a trial must add an entity before it changes it.
    pEntity->SaveData(m_Snapshot.data() + uOffset);
    return true;
}

void AISimulationManager::TakeSnapshot()
{
    QOR_CHECK(m_uPendingTotalSize != 0, "Size of data is incorrect");
    // An oversized list raises the capacity to exactly its own total: 12000 pending bytes give a
    // buffer of 12000, with no room for entities touched later. Normally the rest of the default
    // capacity serves them.
    if (m_uPendingTotalSize > m_uCapacity)
    {
        QOR_CHECK(false, "too much data to snapshot - something's gone wrong!");
        m_Snapshot.clear();
        m_uCapacity = m_uPendingTotalSize;
    }
    if (m_Snapshot.size() != m_uCapacity)
        m_Snapshot.assign(m_uCapacity, 0);
    else
        std::memset(m_Snapshot.data(), 0, m_Snapshot.size());
    QOR_CHECK(m_uFreeEntryIndex < kMaxSnapshottedItems, "too many objects snapshotted");
    uint32_t uOffset = 0;
    // This walk must advance just as AddEntity and EndSimulation do, or entities would load each
    // other's bytes.
    for (uint32_t i = 0; i < m_uFreeEntryIndex; ++i)
    {
        const Entry& e = m_aEntries[i];
        if (!e.m_pEntity)
            continue;
        e.m_pEntity->SaveData(m_Snapshot.data() + uOffset);
        uOffset += e.m_uSize;
    }
    // From here on AddEntity saves at once, and EndSimulation has something to load.
    m_bSnapshotTaken = true;
}

void AISimulationManager::BeginSimulation()
{
    QOR_CHECK(!s_bSimulating, "!g_AISimulating");
    // 1: simulation mode; the logic random state as the live step left it
    // (trial blasts draw from the stream too).
    s_bSimulating = true;
    QorGetLogicRandState(m_auRandState);
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // Physics enters its simulation before any avatar is handed to it below.
    if (pPhysics)
        pPhysics->BeginSimulation();
    // 2: the current grub.
    if (Grub* pGrub = CurrentGrub())
    {
        // The grub is listed even when its avatar is not valid; only the physics part is then
        // skipped.
        AddEntity(pGrub);
        if (pPhysics && pGrub->GetAvatar().IsValid())
            pPhysics->BeginSimulatingAvatar(pGrub->GetAvatar());
        // Its interaction and no-crate circles follow it in every update:
        // a trial that moves the grub moves them too, and only simulated
        // avatars come back when the trial ends.
        if (pPhysics)
            for (const AvatarHandle* pCircle : {&pGrub->GetData().m_InteractionAvatar, &pGrub->GetData().m_NoCrateAvatar})
                if (pCircle->IsValid())
                    pPhysics->BeginSimulatingAvatar(*pCircle);
        pGrub->RegisterProperties();
    }
    // 3 to 5: the gadgets.
    if (GadgetMan* pGadgets = GadgetMan::GetInstance())
    {
        pGadgets->RegisterProperties();
        AddEntity(pGadgets);
        pGadgets->PrepareSimulation();
        if (BaseGadget* pNull = pGadgets->GetGadget(kGadget_Null))
        {
            AddEntity(pNull);
            pNull->RegisterProperties();
        }
        // EndSimulation puts the item back to -1, so it has to be set again before each bracket
        // that tests one. Without an item, neither its gadget nor the magnet toss one is added
        // here.
        if (m_EquipUnderTest >= 0 && m_EquipUnderTest != kEquip_Nothing)
        {
            EquipEnum::SnapshotGadget(m_EquipUnderTest, pGadgets->GetGadgets());
            if (BaseGadget* pMagnet = pGadgets->GetGadget(kGadget_MagnetToss))
            {
                AddEntity(pMagnet);
                pMagnet->RegisterProperties();
            }
        }
    }
    // 6: the influence map.
    if (AIInfluenceMap* pMap = AIInfluenceMap::GetInstance())
        pMap->RegisterProperties();
    // 7: the per-grub choices.
    if (UISettings* pSettings = UISettings::GetInstance())
    {
        AddEntity(pSettings);
        pSettings->RegisterProperties();
    }
    // 8: the story and the input.
    SaveStoryState();
    // Both states are complete at this point, in their own buffers, and do not wait for
    // TakeSnapshot.
    SaveInputState();
    // 9: the AI manager's and the explosions' simulated ranges.
    if (AIMan* pAi = AIMan::GetInstance())
        pAi->RegisterProperties();
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        pExplosions->RegisterProperties();
        AddEntity(pExplosions);
    }
    // 10.
    m_uCapacity = kDefaultCapacity;
    m_uDynamicPhysEnts = 0;
}

// Without a snapshot no entity is loaded, yet physics, story, input and random state are still put
// back.
void AISimulationManager::EndSimulation()
{
    // The trial's simulated payloads leave play while the simulation still
    // runs: left in play they would hold their pools for every later trial.
    if (AIPayloadMan* pPayloads = AIPayloadMan::GetInstance())
        pPayloads->EndSimulation();
    // 1.
    m_uDynamicPhysEnts = 0;
    std::memset(m_apDynamicPhysEnts, 0, sizeof(m_apDynamicPhysEnts));
    // 2: only what the snapshot holds is loaded.
    if (m_bSnapshotTaken)
    {
        // Three separate passes: no entity loads until all have had PreLoad, and PostLoad runs
        // only when all the data is in, so it may look at other listed entities.
        for (uint32_t i = 0; i < m_uFreeEntryIndex; ++i)
            if (m_aEntries[i].m_pEntity)
                m_aEntries[i].m_pEntity->PreLoad();
        uint32_t uOffset = 0;
        for (uint32_t i = 0; i < m_uFreeEntryIndex; ++i)
        {
            const Entry& e = m_aEntries[i];
            if (!e.m_pEntity)
                continue;
            // An entry reaching past the buffer is not loaded, but the offset still moves on by
            // its size.
            if (uOffset + e.m_uSize <= m_Snapshot.size())
                e.m_pEntity->LoadData(m_Snapshot.data() + uOffset);
            uOffset += e.m_uSize;
        }
        for (uint32_t i = 0; i < m_uFreeEntryIndex; ++i)
            if (m_aEntries[i].m_pEntity)
                m_aEntries[i].m_pEntity->PostLoad();
    }
    // 3.
    std::memset(m_aEntries, 0, sizeof(m_aEntries));
    m_uFreeEntryIndex = 0;
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->EndSimulation();
    // Cleared after the entities and physics are back but before story and input, whose restoring
    // thus runs with IsSimulating() false.
    s_bSimulating = false;
    // 4.
    RestoreStoryState();
    RestoreInputState();
    // Set after all the loading, so numbers drawn from the stream while restoring are undone too.
    QorSetLogicRandState(m_auRandState);
    // 5.
    m_uPendingTotalSize = 0;
    m_bSnapshotTaken = false;
    // The vicinity flags are left alone, so the caller can still read them after the bracket
    // closes; only ClearVicinityFlags resets them.
    m_EquipUnderTest = -1;
}

void AISimulationManager::SaveCurrentGrub()
{
    Grub* pGrub = CurrentGrub();
    if (!pGrub)
        return;
    // The grub's own data comes first and the avatar image right behind it: with 500 bytes of data
    // the image starts at byte 500.
    const uint32_t uSize = pGrub->GetDataSize() + AvatarHandle::kImageSize;
    if (m_GrubBuffer.size() != uSize)
        m_GrubBuffer.assign(uSize, 0);
    else
        std::memset(m_GrubBuffer.data(), 0, uSize);
    pGrub->SaveData(m_GrubBuffer.data());
    pGrub->GetAvatar().SaveState(m_GrubBuffer.data() + pGrub->GetDataSize());
}

void AISimulationManager::RestoreCurrentGrub()
{
    Grub* pGrub = CurrentGrub();
    // A buffer of another size, as when nothing was saved yet, changes nothing. The buffer is not
    // used up, so one save serves many restores.
    if (!pGrub || m_GrubBuffer.size() != pGrub->GetDataSize() + AvatarHandle::kImageSize)
        return;
    pGrub->PreLoad();
    pGrub->LoadData(m_GrubBuffer.data());
    bool bValid = false;
    pGrub->GetAvatar().LoadState(m_GrubBuffer.data() + pGrub->GetDataSize(), &bValid);
    QOR_CHECK(bValid, "Avatar restoration failed");
    // Runs after both the data and the avatar are loaded, even when the avatar's restoration was
    // reported as failed.
    pGrub->PostLoad();
}

void AISimulationManager::AddPhysEnt(PhysicalEntity* pEntity)
{
    // A body refused here is not tracked, and IsDynamicPhysEnt answers false for it.
    if (!QOR_CHECK(m_uDynamicPhysEnts < kMaxDynamicPhysEnts,
                   "AISimulationManager::AddPhysEnt() - m_pDynamicPhysEnts[] is full"))
        return;
    m_apDynamicPhysEnts[m_uDynamicPhysEnts++] = pEntity;
}

bool AISimulationManager::IsDynamicPhysEnt(AvatarIndex_t uIdent) const
{
    // Bodies are compared by entity, so every avatar belonging to a listed entity counts.
    PhysicalEntity* pEntity = EntityOf(uIdent);
    if (!pEntity)
        return false;
    for (uint32_t i = 0; i < m_uDynamicPhysEnts; ++i)
        if (m_apDynamicPhysEnts[i] == pEntity)
            return true;
    return false;
}

// Chooses by the category of Avatar, the first party. Grubs count while in play, destruction and
// interaction bots and barrels are taken into the trial, and a collection bot only notes what it
// met and answers false.
bool AISimulationManager::OnSimulatedContact(const AvatarHandle& Avatar, const PhysicsContact& rContact)
{
    // Compared directly with the categories in the physics records, so these numbers must match
    // the ones set there.
    enum : uint32_t
    {
        kCat_Grub = 1,
        kCat_HealthCrate = 6,
        kCat_WeaponCrate = 7,
        kCat_UtilityCrate = 8,
        kCat_CoinCrate = 9,
        kCat_CrateCollectionBot = 11,
        kCat_CrateDestructionBot = 12,
        kCat_CrateInteractionBot = 13,
        kCat_BarrelDestructionBot = 14,
        kCat_Barrel = 16,
    };
    const AvatarIndex_t uIdent = Avatar.GetIdent();
    switch (AiCategory(uIdent))
    {
    case kCat_Grub:
    {
        PhysicalEntity* pEntity = EntityOf(uIdent);
        // The class is checked before the cast, since the category alone does not prove the type.
        Grub* pGrub = pEntity && pEntity->GetClass()->IsKindOf(&Grub::c_class) ? static_cast<Grub*>(pEntity) : nullptr;
        return pGrub && pGrub->IsInPlay();
    }
    case kCat_CrateCollectionBot:
        // Flags add up over contacts: a health crate and then a coin crate leave 0x1 | 0x800 =
        // 0x801.
        switch (AiCategory(rContact.m_A.GetIdent()))
        {
        case kCat_HealthCrate:
            m_uVicinityFlags |= kVicinity_HealthCrate;
            break;
        case kCat_WeaponCrate:
            m_uVicinityFlags |= kVicinity_WeaponCrate;
            break;
        case kCat_UtilityCrate:
            m_uVicinityFlags |= kVicinity_UtilityCrate;
            break;
        case kCat_CoinCrate:
            m_uVicinityFlags |= kVicinity_CoinCrate;
            break;
        default:
            break;
        }
        return false;
    case kCat_CrateDestructionBot:
    case kCat_CrateInteractionBot:
    case kCat_BarrelDestructionBot:
    {
        // The bot joins the trial when the other side is one it reacts to.
        PhysicalEntity* pBot = EntityOf(uIdent);
        if (!pBot || Avatar.GetCategoryOf(rContact.m_B) != 0)
            return false;
        // Listed before true is answered, so its state is kept ahead of whatever the caller does
        // next. On a repeated contact AddEntity refuses the duplicate and the first state stands.
        AddEntity(pBot);
        pBot->RegisterProperties();
        AddPhysEnt(pBot);
        return true;
    }
    case kCat_Barrel:
    {
        PhysicalEntity* pBarrel = EntityOf(uIdent);
        if (!pBarrel)
            return false;
        // Unlike the bots, a barrel joins whatever it touched.
        AddEntity(pBarrel);
        pBarrel->RegisterProperties();
        AddPhysEnt(pBarrel);
        return true;
    }
    default:
        return false;
    }
}

void AISimulationManager::SaveStoryState()
{
    SnapshotParts* pParts = DataSnapshot::GetParts();
    WriteState(m_StoryBuffer, m_bWriteReversed, [&](StreamWriter& w) { return pParts->SaveStory(w); });
}

void AISimulationManager::RestoreStoryState()
{
    SnapshotParts* pParts = DataSnapshot::GetParts();
    ReadState(m_StoryBuffer, [&](StreamReader& r) { return pParts->LoadStory(r); });
}

// The input state: the logical GUI input's links; the current team's
// player (its index), its GUI user's state, the "AI" source's values and
// the player's evaluated channels and any-input level.
void AISimulationManager::SaveInputState()
{
    SnapshotParts* pParts = DataSnapshot::GetParts();
    // Looked up once, outside the lambda, so both passes of WriteState use the same player.
    const uint32_t uPeep = CurrentTeamPeep();
    WriteState(m_InputBuffer, m_bWriteReversed, [&](StreamWriter& w) {
        HRESULT hr = pParts->SaveGuiInput(w);
        // -1 records that no local player holds the current team; the user and player parts are
        // then left out of the stream.
        const int32_t nPeep = uPeep == UserMan::kInvalidPeep ? -1 : static_cast<int32_t>(uPeep);
        if (XSUCCEEDED(hr))
            hr = w.WriteValue(&nPeep, 4);
        // The stream has no mark telling whether a user part follows. RestoreInputState asks
        // GetGuiUser again, so the answer must be the same at both times, and its reads must keep
        // this order.
        const int32_t nUser = nPeep >= 0 ? UserMan::GetGuiUser(uPeep) : -1;
        if (XSUCCEEDED(hr) && nUser >= 0)
            hr = pParts->SaveGuiUser(static_cast<uint32_t>(nUser), w);
        InputSource* pSource = InputSystem::FindSource("AI");
        const uint32_t uValues = pSource ? pSource->GetValueCount() : 0;
        if (XSUCCEEDED(hr))
            hr = w.WriteValue(&uValues, 4);
        for (uint32_t i = 0; XSUCCEEDED(hr) && i < uValues; ++i)
        {
            const float f = pSource->GetValue(i);
            hr = w.WriteValue(&f, 4);
        }
        if (XSUCCEEDED(hr) && nPeep >= 0)
            hr = UserMan::SavePeepInput(uPeep, w);
        return hr;
    });
}

void AISimulationManager::RestoreInputState()
{
    SnapshotParts* pParts = DataSnapshot::GetParts();
    ReadState(m_InputBuffer, [&](StreamReader& r) {
        HRESULT hr = pParts->LoadGuiInput(r);
        // The player comes from the stream, not from the current turn, so a changed team index
        // does not redirect the restore.
        int32_t nPeep = -1;
        if (XSUCCEEDED(hr))
            hr = r.ReadValue(&nPeep, 4);
        // Checked before the value is used as an index; -1 is legal and means no player.
        if (XSUCCEEDED(hr) && (nPeep < -1 || nPeep >= int32_t(UserMan::kMaxPeeps)))
            hr = E_FAIL;
        const int32_t nUser = XSUCCEEDED(hr) && nPeep >= 0 ? UserMan::GetGuiUser(uint32_t(nPeep)) : -1;
        if (XSUCCEEDED(hr) && nUser >= 0)
            hr = pParts->LoadGuiUser(static_cast<uint32_t>(nUser), r);
        uint32_t uValues = 0;
        if (XSUCCEEDED(hr))
            hr = r.ReadValue(&uValues, 4);
        InputSource* pSource = InputSystem::FindSource("AI");
        // The count must equal that of the live source: 12 saved against 10 now fails before any
        // value is set. With no source only 0 passes, so the loop never touches a null pSource.
        if (XSUCCEEDED(hr) && uValues != (pSource ? pSource->GetValueCount() : 0))
            hr = E_FAIL;
        for (uint32_t i = 0; XSUCCEEDED(hr) && i < uValues; ++i)
        {
            float f = 0.0f;
            hr = r.ReadValue(&f, 4);
            if (XSUCCEEDED(hr))
                pSource->SetValue(i, f);
        }
        if (XSUCCEEDED(hr) && nPeep >= 0)
            hr = UserMan::LoadPeepInput(uint32_t(nPeep), r);
        return hr;
    });
}
