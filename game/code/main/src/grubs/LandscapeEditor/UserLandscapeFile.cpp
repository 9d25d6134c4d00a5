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

// One sized image: its size bounded by the largest image and by the bytes
// left, then its header and every line checked against its node count, so
// that loading it into a span array later cannot fail or read outside it.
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
    if (uSize > UserLandscapeFile::kMaxImageSize || !rReader.Has(uSize))
    {
        *pReason = std::string("the ") + pszWhich + " image's size is more than the file holds";
        return false;
    }
    XBoundedReader image(rReader.Here(), uSize);
    const uint32_t uLines = image.U16();
    const uint32_t uNodes = image.U16();
    if (!image.Ok() || uLines > kMaxImageLines || uSize != 4 + 4 * (uLines + uNodes))
    {
        *pReason = std::string("the ") + pszWhich + " image's counts do not match its size";
        return false;
    }
    // The size is exactly the header, the lines and the nodes: the words
    // are read straight from the bytes (little-endian, unaligned), each
    // pair with one test.
    const uint8_t* pWords = rReader.Here() + 4;
    auto word = [](const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); };
    bool bLinesInside = true;
    for (uint32_t x = 0; x < uLines; ++x, pWords += 4)
        bLinesInside &= word(pWords) + word(pWords + 2) <= uNodes;
    if (!bLinesInside)
    {
        *pReason = std::string("a column of the ") + pszWhich + " image lies outside its nodes";
        return false;
    }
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
    {
        *pReason = std::string("a node of the ") + pszWhich + " image lies outside the map's rows";
        return false;
    }
    pOut->assign(rReader.Here(), rReader.Here() + uSize);
    rReader.Skip(uSize);
    return true;
}

// Every pixel a span of the map covers gets the level (rows of the map run
// downwards, those of the height maps upwards); with pBack, every other
// pixel is cleared and the lower map set to the edited level. The maps are
// walked row by row, each column keeping its place in its spans, so that
// the writes run along the maps' rows.
void PaintCovered(const SpanArray& rSpans, uint16_t* pFront, uint16_t* pBack, int32_t nWidth, int32_t nHeight,
                  uint16_t uLevel)
{
    const uint32_t uWidth = static_cast<uint32_t>(nWidth);
    std::vector<const SpanNode*> nodes(uWidth, nullptr);
    std::vector<uint32_t> counts(uWidth, 0);
    std::vector<uint32_t> cursors(uWidth, 0);
    const uint32_t uLines = std::min(rSpans.GetNumLines(), uWidth);
    for (uint32_t x = 0; x < uLines; ++x)
    {
        const SpanLine& rLine = rSpans.GetLine(x);
        if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > rSpans.GetNumNodes())
            continue;
        nodes[x] = rSpans.LineNodes(rLine);
        counts[x] = rLine.NumSpans;
    }
    for (int32_t r = 0; r < nHeight; ++r)
    {
        const size_t nRow = static_cast<size_t>(nHeight - 1 - r) * uWidth;
        uint16_t* pFrontRow = pFront + nRow;
        const uint32_t uRow = static_cast<uint32_t>(r);
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            uint32_t& rCursor = cursors[x];
            while (rCursor < counts[x] && nodes[x][rCursor].End() < uRow)
                ++rCursor;
            if (rCursor < counts[x] && nodes[x][rCursor].Start() <= uRow)
                pFrontRow[x] = uLevel;
            else if (pBack)
                pFrontRow[x] = 0;
        }
        if (pBack)
            std::fill_n(pBack + nRow, uWidth, Landscape3D::kEditedBackValue);
    }
}
} // namespace

std::string UserLandscapeFile::MakePath(const std::string& strName)
{
    return std::string("user:/") + kFolder + "/" + strName + kExtension;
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
        const int32_t nWidth = g_pLodLand ? static_cast<int32_t>(g_pLodLand->GetMapWidth()) : 0;
        const int32_t nHeight = g_pLodLand ? static_cast<int32_t>(g_pLodLand->GetMapHeight()) : 0;
        if (pFront && pBack)
            PaintCovered(rSpans, pFront, pBack, nWidth, nHeight,
                         static_cast<uint16_t>(g_pLodLand->GetBackLayerValue()));
        bPainted = rSpans.ReadSnapshot(m_Land.data(), static_cast<uint32_t>(m_Land.size()));
        if (pFront && pBack && bPainted)
            PaintCovered(rSpans, pFront, nullptr, nWidth, nHeight,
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
