// The convert-to-paper-animation action.
#include "aux/XConvertToPaperAnimAction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/XAnimData.h"
#include "anim/XPaperClipInstance.h"
#include "aux/XAuxFilterAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XCoord.h"
#include "xmath/XVector3.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

// Turns the cut-outs of a graph into a paper-clip library by applying the action to the graph
// three times, with m_uPass telling the visit methods what to gather. The caller's Apply runs as
// pass 0 and then calls Pack, which applies the action again as pass 1 for the images and, once
// the page is packed, as pass 2 for the pieces. The pass 2 Apply ends in BuildLibrary, which
// resizes the page, computes the frames and calls BuildNode for each record. Pieces find their
// image by name, and its index in m_SubTextures is the frame number they store.
QOR_IMPLEMENT_ACTION(XConvertToPaperAnimAction, XAction, &CLSID_XConvertToPaperAnimAction, &g_XSAuxUnit)

XConvertToPaperAnimAction::XConvertToPaperAnimAction() = default;
XConvertToPaperAnimAction::~XConvertToPaperAnimAction() = default;

HRESULT XConvertToPaperAnimAction::SetPageWidth(uint32_t uWidth)
{
    // This is a limit for packing, not the final size: for a single image Pack works the width out
    // from the image, and BuildLibrary stores the final power of two here.
    m_uPageWidth = uWidth;
    return S_OK;
}

HRESULT XConvertToPaperAnimAction::SetPageHeight(uint32_t uHeight)
{
    m_uPageHeight = uHeight;
    return S_OK;
}

HRESULT XConvertToPaperAnimAction::SetBorder(uint32_t uBorder)
{
    // In pixels, on all four sides of an image: with the default of 2, an image 28 wide takes 32
    // columns of the page.
    m_uBorder = uBorder;
    return S_OK;
}

HRESULT XConvertToPaperAnimAction::SetCollector(IXObjectCollector* pCollector)
{
    // Without a collector BuildLibrary still builds the library and reports the lack; GetLibrary
    // then returns it.
    m_pCollector = pCollector;
    return S_OK;
}

HRESULT XConvertToPaperAnimAction::Begin(XContainer* pRoot)
{
    // A plain pointer through which Pack walks the graph twice more, so the root must stay alive
    // until Apply returns.
    m_pRoot = pRoot;
    return S_OK;
}

namespace
{
template <class T>
QorPtr<T> NewContainer()
{
    return QorPtr<T>(QorCreateInstance<T>());
}

// Gives 128 for 66 and 64 for 64. An n below 1, such as the -1 that BuildLibrary passes when
// nothing was packed, gives 1. The second test stops at the top bit: one more shift would make u
// zero and the loop would not end.
uint32_t PowerOfTwoAtLeast(int64_t n)
{
    uint32_t u = 1;
    while (u < n && u < 0x80000000u)
        u <<= 1;
    return u;
}

uint64_t Area(XImage* p)
{
    // One factor is widened first, so the product is formed in 64 bits.
    return static_cast<uint64_t>(p->m_uWidth) * p->m_uHeight;
}

// The first level of a 32-bit image, when its data holds it.
const uint32_t* Pixels32(XImage* p)
{
    uint32_t n = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(p, &XImage::m_Data, &n);
    if (p->m_eFormat != kImageFormat_A8R8G8B8 || static_cast<uint64_t>(n) < Area(p) * 4)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(pData);
}

// A new blank 32-bit image of the size.
QorPtr<XImage> NewPage(uint32_t uWidth, uint32_t uHeight)
{
    QorPtr<XImage> p = NewContainer<XImage>();
    if (!p)
        return p;
    p->m_strName = "PaperAnimTexPage";
    // AllocateMipLevels is given nothing but the image, so format, size and level count must be
    // set before it.
    p->m_eFormat = kImageFormat_A8R8G8B8;
    p->m_uWidth = static_cast<uint16_t>(uWidth);
    p->m_uHeight = static_cast<uint16_t>(uHeight);
    p->m_uMipLevels = 1;
    if (XFAILED(XImage::AllocateMipLevels(p.Get())))
        return QorPtr<XImage>();
    uint32_t n = 0;
    uint8_t* pData = QorMFGetModifiedData<uint8_t>(p.Get(), &XImage::m_Data, &n, p->m_Data.GetCount());
    // Zero in all four bytes is transparent black, so under the library's alpha blending the
    // borders and unused parts of the page draw nothing.
    if (pData)
        std::memset(pData, 0, p->m_Data.GetCount());
    return p;
}

// Copies the source's pixels into the page at (x, y), clipped to the page.
void Blit(XImage* pPage, XImage* pSource, uint32_t x, uint32_t y)
{
    const uint32_t* pSrc = Pixels32(pSource);
    if (!pSrc)
    {
        QOR_CHECK(false, "The Source texture must be 32-bit RGBA8888");
        return;
    }
    uint8_t* pBytes = QorMFGetModifiedData<uint8_t>(pPage, &XImage::m_Data, nullptr, pPage->m_Data.GetCount());
    const uint32_t uPageWidth = pPage->m_uWidth, uPageHeight = pPage->m_uHeight;
    // Source rows step by the source's width and page rows by the page's. Source pixel (3, 1)
    // placed at (34, 2) in a page 64 wide lands at byte 4 * (3 * 64 + 37) = 916. BuildLibrary
    // relies on the clipping when the final page is smaller than the packed one.
    for (uint32_t row = 0; row < pSource->m_uHeight && y + row < uPageHeight; ++row)
        for (uint32_t col = 0; col < pSource->m_uWidth && x + col < uPageWidth; ++col)
            std::memcpy(pBytes + 4 * (static_cast<size_t>(y + row) * uPageWidth + x + col),
                        &pSrc[static_cast<size_t>(row) * pSource->m_uWidth + col], 4);
}
} // namespace

// ---------------------------------------------------------------------------
// Methods

void XConvertToPaperAnimAction::VisitImage(XImage* pImage)
{
    // Changing the format here means a later visit finds nothing left to widen. It has to happen
    // before the page is built, as Blit accepts only 32-bit images.
    if (pImage->m_eFormat == kImageFormat_R8G8B8)
    {
        // Each 3-byte pixel gains an opaque alpha; the levels are laid out
        // again for 4 bytes a pixel.
        const std::vector<uint8_t> rgb(pImage->m_Data.Elements<uint8_t>(),
                                       pImage->m_Data.Elements<uint8_t>() + pImage->m_Data.GetCount());
        // The pixels of all levels are counted as one run: levels of 16, 4 and 1 pixels hold 63
        // bytes, which gives 21 pixels and needs 84 bytes. The copy is taken first because the
        // allocation below reworks the same m_Data.
        const size_t nPixels = rgb.size() / 3;
        pImage->m_eFormat = kImageFormat_A8R8G8B8;
        if (XSUCCEEDED(XImage::AllocateMipLevels(pImage)) &&
            QOR_CHECK(pImage->m_Data.GetCount() >= nPixels * 4, "the widened image holds its pixels"))
        {
            uint8_t* p = QorMFGetModifiedData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount());
            for (size_t i = 0; i < nPixels; ++i)
                p[4 * i] = rgb[3 * i], p[4 * i + 1] = rgb[3 * i + 1], p[4 * i + 2] = rgb[3 * i + 2], p[4 * i + 3] = 255;
        }
        pImage->SetChanged();
    }
    if (m_uPass == 1)
    {
        // The first image of a name wins, and a later one with an equal name counts as the same
        // image. BuildNode looks frames up by name too, so the two must keep the same rule.
        for (const QorPtr<XImage>& p : m_Images)
            if (p->m_strName == pImage->m_strName)
                return;
        if (!QOR_CHECK(m_Images.size() < kMaxImages, "Too many images in the graph"))
            return;
        m_Images.emplace_back(pImage);
    }
    else if (m_uPass == 2 && m_pCurrent)
    {
        if (QOR_CHECK(m_pCurrent->images.size() < kMaxImagesPerNode, "Too many images for one paper node"))
            m_pCurrent->images.emplace_back(pImage);
    }
}

void XConvertToPaperAnimAction::StartRecord(XGroup* pGroup, XShape* pShape)
{
    // Cleared before the limit is tested, so images met after a refused piece are not added to the
    // piece before it.
    m_pCurrent = nullptr;
    if (!QOR_CHECK(m_Nodes.size() < XPaperClipInstance::kMaxPieces, "Too many paper nodes for the paper clip player"))
    {
        // The walk goes on after this; the flag later keeps BuildLibrary from making a library and
        // makes Apply fail.
        m_bTooManyNodes = true;
        return;
    }
    m_Nodes.push_back({QorPtr<XGroup>(pGroup), QorPtr<XShape>(pShape), {}});
    // Taken again after each push_back, because a growing vector moves its records and would leave
    // an older pointer dangling. Images visited from here on belong to this record until the next
    // StartRecord.
    m_pCurrent = &m_Nodes.back();
}

void XConvertToPaperAnimAction::VisitGroup(XGroup* pGroup)
{
    if (m_uPass != 2)
        return;
    // The word may stand anywhere in the name but must be in small letters: "hand_locator1"
    // matches, "Locator" does not. A locator gets its piece at once and without a shape, while a
    // plain group is just remembered until VisitShape meets a shape.
    if (std::strstr(static_cast<const char*>(pGroup->m_strName), "locator"))
        StartRecord(pGroup, nullptr);
    else
    {
        m_pPlainGroup = pGroup;
        m_bPlainGroupHasRecord = false;
    }
}

void XConvertToPaperAnimAction::VisitShape(XShape* pShape)
{
    if (m_uPass == 2 && m_pPlainGroup && !m_bPlainGroupHasRecord)
    {
        StartRecord(m_pPlainGroup.Get(), pShape);
        // Set even when StartRecord refused the piece, so the group is tried once. Later shapes
        // start no piece, but their images still join the current record.
        m_bPlainGroupHasRecord = true;
    }
}

// ---------------------------------------------------------------------------
// Packing

bool XConvertToPaperAnimAction::Place(XImage* pImage, std::vector<uint8_t>& grid)
{
    // Computed in 64 bits, so a very large border cannot wrap round and pass the two limits below.
    const uint64_t W = pImage->m_uWidth + 2ull * m_uBorder, H = pImage->m_uHeight + 2ull * m_uBorder;
    if (!QOR_CHECK(W <= m_uPageWidth, "Texture too big to fix into a texture page") ||
        !QOR_CHECK(H <= m_uPageHeight, "Texture too big to fix into a texture page"))
        return false;
    // Counts of used cells above and left of each corner, so that every
    // candidate rectangle is tested at once.
    const size_t PW = m_uPageWidth, PH = m_uPageHeight;
    // Entry (x, y) holds the number of used cells in the rows above y and the columns left of x,
    // so the first row and column stay zero. The table is built anew on each call because every
    // placement changes the grid.
    std::vector<uint32_t> sums((PW + 1) * (PH + 1), 0);
    for (size_t y = 0; y < PH; ++y)
        for (size_t x = 0; x < PW; ++x)
            sums[(y + 1) * (PW + 1) + x + 1] =
                grid[y * PW + x] + sums[y * (PW + 1) + x + 1] + sums[(y + 1) * (PW + 1) + x] - sums[y * (PW + 1) + x];
    // Goes row by row from the top left and takes the first free place. On an empty 64 x 128 page
    // with a border of 2, three 28 x 28 images take cells of 32 x 32 at (0, 0), (32, 0) and (0,
    // 32).
    for (size_t y = 0; y + H <= PH; ++y)
        for (size_t x = 0; x + W <= PW; ++x)
        {
            // Everything up to the lower right corner, less the part above and the part to the
            // left, plus the corner that was taken off twice.
            const uint32_t nUsed = sums[(y + H) * (PW + 1) + x + W] - sums[y * (PW + 1) + x + W] -
                                   sums[(y + H) * (PW + 1) + x] + sums[y * (PW + 1) + x];
            if (nUsed)
                continue;
            if (!QOR_CHECK(m_SubTextures.size() < kMaxSubTextures, "Too many subtextures for the texture page"))
                return false;
            // The stored position is that of the cell with its border. The pixels start m_uBorder
            // further right and down, which BuildPage and the frame rectangles add themselves.
            m_SubTextures.push_back({static_cast<uint32_t>(x), static_cast<uint32_t>(y), QorPtr<XImage>(pImage)});
            for (size_t yy = y; yy < y + H; ++yy)
                std::memset(&grid[yy * PW + x], 1, W);
            return true;
        }
    QOR_CHECK(false, "Couldn't find space in the texture page for the sub texture.");
    return false;
}

void XConvertToPaperAnimAction::BuildPage()
{
    m_pPageImage = NewPage(m_uPageWidth, m_uPageHeight);
    if (!m_pPageImage)
        return;
    for (const SubTexture& sub : m_SubTextures)
        Blit(m_pPageImage.Get(), sub.pImage.Get(), sub.x + m_uBorder, sub.y + m_uBorder);
}

void XConvertToPaperAnimAction::Pack()
{
    m_SubTextures.clear();
    m_Images.clear();
    m_uPass = 1;
    // With m_uPass at 1 this nested call does the walk and nothing more. The pass must be set
    // first: at 0, Apply would call Pack again without end.
    Apply(m_pRoot);
    if (m_Images.size() == 1)
    {
        // One image: the page is the image with its border round it, laid
        // out as a packed page would be.
        XImage* pImage = m_Images[0].Get();
        // A 60 x 30 image with a border of 2 gives a page of 64 x 34, which its cell at (0, 0)
        // fills exactly, so Place is not needed.
        m_uPageWidth = pImage->m_uWidth + 2 * m_uBorder;
        m_uPageHeight = pImage->m_uHeight + 2 * m_uBorder;
        m_SubTextures.push_back({0, 0, m_Images[0]});
        BuildPage();
    }
    else
    {
        std::vector<uint8_t> grid(static_cast<size_t>(m_uPageWidth) * m_uPageHeight, 0);
        // Large images go first, as they are the hardest to fit once the page fills up. The sort
        // is stable, so images of equal area keep the order of the walk and with it their frame
        // numbers.
        std::stable_sort(m_Images.begin(), m_Images.end(),
                         [](const QorPtr<XImage>& a, const QorPtr<XImage>& b) { return Area(a.Get()) > Area(b.Get()); });
        // An image that finds no place is left out and the rest are still tried. A piece that uses
        // it is reported in BuildNode and gets no frame number there.
        for (const QorPtr<XImage>& p : m_Images)
            Place(p.Get(), grid);
        BuildPage();
    }
    m_uPass = 2;
    Apply(m_pRoot);
}

// ---------------------------------------------------------------------------
// The library

QorPtr<XPaperNode> XConvertToPaperAnimAction::BuildNode(const NodeRecord& record)
{
    // A shape with unusable geometry still yields a named node, so its record is not lost; the
    // early returns below skip the frame number as well.
    QorPtr<XPaperNode> pNode = NewContainer<XPaperNode>();
    if (!pNode)
        return pNode;
    pNode->m_strName = record.pGroup ? record.pGroup->m_strName : XString();
    if (record.pShape)
    {
        XIndexedGeoSet* pGeo = QorDynamicCast<XIndexedGeoSet>(record.pShape->m_pGeometry.Get());
        XContainer* pCoordSet = pGeo ? pGeo->m_pCoordSet.Get() : nullptr;
        XContainer* pIndexSet = pGeo ? pGeo->m_pIndexSet.Get() : nullptr;
        if (!QOR_CHECK(pCoordSet, "There is no Coord set in this shape") ||
            !QOR_CHECK(pIndexSet, "There is no Index set in this shape"))
            return pNode;
        // Positions as 3 or 4 floats; indices of 16 or 8 bits.
        uint32_t nCoords = 0, nStride = 3;
        const float* pCoords = nullptr;
        if (XCoord3fSet* p3 = QorDynamicCast<XCoord3fSet>(pCoordSet))
            pCoords = &QorMFGetData<XCoord3f>(p3, &XCoord3fSet::m_Elements, &nCoords)->x;
        else if (XCoord4fSet* p4 = QorDynamicCast<XCoord4fSet>(pCoordSet))
            pCoords = &QorMFGetData<XCoord4f>(p4, &XCoord4fSet::m_Elements, &nCoords)->x, nStride = 4;
        uint32_t nUVs = 0;
        const XCoord2f* pUVs = nullptr;
        if (XTexCoord2fSet* pTex = QorDynamicCast<XTexCoord2fSet>(pGeo->m_pTexCoordSet.Get()))
            pUVs = QorMFGetData<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, &nUVs);
        // Both index widths are widened into one list, so the code below handles a single form.
        std::vector<uint32_t> indices;
        uint32_t nIndices = 0;
        if (XIndexSet* p16 = QorDynamicCast<XIndexSet>(pIndexSet))
        {
            const uint16_t* p = QorMFGetData<uint16_t>(p16, &XIndexSet::m_Index, &nIndices);
            indices.assign(p, p + nIndices);
        }
        else if (XIndexSet8* p8 = QorDynamicCast<XIndexSet8>(pIndexSet))
        {
            const uint8_t* p = QorMFGetData<uint8_t>(p8, &XIndexSet8::m_Index, &nIndices);
            indices.assign(p, p + nIndices);
        }
        if (!QOR_CHECK(pCoords && pUVs, "the shape has float positions and texture coordinates"))
            return pNode;
        // All indices are tested before the node's arrays are made, so a bad one leaves the node
        // without positions instead of half filled.
        for (uint32_t i : indices)
            if (!QOR_CHECK(i < nCoords && i < nUVs, "the shape's indices lie inside its vertices"))
                return pNode;
        const uint32_t n = static_cast<uint32_t>(indices.size());
        // One vertex is written per index: a quad of 4 vertices and 6 indices gets 6 positions and
        // 6 texture coordinates.
        XVector3f* pPositions = QorMFGetModifiedData<XVector3f>(pNode.Get(), &XPaperNode::m_Positions, nullptr, n);
        XCoord2f* pOutUVs = QorMFGetModifiedData<XCoord2f>(pNode.Get(), &XPaperNode::m_UVs, nullptr, n);
        if (n && (!pPositions || !pOutUVs))
            return pNode;
        for (uint32_t i = 0; i < n; ++i)
        {
            // The step is in floats: vertex 5 starts at float 15 in a set of three and at float 20
            // in a set of four, whose fourth value is dropped.
            const float* p = pCoords + static_cast<size_t>(nStride) * indices[i];
            pPositions[i] = XVector3f{p[0], p[1], p[2]};
            // A frame is one rectangle of a shared page, so a coordinate such as 1.25 would reach
            // beyond it; it becomes 1.
            pOutUVs[i] = {std::clamp(pUVs[indices[i]].x, 0.0f, 1.0f), std::clamp(pUVs[indices[i]].y, 0.0f, 1.0f)};
        }
        // The first piece with more than two indices and at least three coordinates decides; later
        // pieces find the axis already set.
        if (m_eAxis == kPaperAxis_Invalid && n > 2 && nCoords >= 3)
        {
            // The facing of the first triangle of the coordinates decides
            // the library's axis.
            const float* p0 = pCoords;
            const float* p1 = pCoords + nStride;
            const float* p2 = pCoords + 2 * nStride;
            const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
            const float b[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
            const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const float fLength = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            // For (0,0,0), (1,0,0), (0,1,0) the edges are (-1,0,0) and (0,-1,0) and the normal is
            // (0,0,1), which gives the Z axis. Z needs a normal less than 60 degrees from the z
            // line, in either direction; all else is X. A triangle without area counts as z = 0,
            // which avoids a division by zero.
            const float z = fLength > 0.0f ? c[2] / fLength : 0.0f;
            m_eAxis = std::fabs(z) > 0.5f ? kPaperAxis_Z : kPaperAxis_X;
        }
    }
    if (!record.images.empty())
    {
        // The first image alone picks the frame. At most 32 sub-textures exist, so the index fits
        // in 8 bits.
        const XString& name = record.images[0]->m_strName;
        auto it = std::find_if(m_SubTextures.begin(), m_SubTextures.end(),
                               [&](const SubTexture& s) { return s.pImage->m_strName == name; });
        if (QOR_CHECK(it != m_SubTextures.end(), "The sub texture was not found in the texture page"))
            pNode->m_uTextureFrameID = static_cast<uint8_t>(it - m_SubTextures.begin());
    }
    return pNode;
}

void XConvertToPaperAnimAction::BuildLibrary()
{
    // Dropped first, so after a refused graph GetLibrary returns null and not an earlier library.
    m_pLibrary = nullptr;
    if (m_bTooManyNodes)
        return;
    m_pLibrary = NewContainer<XPaperClipLibrary>();
    if (!QOR_CHECK(m_pLibrary, "Paper Clip Library must be created"))
        return;
    XPaperClipLibrary* pLibrary = m_pLibrary.Get();
    pLibrary->m_uNumNodes = static_cast<uint32_t>(m_Nodes.size());

    // The page is cut (or extended) to powers of two that hold every frame.
    int64_t A = -1, B = -1;
    for (const SubTexture& s : m_SubTextures)
    {
        // This is where the image's own pixels end; the border beyond them is not counted. An
        // image 62 wide at x = 0 with a border of 2 ends at 64, and the page stays 64 wide.
        A = std::max<int64_t>(A, static_cast<int64_t>(s.x) + s.pImage->m_uWidth + m_uBorder);
        B = std::max<int64_t>(B, static_cast<int64_t>(s.y) + s.pImage->m_uHeight + m_uBorder);
    }
    m_uPageWidth = PowerOfTwoAtLeast(A);
    m_uPageHeight = PowerOfTwoAtLeast(B);
    if (m_pPageImage)
    {
        // The row length may change, so the pixels go through a second page and are then copied
        // back into the same image object.
        QorPtr<XImage> pCut = NewPage(m_uPageWidth, m_uPageHeight);
        if (pCut)
        {
            QOR_CHECK(m_pPageImage->m_eFormat == kImageFormat_A8R8G8B8,
                      "pImage->GetFormat() == kImageFormat_A8R8G8B8");
            Blit(pCut.Get(), m_pPageImage.Get(), 0, 0);
            m_pPageImage->CopyFrom(pCut.Get());
            m_pPageImage->SetChanged();
        }
    }
    pLibrary->m_uNumTexFrames = static_cast<uint32_t>(m_SubTextures.size());
    XCoord4f* pFrames = QorMFGetModifiedData<XCoord4f>(pLibrary, &XPaperClipLibrary::m_FrameUVs, nullptr,
                                                       static_cast<uint32_t>(m_SubTextures.size()));
    const float fWidth = static_cast<float>(m_uPageWidth), fHeight = static_cast<float>(m_uPageHeight);
    for (size_t i = 0; i < m_SubTextures.size() && pFrames; ++i)
    {
        const SubTexture& s = m_SubTextures[i];
        // Offset, then size, as fractions of the final page, so the page must have its last size
        // by now. Two 28 x 28 images with a border of 2 make a 64 x 32 page, and the second, at
        // (32, 0), gets (34/64, 2/32, 28/64, 28/32).
        pFrames[i] = {(m_uBorder + s.x) / fWidth, (s.y + m_uBorder) / fHeight, s.pImage->m_uWidth / fWidth,
                      s.pImage->m_uHeight / fHeight};
    }
    for (const NodeRecord& record : m_Nodes)
        if (QorPtr<XPaperNode> pNode = BuildNode(record))
            QorMFAppendRef(pLibrary, &XPaperClipLibrary::m_PaperNodes, pNode.Get());

    // The shader draws the page blended, without depth writes or culling.
    QorPtr<XSimpleShader> pShader = NewContainer<XSimpleShader>();
    QorPtr<XOglTextureMap> pMap = NewContainer<XOglTextureMap>();
    QorPtr<XZBufferWriteEnable> pZWrite = NewContainer<XZBufferWriteEnable>();
    QorPtr<XDepthTest> pDepth = NewContainer<XDepthTest>();
    QorPtr<XCullFace> pCull = NewContainer<XCullFace>();
    QorPtr<XBlendModeGL> pBlend = NewContainer<XBlendModeGL>();
    // If one of these objects cannot be made, the library is still finished, but without a shader.
    if (pShader && pMap && pZWrite && pDepth && pCull && pBlend)
    {
        pMap->m_eAddressModeS = kAddressModeClamp;
        pMap->m_eAddressModeT = kAddressModeClamp;
        pMap->m_eBlend = kOglBlendModulate;
        pMap->m_pTexture.Set(m_pPageImage.Get());
        QorMFAppendRef(pShader.Get(), &XSimpleShader::m_TextureStages, pMap.Get());
        pZWrite->m_bEnable = false;
        pZWrite->SetInternalFlags(1);
        pDepth->m_eCompareFunction = kCompareFunctionLessEqual;
        pCull->m_eCullMode = kCullModeOff;
        pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
        pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
        for (XContainer* p : {static_cast<XContainer*>(pZWrite.Get()), static_cast<XContainer*>(pDepth.Get()),
                              static_cast<XContainer*>(pCull.Get()), static_cast<XContainer*>(pBlend.Get())})
        {
            p->SetChanged();
            QorMFAppendRef(pShader.Get(), &XSimpleShader::m_Attributes, p);
        }
        pLibrary->m_pShader.Set(pShader.Get());
    }
    // BuildNode settles m_eAxis, so this has to come after the loop over the records.
    pLibrary->m_eAxis = m_eAxis;
    if (QOR_CHECK(m_pCollector, "the collector is set before Apply"))
        m_pCollector->AddObject(QOR_TYPE_PaperClipLibrary, pLibrary, "PaperClipLibrary");
    pLibrary->m_eStatus = kPaperLib_NodesComplete;
}

HRESULT XConvertToPaperAnimAction::Apply(XContainer* pRoot)
{
    if (!QOR_CHECK(pRoot != nullptr, "PaperAnimAction getting applied to a null container"))
        return E_POINTER;
    if (m_uPass == 2)
    {
        // A walk that collects pieces starts from none.
        m_Nodes.clear();
        m_pCurrent = nullptr;
        m_pPlainGroup = nullptr;
        m_bPlainGroupHasRecord = false;
        m_bTooManyNodes = false;
        m_eAxis = kPaperAxis_Invalid;
    }
    // Must come before Pack: this walk widens the images that Pack copies into the page.
    HRESULT hr = QorActionImpl<IXConvertToPaperAnimAction>::Apply(pRoot);
    if (m_uPass == 0)
    {
        // Pack returns nothing and drops the results of its nested calls, so a refusal reaches the
        // caller through m_bTooManyNodes.
        Pack();
        if (m_bTooManyNodes)
            hr = E_FAIL;
    }
    else if (m_uPass == 2)
    {
        BuildLibrary();
        if (m_bTooManyNodes)
            hr = E_FAIL;
    }
    return hr;
}

namespace
{
XConvertToPaperAnimAction* Self(XActionBase* pAction)
{
    return static_cast<XConvertToPaperAnimAction*>(pAction);
}

HRESULT ImageMethod(XActionBase* pAction, XContainer* pCtr)
{
    Self(pAction)->VisitImage(static_cast<XImage*>(pCtr));
    return S_OK;
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Noted before the standard method runs, so that shapes met below the group find it.
    Self(pAction)->VisitGroup(static_cast<XGroup*>(pCtr));
    return QorStandardMethod(pAction, pCtr);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // Comes before the shader is visited, so that the shader's images go to the piece this shape
    // may start.
    Self(pAction)->VisitShape(pShape);
    if (XContainer* pShader = pShape->m_pShader.Get())
        QorApplyAction(pAction, pShader);
    XContainer* pGeometry = pShape->m_pGeometry.Get();
    return pGeometry ? QorApplyAction(pAction, pGeometry) : S_OK;
}

const XMethodBinding c_XConvertToPaperAnimActionMethods[] = {
    {&XImage::c_clsid, &ImageMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XConvertToPaperAnimAction, &CLSID_XConvertToPaperAnimAction, c_XConvertToPaperAnimActionMethods)
