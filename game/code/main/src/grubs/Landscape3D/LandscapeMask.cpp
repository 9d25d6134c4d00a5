/*
 * Fills a landscape mask from datum text, brings its numbers within limits, and writes masks back
 * as text. Select settles on a mask name, from the game options or the master file, and hands it
 * to Load, which opens the file and lets Read walk its Shape and Water children. Each shape passes
 * through ReadShape, ClampPoints and ReduceSpreads in that order, as each step relies on the one
 * before. The results land in fixed arrays inside the record, which the getters read by index. The
 * two format functions build a datum tree with the same keys and print it.
 */
#include "grubs/Landscape3D/LandscapeMask.h"

#include <cstdio>
#include <string>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace
{
constexpr const char* c_pszMasterPath = "scripts:/scripts/masks/Masks.txt";
constexpr const char* c_apszTypeBlocks[4] = {"SingleIsland", "DoubleIsland", "WideCavern", "ThreeBarCavern"};

// A required key: the accessor reports a missing one, and so does the
// loader.
template <class T> void ReadRequired(const Datum* pParent, const char* pszKey, T* pValue)
{
    // A failure is reported but not passed on to the caller, so the load carries on with whatever
    // the field holds.
    if (XFAILED(Script::ToNumber(pParent, pszKey, pValue)))
        QOR_CHECK(false, "Unable to get data");
}

// Brackets the datum system around a load.
class DatumUse
{
public:
    // Uses can nest: Select holds one while the Load it calls opens another, so each Init is
    // paired with its own Term.
    DatumUse() { Datum::Init(); }
    ~DatumUse() { Datum::Term(); }
    DatumUse(const DatumUse&) = delete;
    DatumUse& operator=(const DatumUse&) = delete;
};

// A loaded datum, released at the end of the scope.
class DatumRef
{
public:
    explicit DatumRef(Datum* p) : m_p(p) {}
    // Gives back the one reference taken by Datum::Load or NewRoot. Copying is deleted because two
    // holders would release that reference twice.
    ~DatumRef()
    {
        if (m_p)
            m_p->Release();
    }
    DatumRef(const DatumRef&) = delete;
    DatumRef& operator=(const DatumRef&) = delete;
    Datum* Get() const { return m_p; }

private:
    Datum* m_p;
};
} // namespace

RandomLandscapeMask::RandomLandscapeMask()
{
    // Clear carries the include chances over instead of resetting them, so they need a starting
    // value before its first call.
    for (Shape& rShape : m_Shapes)
        rShape.m_fIncludeChance = 1.0f;
    Clear();
}

// Each slot's include chance survives the wipe. ReadShape sets it back to 1 for the shapes it
// reads, so only slots past the loaded count can still show an older value.
void RandomLandscapeMask::Clear()
{
    m_bCavern = 0;
    m_uNumShapes = 0;
    for (Shape& rShape : m_Shapes)
    {
        const float fChance = rShape.m_fIncludeChance;
        rShape = Shape{};
        rShape.m_fIncludeChance = fChance;
    }
    m_WaterData = Water{};
}

bool RandomLandscapeMask::Load(const char* pszName)
{
    // Clearing before the file is opened means that a failed load leaves an empty mask, not the
    // previous one.
    Clear();
    char szPath[256];
    std::snprintf(szPath, sizeof(szPath), "scripts:/scripts/masks/%s.txt", pszName ? pszName : "");
    DatumUse use;
    // Declared after the use bracket so that it is destroyed first: the datum is released before
    // Term runs.
    DatumRef root(Datum::Load(szPath));
    if (!QOR_CHECK(root.Get() != nullptr, "Unable to load landscape mask"))
        return false;
    Read(root.Get());
    return true;
}

void RandomLandscapeMask::Read(const Datum* pRoot)
{
    Clear();
    if (!pRoot)
        return;
    bool bCavern = false;
    // The "?" marks an optional key in the lookup and is not part of its name: FormatText writes
    // the same key without it. When the key is absent the local default stands.
    Script::ToBool(pRoot, "?Cavern", &bCavern);
    m_bCavern = bCavern ? 1 : 0;
    uint32_t uCursor = 0;
    uint32_t s = 0;
    for (const Datum* pShape = pRoot->FindNext("Shape", &uCursor); pShape; pShape = pRoot->FindNext("Shape", &uCursor))
    {
        // A ninth shape ends the loop, and the eight already read are kept.
        if (!QOR_CHECK(s < kMaxShapes, "Number of shapes exceeds maximum defined limit"))
            break;
        ReadShape(pShape, m_Shapes[s]);
        // Clamping has to come first: ReduceSpreads does its box arithmetic in signed ints and
        // counts on coordinates and spreads that fit the mask.
        ClampPoints(m_Shapes[s]);
        ReduceSpreads(m_Shapes[s]);
        ++s;
    }
    m_uNumShapes = s;
    // The cursor is rewound so the second search starts at the first child again. Several Water
    // blocks share one record, so a later block overwrites the limits and points of an earlier
    // one.
    uCursor = 0;
    for (const Datum* pWater = pRoot->FindNext("Water", &uCursor); pWater; pWater = pRoot->FindNext("Water", &uCursor))
        ReadWater(pWater);
}

void RandomLandscapeMask::ReadShape(const Datum* pShape, Shape& rShape)
{
    rShape.m_eType = kShape_Fill;
    const char* pszType = nullptr;
    // Only the first letter decides: any text starting with a capital H makes a hole, and anything
    // else, or no key at all, leaves the shape as land.
    if (XSUCCEEDED(Script::AsText(pShape, "?ShapeType", &pszType)) && pszType && pszType[0] == 'H')
        rShape.m_eType = kShape_Hole;
    rShape.m_fIncludeChance = 1.0f;
    Script::ToNumber(pShape, "?IncludeChance", &rShape.m_fIncludeChance);
    ReadRequired(pShape, "SplineRandomX", &rShape.m_uSplineRandomX);
    ReadRequired(pShape, "SplineRandomY", &rShape.m_uSplineRandomY);
    if (rShape.m_uSplineRandomX > kMaxSplineRandom)
        rShape.m_uSplineRandomX = kMaxSplineRandom;
    if (rShape.m_uSplineRandomY > kMaxSplineRandom)
        rShape.m_uSplineRandomY = kMaxSplineRandom;
    const Datum* pPoints = pShape->GetChild("Points");
    // Without a point list the shape keeps the count of 0 that Clear gave it, yet it still takes
    // up a slot in the mask.
    if (!QOR_CHECK(pPoints != nullptr, "Unable to get points"))
        return;
    const uint32_t uCount = static_cast<uint32_t>(pPoints->GetCount());
    uint32_t p = 0;
    for (; p < uCount; ++p)
    {
        if (!QOR_CHECK(p < kMaxShapePoints, "Number of points exceeds maximum defined limit"))
            break;
        const Datum* pPoint = pPoints->GetChild(static_cast<int32_t>(p));
        Point& rPoint = rShape.m_Points[p];
        // A point that can't be read still uses its index and is counted, with its coordinates
        // left at the zeros from Clear. Later points therefore keep their positions in the ring.
        if (!QOR_CHECK(pPoint && pPoint->GetCount() > 0, "Unable to get point"))
            continue;
        ReadRequired(pPoint, "CoordX", &rPoint.m_uCoordX);
        ReadRequired(pPoint, "CoordY", &rPoint.m_uCoordY);
        Script::ToNumber(pPoint, "?RandX", &rPoint.m_uRandX);
        Script::ToNumber(pPoint, "?RandY", &rPoint.m_uRandY);
        Script::ToNumber(pPoint, "?SplineOverride", &rPoint.m_uSplineOverride);
    }
    // The loop stops at the list's end or at the limit, so this is at most 16 even when the file
    // names more points.
    rShape.m_uNumPoints = p;
}

void RandomLandscapeMask::ReadWater(const Datum* pWater)
{
    ReadRequired(pWater, "MinWater", &m_WaterData.m_fMinWater);
    ReadRequired(pWater, "MaxWater", &m_WaterData.m_fMaxWater);
    const Datum* pPoints = pWater->GetChild("Points");
    if (!pPoints)
        return;
    const uint32_t uCount = static_cast<uint32_t>(pPoints->GetCount());
    uint32_t p = 0;
    for (; p < uCount; ++p)
    {
        if (!QOR_CHECK(p < kMaxWaterPoints, "Number of water points exceeds maximum defined limit"))
            break;
        const Datum* pPoint = pPoints->GetChild(static_cast<int32_t>(p));
        ReadRequired(pPoint, "CoordX", &m_WaterData.m_Points[p].x);
        ReadRequired(pPoint, "CoordY", &m_WaterData.m_Points[p].y);
        // Water exists only once a point has been read. A block with limits but an empty list
        // leaves the flag at 0, and FormatText then writes no Water block.
        m_WaterData.m_bHasWater = 1;
    }
    m_WaterData.m_uNumPoints = p;
}

// Coordinates are clamped before spreads because the spread limits are measured from them. At the
// high edge a spread is cut to the room left: x 1500 with spread 100 reaches 1600, so the spread
// becomes 35. At the low edge it is dropped altogether: x 50 with spread 100 would reach -50, so
// the spread becomes 0. The high-edge test also brings each spread below the mask size, which
// makes the signed casts of the low-edge test valid.
void RandomLandscapeMask::ClampPoints(Shape& rShape)
{
    for (uint32_t p = 0; p < rShape.m_uNumPoints; ++p)
    {
        Point& r = rShape.m_Points[p];
        if (r.m_uCoordX >= kMaskWidth)
            r.m_uCoordX = kMaskWidth - 1;
        if (r.m_uCoordY >= kMaskHeight)
            r.m_uCoordY = kMaskHeight - 1;
        // Sums in 64 bits: a spread near 2^32 must not wrap below the limit.
        if (static_cast<uint64_t>(r.m_uCoordX) + r.m_uRandX >= kMaskWidth)
            r.m_uRandX = kMaskWidth - 1 - r.m_uCoordX;
        if (static_cast<uint64_t>(r.m_uCoordY) + r.m_uRandY >= kMaskHeight)
            r.m_uRandY = kMaskHeight - 1 - r.m_uCoordY;
        if (static_cast<int32_t>(r.m_uCoordX) - static_cast<int32_t>(r.m_uRandX) < 0)
            r.m_uRandX = 0;
        if (static_cast<int32_t>(r.m_uCoordY) - static_cast<int32_t>(r.m_uRandY) < 0)
            r.m_uRandY = 0;
    }
}

namespace
{
bool Inside(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Both edges are inclusive, so boxes that merely touch count as overlapping.
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Truncates after scaling, then drops small results to 0, so repeated calls always end. A spread
// of 100 goes 75, 56, 42, 31 and then 0, because the next value, 23, is under the minimum of 25.
uint32_t Shrink(uint32_t u)
{
    const uint32_t v = static_cast<uint32_t>(static_cast<double>(u) * RandomLandscapeMask::kSpreadShrink);
    return v < RandomLandscapeMask::kMinSpread ? 0 : v;
}
} // namespace

// Walks each pair of points and shrinks both boxes together until neither the low nor the high
// corner of the second lies in the first. Take points at x 100 and 160 on one row, all spreads 40:
// the boxes span 60 to 140 and 120 to 200, so they overlap. At 30 they still touch at 130, and the
// next step takes the spreads to 0, which separates them.
void RandomLandscapeMask::ReduceSpreads(Shape& rShape)
{
    const uint32_t n = rShape.m_uNumPoints;
    if (n < 2)
        return;
    // Coordinates and spreads are clamped into the mask, so they fit ints.
    auto overlaps = [&](const Point& a, const Point& b) {
        const int32_t ax0 = static_cast<int32_t>(a.m_uCoordX) - static_cast<int32_t>(a.m_uRandX);
        const int32_t ax1 = static_cast<int32_t>(a.m_uCoordX) + static_cast<int32_t>(a.m_uRandX);
        const int32_t ay0 = static_cast<int32_t>(a.m_uCoordY) - static_cast<int32_t>(a.m_uRandY);
        const int32_t ay1 = static_cast<int32_t>(a.m_uCoordY) + static_cast<int32_t>(a.m_uRandY);
        const int32_t bx0 = static_cast<int32_t>(b.m_uCoordX) - static_cast<int32_t>(b.m_uRandX);
        const int32_t bx1 = static_cast<int32_t>(b.m_uCoordX) + static_cast<int32_t>(b.m_uRandX);
        const int32_t by0 = static_cast<int32_t>(b.m_uCoordY) - static_cast<int32_t>(b.m_uRandY);
        const int32_t by1 = static_cast<int32_t>(b.m_uCoordY) + static_cast<int32_t>(b.m_uRandY);
        return Inside(bx0, by0, ax0, ay0, ax1, ay1) || Inside(bx1, by1, ax0, ay0, ax1, ay1);
    };
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
        {
            Point& a = rShape.m_Points[i];
            Point& b = rShape.m_Points[j];
            while (overlaps(a, b))
            {
                // Coinciding points overlap whatever their spreads: once
                // all four are 0 nothing can shrink any more.
                if (a.m_uRandX == 0 && a.m_uRandY == 0 && b.m_uRandX == 0 && b.m_uRandY == 0)
                    break;
                a.m_uRandX = Shrink(a.m_uRandX);
                a.m_uRandY = Shrink(a.m_uRandY);
                b.m_uRandX = Shrink(b.m_uRandX);
                b.m_uRandY = Shrink(b.m_uRandY);
            }
        }
}

const Datum* RandomLandscapeMask::FindTypeBlock(const Datum* pMaster, uint32_t uLandType)
{
    if (!pMaster)
        return nullptr;
    // An unknown type is reported and then treated as type 0, so the result is null only when the
    // master datum or the named block is missing.
    if (!QOR_CHECK(uLandType < 4, "Unrecognised landscape mask type in random landscape generation"))
        uLandType = 0;
    const Datum* pBlock = pMaster->GetChild(c_apszTypeBlocks[uLandType]);
    QOR_CHECK(pBlock != nullptr, "No landscape mask to choose from ");
    return pBlock;
}

// A forced name wins and skips both the master file and the random draw. The logic random stream
// advances here only for variant -1, so anything that changes which branch runs also shifts the
// draws that follow.
bool RandomLandscapeMask::Select(const LandData& rLandData)
{
    DatumUse use;
    const char* pszForced = nullptr;
    if (const Datum* pOptions = GameOptions::GetRoot())
        if (XSUCCEEDED(Script::AsText(pOptions, "?ForceRandomLandMask", &pszForced)) && pszForced)
        {
            const std::string strName = pszForced;
            return Load(strName.c_str());
        }
    DatumRef master(Datum::Load(c_pszMasterPath));
    if (!QOR_CHECK(master.Get() != nullptr, "Unable to load master mask file, common:/scripts/masks/Masks.txt"))
    {
        // The previous mask is dropped on each failure path, so a false return goes with an empty
        // record.
        Clear();
        return false;
    }
    const Datum* pBlock = FindTypeBlock(master.Get(), rLandData.GetLandType());
    if (!pBlock)
    {
        Clear();
        return false;
    }
    const int32_t nCount = pBlock->GetCount();
    if (!QOR_CHECK(nCount > 0, "There are no variants of this mask type"))
    {
        Clear();
        return false;
    }
    int32_t nVariant = rLandData.GetMaskVariant();
    // -1 asks for a random variant, and the draw is used directly as a child index. Any other
    // number outside the list is reported and replaced by the first variant.
    if (nVariant == -1)
        nVariant = QorLogicRandInt(nCount);
    else if (!QOR_CHECK(nVariant >= 0 && nVariant < nCount, "The mask variant is too high"))
        nVariant = 0;
    const std::string strName = pBlock->GetChild(nVariant)->GetValue().GetText();
    return Load(strName.c_str());
}

// This getter and its neighbours check against the array size, not the loaded count. Slot 5 of a
// three-shape mask is therefore accepted and reads as a land shape with no points.
uint32_t RandomLandscapeMask::GetShapeType(uint32_t s) const
{
    return QOR_CHECK(s < kMaxShapes, "Invalid shape index") ? m_Shapes[s].m_eType : 0;
}

uint32_t RandomLandscapeMask::GetShapeNumPoints(uint32_t s) const
{
    return QOR_CHECK(s < kMaxShapes, "Invalid shape index") ? m_Shapes[s].m_uNumPoints : 0;
}

float RandomLandscapeMask::GetIncludeChance(uint32_t s) const
{
    return QOR_CHECK(s < kMaxShapes, "Invalid shape index") ? m_Shapes[s].m_fIncludeChance : 0.0f;
}

// On a bad index or pointer the outputs are left untouched, so callers should set them beforehand.
// GetPoint behaves the same way.
void RandomLandscapeMask::GetSplineRandomness(uint32_t s, uint32_t* puX, uint32_t* puY) const
{
    if (!QOR_CHECK(s < kMaxShapes, "Invalid shape index") || !QOR_CHECK(puX && puY, "Invalid pointer"))
        return;
    *puX = m_Shapes[s].m_uSplineRandomX;
    *puY = m_Shapes[s].m_uSplineRandomY;
}

void RandomLandscapeMask::GetPoint(uint32_t s, uint32_t p, uint32_t* puX, uint32_t* puY, uint32_t* puRandX,
                                   uint32_t* puRandY) const
{
    if (!QOR_CHECK(s < kMaxShapes, "Invalid shape index") || !QOR_CHECK(p < kMaxShapePoints, "Invalid point index") ||
        !QOR_CHECK(puX && puY && puRandX && puRandY, "Invalid pointer"))
        return;
    const Point& r = m_Shapes[s].m_Points[p];
    *puX = r.m_uCoordX;
    *puY = r.m_uCoordY;
    *puRandX = r.m_uRandX;
    *puRandY = r.m_uRandY;
}

uint32_t RandomLandscapeMask::GetSplineOverride(uint32_t s, uint32_t p) const
{
    if (!QOR_CHECK(s < kMaxShapes, "Invalid shape index") || !QOR_CHECK(p < kMaxShapePoints, "Invalid point index"))
        return 0;
    return m_Shapes[s].m_Points[p].m_uSplineOverride;
}

void RandomLandscapeMask::GetWaterPoint(uint32_t p, int32_t* pnX, int32_t* pnY) const
{
    // Stricter than the shape getters: the index must be below the loaded count as well as the
    // array size.
    if (!QOR_CHECK(p < m_WaterData.m_uNumPoints && p < kMaxWaterPoints, "Requesting an invalid water point") ||
        !QOR_CHECK(pnX && pnY, "Invalid pointer"))
        return;
    *pnX = m_WaterData.m_Points[p].x;
    *pnY = m_WaterData.m_Points[p].y;
}

namespace
{
// A child whose value has the kind its text reads back as.
Datum* AddValue(Datum* pParent, const char* pszName, const std::string& strText, int32_t nKind)
{
    Script::Token value;
    value.AssignText(strText.c_str(), nKind);
    return Datum::Add(pParent, pszName, value);
}

Datum* AddSigned(Datum* pParent, const char* pszName, int32_t n)
{
    // The sign is always written, 5 as "+5" and 0 as "+0", so that the text matches the signed
    // kind given to the token.
    return AddValue(pParent, pszName, (n < 0 ? "" : "+") + std::to_string(n), Script::kToken_Signed);
}

Datum* AddFloat(Datum* pParent, const char* pszName, float f)
{
    char sz[32];
    // Nine significant digits are enough to restore any finite float exactly. 1.0f prints as "1"
    // and gains ".0" below, while 0.5 and 1e+20 are left as printed.
    std::snprintf(sz, sizeof(sz), "%.9g", static_cast<double>(f));
    std::string s = sz;
    // A float text always carries a point, so it reads back as a number.
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return AddValue(pParent, pszName, s, Script::kToken_Float);
}

// A new root datum with one reference.
Datum* NewRoot(const char* pszName)
{
    Datum* p = new Datum;
    if (p)
    {
        // This is the reference that the caller's DatumRef releases.
        p->AddRef();
        p->SetNameText(pszName);
    }
    return p;
}

// The datum text of a file's root.
std::string RootText(const Datum* pRoot)
{
    std::string strOut;
    Datum::Format(pRoot, strOut);
    return strOut;
}
} // namespace

// Writes settings that have a default, the cavern flag and the hole type, only when they differ
// from it, since Read supplies the default for a missing key. Reading the text back runs the
// clamping and shrinking again.
std::string RandomLandscapeMask::FormatText() const
{
    DatumUse use;
    DatumRef root(NewRoot("Mask"));
    if (!root.Get())
        return std::string();
    if (m_bCavern)
        AddValue(root.Get(), "Cavern", "true", Script::kToken_Identifier);
    for (uint32_t s = 0; s < m_uNumShapes && s < kMaxShapes; ++s)
    {
        const Shape& rShape = m_Shapes[s];
        Datum* pShape = Datum::Add(root.Get(), "Shape", "");
        if (rShape.m_eType == kShape_Hole)
            AddValue(pShape, "ShapeType", "Hole", Script::kToken_Identifier);
        AddFloat(pShape, "IncludeChance", rShape.m_fIncludeChance);
        Script::AddNumber(pShape, "SplineRandomX", rShape.m_uSplineRandomX);
        Script::AddNumber(pShape, "SplineRandomY", rShape.m_uSplineRandomY);
        Datum* pPoints = Datum::Add(pShape, "Points", "");
        for (uint32_t p = 0; p < rShape.m_uNumPoints && p < kMaxShapePoints; ++p)
        {
            const Point& r = rShape.m_Points[p];
            Datum* pPoint = Datum::Add(pPoints, "Point", "");
            Script::AddNumber(pPoint, "CoordX", r.m_uCoordX);
            Script::AddNumber(pPoint, "CoordY", r.m_uCoordY);
            Script::AddNumber(pPoint, "RandX", r.m_uRandX);
            Script::AddNumber(pPoint, "RandY", r.m_uRandY);
            Script::AddNumber(pPoint, "SplineOverride", r.m_uSplineOverride);
        }
    }
    if (m_WaterData.m_bHasWater)
    {
        Datum* pWater = Datum::Add(root.Get(), "Water", "");
        AddFloat(pWater, "MinWater", m_WaterData.m_fMinWater);
        AddFloat(pWater, "MaxWater", m_WaterData.m_fMaxWater);
        Datum* pPoints = Datum::Add(pWater, "Points", "");
        for (uint32_t p = 0; p < m_WaterData.m_uNumPoints && p < kMaxWaterPoints; ++p)
        {
            Datum* pPoint = Datum::Add(pPoints, "Point", "");
            // Water coordinates are signed in the record, unlike shape coordinates, and so go
            // through the signed writer.
            AddSigned(pPoint, "CoordX", m_WaterData.m_Points[p].x);
            AddSigned(pPoint, "CoordY", m_WaterData.m_Points[p].y);
        }
    }
    return RootText(root.Get());
}

// Select picks variants by position, so the order of each list is the variant numbering and the
// "Variant0", "Variant1" names are only labels. The argument must point to four lists, in land
// type order.
std::string RandomLandscapeMask::FormatMasterText(const std::vector<std::string> aNames[4])
{
    DatumUse use;
    DatumRef root(NewRoot("Masks"));
    if (!root.Get())
        return std::string();
    for (uint32_t t = 0; t < 4; ++t)
    {
        Datum* pBlock = Datum::Add(root.Get(), c_apszTypeBlocks[t], "");
        for (size_t i = 0; i < aNames[t].size(); ++i)
            Datum::Add(pBlock, ("Variant" + std::to_string(i)).c_str(), aNames[t][i].c_str());
    }
    return RootText(root.Get());
}
