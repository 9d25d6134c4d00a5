/*
 * Packs a user landscape's images and water into page buffers for the sender, and checks and
 * applies such a page for the receiver. ExportLand fills the three buffers, and WriteWater puts a
 * length word before the water that Read later compares with the buffer's size. CountLandBytes
 * works out a size from the file's own images and water without building a buffer. Read parses
 * into locals and assigns its outputs after the last check that can fail, so a new check belongs
 * before those assignments.
 */
#include "grubs/LandscapeEditor/PreviewLandPage.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XTypes.h"

namespace PreviewLandPage
{
void WriteWater(UserLandscapeFile& rFile, std::vector<uint8_t>* pOut)
{
    // The block is built separately because its size has to be known before the length word in
    // front of it. A block of 100 bytes gives a stored length of 104, as the word counts its own 4
    // bytes.
    std::vector<uint8_t> block;
    rFile.GetWater().Write(&block);
    pOut->clear();
    pOut->reserve(4 + block.size());
    UserLandscapeBytes::PutU32(pOut, static_cast<uint32_t>(4 + block.size()));
    pOut->insert(pOut->end(), block.begin(), block.end());
}

uint32_t CountLandBytes(const UserLandscapeFile& rFile)
{
    // The water as its block writes it: compacted, so empty boxes count
    // nothing.
    size_t uBytes = rFile.GetBackdropImage().size() + rFile.GetLandImage().size() + 8;
    for (const WaterBox& rBox : rFile.GetWater().GetBoxes())
        if (!rBox.m_RowList.empty())
            uBytes += LandEditorWaterTool::kBoxHeaderBytes + LandEditorWaterTool::kRowBytes * rBox.m_RowList.size();
    // A sum beyond 32 bits is held at the maximum; a plain cast would wrap it to a small number
    // that looks as if it fits.
    return uBytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(uBytes);
}

void ExportLand(UserLandscapeFile& rFile, const BaseLandscape* pLand, Land* pOut)
{
    pOut->back = rFile.GetBackdropImage();
    pOut->front.clear();
    if (pLand)
    {
        // The scratch holds the largest image a file can: a map that does
        // not fit, or fails the check a member makes, is not sent as it is.
        pOut->front.resize(UserLandscapeFile::kMaxImageSize);
        // WriteSnapshot returns the bytes it used, and the buffer shrinks to them. A result of 0
        // leaves it empty.
        pOut->front.resize(
            pLand->GetCollisionMap().WriteSnapshot(pOut->front.data(), UserLandscapeFile::kMaxImageSize));
        if (!pOut->front.empty() && !UserLandscapeFile::CheckImage(
                                        pOut->front.data(), static_cast<uint32_t>(pOut->front.size()), "land", nullptr))
            pOut->front.clear();
    }
    // One fallback serves all three cases: no landscape, a map that wrote nothing, and an image
    // that failed its check.
    if (pOut->front.empty())
        pOut->front = rFile.GetLandImage();
    WriteWater(rFile, &pOut->water);
}

bool Read(const Bytes& page, PreviewLandData* pPreview, UserLandscapeFile* pLandscape, bool* pbLand,
          std::string* pReason)
{
    auto fail = [pReason](const std::string& strWhy) {
        if (pReason)
            *pReason = strWhy;
        return false;
    };
    if (!pPreview || !pLandscape)
        return fail("nowhere to read the page into");
    if (page.uCustomLandChanged > 1)
        return fail("its land flag is neither 0 nor 1");
    // A host writes one description and nothing after it: a buffer longer
    // than the description it starts with is not the host's preview,
    // however well its start reads.
    PreviewLandData received = *pPreview;
    // The read fills a copy, so bytes that fail halfway leave the caller's preview as it was.
    if (!page.pData || !received.ReadQuietly(page.pData, page.uData))
        return fail("its preview does not read");
    // A 300-byte buffer whose description serialises to 280 bytes is refused here.
    if (received.GetSerialisedSize() != page.uData)
        return fail("its preview is not one whole description");
    // The generator and the commit take only the values the host's buttons
    // make (they assert on others).
    if (received.GetLandType() >= kMaskTypes)
        return fail("its template is not one the host can choose");
    if (received.GetMinesQuantity() >= LandData::kQuantity_Num ||
        received.GetBarrelsQuantity() >= LandData::kQuantity_Num ||
        received.GetPhysicsObjectsQuantity() >= LandData::kQuantity_Num ||
        received.GetMagnetsQuantity() >= LandData::kQuantity_Num)
        return fail("an object quantity is not one the host can choose");
    const bool bLand = page.uCustomLandChanged == 1;
    // Without land the page ends here: the land buffers are not looked at and pLandscape stays
    // untouched.
    if (!bLand)
    {
        *pPreview = received;
        if (pbLand)
            *pbLand = false;
        return true;
    }
    if (!received.IsLoadedLandscape())
        return fail("it carries land for a preview that is not a loaded landscape");
    std::string strWhy;
    if (!page.uBack || !page.uFront)
        return fail("its land lacks an image");
    if (!UserLandscapeFile::CheckImage(page.pBack, page.uBack, "backdrop", &strWhy) ||
        !UserLandscapeFile::CheckImage(page.pFront, page.uFront, "land", &strWhy))
        return fail(strWhy);
    // Four bytes is the length word alone, the least the reader below needs for its first value.
    if (!page.pWater || page.uWater < 4 || page.uWater > kMaxWaterBytes)
        return fail("its water's size is not that of a water block");
    XBoundedReader reader(page.pWater, page.uWater);
    if (reader.U32() != page.uWater)
        return fail("its water's stored length differs from its buffer's");
    // Read into a local, since a failure partway through must not disturb the water pLandscape
    // already has.
    LandEditorWaterTool water;
    if (XFAILED(water.Read(reader, &strWhy)))
        return fail(strWhy);
    if (reader.Remaining() != 0)
        return fail("its water has bytes after its block");
    *pPreview = received;
    // No check follows from here on. The images are copied out of the page, so its buffers need
    // not outlive the call.
    pLandscape->SetImages(std::vector<uint8_t>(page.pBack, page.pBack + page.uBack),
                          std::vector<uint8_t>(page.pFront, page.pFront + page.uFront));
    pLandscape->GetWater() = std::move(water);
    if (pbLand)
        *pbLand = true;
    return true;
}
} // namespace PreviewLandPage
