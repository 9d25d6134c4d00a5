#include "grubs/LandscapeEditor/UserLandscapeFile.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandscapeEditorUnit.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XLogStream.h"

namespace
{
// The map's pixel columns: an image has at most one line for each.
constexpr uint32_t kMaxImageLines = 1536;
// A node may end one row past the map's last row (768 rows), no further.
constexpr uint32_t kMaxImageRow = 768;

// One sized image: its size bounded by the bytes left, then checked whole
// as an image, so that loading it into a span array later cannot fail or
// read outside it.
bool ReadImage(XBoundedReader& rReader, std::vector<uint8_t>* pOut, const char* pszWhich, std::string* pReason)
{
    const uint32_t uSize = rReader.U32();
    if (!rReader.Ok())
    {
        *pReason = std::string("the ") + pszWhich + " image's size is cut short";
        return false;
    }
    if (uSize == 0)
    {
        pOut->clear();
        return true;
    }
    if (!rReader.Has(uSize))
    {
        *pReason = std::string("the ") + pszWhich + " image's size is more than the file holds";
        return false;
    }
    if (!UserLandscapeFile::CheckImage(rReader.Here(), uSize, pszWhich, pReason))
        return false;
    pOut->assign(rReader.Here(), rReader.Here() + uSize);
    rReader.Skip(uSize);
    return true;
}

// The rows a span array covers, as changes of each column's coverage row by
// row: a span opens its column at its first row and closes it one row past
// its last. Of a column's spans a row belongs to the first whose end reaches
// it, and is covered when that span starts at or above it (what a walk down
// the column meets); so each span keeps only the rows past the ends of the
// spans before it, and the kept runs of a column never overlap.
struct CoverChanges
{
    // Row r's changes are aChanges[auFirst[r]] to aChanges[auFirst[r + 1]]:
    // the column times two, plus one for an opening.
    std::vector<uint32_t> auFirst;
    std::vector<uint32_t> aChanges;
};

void CollectCoverChanges(const SpanArray& rSpans, uint32_t uWidth, uint32_t uHeight, CoverChanges* pOut)
{
    struct Change
    {
        uint32_t uRow;
        uint32_t uCode;
    };
    std::vector<Change> changes;
    changes.reserve(2u * rSpans.GetNumNodes());
    const uint32_t uLines = std::min(rSpans.GetNumLines(), uWidth);
    for (uint32_t x = 0; x < uLines; ++x)
    {
        const SpanLine& rLine = rSpans.GetLine(x);
        if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > rSpans.GetNumNodes())
            continue;
        const SpanNode* pNodes = rSpans.LineNodes(rLine);
        // The first row no earlier span has reached past.
        uint32_t uFree = 0;
        for (uint32_t n = 0; n < rLine.NumSpans && uFree < uHeight; ++n)
        {
            const uint32_t uEnd = std::min(pNodes[n].End(), uHeight - 1);
            const uint32_t uStart = std::max(pNodes[n].Start(), uFree);
            if (uEnd + 1 <= uFree)
                continue;
            if (uStart <= uEnd)
            {
                changes.push_back({uStart, 2 * x + 1});
                changes.push_back({uEnd + 1, 2 * x});
            }
            uFree = uEnd + 1;
        }
    }
    // Sorted by row in one counting pass (rows 0 to the height).
    pOut->auFirst.assign(uHeight + 2, 0);
    for (const Change& rChange : changes)
        ++pOut->auFirst[rChange.uRow + 1];
    for (uint32_t r = 1; r < pOut->auFirst.size(); ++r)
        pOut->auFirst[r] += pOut->auFirst[r - 1];
    pOut->aChanges.resize(changes.size());
    std::vector<uint32_t> next(pOut->auFirst.begin(), pOut->auFirst.end() - 1);
    for (const Change& rChange : changes)
        pOut->aChanges[next[rChange.uRow]++] = rChange.uCode;
}

// Applies row r's changes to the columns' coverage counts.
void ApplyCoverChanges(const CoverChanges& rChanges, uint32_t uRow, uint8_t* pCovered)
{
    for (uint32_t i = rChanges.auFirst[uRow]; i < rChanges.auFirst[uRow + 1]; ++i)
    {
        const uint32_t uCode = rChanges.aChanges[i];
        pCovered[uCode >> 1] = static_cast<uint8_t>(pCovered[uCode >> 1] + ((uCode & 1u) ? 1 : -1));
    }
}

// Paints the backdrop and the land in one walk of the maps (rows of the map
// run downwards, those of the height maps upwards): a pixel the land covers
// gets the front level, else one the backdrop covers the back level, every
// other pixel is cleared; the lower map is set to the edited level. The
// maps are written row by row, along their rows, from each column's
// coverage, which changes only where a span starts or ends.
void PaintCovered(const CoverChanges& rBackdrop, const CoverChanges* pLand, uint16_t* pFront, uint16_t* pBack,
                  uint32_t uWidth, uint32_t uHeight, uint16_t uBackLevel, uint16_t uFrontLevel)
{
    std::vector<uint8_t> backdrop(uWidth, 0);
    std::vector<uint8_t> land(uWidth, 0);
    uint8_t* pBackdrop = backdrop.data();
    uint8_t* pLandCovered = land.data();
    for (uint32_t r = 0; r < uHeight; ++r)
    {
        ApplyCoverChanges(rBackdrop, r, pBackdrop);
        if (pLand)
            ApplyCoverChanges(*pLand, r, pLandCovered);
        const size_t nRow = static_cast<size_t>(uHeight - 1 - r) * uWidth;
        uint16_t* pFrontRow = pFront + nRow;
        for (uint32_t x = 0; x < uWidth; ++x)
            pFrontRow[x] = pLandCovered[x] ? uFrontLevel : pBackdrop[x] ? uBackLevel : uint16_t{0};
        std::fill_n(pBack + nRow, uWidth, Landscape3D::kEditedBackValue);
    }
}
} // namespace

std::string UserLandscapeFile::MakePath(const std::string& strName)
{
    return std::string("user:/") + kFolder + "/" + strName + kExtension;
}

bool UserLandscapeFile::CheckImage(const uint8_t* pImage, uint32_t uSize, const char* pszWhich, std::string* pReason)
{
    auto fail = [&](const std::string& strWhy) {
        if (pReason)
            *pReason = strWhy;
        return false;
    };
    if (uSize > kMaxImageSize || (!pImage && uSize))
        return fail(std::string("the ") + pszWhich + " image is larger than any map's");
    XBoundedReader image(pImage, uSize);
    const uint32_t uLines = image.U16();
    const uint32_t uNodes = image.U16();
    if (!image.Ok() || uLines > kMaxImageLines || uSize != 4 + 4 * (uLines + uNodes))
        return fail(std::string("the ") + pszWhich + " image's counts do not match its size");
    // The size is exactly the header, the lines and the nodes: the words
    // are read straight from the bytes (little-endian, unaligned), each
    // pair with one test.
    const uint8_t* pWords = pImage + 4;
    auto word = [](const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); };
    bool bLinesInside = true;
    for (uint32_t x = 0; x < uLines; ++x, pWords += 4)
        bLinesInside &= word(pWords) + word(pWords + 2) <= uNodes;
    if (!bLinesInside)
        return fail(std::string("a column of the ") + pszWhich + " image lies outside its nodes");
    // The nodes' rows: the painters and the column masks walk the map's
    // rows from them.
    bool bRowsInside = true;
    for (uint32_t n = 0; n < uNodes; ++n, pWords += 4)
    {
        const uint32_t uStart = word(pWords) & 0x7FFu;
        const uint32_t uEnd = word(pWords + 2) & 0x7FFu;
        bRowsInside &= uStart <= uEnd && uEnd <= kMaxImageRow;
    }
    if (!bRowsInside)
        return fail(std::string("a node of the ") + pszWhich + " image lies outside the map's rows");
    return true;
}

bool UserLandscapeFile::NameFromPath(const std::string& strPath, std::string* pName)
{
    const std::string strFolder = std::string("user:/") + kFolder + "/";
    const std::string strExtension = kExtension;
    if (strPath.size() <= strFolder.size() + strExtension.size() ||
        strPath.compare(0, strFolder.size(), strFolder) != 0 ||
        strPath.compare(strPath.size() - strExtension.size(), strExtension.size(), strExtension) != 0)
        return false;
    *pName = strPath.substr(strFolder.size(), strPath.size() - strFolder.size() - strExtension.size());
    return true;
}

bool UserLandscapeFile::Read(const uint8_t* pData, uint32_t uSize, std::string* pReason)
{
    std::string strReason;
    auto fail = [&](const std::string& strWhy) {
        if (pReason)
            *pReason = strWhy;
        return false;
    };
    if (!pData && uSize)
        return fail("no bytes");
    XBoundedReader reader(pData, uSize);
    const uint32_t uVersion = reader.U32();
    if (!reader.Ok())
        return fail("the file is cut short");
    if (uVersion != kVersion)
        return fail("the version is not " + std::to_string(kVersion));
    UserLandscapeData data;
    if (XFAILED(data.Read(reader, &strReason)))
        return fail(strReason);
    LandEditorWaterTool water;
    if (XFAILED(water.Read(reader, &strReason)))
        return fail(strReason);
    const uint8_t uCavern = reader.U8();
    if (!reader.Ok())
        return fail("the cavern byte is cut short");
    std::vector<uint8_t> backdrop;
    std::vector<uint8_t> land;
    if (!ReadImage(reader, &backdrop, "backdrop", &strReason) || !ReadImage(reader, &land, "land", &strReason))
        return fail(strReason);
    m_Data = data;
    m_Water = std::move(water);
    m_bCavern = uCavern != 0;
    m_Backdrop = std::move(backdrop);
    m_Land = std::move(land);
    m_uFileCrc = DataSnapshot::Crc32(pData, uSize);
    return true;
}

void UserLandscapeFile::Write(std::vector<uint8_t>* pOut)
{
    WriteFile(pOut, m_Data, m_Water, m_bCavern, m_Backdrop, m_Land);
}

void UserLandscapeFile::WriteFile(std::vector<uint8_t>* pOut, const UserLandscapeData& rData,
                                  LandEditorWaterTool& rWater, bool bCavern, const std::vector<uint8_t>& backdrop,
                                  const std::vector<uint8_t>& land)
{
    using namespace UserLandscapeBytes;
    pOut->reserve(pOut->size() + 64 + backdrop.size() + land.size());
    PutU32(pOut, kVersion);
    rData.Write(pOut);
    rWater.Write(pOut);
    PutU8(pOut, bCavern ? 1 : 0);
    PutU32(pOut, static_cast<uint32_t>(backdrop.size()));
    pOut->insert(pOut->end(), backdrop.begin(), backdrop.end());
    PutU32(pOut, static_cast<uint32_t>(land.size()));
    pOut->insert(pOut->end(), land.begin(), land.end());
}

bool UserLandscapeFile::Load(const char* pszPath)
{
    auto refuse = [pszPath](const std::string& strReason) {
        if (XEventLogStream* pStream = LandscapeEditor::QorGetWarningStream())
            pStream->Printf("user landscape \"%s\" not loaded: %s\n", pszPath ? pszPath : "", strReason.c_str());
        return false;
    };
    if (!pszPath || !*pszPath)
        return refuse("no path");
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(pszPath, kMaxFileSize, &bytes, true))
        return refuse("the file cannot be opened or is larger than a landscape");
    UserLandscapeFile loaded;
    std::string strReason;
    if (!loaded.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &strReason))
        return refuse(strReason);
    ThemeInfo info;
    if (XFAILED(ThemeMan::GetThemeInfoByHash(loaded.m_Data.GetThemeHash(), &info)))
        return refuse("its theme is not installed");
    *this = std::move(loaded);
    // A run can hold the land a round plays on against the file's image.
    QorPrintf("user landscape \"%s\" loaded: land image CRC-32 %08x\n", pszPath,
              DataSnapshot::Crc32(m_Land.data(), static_cast<uint32_t>(m_Land.size())));
    return true;
}

bool UserLandscapeFile::ApplyToLandscape(BaseLandscape& rLand) const
{
    bool bPainted = false;
    SpanArray& rSpans = rLand.GetCollisionMap();
    // Both images were checked when the file was read, so neither load
    // fails here.
    if (!m_Backdrop.empty() && !m_Land.empty() &&
        rSpans.ReadSnapshot(m_Backdrop.data(), static_cast<uint32_t>(m_Backdrop.size())))
    {
        uint16_t* pFront = g_pLodLand ? g_pLodLand->GetFrontMap() : nullptr;
        uint16_t* pBack = g_pLodLand ? g_pLodLand->GetBackMap() : nullptr;
        const uint32_t uWidth = g_pLodLand ? g_pLodLand->GetMapWidth() : 0;
        const uint32_t uHeight = g_pLodLand ? g_pLodLand->GetMapHeight() : 0;
        const bool bMaps = pFront && pBack && uWidth > 0 && uHeight > 0;
        CoverChanges backdrop;
        CoverChanges land;
        if (bMaps)
            CollectCoverChanges(rSpans, uWidth, uHeight, &backdrop);
        bPainted = rSpans.ReadSnapshot(m_Land.data(), static_cast<uint32_t>(m_Land.size()));
        if (bMaps && bPainted)
            CollectCoverChanges(rSpans, uWidth, uHeight, &land);
        if (bMaps)
            PaintCovered(backdrop, bPainted ? &land : nullptr, pFront, pBack, uWidth, uHeight,
                         static_cast<uint16_t>(g_pLodLand->GetBackLayerValue()),
                         static_cast<uint16_t>(g_pLodLand->GetFrontLayerValue()));
        if (g_pLodLand)
        {
            g_pLodLand->BuildMesh(1, false);
            g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
            g_pLodLand->BuildMesh(0, true);
        }
        g_bLandscapeChanged = true;
        g_bObstructionMapDirty = true;
    }
    if (DynamicWaterMan::GetInstance())
        m_Water.RebuildWater();
    if (Landscape3D* pLand3D = Landscape3D::GetSelf())
        for (int32_t x = 0; x < rLand.GetWidth(); ++x)
            pLand3D->UpdateColumnMask(x, &rSpans);
    return bPainted;
}

void UserLandscapeFile::FillPreview(PreviewLandData* pPreview) const
{
    if (!pPreview)
        return;
    pPreview->SetTheme(m_Data.GetThemeHash());
    pPreview->SetWaterOn(false);
    pPreview->SetLoadedLandscape(true);
    m_Data.FillPreviewLandData(pPreview);
}
