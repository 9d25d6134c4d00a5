/*
 * Holds the description of a landscape in two forms. LandGenData answers from the live round
 * through a replaceable round source, while PreviewLandData keeps its own copy of the settings and
 * lists of placed objects. The preview is filled from a round record, through its setters or from
 * bytes, and its lists must be sized by the SetNum methods before elements are set. Write,
 * ReadQuietly and GetSerialisedSize follow one layout, so they have to change together. Object
 * amounts are kept as an index from none to lots, found from a scheme value by
 * LandQuantityFromValue.
 */
#include "grubs/Landscape3D/LandData.h"

#include <cstring>

#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
LandRoundSource g_DefaultSource;
// Starts at the default source and goes back to it when SetSource gets null, so it is never null
// and Get may dereference it. It is a plain pointer: a source that is set here is not owned and
// must outlive its use.
LandRoundSource* g_pSource = &g_DefaultSource;

// The scheme value maps' values of none, few, some and lots.
constexpr uint8_t c_aValues[4][4] = {
    {0, 2, 4, 6}, // mines
    {0, 1, 2, 4}, // barrels
    {0, 1, 2, 3}, // magnets
    {0, 1, 2, 3}, // physics objects
};

// Reads one element, or reports the failed check with pszText and returns def. With two elements,
// indices 0 and 1 read the list and index 2 gives def.
template <class T> T ElementOr(const XtsVector<T>& rList, uint32_t i, const char* pszText, T def)
{
    if (!QOR_CHECK_TEXT(i < rList.GetTailSize(), pszText))
        return def;
    return rList[i];
}

// Replaces an existing element and never grows the list; an index at or past its size is reported
// and the value dropped.
template <class T> void SetElement(XtsVector<T>& rList, uint32_t i, const T& value, const char* pszText)
{
    if (QOR_CHECK_TEXT(i < rList.GetTailSize(), pszText))
        rList[i] = value;
}

// Gives the list n elements of zero bytes, dropping what it held. Because of the memset, T must be
// a plain type for which all-zero bytes are a valid value, as they are for the positions, bytes
// and floats used here.
template <class T> void Size(XtsVector<T>& rList, uint32_t n)
{
    rList.Clear();
    T* p = rList.SetSize(n);
    if (p)
        std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
}

// Stores v lowest byte first whatever the processor's byte order: 0x01020304 becomes 04 03 02 01.
// It writes by index and does not enlarge the vector, so the caller must have sized it; rAt moves
// on by 4.
void PutU32(std::vector<uint8_t>& rOut, size_t& rAt, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i)
        rOut[rAt++] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF32(std::vector<uint8_t>& rOut, size_t& rAt, float f)
{
    uint32_t v = 0;
    // Copies the bit pattern instead of converting the number, so each float comes back exactly:
    // 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&v, &f, 4);
    PutU32(rOut, rAt, v);
}

float GetF32(XBoundedReader& rReader)
{
    const uint32_t v = rReader.U32();
    float f = 0.0f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The list's form in the buffer is a 4-byte count followed by x and y of each element, 4 + 8n
// bytes. ReadPositions expects exactly this.
void WritePositions(std::vector<uint8_t>& rOut, size_t& rAt, const XtsVector<LandPosition>& rList)
{
    PutU32(rOut, rAt, rList.GetTailSize());
    for (uint32_t i = 0; i < rList.GetTailSize(); ++i)
    {
        PutF32(rOut, rAt, rList[i].x);
        PutF32(rOut, rAt, rList[i].y);
    }
}

void WriteBytes(std::vector<uint8_t>& rOut, size_t& rAt, const XtsVector<uint8_t>& rList)
{
    PutU32(rOut, rAt, rList.GetTailSize());
    for (uint32_t i = 0; i < rList.GetTailSize(); ++i)
        rOut[rAt++] = rList[i];
}

// A list of nSize-byte elements: its count checked against what is left.
bool ReadCount(XBoundedReader& rReader, uint32_t uElementBytes, uint32_t* puCount)
{
    *puCount = rReader.U32();
    // Dividing what is left avoids the overflow that multiplying the count would risk: 0x20000000
    // elements of 8 bytes would wrap to 0 in 32 bits and seem to fit. With 20 bytes left, at most
    // 2 positions pass. The callers test this before sizing a list, so a wild count from the data
    // never becomes an allocation.
    return rReader.Ok() && *puCount <= rReader.Remaining() / uElementBytes;
}

bool ReadPositions(XBoundedReader& rReader, XtsVector<LandPosition>& rList)
{
    uint32_t n = 0;
    if (!ReadCount(rReader, 8, &n))
        return false;
    Size(rList, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        rList[i].x = GetF32(rReader);
        rList[i].y = GetF32(rReader);
    }
    return rReader.Ok();
}

// The counterpart of WriteBytes: an element size of 1 lets the count go up to the number of bytes
// left.
bool ReadBytes(XBoundedReader& rReader, XtsVector<uint8_t>& rList)
{
    uint32_t n = 0;
    if (!ReadCount(rReader, 1, &n))
        return false;
    Size(rList, n);
    for (uint32_t i = 0; i < n; ++i)
        rList[i] = rReader.U8();
    return rReader.Ok();
}

// Leaves the field as it was when u is out of range, after reporting it.
void SetQuantity(uint32_t* puField, uint32_t u)
{
    if (QOR_CHECK(u < LandData::kQuantity_Num, "Value out of bounds"))
        *puField = u;
}

// Compares the elements as raw bytes, so floats must match bit for bit: 0.0f and -0.0f count as
// different, two identical NaN patterns as equal.
template <class T> bool SameList(const XtsVector<T>& a, const XtsVector<T>& b)
{
    if (a.GetTailSize() != b.GetTailSize())
        return false;
    // An empty pair is equal without asking either list for its start.
    return a.GetTailSize() == 0 || std::memcmp(a.Begin(), b.Begin(), sizeof(T) * a.GetTailSize()) == 0;
}
} // namespace

namespace LandRounds
{
void SetSource(LandRoundSource* pSource)
{
    g_pSource = pSource ? pSource : &g_DefaultSource;
}

LandRoundSource& Get()
{
    return *g_pSource;
}
} // namespace LandRounds

uint32_t LandQuantityFromValue(LandObjectKind eKind, uint32_t uValue)
{
    // The kind picks the table row, so the rows have to stay in the order of LandObjectKind's
    // values; the mask keeps the row within the four.
    const uint8_t* pValues = c_aValues[static_cast<uint32_t>(eKind) & 3];
    // The same scheme value can mean different amounts for different kinds: 4 is index 2 (some)
    // for mines but index 3 (lots) for barrels.
    for (uint32_t i = 0; i < 4; ++i)
        if (pValues[i] == uValue)
            return i;
    // A value that is not in the row, such as 3 for mines, is reported and then taken as none.
    QOR_CHECK(false, "false");
    return 0;
}

// LandGenData: the live round.
uint32_t LandGenData::GetSeed() const
{
    // Asks the source again on each call and stores nothing, as the other LandGenData getters do,
    // so a new source or a changed live round shows at the next call.
    return LandRounds::Get().GetLiveRound().uSeed;
}
uint32_t LandGenData::GetLandType() const
{
    return LandRounds::Get().GetLiveRound().uLandType;
}
uint32_t LandGenData::GetTheme() const
{
    return LandRounds::Get().GetLiveRound().uTheme;
}
bool LandGenData::GetForts() const
{
    return LandRounds::Get().GetLiveRound().uForts != 0;
}
bool LandGenData::GetLandFlag4() const
{
    // The three numbered flags come from consecutive entries of the round's option array: flag 4
    // from entry 0, flag 5 from entry 1 and flag 6 from entry 2.
    return LandRounds::Get().GetLiveRound().auOption[0] != 0;
}
bool LandGenData::GetLandFlag5() const
{
    return LandRounds::Get().GetLiveRound().auOption[1] != 0;
}
bool LandGenData::GetLandFlag6() const
{
    return LandRounds::Get().GetLiveRound().auOption[2] != 0;
}
bool LandGenData::GetSolidOutside() const
{
    return LandRounds::Get().GetLiveRound().uSolidOutside != 0;
}
uint32_t LandGenData::GetMinesQuantity() const
{
    // The round holds a scheme value, not an index; a round with 6 mines gives 3 here.
    return LandQuantityFromValue(LandObjectKind::Mines, LandRounds::Get().GetLiveRound().uMines);
}
uint32_t LandGenData::GetBarrelsQuantity() const
{
    return LandQuantityFromValue(LandObjectKind::Barrels, LandRounds::Get().GetLiveRound().uBarrels);
}
uint32_t LandGenData::GetPhysicsObjectsQuantity() const
{
    return LandQuantityFromValue(LandObjectKind::PhysicsObjects, LandRounds::Get().GetLiveRound().uPhysicsObjects);
}
uint32_t LandGenData::GetMagnetsQuantity() const
{
    return LandQuantityFromValue(LandObjectKind::Magnets, LandRounds::Get().GetLiveRound().uMagnets);
}
bool LandGenData::GetWaterOn() const
{
    return LandRounds::Get().GetLiveRound().uWaterOn != 0;
}

// PreviewLandData.
LandPosition PreviewLandData::GetMinePosition(uint32_t i) const
{
    // A bad index gives the origin, which a caller cannot tell from a mine really placed at 0, 0;
    // the index has to be checked against the count beforehand.
    return ElementOr(m_PlacedMinePositions, i, "Index < m_PlacedMinePositions.GetTailSize()", LandPosition{0, 0});
}
LandPosition PreviewLandData::GetSentryGunPosition(uint32_t i) const
{
    return ElementOr(m_PlacedSentryGunPositions, i, "Index < m_PlacedSentryGunPositions.GetTailSize()",
                     LandPosition{0, 0});
}
uint8_t PreviewLandData::GetSentryGunAlliance(uint32_t i) const
{
    // The element type is named because the plain 0 is an int and would clash with uint8_t when T
    // is deduced.
    return ElementOr<uint8_t>(m_PlacedSentryGunAlliances, i, "Index < m_PlacedSentryGunAlliances.GetTailSize()", 0);
}
uint32_t PreviewLandData::GetNumGrubs(uint32_t uTeam) const
{
    // A team out of range counts as having no grubs, so a loop over the count simply does nothing.
    if (!QOR_CHECK(uTeam < kMaxTeamsPerRound, "Team < kMaxTeamsPerRound"))
        return 0;
    return m_PlacedGrubPositions[uTeam].GetTailSize();
}
LandPosition PreviewLandData::GetGrubPosition(uint32_t uTeam, uint32_t i) const
{
    // The team is checked before it selects a list; ElementOr then checks only the index within
    // that list.
    if (!QOR_CHECK(uTeam < kMaxTeamsPerRound, "Team < kMaxTeamsPerRound"))
        return {0, 0};
    return ElementOr(m_PlacedGrubPositions[uTeam], i, "Index < m_PlacedGrubPositions[Team].GetTailSize()",
                     LandPosition{0, 0});
}
LandPosition PreviewLandData::GetMagnetPosition(uint32_t i) const
{
    return ElementOr(m_PlacedMagnetPositions, i, "Index < m_PlacedMagnetPositions.GetTailSize()", LandPosition{0, 0});
}
uint8_t PreviewLandData::GetMagnetPolarity(uint32_t i) const
{
    return ElementOr<uint8_t>(m_PlacedMagnetPolarities, i, "Index < m_PlacedMagnetPolarities.GetTailSize()", 0);
}
LandPosition PreviewLandData::GetBarrelPosition(uint32_t i) const
{
    return ElementOr(m_PlacedBarrelPositions, i, "Index < m_PlacedBarrelPositions.GetTailSize()", LandPosition{0, 0});
}
LandPosition PreviewLandData::GetPlugholePosition(uint32_t i) const
{
    return ElementOr(m_PlacedPlugholePositions, i, "Index < m_PlacedPlugholePositions.GetTailSize()",
                     LandPosition{0, 0});
}
LandPosition PreviewLandData::GetPhysicsObjectPosition(uint32_t i) const
{
    return ElementOr(m_PlacedPhysicsObjectPositions, i, "Index < m_PlacedPhysicsObjectPositions.GetTailSize()",
                     LandPosition{0, 0});
}
uint8_t PreviewLandData::GetPhysicsObjectMeshIndex(uint32_t i) const
{
    return ElementOr<uint8_t>(m_PlacedPhysicsObjectMeshIndices, i,
                              "Index < m_PlacedPhysicsObjectMeshIndices.GetTailSize()", 0);
}
float PreviewLandData::GetPhysicsObjectRotation(uint32_t i) const
{
    return ElementOr(m_PlacedPhysicsObjectRotations, i, "Index < m_PlacedPhysicsObjectRotations.GetTailSize()", 0.0f);
}

void PreviewLandData::SetMinesQuantity(uint32_t u)
{
    // Takes the index from none to lots, not the scheme value: lots of barrels is 3 here although
    // the scheme value is 4.
    SetQuantity(&m_eMinesQuantity, u);
}
void PreviewLandData::SetBarrelsQuantity(uint32_t u)
{
    SetQuantity(&m_eBarrelsQuantity, u);
}
void PreviewLandData::SetPhysicsObjectsQuantity(uint32_t u)
{
    SetQuantity(&m_ePhysicsObjectsQuantity, u);
}
void PreviewLandData::SetMagnetsQuantity(uint32_t u)
{
    SetQuantity(&m_eMagnetsQuantity, u);
}

// Discards the mine positions set before, even when n is unchanged, so call it once and then
// SetMinePosition for 0 to n - 1.
void PreviewLandData::SetNumMines(uint32_t n)
{
    Size(m_PlacedMinePositions, n);
}
void PreviewLandData::SetNumBarrels(uint32_t n)
{
    Size(m_PlacedBarrelPositions, n);
}
void PreviewLandData::SetNumPlugholes(uint32_t n)
{
    Size(m_PlacedPlugholePositions, n);
}
void PreviewLandData::SetNumGrubs(uint32_t uTeam, uint32_t n)
{
    // Only this team's list is resized; the other teams keep their grubs.
    if (QOR_CHECK(uTeam < kMaxTeamsPerRound, "Team < kMaxTeamsPerRound"))
        Size(m_PlacedGrubPositions[uTeam], n);
}
void PreviewLandData::SetNumSentryGuns(uint32_t n)
{
    // Positions and alliances are sized together because the same index names one gun in both
    // lists.
    Size(m_PlacedSentryGunPositions, n);
    Size(m_PlacedSentryGunAlliances, n);
}
void PreviewLandData::SetNumMagnets(uint32_t n)
{
    Size(m_PlacedMagnetPositions, n);
    Size(m_PlacedMagnetPolarities, n);
}
// One physics object is spread over three parallel lists, which must keep the same length. A new
// object starts at the origin with mesh index 0 and rotation 0 until its setters are called.
void PreviewLandData::SetNumPhysicsObjects(uint32_t n)
{
    Size(m_PlacedPhysicsObjectPositions, n);
    Size(m_PlacedPhysicsObjectMeshIndices, n);
    Size(m_PlacedPhysicsObjectRotations, n);
}

void PreviewLandData::SetMinePosition(uint32_t i, LandPosition p)
{
    // Needs SetNumMines first: after SetNumMines(2), indices 0 and 1 are stored and index 2 is
    // reported and ignored.
    SetElement(m_PlacedMinePositions, i, p, "Index < m_PlacedMinePositions.GetTailSize()");
}
void PreviewLandData::SetSentryGunPosition(uint32_t i, LandPosition p)
{
    SetElement(m_PlacedSentryGunPositions, i, p, "Index < m_PlacedSentryGunPositions.GetTailSize()");
}
void PreviewLandData::SetSentryGunAlliance(uint32_t i, uint8_t a)
{
    SetElement(m_PlacedSentryGunAlliances, i, a, "Index < m_PlacedSentryGunAlliances.GetTailSize()");
}
void PreviewLandData::SetGrubPosition(uint32_t uTeam, uint32_t i, LandPosition p)
{
    // An invalid team drops the position before any list is touched.
    if (QOR_CHECK(uTeam < kMaxTeamsPerRound, "Team < kMaxTeamsPerRound"))
        SetElement(m_PlacedGrubPositions[uTeam], i, p, "Index < m_PlacedGrubPositions[Team].GetTailSize()");
}
void PreviewLandData::SetMagnetPosition(uint32_t i, LandPosition p)
{
    SetElement(m_PlacedMagnetPositions, i, p, "Index < m_PlacedMagnetPositions.GetTailSize()");
}
void PreviewLandData::SetMagnetPolarity(uint32_t i, uint8_t v)
{
    SetElement(m_PlacedMagnetPolarities, i, v, "Index < m_PlacedMagnetPolarities.GetTailSize()");
}
void PreviewLandData::SetBarrelPosition(uint32_t i, LandPosition p)
{
    SetElement(m_PlacedBarrelPositions, i, p, "Index < m_PlacedBarrelPositions.GetTailSize()");
}
void PreviewLandData::SetPlugholePosition(uint32_t i, LandPosition p)
{
    SetElement(m_PlacedPlugholePositions, i, p, "Index < m_PlacedPlugholePositions.GetTailSize()");
}
void PreviewLandData::SetPhysicsObjectPosition(uint32_t i, LandPosition p)
{
    SetElement(m_PlacedPhysicsObjectPositions, i, p, "Index < m_PlacedPhysicsObjectPositions.GetTailSize()");
}
void PreviewLandData::SetPhysicsObjectMeshIndex(uint32_t i, uint8_t m)
{
    SetElement(m_PlacedPhysicsObjectMeshIndices, i, m, "Index < m_PlacedPhysicsObjectMeshIndices.GetTailSize()");
}
void PreviewLandData::SetPhysicsObjectRotation(uint32_t i, float r)
{
    SetElement(m_PlacedPhysicsObjectRotations, i, r, "Index < m_PlacedPhysicsObjectRotations.GetTailSize()");
}

// Empties the lists only. The round settings, m_bLoadedLandscape and m_bHasPlacedObjects stay, so
// a caller that wants those flags off has to reset them itself, as SetFromRound does.
void PreviewLandData::ClearAll()
{
    m_PlacedMinePositions.Clear();
    m_PlacedSentryGunPositions.Clear();
    m_PlacedSentryGunAlliances.Clear();
    for (XtsVector<LandPosition>& rList : m_PlacedGrubPositions)
        rList.Clear();
    m_PlacedMagnetPositions.Clear();
    m_PlacedMagnetPolarities.Clear();
    m_PlacedBarrelPositions.Clear();
    m_PlacedPlugholePositions.Clear();
    m_PlacedPhysicsObjectPositions.Clear();
    m_PlacedPhysicsObjectMeshIndices.Clear();
    m_PlacedPhysicsObjectRotations.Clear();
}

// Takes the source's current round, whereas LandGenData reads its live round.
void PreviewLandData::SetFromRound() { SetFromRound(LandRounds::Get().GetCurrentRound()); }

void PreviewLandData::SetFromRound(const LandRoundRecord& r)
{
    m_uSeed = r.uSeed;
    m_uLandType = r.uLandType;
    m_uTheme = r.uTheme;
    m_bForts = r.uForts != 0;
    m_bLandFlag4 = r.auOption[0] != 0;
    m_bLandFlag5 = r.auOption[1] != 0;
    m_bLandFlag6 = r.auOption[2] != 0;
    m_bSolidOutside = r.uSolidOutside != 0;
    // The quantities are converted once here and kept as indices, the form that the quantity
    // setters and the serialised header use as well.
    m_eMinesQuantity = LandQuantityFromValue(LandObjectKind::Mines, r.uMines);
    m_eBarrelsQuantity = LandQuantityFromValue(LandObjectKind::Barrels, r.uBarrels);
    m_eMagnetsQuantity = LandQuantityFromValue(LandObjectKind::Magnets, r.uMagnets);
    m_ePhysicsObjectsQuantity = LandQuantityFromValue(LandObjectKind::PhysicsObjects, r.uPhysicsObjects);
    m_bWaterOn = r.uWaterOn != 0;
    m_nMaskVariant = r.uMaskVariant;
    // Placed objects belong to the description held before, so they go along with the two flags;
    // only the settings of the round remain.
    ClearAll();
    m_bLoadedLandscape = false;
    m_bHasPlacedObjects = false;
}

// Must give exactly the bytes that Write puts out, since Write sizes its buffer with it and then
// stores by index. Two mines add 16 bytes, a sentry gun 9 (position and alliance) and a physics
// object 13 (position, mesh index and rotation).
uint32_t PreviewLandData::GetSerialisedSize() const
{
    uint32_t uPositions = GetNumMines() + GetNumSentryGuns() + GetNumMagnets() + GetNumBarrels() +
                          GetNumPlugholes() + GetNumPhysicsObjects();
    for (const XtsVector<LandPosition>& rList : m_PlacedGrubPositions)
        uPositions += rList.GetTailSize();
    const uint32_t uBytes = m_PlacedSentryGunAlliances.GetTailSize() + m_PlacedMagnetPolarities.GetTailSize() +
                            m_PlacedPhysicsObjectMeshIndices.GetTailSize();
    // The header is what Write stores before the first list: 12 bytes for seed, type and theme, 5
    // flags, 16 for the quantities, 1 for water, 4 for the mask variant and 2 flags, 40 in all. A
    // list costs its 4-byte count even when empty, and each team's grubs are a list of their own,
    // so kNumLists depends on kMaxTeamsPerRound.
    return kHeaderBytes + 4 * kNumLists + 8 * uPositions + uBytes + 4 * m_PlacedPhysicsObjectRotations.GetTailSize();
}

void PreviewLandData::Write(std::vector<uint8_t>* pOut) const
{
    if (!QOR_CHECK(pOut != nullptr, "Invalid pointer"))
        return;
    std::vector<uint8_t>& rOut = *pOut;
    // Replaces whatever the vector held and gives it its full size at once, which the indexed
    // writes below rely on.
    rOut.assign(GetSerialisedSize(), 0);
    size_t at = 0;
    PutU32(rOut, at, m_uSeed);
    PutU32(rOut, at, m_uLandType);
    PutU32(rOut, at, m_uTheme);
    // A flag takes one byte, 0 or 1; reading accepts any value other than 0 as true.
    rOut[at++] = m_bForts;
    rOut[at++] = m_bLandFlag4;
    rOut[at++] = m_bLandFlag5;
    rOut[at++] = m_bLandFlag6;
    rOut[at++] = m_bSolidOutside;
    PutU32(rOut, at, m_eMinesQuantity);
    PutU32(rOut, at, m_eBarrelsQuantity);
    // Physics objects come before magnets here, unlike in SetFromRound; ReadQuietly reads them in
    // this same order.
    PutU32(rOut, at, m_ePhysicsObjectsQuantity);
    PutU32(rOut, at, m_eMagnetsQuantity);
    rOut[at++] = m_bWaterOn;
    // The signed value passes through uint32_t and back unchanged: -1 is stored as FF FF FF FF and
    // read as -1.
    PutU32(rOut, at, static_cast<uint32_t>(m_nMaskVariant));
    rOut[at++] = m_bLoadedLandscape;
    rOut[at++] = m_bHasPlacedObjects;
    WritePositions(rOut, at, m_PlacedMinePositions);
    WritePositions(rOut, at, m_PlacedSentryGunPositions);
    WriteBytes(rOut, at, m_PlacedSentryGunAlliances);
    // The team number is not stored; a list's place in the sequence tells whose grubs it holds.
    for (const XtsVector<LandPosition>& rList : m_PlacedGrubPositions)
        WritePositions(rOut, at, rList);
    WritePositions(rOut, at, m_PlacedMagnetPositions);
    WriteBytes(rOut, at, m_PlacedMagnetPolarities);
    WritePositions(rOut, at, m_PlacedBarrelPositions);
    WritePositions(rOut, at, m_PlacedPlugholePositions);
    WritePositions(rOut, at, m_PlacedPhysicsObjectPositions);
    WriteBytes(rOut, at, m_PlacedPhysicsObjectMeshIndices);
    // The rotations take the usual form of a count and then the elements, written out here as they
    // are the one list of floats.
    PutU32(rOut, at, m_PlacedPhysicsObjectRotations.GetTailSize());
    for (uint32_t i = 0; i < m_PlacedPhysicsObjectRotations.GetTailSize(); ++i)
        PutF32(rOut, at, m_PlacedPhysicsObjectRotations[i]);
}

// The same as ReadQuietly, except that a failure is also reported through the check; use the quiet
// one where bad data is expected.
bool PreviewLandData::Read(const uint8_t* pData, uint32_t uSize)
{
    return QOR_CHECK(ReadQuietly(pData, uSize), "Preview land data is shorter than its counts");
}

bool PreviewLandData::ReadQuietly(const uint8_t* pData, uint32_t uSize)
{
    // Into a copy first: a buffer that fails leaves this description as it
    // was.
    PreviewLandData read;
    // A null pointer is treated as an empty buffer whatever uSize says.
    XBoundedReader reader(pData, pData ? uSize : 0);
    read.m_uSeed = reader.U32();
    read.m_uLandType = reader.U32();
    read.m_uTheme = reader.U32();
    read.m_bForts = reader.U8() != 0;
    read.m_bLandFlag4 = reader.U8() != 0;
    read.m_bLandFlag5 = reader.U8() != 0;
    read.m_bLandFlag6 = reader.U8() != 0;
    read.m_bSolidOutside = reader.U8() != 0;
    read.m_eMinesQuantity = reader.U32();
    read.m_eBarrelsQuantity = reader.U32();
    read.m_ePhysicsObjectsQuantity = reader.U32();
    read.m_eMagnetsQuantity = reader.U32();
    read.m_bWaterOn = reader.U8() != 0;
    read.m_nMaskVariant = static_cast<int32_t>(reader.U32());
    read.m_bLoadedLandscape = reader.U8() != 0;
    read.m_bHasPlacedObjects = reader.U8() != 0;
    // The header fields above are read without a test in between; this one check of the reader
    // covers them before any count is used.
    bool bOk = reader.Ok() && ReadPositions(reader, read.m_PlacedMinePositions) &&
               ReadPositions(reader, read.m_PlacedSentryGunPositions) &&
               ReadBytes(reader, read.m_PlacedSentryGunAlliances);
    // Once a read has failed, the && skips the lists that follow, because their counts would be
    // taken from the wrong place.
    for (XtsVector<LandPosition>& rList : read.m_PlacedGrubPositions)
        bOk = bOk && ReadPositions(reader, rList);
    bOk = bOk && ReadPositions(reader, read.m_PlacedMagnetPositions) &&
          ReadBytes(reader, read.m_PlacedMagnetPolarities) && ReadPositions(reader, read.m_PlacedBarrelPositions) &&
          ReadPositions(reader, read.m_PlacedPlugholePositions) &&
          ReadPositions(reader, read.m_PlacedPhysicsObjectPositions) &&
          ReadBytes(reader, read.m_PlacedPhysicsObjectMeshIndices);
    uint32_t nRotations = 0;
    // An element size of 4 matches the floats; the count is tested before the list is sized, as in
    // the other readers.
    bOk = bOk && ReadCount(reader, 4, &nRotations);
    if (bOk)
    {
        Size(read.m_PlacedPhysicsObjectRotations, nRotations);
        for (uint32_t i = 0; i < nRotations; ++i)
            read.m_PlacedPhysicsObjectRotations[i] = GetF32(reader);
        bOk = reader.Ok();
    }
    // Everything up to here went into the copy, so leaving now changes nothing in this object.
    // Bytes left over after the last list do not make the read fail.
    if (!bOk)
        return false;
    *this = read;
    return true;
}

// Compares everything that Write stores, so a description read back from its own bytes is the same
// as the one written. The order of objects matters: the same two mines in swapped places make a
// difference.
bool PreviewLandData::SameAs(const PreviewLandData& o) const
{
    bool bSame = m_uSeed == o.m_uSeed && m_uLandType == o.m_uLandType && m_uTheme == o.m_uTheme &&
                 m_bForts == o.m_bForts && m_bLandFlag4 == o.m_bLandFlag4 && m_bLandFlag5 == o.m_bLandFlag5 &&
                 m_bLandFlag6 == o.m_bLandFlag6 && m_bSolidOutside == o.m_bSolidOutside &&
                 m_eMinesQuantity == o.m_eMinesQuantity && m_eBarrelsQuantity == o.m_eBarrelsQuantity &&
                 m_ePhysicsObjectsQuantity == o.m_ePhysicsObjectsQuantity &&
                 m_eMagnetsQuantity == o.m_eMagnetsQuantity && m_bWaterOn == o.m_bWaterOn &&
                 m_nMaskVariant == o.m_nMaskVariant && m_bLoadedLandscape == o.m_bLoadedLandscape &&
                 m_bHasPlacedObjects == o.m_bHasPlacedObjects &&
                 SameList(m_PlacedMinePositions, o.m_PlacedMinePositions) &&
                 SameList(m_PlacedSentryGunPositions, o.m_PlacedSentryGunPositions) &&
                 SameList(m_PlacedSentryGunAlliances, o.m_PlacedSentryGunAlliances) &&
                 SameList(m_PlacedMagnetPositions, o.m_PlacedMagnetPositions) &&
                 SameList(m_PlacedMagnetPolarities, o.m_PlacedMagnetPolarities) &&
                 SameList(m_PlacedBarrelPositions, o.m_PlacedBarrelPositions) &&
                 SameList(m_PlacedPlugholePositions, o.m_PlacedPlugholePositions) &&
                 SameList(m_PlacedPhysicsObjectPositions, o.m_PlacedPhysicsObjectPositions) &&
                 SameList(m_PlacedPhysicsObjectMeshIndices, o.m_PlacedPhysicsObjectMeshIndices) &&
                 SameList(m_PlacedPhysicsObjectRotations, o.m_PlacedPhysicsObjectRotations);
    // Grubs are compared team by team, so equal positions held by different teams do not match.
    for (uint32_t t = 0; t < kMaxTeamsPerRound; ++t)
        bSame = bSame && SameList(m_PlacedGrubPositions[t], o.m_PlacedGrubPositions[t]);
    return bSame;
}
