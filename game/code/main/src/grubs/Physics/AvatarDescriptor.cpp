/*
 * Turns a square avatar image into a collision shape, keeps that shape in a compiled binary file
 * and answers surface queries from it. Compile builds, in a fixed order, the normal map, the mass
 * values, the solid spans per angle and the distance grid; WriteCompiled stores them and
 * ReadCompiled checks and restores them. Load takes the material values from a script datum, reads
 * the compiled shape and rescales it to the datum's mass. The shape is kept in image samples, and
 * world units come in only through the landscape's pixel scale. The writer, the reader and the
 * size constants describe one layout and have to change together.
 */
#include "grubs/Physics/AvatarDescriptor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xbase/XString.h"
#include "xmath/XMath.h"
#include "xmath/XVector3.h"

namespace
{
constexpr float kDegreesPerRadian = 57.29577951308232f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kTwoPi = 6.28318530717958647692f;
// The part of the file whose size never varies: five floats (centre x and y, mass, moment, squared
// radius) and two floats for each grid cell.
constexpr uint32_t kFixedTail = 5 * 4 + AvatarDescriptor::kGrid * AvatarDescriptor::kGrid * 8;

// The landscape's pixel-to-world scale (1 without a landscape).
float WorldPerPixel()
{
    // A scale of zero or less also gives 1, so GetSurfaceOffset can divide by the result.
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->GetWorldPerPixelX() > 0.0f ? pLand->GetWorldPerPixelX() : 1.0f;
}

void PutU32(std::vector<uint8_t>* p, uint32_t v)
{
    // Low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        p->push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>* p, float f)
{
    PutU32(p, XMath::FloatBits(f));
}
float GetF32(XBoundedReader& r)
{
    return XMath::BitsFloat(r.U32());
}
} // namespace

// Splits a name at its first "Scale": "CrateScale25" gives the stem "Crate" and 25. Text after the
// digits is dropped, and missing digits or a 0 give scale 1 with the stem still cut. A null name
// gives an empty stem. Reading stops once the number reaches 1000, so it stays at four digits and
// cannot overflow.
void AvatarDescriptor_SplitName(const char* pszName, std::string* pStem, int32_t* pnScale)
{
    *pStem = pszName ? pszName : "";
    *pnScale = 1;
    const size_t n = pStem->find("Scale");
    if (n == std::string::npos)
        return;
    int32_t nScale = 0;
    for (size_t i = n + 5; i < pStem->size() && pStem->at(i) >= '0' && pStem->at(i) <= '9' && nScale < 1000; ++i)
        nScale = nScale * 10 + (pStem->at(i) - '0');
    *pnScale = nScale > 0 ? nScale : 1;
    pStem->resize(n);
}

// Makes a descriptor that is valid at once from given values, without a compiled file.
AvatarDescriptor::AvatarDescriptor(const char* pszName, float fMass, float fMoment, float fFriction,
                                   float fElasticity, float fDrag, float fRadius)
    : m_fMass(fMass), m_fMomentOfInertia(fMoment), m_fFriction(fFriction), m_fElasticity(fElasticity),
      m_fDrag(fDrag), m_Name(pszName ? pszName : ""), m_fRadius(fRadius), m_bValid(true)
{
}

// Empties just what Compile and ReadCompiled fill; the name, scale, radius, material values and
// valid flag are left for the caller to handle.
void AvatarDescriptor::ClearShape()
{
    m_nSize = 0;
    m_aNormalMap.clear();
    m_aColumns.clear();
    std::memset(m_aAngles, 0, sizeof(m_aAngles));
    m_vCentreOfMass = {0.0f, 0.0f};
    m_fMass = 0.0f;
    m_fMomentOfInertia = 0.0f;
    m_fMaxRadiusSquared = 0.0f;
    std::memset(m_aGrid, 0, sizeof(m_aGrid));
}

// Loading ---------------------------------------------------------------------

bool AvatarDescriptor::Load(const Script::Datum* pDatum)
{
    // Cleared first, so that each early return leaves the descriptor invalid.
    m_bValid = false;
    m_Name.clear();
    m_nScale = 1;
    ClearShape();
    if (!QOR_CHECK(pDatum != nullptr, "pDatum != 0"))
        return false;
    const Script::Token& name = pDatum->GetName();
    if (name.GetLength() > 0)
        m_Name.assign(name.GetText(), name.GetLength());

    XString strPath, strImage, str;
    float fMass = 0.0f;
    XVector3f v{1.0f, 1.0f, 1.0f};
    Script::ToString(pDatum, "SpanMappedPath", &strPath);
    Script::ToString(pDatum, "ImageName", &strImage);
    if (XSUCCEEDED(Script::ToString(pDatum, "MeshName", &str)))
        m_MeshName = static_cast<const char*>(str);
    // The datum's mass waits in a local because reading the compiled file overwrites m_fMass with
    // the image's own mass.
    Script::ToNumber(pDatum, "Mass", &fMass);
    Script::ToNumber(pDatum, "Elasticity", &m_fElasticity);
    Script::ToNumber(pDatum, "Drag", &m_fDrag);
    Script::ToNumber(pDatum, "Friction", &m_fFriction);
    if (XSUCCEEDED(Script::ToVector(pDatum, "MeshScale", &v)))
        m_afMeshScale[0] = v.x, m_afMeshScale[1] = v.y, m_afMeshScale[2] = v.z;
    v = {0.0f, 0.0f, 0.0f};
    if (XSUCCEEDED(Script::ToVector(pDatum, "MeshOffset", &v)))
        m_afMeshOffset[0] = v.x, m_afMeshOffset[1] = v.y, m_afMeshOffset[2] = v.z;
    Script::ToNumber(pDatum, "MaxHealth", &m_nMaxHealth);
    Script::ToNumber(pDatum, "?DescriptorScale", &m_nScale);
    Script::ToNumber(pDatum, "Contents_WaterAmount", &m_uWaterAmount);
    Script::ToNumber(pDatum, "Contents_WaterSpreadX", &m_fWaterSpreadX);
    Script::ToNumber(pDatum, "Contents_WaterSpreadY", &m_fWaterSpreadY);
    Script::ToNumber(pDatum, "Contents_FireAmount", &m_uFireAmount);
    Script::ToNumber(pDatum, "Contents_PoisonEmissions", &m_uPoisonEmissions);
    Script::ToNumber(pDatum, "Contents_PoisonPerEmission", &m_uPoisonPerEmission);
    Script::ToNumber(pDatum, "Contents_PoisonOnDeath", &m_uPoisonOnDeath);
    if (XSUCCEEDED(Script::ToString(pDatum, "Contents_Type", &str)))
        m_ContentsType = static_cast<const char*>(str);
    if (XSUCCEEDED(Script::ToString(pDatum, "Material", &str)))
        m_Material = static_cast<const char*>(str);

    // No separator is put between the path and the image name, so "SpanMappedPath" has to bring
    // its own.
    std::string path = std::string(static_cast<const char*>(strPath)) + static_cast<const char*>(strImage) + ".pob";
    if (!QOR_CHECK(ReadWriteFile(path.c_str(), false) == 0,
                   "Couldn't load in physics object file. If these files don't exist - use "
                   "/CREATECOMPILEDFILES commandline to generate them"))
    {
        ClearShape();
        return false;
    }
    // The file holds the squared radius in samples: 400 gives 20 samples, which is 10 world units
    // at a scale of 0.5.
    m_fRadius = std::sqrt(m_fMaxRadiusSquared) * WorldPerPixel();
    // The file's mass is never 0 (the reader refuses it).
    m_fMomentOfInertia = m_fMomentOfInertia == -1.0f ? -1.0f : m_fMomentOfInertia * fMass / m_fMass;
    // Replaced only after the moment was rescaled, since that step divides by the file's mass.
    // With a file mass of 50, a moment of 2000 and a datum mass of 10, the moment becomes 400; the
    // special moment -1 passes through unchanged.
    m_fMass = fMass;
    m_bValid = true;
    return true;
}

// The compiled file --------------------------------------------------------------

void AvatarDescriptor::WriteCompiled(std::vector<uint8_t>* pOut) const
{
    pOut->clear();
    const uint32_t n = uint32_t(m_nSize);
    PutU32(pOut, n);
    for (uint32_t i = 0; i < n * n && i < m_aNormalMap.size(); ++i)
    {
        pOut->push_back(uint8_t(uint16_t(m_aNormalMap[i])));
        pOut->push_back(uint8_t(uint16_t(m_aNormalMap[i]) >> 8));
    }
    PutU32(pOut, uint32_t(m_aColumns.size()));
    // Each record is copied as its raw 8 bytes, and ReadCompiled copies it back the same way, so
    // the record's memory layout is part of the file format.
    for (const PobSpanColumn& c : m_aColumns)
        pOut->insert(pOut->end(), reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 8);
    for (const PobAngleIndex& a : m_aAngles)
    {
        PutU32(pOut, uint32_t(a.nFirstRecord));
        PutU32(pOut, uint32_t(a.nFirstColumn));
        PutU32(pOut, uint32_t(a.nLastColumn));
    }
    PutF32(pOut, m_vCentreOfMass.x);
    PutF32(pOut, m_vCentreOfMass.y);
    PutF32(pOut, m_fMass);
    PutF32(pOut, m_fMomentOfInertia);
    PutF32(pOut, m_fMaxRadiusSquared);
    // Column by column.
    for (int32_t i = 0; i < kGrid; ++i)
        for (int32_t j = 0; j < kGrid; ++j)
        {
            PutF32(pOut, m_aGrid[i + j * kGrid].fDistance);
            PutF32(pOut, m_aGrid[i + j * kGrid].fLever);
        }
}

// Parses into locals and touches the members only after every check has passed. A refused file
// therefore leaves the empty shape made by ClearShape, never a mixture of old and new data.
bool AvatarDescriptor::ReadCompiled(const uint8_t* pData, uint32_t nSize, std::string* pWhy)
{
    // Each refusal is printed and, for a caller that names the file, kept.
    const auto refuse = [pWhy](const char* pszFormat, auto... args) {
        // Longer reasons are cut to fit this buffer.
        char szWhy[160];
        std::snprintf(szWhy, sizeof(szWhy), pszFormat, args...);
        QorPrintf("physics object file: %s\n", szWhy);
        if (pWhy)
            *pWhy = szWhy;
        return false;
    };
    ClearShape();
    XBoundedReader r(pData, nSize);
    const uint32_t n = r.U32();
    if (!r.Ok() || n == 0 || n > uint32_t(kMaxSize))
    {
        return refuse("image size %u is not 1 to %d", n, kMaxSize);
    }
    // Checked before the map is allocated and read; the extra 4 bytes are the column count that
    // follows it.
    if (!r.Has(n * n * 2 + 4))
    {
        return refuse("%s", "cut short in the normal map");
    }
    std::vector<int16_t> map(n * n);
    for (uint32_t i = 0; i < n * n; ++i)
        map[i] = int16_t(r.U16());
    const uint32_t c = r.U32();
    // The two counts fix the exact file size, so a short file and one with extra bytes are both
    // refused. The sum is 64-bit because a huge column count times 8 would wrap in 32 bits and
    // might match by accident.
    const uint64_t nExpected = 4ull + uint64_t(n) * n * 2 + 4 + uint64_t(c) * 8 + kAngles * 12ull + kFixedTail;
    if (c > uint32_t(kAngles) * n || nExpected != nSize)
    {
        return refuse("%u column records in %u bytes do not add up", c, nSize);
    }
    std::vector<PobSpanColumn> columns(c);
    for (uint32_t i = 0; i < c; ++i)
    {
        // A pair whose end is 0 counts as unused and skips the check below. In a 64-sample image,
        // 10 to 63 passes, while 10 to 64 and 12 to 10 are refused.
        r.Bytes(&columns[i], 8);
        // Spans lie inside the image's samples, in order.
        for (const auto& s : columns[i].aSpans)
            if (s[1] != 0 && (s[0] > s[1] || s[1] >= n))
            {
                return refuse("%s", "a span leaves the image");
            }
    }
    PobAngleIndex angles[kAngles];
    for (PobAngleIndex& a : angles)
    {
        a.nFirstRecord = int32_t(r.U32());
        a.nFirstColumn = int32_t(r.U32());
        a.nLastColumn = int32_t(r.U32());
        // A last column below the first marks an angle without any solid column, as BuildSpans
        // writes it (0 and -1). Its record index is not checked, because GetColumn never gets as
        // far as using it. For other angles the last record must exist: first record 100 with
        // columns 20 to 29 needs at least 110 records.
        if (a.nLastColumn < a.nFirstColumn)
            continue;
        // Every column of the range has a record.
        if (a.nFirstColumn < 0 || uint32_t(a.nLastColumn) >= n || a.nFirstRecord < 0 ||
            uint64_t(a.nFirstRecord) + uint64_t(a.nLastColumn - a.nFirstColumn) >= c)
        {
            return refuse("%s", "an angle's columns leave the records");
        }
    }
    XVector2f vCentre;
    vCentre.x = GetF32(r);
    vCentre.y = GetF32(r);
    const float fMass = GetF32(r);
    const float fMoment = GetF32(r);
    const float fRadius2 = GetF32(r);
    PobDistanceCell grid[kGrid * kGrid];
    bool bFinite = QorIsFinite(vCentre.x) && QorIsFinite(vCentre.y) && QorIsFinite(fMass) && QorIsFinite(fMoment) &&
                   QorIsFinite(fRadius2) && fRadius2 >= 0.0f;
    // The file runs through j fastest while the array runs through i fastest, so the loops must
    // nest as they do in WriteCompiled.
    for (int32_t i = 0; i < kGrid; ++i)
        for (int32_t j = 0; j < kGrid; ++j)
        {
            PobDistanceCell& cell = grid[i + j * kGrid];
            cell.fDistance = GetF32(r);
            cell.fLever = GetF32(r);
            bFinite = bFinite && QorIsFinite(cell.fDistance) && QorIsFinite(cell.fLever);
        }
    if (!r.Ok() || r.Remaining() != 0 || !bFinite)
    {
        return refuse("%s", "bad numbers");
    }
    // -1 is the one negative moment allowed; Load recognises it and does not rescale it.
    if (!QOR_CHECK(fMoment == -1.0f || fMoment >= 0.0f, "m_fMomentOfInertia == -1.0f || m_fMomentOfInertia >= 0.0f"))
        return false;
    // Load divides by this mass. A fully transparent image compiles to mass 0, so its file ends
    // here.
    if (fMass == 0.0f)
    {
        return refuse("%s", "the shape has no mass");
    }
    // Everything has been checked by now, and nothing from here on can refuse the file.
    m_nSize = int32_t(n);
    m_aNormalMap.swap(map);
    m_aColumns.swap(columns);
    std::memcpy(m_aAngles, angles, sizeof(m_aAngles));
    m_vCentreOfMass = vCentre;
    m_fMass = fMass;
    m_fMomentOfInertia = fMoment;
    m_fMaxRadiusSquared = fRadius2;
    std::memcpy(m_aGrid, grid, sizeof(m_aGrid));
    return true;
}

// Returns S_OK only for a complete write or an accepted read; Load compares the result with 0.
HRESULT AvatarDescriptor::ReadWriteFile(const char* pszPath, bool bWrite)
{
    if (bWrite)
    {
        std::vector<uint8_t> bytes;
        WriteCompiled(&bytes);
        XSaveFile save;
        HRESULT hr = save.Open(pszPath);
        if (XFAILED(hr))
            return hr;
        uint32_t nWritten = 0;
        hr = save.GetStream()->Write(bytes.data(), uint32_t(bytes.size()), &nWritten);
        // A short write returns before Commit, just as a failed one does.
        if (XFAILED(hr) || nWritten != bytes.size())
            return E_FAIL;
        return XFAILED(save.Commit()) ? E_FAIL : S_OK;
    }
    // The largest file the counts allow: a 256-sample image at every angle.
    constexpr uint32_t kMaxFile = 8 + kMaxSize * kMaxSize * 2 + kAngles * kMaxSize * 8 + kAngles * 12 + kFixedTail;
    // The limit is passed to the read itself, so the size is bounded before ReadCompiled looks at
    // any count.
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(pszPath, kMaxFile, &bytes))
        return E_FAIL;
    std::string why;
    if (ReadCompiled(bytes.data(), uint32_t(bytes.size()), &why))
        return S_OK;
    QorReportUnreadableFile(pszPath, why.c_str());
    return E_FAIL;
}

// Queries -------------------------------------------------------------------------

uint8_t AvatarDescriptor::Alpha(int32_t x, int32_t y) const
{
    // Pixels outside the image read as transparent. So does everything when no alpha is attached,
    // which is the case except while Compile runs.
    if (!m_pAlpha || x < 0 || y < 0 || x >= m_nImage || y >= m_nImage)
        return 0;
    return m_pAlpha[size_t(y) * size_t(m_nImage) + size_t(x)];
}

// Blends the four pixels around the point, with pixel centres at .5: x = 10.5 reads column 10
// alone, x = 11 reads columns 10 and 11 half each. The blended alpha is truncated and must exceed
// 128, so 128.9 is not solid. The outermost pixel border is never solid, which also keeps the x0 +
// 1 and y0 + 1 neighbours inside the image. The negated test refuses NaN too.
bool AvatarDescriptor::IsSolidAt(float x, float y) const
{
    const float n = float(m_nImage);
    if (!(x >= 1.0f && x < n - 1.0f && y >= 1.0f && y < n - 1.0f))
        return false;
    const float px = x - 0.5f, py = y - 0.5f;
    const int32_t x0 = int32_t(std::floor(px)), y0 = int32_t(std::floor(py));
    const float fx = px - float(x0), fy = py - float(y0);
    QOR_CHECK(fx >= 0.0f && fx <= 1.0f, "fx >=0.0f && fx <= 1.0f");
    QOR_CHECK(fy >= 0.0f && fy <= 1.0f, "fy >=0.0f && fy <= 1.0f");
    const float a = float(Alpha(x0, y0)) * (1.0f - fx) + float(Alpha(x0 + 1, y0)) * fx;
    const float b = float(Alpha(x0, y0 + 1)) * (1.0f - fx) + float(Alpha(x0 + 1, y0 + 1)) * fx;
    return int32_t(a * (1.0f - fy) + b * fy) > 128;
}

// Looks up the distance to the surface and its lever for a world-space offset, blending the four
// surrounding grid cells. Cells are 16 pixels apart and begin at -256: at a scale of 1, x = 8
// gives u = 16.5, halfway between cells 16 and 17. Beyond the grid the answer is a distance of
// 10000 and no lever. The distance is returned in world units, but the lever stays in samples.
void AvatarDescriptor::GetSurfaceOffset(const XVector2f& vPoint, XVector2f* pOut) const
{
    const float wpp = WorldPerPixel();
    const float ppw = 1.0f / wpp;
    const float gx = std::floor(vPoint.x * ppw + 0.5f), gy = std::floor(vPoint.y * ppw + 0.5f);
    const float u = (gx + 256.0f) / 16.0f, v = (gy + 256.0f) / 16.0f;
    if (!(u >= 0.0f && u < 33.0f && v >= 0.0f && v < 33.0f))
    {
        *pOut = {10000.0f, 0.0f};
        return;
    }
    int32_t i = int32_t(u), j = int32_t(v);
    float fu = u - float(i), fv = v - float(j);
    // The last row and column have no neighbour beyond them: read them as
    // the far end of the cell before.
    if (i >= kGrid - 1)
        i = kGrid - 2, fu = 1.0f;
    if (j >= kGrid - 1)
        j = kGrid - 2, fv = 1.0f;
    const PobDistanceCell& a = m_aGrid[i + j * kGrid];
    const PobDistanceCell& b = m_aGrid[i + 1 + j * kGrid];
    const PobDistanceCell& c = m_aGrid[i + (j + 1) * kGrid];
    const PobDistanceCell& d = m_aGrid[i + 1 + (j + 1) * kGrid];
    const float fDist = (a.fDistance * (1.0f - fu) + b.fDistance * fu) * (1.0f - fv) +
                        (c.fDistance * (1.0f - fu) + d.fDistance * fu) * fv;
    const float fLever = (a.fLever * (1.0f - fu) + b.fLever * fu) * (1.0f - fv) + (c.fLever * (1.0f - fu) + d.fLever * fu) * fv;
    *pOut = {fDist * wpp, fLever};
}

// Row and column count from the image centre. The code is the stored value minus 1: a surface
// sample facing 90 degrees is stored as 810 and returned as 809. A stored 0 gives -1, whereas a
// position off the image or an empty shape gives 0.
int32_t AvatarDescriptor::GetNormalCode(int32_t nRow, int32_t nColumn) const
{
    const int32_t x = m_nSize / 2 + nColumn, y = m_nSize / 2 + nRow;
    if (x < 0 || y < 0 || x >= m_nSize || y >= m_nSize || m_aNormalMap.size() != size_t(m_nSize) * size_t(m_nSize))
        return 0;
    return int32_t(m_aNormalMap[size_t(x) + size_t(y) * size_t(m_nSize)]) - 1;
}

const PobSpanColumn* AvatarDescriptor::GetColumn(int32_t nAngle, int32_t nColumn) const
{
    if (nAngle < 0 || nAngle >= kAngles)
        return nullptr;
    const PobAngleIndex& a = m_aAngles[nAngle];
    if (nColumn < a.nFirstColumn || nColumn > a.nLastColumn)
        return nullptr;
    // Records of one angle are consecutive: first record 100, first column 20 and column 23 give
    // record 103. The size test matters for a cleared shape, whose zeroed angles seem to contain
    // column 0 although there are no records.
    const size_t k = size_t(a.nFirstRecord) + size_t(nColumn - a.nFirstColumn);
    return k < m_aColumns.size() ? &m_aColumns[k] : nullptr;
}

// Compiling -----------------------------------------------------------------------

bool AvatarDescriptor::Compile(const uint32_t* pPixels, int32_t nWidth, int32_t nHeight, int32_t nScale)
{
    ClearShape();
    // Compile does not set this again, even on success; Load does so after reading the compiled
    // file.
    m_bValid = false;
    if (!QOR_CHECK(pPixels != nullptr, "Failed to load avatar image") ||
        !QOR_CHECK(nWidth == nHeight, "pImage->GetHeight() == pImage->GetWidth()"))
        return false;
    // Byte-sized spans hold at most 256 samples.
    if (!QOR_CHECK(nWidth > 0 && nWidth <= kMaxSize, "pImage->GetWidth() <= 256"))
        return false;
    m_nSize = nWidth;
    m_nImage = nWidth;
    m_nScale = nScale > 0 ? nScale : 1;
    std::vector<uint8_t> alpha(size_t(nWidth) * size_t(nWidth));
    // Only the top byte of a pixel, its alpha, takes part in the shape.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(pPixels[i] >> 24);
    // Points into the local vector, so it must be reset before returning; the build steps read it
    // through Alpha and IsSolidAt.
    m_pAlpha = alpha.data();
    m_aNormalMap.assign(size_t(m_nSize) * size_t(m_nSize), 0);
    // The order matters: BuildMass fills the samples this step leaves at 0, and BuildDistanceGrid
    // needs both the normal map and the centre of mass.
    BuildNormalMap(alpha.data());
    BuildMass(alpha.data());
    BuildSpans();
    BuildDistanceGrid();
    m_pAlpha = nullptr;
    return true;
}

// Gives each opaque sample near the edge an outward direction in whole degrees. Stored values are
// 0 for none, 360 plus the angle near the surface and 720 plus the angle on it, so 90 degrees
// becomes 450 or 810.
void AvatarDescriptor::BuildNormalMap(const uint8_t*)
{
    const int32_t N = m_nSize, S = m_nScale, h = N / 2;
    for (int32_t y = 1; y <= N - 2; ++y)
        for (int32_t x = 1; x <= N - 2; ++x)
        {
            // Scale S steps S pixels per sample around the image centre, which shrinks the shape:
            // with N = 128 and S = 2, sample 70 reads pixel 76, and sample 10 falls outside at
            // -44.
            const int32_t px = h + S * (x - h), py = h + S * (y - h);
            if (px < 0 || py < 0 || px >= m_nImage || py >= m_nImage || Alpha(px, py) == 0)
                continue;
            float ax = 0.0f, ay = 0.0f;
            bool bNear = false, bSurface = false;
            for (int32_t dy = -4; dy <= 4; ++dy)
                for (int32_t dx = -4; dx <= 4; ++dx)
                {
                    const int32_t qx = px + dx, qy = py + dy;
                    if (qx < 0 || qy < 0 || qx >= m_nImage || qy >= m_nImage)
                        continue;
                    const uint8_t a = Alpha(qx, qy);
                    if (a != 0)
                    {
                        if (dx != 0 || dy != 0)
                        {
                            // Dividing by the distance makes each neighbour push with its alpha
                            // alone, however far away it is. Solid pixels push away from
                            // themselves, so the sum points to the empty side, and an evenly solid
                            // neighbourhood cancels out.
                            const float k = float(a) / std::sqrt(float(dx * dx + dy * dy));
                            ax -= float(dx) * k;
                            ay -= float(dy) * k;
                        }
                    }
                    else
                    {
                        bNear = true;
                        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
                            bSurface = true;
                    }
                }
            if (S != 1)
            {
                // With a scale, "near" and "surface" are measured again in samples, S pixels
                // apart. The direction still comes from the neighbouring pixels at full
                // resolution.
                bNear = bSurface = false;
                for (int32_t v = -4; v <= 4; ++v)
                    for (int32_t u = -4; u <= 4; ++u)
                    {
                        const int32_t qx = px + S * u, qy = py + S * v;
                        if (qx < 0 || qy < 0 || qx >= m_nImage || qy >= m_nImage || Alpha(qx, qy) != 0)
                            continue;
                        bNear = true;
                        if (u >= -1 && u <= 1 && v >= -1 && v <= 1)
                            bSurface = true;
                    }
            }
            // Samples skipped here stay 0 and are filled in by BuildMass.
            if (!bNear || (ax == 0.0f && ay == 0.0f))
                continue;
            const float l = std::sqrt(ax * ax + ay * ay);
            float fAngle = XMath::ApproxAcos(ax / l);
            // The arc cosine covers only 0 to 180 degrees; a negative y belongs to the other half,
            // so a straight -y direction becomes about 270 instead of 90.
            if (ay < 0.0f)
                fAngle = kTwoPi - fAngle;
            int32_t nDegrees = int32_t(fAngle * kDegreesPerRadian);
            // Keeps a full turn of 360 from spilling into the next value band.
            nDegrees = nDegrees < 0 ? 0 : (nDegrees > 359 ? 359 : nDegrees);
            m_aNormalMap[size_t(x) + size_t(y) * size_t(N)] = int16_t(360 + nDegrees + (bSurface ? 360 : 0));
        }
}

// Computes mass, centre of mass, moment and largest radius from the alpha, and on the way gives
// samples without a normal the one of a nearby sample.
void AvatarDescriptor::BuildMass(const uint8_t*)
{
    const int32_t N = m_nSize, S = m_nScale, h = N / 2;
    double fSum = 0.0, fSumX = 0.0, fSumY = 0.0;
    std::vector<int32_t> weights(size_t(N) * size_t(N), 0);
    for (int32_t y = 0; y < N; ++y)
        for (int32_t x = 0; x < N; ++x)
        {
            const int32_t px = h + S * (x - h), py = h + S * (y - h);
            if (px < 0 || py < 0 || px >= m_nImage || py >= m_nImage)
                continue;
            const int32_t a = Alpha(px, py);
            // Only alpha above 128 has weight, counted from there: 255 weighs 127, and 128 or less
            // weighs nothing.
            const int32_t w = a >= 128 ? a - 128 : 0;
            weights[size_t(x) + size_t(y) * size_t(N)] = w;
            fSum += w;
            fSumX += double(w) * x;
            fSumY += double(w) * y;
            int16_t& rValue = m_aNormalMap[size_t(x) + size_t(y) * size_t(N)];
            if (rValue != 0)
                continue;
            // The nearest sample near the surface, ring by ring.
            int32_t nBest = 1000000;
            // The four candidates for one k are quarter turns of each other, all at squared
            // distance r * r + k * k, so the first k that hits is the best of its ring. Later
            // rings may still win: a hit at r = 5, k = 4 gives 41, and ring 6 starts at 36. Ring 7
            // starts at 49, so the search stops.
            for (int32_t r = 1; r < N && r * r < nBest; ++r)
                for (int32_t k = 0; k < r; ++k)
                {
                    const int32_t cand[4][2] = {{x - r, y + k}, {x + r, y - k}, {x + k, y + r}, {x - k, y - r}};
                    bool bTaken = false;
                    for (const auto& c : cand)
                    {
                        if (c[0] < 0 || c[1] < 0 || c[0] >= N || c[1] >= N)
                            continue;
                        const int16_t v = m_aNormalMap[size_t(c[0]) + size_t(c[1]) * size_t(N)];
                        const int32_t d2 = (c[0] - x) * (c[0] - x) + (c[1] - y) * (c[1] - y);
                        if (v >= 360 && d2 < nBest)
                        {
                            nBest = d2;
                            // One band lower than its source: 810 becomes 450, and 450 becomes 90.
                            // The map changes in place, so a fill of 360 or more can itself be a
                            // source for later samples, and the scan order affects the result.
                            rValue = int16_t(v - 360);
                            bTaken = true;
                        }
                    }
                    if (bTaken)
                        k = r;
                }
        }
    // A fully transparent image has no centre of mass: it stays at the
    // image centre.
    XVector2f vCentre{float(h), float(h)};
    if (fSum > 0.0)
        vCentre = {float(fSumX / fSum), float(fSumY / fSum)};
    m_fMass = float(fSum / 255.0);
    // A second pass, because moment and radius are taken about the centre of mass, which is known
    // only after the first.
    double fMoment = 0.0;
    float fMax = 0.0f;
    for (int32_t y = 0; y < N; ++y)
        for (int32_t x = 0; x < N; ++x)
        {
            const int32_t w = weights[size_t(x) + size_t(y) * size_t(N)];
            if (w == 0)
                continue;
            const float dx = float(x) - vCentre.x, dy = float(y) - vCentre.y;
            const float r2 = dx * dx + dy * dy;
            fMoment += double(w) * r2;
            fMax = r2 > fMax ? r2 : fMax;
        }
    m_fMomentOfInertia = float(fMoment / 255.0);
    m_fMaxRadiusSquared = fMax;
    // Kept relative to the image centre; BuildDistanceGrid adds h again to return to sample
    // coordinates.
    m_vCentreOfMass = {vCentre.x - float(h), vCentre.y - float(h)};
}

// For every angle, walks N parallel lines through the rotated image and records up to three solid
// spans per line, as sample numbers along it.
void AvatarDescriptor::BuildSpans()
{
    const int32_t N = m_nSize, S = m_nScale, h = N / 2;
    m_aColumns.clear();
    for (int32_t a = 0; a < kAngles; ++a)
    {
        PobAngleIndex& idx = m_aAngles[a];
        idx.nFirstRecord = int32_t(m_aColumns.size());
        idx.nFirstColumn = 0;
        idx.nLastColumn = -1;
        bool bFound = false;
        float s, c;
        XMath::SinCos(-float(a) * kRadiansPerDegree, &s, &c);
        for (int32_t col = 0; col < N; ++col)
        {
            const float u = float((col - h) * S);
            const float v0 = -float(h * S), v1 = float(h * S);
            // The two ends of the line in pixels relative to the image centre, rotated by the
            // angle; step then leads from one to the other in N parts.
            const XVector2f p0{u * c - v0 * s, u * s + v0 * c};
            const XVector2f p1{u * c - v1 * s, u * s + v1 * c};
            const XVector2f step{(p1.x - p0.x) / float(N), (p1.y - p0.y) / float(N)};
            PobSpanColumn rec{};
            int32_t j = 0;
            bool bAny = false;
            for (int32_t k = 0; k < 3 && j < N; ++k)
            {
                auto solid = [&](int32_t i) {
                    return IsSolidAt(float(h) + float(i) * step.x + p0.x, float(h) + float(i) * step.y + p0.y);
                };
                while (j < N && !solid(j))
                    ++j;
                if (j >= N)
                    break;
                const int32_t nFirst = j;
                int32_t nLast = j, nEmpty = 0;
                // The third empty sample since the span began ends it, adjacent or not, so small
                // gaps are bridged: solid 10 to 20, empty 21 and 22, solid 23 to 30 is one span,
                // 10 to 30. The last span has no such limit and reaches to the final solid sample,
                // whatever gaps lie between.
                for (++j; j < N; ++j)
                {
                    if (solid(j))
                        nLast = j;
                    else if (k < 2 && ++nEmpty >= 3)
                        break;
                }
                rec.aSpans[k][0] = uint8_t(nFirst);
                rec.aSpans[k][1] = uint8_t(nLast);
                bAny = true;
            }
            if (bAny && !bFound)
            {
                bFound = true;
                idx.nFirstColumn = col;
            }
            if (bAny)
                idx.nLastColumn = col;
            // From the first solid column on, empty columns get a record as well, because
            // GetColumn finds records by counting columns. Those after the last solid column are
            // stored but lie outside the angle's range.
            if (bFound)
                m_aColumns.push_back(rec);
        }
        if (!bFound)
            idx.nFirstColumn = 0, idx.nLastColumn = -1;
    }
}

// Stores, for each grid point, the distance to the closest surface sample and the lever of that
// direction about the centre of mass. GetSurfaceOffset relies on the same spacing and origin: cell
// 0 is at -256 and cell 16 at 0.
void AvatarDescriptor::BuildDistanceGrid()
{
    const int32_t N = m_nSize, h = N / 2;
    const XVector2f vCentre{m_vCentreOfMass.x + float(h), m_vCentreOfMass.y + float(h)};
    for (int32_t i = 0; i < kGrid; ++i)
        for (int32_t j = 0; j < kGrid; ++j)
        {
            PobDistanceCell& cell = m_aGrid[i + j * kGrid];
            const int32_t ox = 16 * i - 256, oy = 16 * j - 256;
            const int32_t sx = h + ox, sy = h + oy;
            // A grid point whose sample holds a normal value gets tiny fixed numbers and no
            // search.
            if (sx >= 0 && sy >= 0 && sx < N && sy < N && m_aNormalMap[size_t(sx) + size_t(sy) * size_t(N)] >= 1)
            {
                cell = {0.00001f, 0.00001f};
                continue;
            }
            float fBest = 100000.0f;
            // Remains when the map has no surface sample to find.
            cell = {fBest, 0.0f};
            for (int32_t y = 0; y < N; ++y)
                for (int32_t x = 0; x < N; ++x)
                {
                    // Only surface samples exceed 720; the values filled in by BuildMass end at
                    // 719.
                    if (m_aNormalMap[size_t(x) + size_t(y) * size_t(N)] <= 720)
                        continue;
                    const XVector2f e{float(x) - vCentre.x, float(y) - vCentre.y};
                    const XVector2f d{e.x - float(ox), e.y - float(oy)};
                    const float l = std::sqrt(d.x * d.x + d.y * d.y);
                    // A sample exactly on the grid point is passed over, as its direction would
                    // need a division by 0.
                    if (l < fBest && l > 0.0f)
                    {
                        fBest = l;
                        // The cross product with the unit direction is the signed distance of that
                        // line from the centre of mass. For e = (13, 4) and grid offset (16, 0), d
                        // is (-3, 4), l is 5 and the lever is (52 + 12) / 5 = 12.8.
                        cell = {l, (e.x * d.y - e.y * d.x) / l};
                    }
                }
        }
}
