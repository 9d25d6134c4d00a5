/*
 * Holds the objects placed on a user landscape, converts them to bytes and back, and passes them
 * to the preview and the live round. Objects sit in one fixed array per type, reached through the
 * pointer table m_apSlots, while m_nNumObjects tells how many are filled from the front. In the
 * byte form the container handles the type word, the object its position, and ReadOwn and WriteOwn
 * the fields of the concrete type, so both directions must keep the same order. The factory at the
 * end is separate: it creates and deletes heap arrays of four of the types.
 */
#include "grubs/LandscapeEditor/UserLandscapeData.h"

#include <cmath>
#include <cstring>

#include "xbase/XBoundedReader.h"
#include "grubs/Match/MatchSpec.h"
#include "xbase/XDebug.h"

namespace UserLandscapeBytes
{
void PutU8(std::vector<uint8_t>* pOut, uint8_t uValue)
{
    pOut->push_back(uValue);
}

void PutU32(std::vector<uint8_t>* pOut, uint32_t uValue)
{
    // Lowest byte first, whatever the byte order of the machine: 0x01020304 is stored as 04 03 02
    // 01.
    for (uint32_t i = 0; i < 4; ++i)
        pOut->push_back(static_cast<uint8_t>(uValue >> (8 * i)));
}

void PutI32(std::vector<uint8_t>* pOut, int32_t nValue)
{
    // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
    PutU32(pOut, static_cast<uint32_t>(nValue));
}

void PutF32(std::vector<uint8_t>* pOut, float fValue)
{
    // The bits are copied, not converted, and memcpy avoids reading a float through an integer
    // pointer. 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t uBits = 0;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    PutU32(pOut, uBits);
}

float GetF32(XBoundedReader& rReader)
{
    // A buffer that ends too early is not reported here; callers have to ask rReader.Ok() before
    // they use the value.
    const uint32_t uBits = rReader.U32();
    float fValue = 0.0f;
    std::memcpy(&fValue, &uBits, sizeof(fValue));
    return fValue;
}
} // namespace UserLandscapeBytes

using namespace UserLandscapeBytes;

// --- objects --------------------------------------------------------------------

void UserLandscapeObject::Write(std::vector<uint8_t>* pOut) const
{
    QOR_CHECK(IsActive(), "IsActive()");
    PutF32(pOut, m_fX);
    PutF32(pOut, m_fY);
    WriteOwn(pOut);
}

HRESULT UserLandscapeObject::Read(XBoundedReader& rReader)
{
    // The position is read into locals and stored only once the whole record has passed. ReadOwn
    // runs before the position is judged, so after a failure the type's own fields may have
    // changed while position and active flag have not.
    const float fX = GetF32(rReader);
    const float fY = GetF32(rReader);
    // Positions reach the spawner and the preview as they are: a value that
    // is not a finite number would place an object nowhere.
    if (!ReadOwn(rReader) || !rReader.Ok() || !std::isfinite(fX) || !std::isfinite(fY))
        return E_FAIL;
    m_fX = fX;
    m_fY = fY;
    m_Active = true;
    return S_OK;
}

bool UserLandscapeAlliedObject::ReadOwn(XBoundedReader& rReader)
{
    // Both bytes are read before one Ok() test, and the members are set only if both were there.
    // The order matches WriteOwn.
    const uint8_t uAlliance = rReader.U8();
    const uint8_t uSetting = rReader.U8();
    if (!rReader.Ok())
        return false;
    m_uAlliance = uAlliance;
    m_uSetting = uSetting;
    return true;
}

void UserLandscapeAlliedObject::WriteOwn(std::vector<uint8_t>* pOut) const
{
    PutU8(pOut, m_uAlliance);
    PutU8(pOut, m_uSetting);
}

bool UserLandscapeGrub::ReadOwn(XBoundedReader& rReader)
{
    if (!UserLandscapeAlliedObject::ReadOwn(rReader))
        return false;
    // The slot follows the two base bytes, which are already stored at this point, so GetTeam
    // answers for the record being read. Team 2 with slot 3 names grub 2 x 4 + 3 = 11.
    const uint8_t uSlot = rReader.U8();
    // A start position names one of the round's 16 grubs: team x 4 + slot.
    if (!rReader.Ok() || GetTeam() >= kMaxTeams || uSlot >= kMaxSlots)
        return false;
    m_uSlot = uSlot;
    return true;
}

bool UserLandscapeSentryGun::ReadOwn(XBoundedReader& rReader)
{
    if (!UserLandscapeAlliedObject::ReadOwn(rReader))
        return false;
    // An alliance of the four or none (the facing reads as right whenever
    // it is not 0).
    return GetAlliance() <= kNoAlliance;
}

void UserLandscapeGrub::WriteOwn(std::vector<uint8_t>* pOut) const
{
    UserLandscapeAlliedObject::WriteOwn(pOut);
    PutU8(pOut, m_uSlot);
}

bool UserLandscapeElectromagnet::ReadOwn(XBoundedReader& rReader)
{
    // The byte has two valid values, 0 and 1; anything else fails the record before the member
    // changes.
    const uint8_t uPolarity = rReader.U8();
    if (!rReader.Ok() || uPolarity > 1)
        return false;
    m_uPolarity = uPolarity;
    return true;
}

void UserLandscapeElectromagnet::WriteOwn(std::vector<uint8_t>* pOut) const
{
    PutU8(pOut, m_uPolarity);
}

bool UserLandscapePhysicsObject::ReadOwn(XBoundedReader& rReader)
{
    // These 5 bytes follow the type word and the position, so a physics object's record is 4 + 8 +
    // 5 = 17 bytes. The mesh index has to stay below kNumMeshes.
    const float fRotation = GetF32(rReader);
    const uint8_t uMesh = rReader.U8();
    if (!rReader.Ok() || !std::isfinite(fRotation) || uMesh >= kNumMeshes)
        return false;
    m_fRotation = fRotation;
    m_uMeshIndex = uMesh;
    return true;
}

void UserLandscapePhysicsObject::WriteOwn(std::vector<uint8_t>* pOut) const
{
    PutF32(pOut, m_fRotation);
    PutU8(pOut, m_uMeshIndex);
}

// --- the container ----------------------------------------------------------------

UserLandscapeData::UserLandscapeData()
{
    BuildSlotTable();
}

UserLandscapeData::UserLandscapeData(const UserLandscapeData& rOther)
{
    // The table must point into this object's own arrays. A memberwise copy would take over
    // rOther's pointers, which would reach into the other object and dangle once it is gone. The
    // assignment that follows copies values only.
    BuildSlotTable();
    *this = rOther;
}

UserLandscapeData& UserLandscapeData::operator=(const UserLandscapeData& rOther)
{
    if (this == &rOther)
        return *this;
    // Members are copied one by one because m_apSlots must be left out: its pointers already refer
    // to this object. A member added to the class has to be added here too, or copies, undo steps
    // included, will lose it.
    m_uThemeHash = rOther.m_uThemeHash;
    std::memcpy(m_nNumObjects, rOther.m_nNumObjects, sizeof(m_nNumObjects));
    // The loop bounds here are written out as numbers and have to follow the array sizes if those
    // change.
    for (uint32_t i = 0; i < 16; ++i)
        m_aGrubs[i] = rOther.m_aGrubs[i];
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_aSentryGuns[i] = rOther.m_aSentryGuns[i];
        m_aMagnets[i] = rOther.m_aMagnets[i];
        m_aPhysicsObjects[i] = rOther.m_aPhysicsObjects[i];
        m_aPlugHoles[i] = rOther.m_aPlugHoles[i];
    }
    for (uint32_t i = 0; i < 6; ++i)
        m_aMines[i] = rOther.m_aMines[i];
    for (uint32_t i = 0; i < 4; ++i)
        m_aBarrels[i] = rOther.m_aBarrels[i];
    return *this;
}

void UserLandscapeData::BuildSlotTable()
{
    // The row number is the type number used in the byte form, and other code reaches the same
    // objects through the typed arrays. Row and array therefore have to stay paired: Read, for
    // instance, casts an object of the grub type to UserLandscapeGrub.
    for (uint32_t i = 0; i < kMaxObjectsPerType[0]; ++i)
        m_apSlots[0][i] = &m_aGrubs[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[1]; ++i)
        m_apSlots[1][i] = &m_aSentryGuns[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[2]; ++i)
        m_apSlots[2][i] = &m_aMines[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[3]; ++i)
        m_apSlots[3][i] = &m_aBarrels[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[4]; ++i)
        m_apSlots[4][i] = &m_aMagnets[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[5]; ++i)
        m_apSlots[5][i] = &m_aPhysicsObjects[i];
    for (uint32_t i = 0; i < kMaxObjectsPerType[6]; ++i)
        m_apSlots[6][i] = &m_aPlugHoles[i];
}

void UserLandscapeData::ClearObjects()
{
    for (uint32_t t = 0; t < kNumTypes; ++t)
    {
        // The count and the active flags are cleared together, since some methods go by one and
        // some by the other. Positions and other fields keep their old values in the inactive
        // slots, and the theme hash stays.
        m_nNumObjects[t] = 0;
        for (uint32_t i = 0; i < kMaxObjectsPerType[t]; ++i)
            m_apSlots[t][i]->SetActive(false);
    }
}

uint32_t UserLandscapeData::GetNumObjects(uint32_t uType) const
{
    // An unknown type counts as having no objects.
    return uType < kNumTypes ? static_cast<uint32_t>(m_nNumObjects[uType]) : 0;
}

uint32_t UserLandscapeData::CountActiveObjects() const
{
    // Goes by the active flags, not by m_nNumObjects. Write selects its records by the same flags,
    // so the count it stores agrees with the records that follow.
    uint32_t n = 0;
    for (uint32_t t = 0; t < kNumTypes; ++t)
        for (uint32_t i = 0; i < kMaxObjectsPerType[t]; ++i)
            n += m_apSlots[t][i]->IsActive() ? 1 : 0;
    return n;
}

UserLandscapeObject* UserLandscapeData::GetObject(uint32_t uType, uint32_t i)
{
    // Returns a slot whether or not it is active, and null only for an index out of range. Callers
    // that want placed objects have to test IsActive.
    return uType < kNumTypes && i < kMaxObjectsPerType[uType] ? m_apSlots[uType][i] : nullptr;
}

const UserLandscapeObject* UserLandscapeData::GetObject(uint32_t uType, uint32_t i) const
{
    return uType < kNumTypes && i < kMaxObjectsPerType[uType] ? m_apSlots[uType][i] : nullptr;
}

UserLandscapeObject* UserLandscapeData::AddObject(uint32_t uType)
{
    if (uType >= kNumTypes || static_cast<uint32_t>(m_nNumObjects[uType]) >= kMaxObjectsPerType[uType])
        return nullptr;
    // The next slot is the one at the current count: with 2 of 3 sentry guns placed, index 2 is
    // used, the count becomes 3, and a further call returns null. Only the active flag is set, so
    // the caller has to fill in the other fields, which may be left from an earlier object.
    UserLandscapeObject* pObject = m_apSlots[uType][m_nNumObjects[uType]++];
    pObject->SetActive(true);
    return pObject;
}

void UserLandscapeData::Write(std::vector<uint8_t>* pOut) const
{
    // Theme hash, record count, then the records by type and slot. A landscape with a single
    // electromagnet takes 4 + 4 + 4 + 8 + 1 = 21 bytes.
    PutU32(pOut, m_uThemeHash);
    PutU32(pOut, CountActiveObjects());
    for (uint32_t t = 0; t < kNumTypes; ++t)
        for (uint32_t i = 0; i < kMaxObjectsPerType[t]; ++i)
            if (m_apSlots[t][i]->IsActive())
            {
                PutU32(pOut, t);
                m_apSlots[t][i]->Write(pOut);
            }
}

HRESULT UserLandscapeData::Read(XBoundedReader& rReader, std::string* pReason)
{
    auto fail = [pReason](const char* pszReason) {
        if (pReason)
            *pReason = pszReason;
        return E_FAIL;
    };
    // The old objects go before anything is read and do not come back on failure. A failed read
    // can leave the records that came before the bad one, so the caller should treat the container
    // as incomplete.
    ClearObjects();
    const uint32_t uTheme = rReader.U32();
    const uint32_t uCount = rReader.U32();
    if (!rReader.Ok())
        return fail("the object block is cut short");
    // The smallest record is a type word and a position.
    if (uCount > kMaxObjects || uCount > rReader.Remaining() / 12)
        return fail("the object count is more than the landscape or the file holds");
    // By now the count is known to be plausible: with 30 bytes left at most 30 / 12 = 2 records
    // were accepted. Dividing the bytes, where multiplying the count could overflow, keeps the
    // test right for huge counts.
    m_uThemeHash = uTheme;
    for (uint32_t n = 0; n < uCount; ++n)
    {
        const uint32_t uType = rReader.U32();
        if (!rReader.Ok())
            return fail("an object record is cut short");
        if (uType >= kNumTypes)
            return fail("an object record names no object type");
        if (static_cast<uint32_t>(m_nNumObjects[uType]) >= kMaxObjectsPerType[uType])
            return fail("more objects of one type than the landscape holds");
        // The record is read into the first free slot, but the count moves on only after it
        // succeeded, so a refused record is never counted.
        UserLandscapeObject* pObject = m_apSlots[uType][m_nNumObjects[uType]];
        if (XFAILED(pObject->Read(rReader)))
            return fail(rReader.Ok() ? "an object record holds a value the game cannot place"
                                     : "an object record is cut short");
        ++m_nNumObjects[uType];
        if (uType == UserLandscapeObject::kType_Grub)
        {
            // The object tool keeps one start position per grub: a second
            // one for the same grub would be placed over the first.
            const auto* pGrub = static_cast<const UserLandscapeGrub*>(pObject);
            // The new grub is already counted, and i + 1 keeps it from being compared with itself:
            // after the third grub only indices 0 and 1 are tested.
            for (int32_t i = 0; i + 1 < m_nNumObjects[uType]; ++i)
                if (m_aGrubs[i].GetTeam() == pGrub->GetTeam() && m_aGrubs[i].GetSlot() == pGrub->GetSlot())
                    return fail("two start positions name the same grub");
        }
    }
    return S_OK;
}

void UserLandscapeData::FillPreviewLandData(PreviewLandData* pPreview) const
{
    if (!pPreview)
        return;
    // The loops below read the first so many slots of each array, which relies on objects being
    // filled from the front without gaps. AddObject and Read both do so.
    auto count = [this](uint32_t t) { return static_cast<uint32_t>(m_nNumObjects[t]); };
    pPreview->SetNumMines(count(UserLandscapeObject::kType_Mine));
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_Mine); ++i)
        pPreview->SetMinePosition(i, m_aMines[i].GetPosition());
    pPreview->SetNumBarrels(count(UserLandscapeObject::kType_Barrel));
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_Barrel); ++i)
        pPreview->SetBarrelPosition(i, m_aBarrels[i].GetPosition());
    pPreview->SetNumMagnets(count(UserLandscapeObject::kType_Electromagnet));
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_Electromagnet); ++i)
    {
        pPreview->SetMagnetPosition(i, m_aMagnets[i].GetPosition());
        pPreview->SetMagnetPolarity(i, m_aMagnets[i].GetPolarity());
    }
    pPreview->SetNumPhysicsObjects(count(UserLandscapeObject::kType_PhysicsObject));
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_PhysicsObject); ++i)
    {
        pPreview->SetPhysicsObjectPosition(i, m_aPhysicsObjects[i].GetPosition());
        pPreview->SetPhysicsObjectRotation(i, m_aPhysicsObjects[i].GetRotation());
        pPreview->SetPhysicsObjectMeshIndex(i, m_aPhysicsObjects[i].GetMeshIndex());
    }
    pPreview->SetNumPlugholes(count(UserLandscapeObject::kType_PlugHole));
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_PlugHole); ++i)
        pPreview->SetPlugholePosition(i, m_aPlugHoles[i].GetPosition());

    // Sentry guns: one with no alliance is always taken; one naming an
    // alliance only when the round has it.
    const uint32_t uAlliances = LandRounds::Get().GetNumAlliances();
    // Two passes, because the number of guns is set before their positions, and the second pass
    // repeats the same condition. With two alliances in the round and guns of alliances 0, 3 and
    // 1, the middle one is dropped and the others become preview guns 0 and 1.
    uint32_t uGuns = 0;
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_SentryGun); ++i)
    {
        const uint8_t a = m_aSentryGuns[i].GetAlliance();
        uGuns += (a > 3 || a < uAlliances) ? 1 : 0;
    }
    pPreview->SetNumSentryGuns(uGuns);
    uint32_t uGun = 0;
    for (uint32_t i = 0; i < count(UserLandscapeObject::kType_SentryGun); ++i)
    {
        const uint8_t a = m_aSentryGuns[i].GetAlliance();
        if (!(a > 3 || a < uAlliances))
            continue;
        pPreview->SetSentryGunPosition(uGun, m_aSentryGuns[i].GetPosition());
        // Each value above 3 is passed on as 255.
        pPreview->SetSentryGunAlliance(uGun, a < 4 ? a : 255);
        ++uGun;
    }

    for (uint32_t uTeam = 0; uTeam < LandData::kMaxTeamsPerRound; ++uTeam)
    {
        // The grubs are stored in one mixed list and the preview wants them by team, so the list
        // is walked twice for each team. The index within a team is the order in the list; the
        // grub's slot is not used.
        uint32_t uGrubs = 0;
        for (uint32_t i = 0; i < count(UserLandscapeObject::kType_Grub); ++i)
            uGrubs += m_aGrubs[i].GetTeam() == uTeam ? 1 : 0;
        pPreview->SetNumGrubs(uTeam, uGrubs);
        uint32_t uGrub = 0;
        for (uint32_t i = 0; i < count(UserLandscapeObject::kType_Grub); ++i)
            if (m_aGrubs[i].GetTeam() == uTeam)
                pPreview->SetGrubPosition(uTeam, uGrub++, m_aGrubs[i].GetPosition());
    }
}

// --- the live round -------------------------------------------------------------------

void UserLandscapeData::ApplyToRound() const
{
    using namespace MatchSpec;
    // A count above what the round can hold is reported and cut to the bound, so the loops never
    // index past it.
    auto count = [this](uint32_t t, uint32_t uBound) {
        const uint32_t n = static_cast<uint32_t>(m_nNumObjects[t]);
        return QOR_CHECK(n <= uBound, "Count <= size") ? n : uBound;
    };
    // The round's total is the larger of the placed objects and the scheme's number, so neither is
    // reduced. With 2 placed and 4 in the scheme the total is 4 and the placed count 2; with 5
    // placed and 3 in the scheme both are 5.
    auto larger = [](uint32_t uPlaced, uint8_t uScheme) {
        return static_cast<uint8_t>(uPlaced > uScheme ? uPlaced : uScheme);
    };
    auto at = [](const UserLandscapeObject& o) {
        MatchPosition p;
        p.x = o.GetX();
        p.y = o.GetY();
        return p;
    };

    // The scheme's number is read before it is overwritten by the larger one. The second setter
    // takes the placed count alone, which is also how many positions follow. Barrels, magnets and
    // physics objects go the same way.
    const uint32_t uMines = count(UserLandscapeObject::kType_Mine, kMaxMines);
    SetActiveRoundMines(larger(uMines, GetCurrentRoundMines()));
    SetActiveRoundNumMines(uMines);
    for (uint32_t i = 0; i < uMines; ++i)
        SetActiveRoundMinePosition(i, at(m_aMines[i]));

    const uint32_t uBarrels = count(UserLandscapeObject::kType_Barrel, kMaxBarrels);
    SetActiveRoundBarrels(larger(uBarrels, GetCurrentRoundBarrels()));
    SetActiveRoundNumBarrels(uBarrels);
    for (uint32_t i = 0; i < uBarrels; ++i)
        SetActiveRoundBarrelPosition(i, at(m_aBarrels[i]));

    const uint32_t uMagnets = count(UserLandscapeObject::kType_Electromagnet, kMaxMagnets);
    SetActiveRoundMagnets(larger(uMagnets, GetCurrentRoundMagnets()));
    SetActiveRoundNumMagnets(uMagnets);
    for (uint32_t i = 0; i < uMagnets; ++i)
    {
        SetActiveRoundMagnetPosition(i, at(m_aMagnets[i]));
        SetActiveRoundMagnetPolarity(i, m_aMagnets[i].GetPolarity());
    }

    const uint32_t uPhysics = count(UserLandscapeObject::kType_PhysicsObject, kMaxPhysicsObjects);
    SetActiveRoundPhysicsObjects(larger(uPhysics, GetCurrentRoundPhysicsObjects()));
    SetActiveRoundNumPhysicsObjects(uPhysics);
    // Rotations and mesh indices carry counts of their own beside the positions, and all three
    // must agree because the loop writes one of each per object.
    SetActiveRoundNumPhysicsObjectRotations(uPhysics);
    SetActiveRoundNumPhysicsObjectMeshIndices(uPhysics);
    for (uint32_t i = 0; i < uPhysics; ++i)
    {
        SetActiveRoundPhysicsObjectPosition(i, at(m_aPhysicsObjects[i]));
        SetActiveRoundPhysicsObjectRotation(i, m_aPhysicsObjects[i].GetRotation());
        SetActiveRoundPhysicsObjectMeshIndex(i, m_aPhysicsObjects[i].GetMeshIndex());
    }

    // Sentry guns have no scheme number to compare with, so the placed count stands alone. All of
    // them are passed on here, whichever alliance they name, unlike in FillPreviewLandData.
    const uint32_t uGuns = count(UserLandscapeObject::kType_SentryGun, kMaxSentryGuns);
    SetActiveRoundNumSentryGuns(uGuns);
    for (uint32_t i = 0; i < uGuns; ++i)
    {
        SetActiveRoundSentryGunPosition(i, at(m_aSentryGuns[i]));
        const uint8_t a = m_aSentryGuns[i].GetAlliance();
        SetActiveRoundSentryGunAlliance(i, a > 3 ? 255 : a);
    }

    // Plug holes, too, are just the placed ones.
    const uint32_t uHoles = count(UserLandscapeObject::kType_PlugHole, kMaxPlugHoles);
    SetActiveRoundNumPlugHoles(uHoles);
    for (uint32_t i = 0; i < uHoles; ++i)
        SetActiveRoundPlugHolePosition(i, at(m_aPlugHoles[i]));
}

// --- the array factory ------------------------------------------------------------------

namespace
{
template <class T> UserLandscapeObjectArray MakeArray(uint32_t uType, uint32_t n)
{
    UserLandscapeObjectArray a;
    a.pFirst = new T[n];
    a.uCount = n;
    // pFirst points to the base type, so pFirst[i] would step by the wrong size. The stride lets a
    // user of the array move from one element to the next in bytes.
    a.uStride = sizeof(T);
    a.uType = uType;
    return a;
}
} // namespace

UserLandscapeObjectArray UserLandscapeObjectArrayFactory::Create(uint32_t uType, uint32_t nSize)
{
    // A size of 0 or above kMaxSize is reported and gives an empty descriptor, as does a type not
    // listed below. On success the caller owns the array and has to return it through Delete.
    if (!QOR_CHECK(nSize > 0 && nSize <= kMaxSize, "(nSize > 0) && (nSize <= kMaxSize)"))
        return {};
    switch (uType)
    {
    case UserLandscapeObject::kType_Grub:
        return MakeArray<UserLandscapeGrub>(uType, nSize);
    case UserLandscapeObject::kType_SentryGun:
        return MakeArray<UserLandscapeSentryGun>(uType, nSize);
    case UserLandscapeObject::kType_Mine:
        return MakeArray<UserLandscapeMine>(uType, nSize);
    case UserLandscapeObject::kType_Barrel:
        return MakeArray<UserLandscapeBarrel>(uType, nSize);
    default:
        QOR_CHECK(false, "false && \"Unhandled object type requested from UserLandscapeObjectArrayFactory()\"");
        return {};
    }
}

void UserLandscapeObjectArrayFactory::Delete(UserLandscapeObjectArray& rArray)
{
    // delete[] needs the type the array was created with, as deleting an array of derived objects
    // through a base pointer is undefined. uType has to keep the value Create gave it, and a type
    // added to Create needs its case here.
    switch (rArray.uType)
    {
    case UserLandscapeObject::kType_Grub:
        delete[] static_cast<UserLandscapeGrub*>(rArray.pFirst);
        break;
    case UserLandscapeObject::kType_SentryGun:
        delete[] static_cast<UserLandscapeSentryGun*>(rArray.pFirst);
        break;
    case UserLandscapeObject::kType_Mine:
        delete[] static_cast<UserLandscapeMine*>(rArray.pFirst);
        break;
    case UserLandscapeObject::kType_Barrel:
        delete[] static_cast<UserLandscapeBarrel*>(rArray.pFirst);
        break;
    default:
        break;
    }
    // Resetting the caller's descriptor keeps it from still referring to the freed memory.
    rArray = UserLandscapeObjectArray();
}
