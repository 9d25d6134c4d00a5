// The palettise-images action and its median-cut quantiser.
#include "aux/XPalettizeImagesAction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "aux/XAuxImages.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

// Turns true-colour images into 8-bit palette indices, one palette per image. Palettize copies the
// pixels into four-channel colours, has QorMedianCutPalette choose the entries, looks up each
// pixel with XNearestPaletteSearch and only then puts the result into the caller's image. The
// quantiser counts distinct colours, splits them into boxes by pixel count and averages each box
// into one entry. The action reaches Palettize through the method table at the end, and a
// multi-texture shader passes the action on to its layers.
QOR_IMPLEMENT_ACTION(XPalettizeImagesAction, XAction, &CLSID_XPalettizeImagesAction, &g_XSAuxUnit)

XPalettizeImagesAction::~XPalettizeImagesAction() = default;

HRESULT XPalettizeImagesAction::SetColourCount(uint32_t nCount)
{
    // The clamped value is what GetColourCount reads back: 300 becomes 256. Palette positions are
    // stored in a byte, so a larger palette could not be indexed.
    m_nColours = std::min(nCount, kMaxColours);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Median cut

namespace
{
constexpr uint32_t kHashChains = 20023;
// Beyond this many distinct colours the channels are reduced a bit and the
// histogram built again.
constexpr size_t kMaxHistogramColours = 32767;

struct HistogramColour
{
    std::array<uint8_t, 4> c;
    uint32_t nPixels;
};

uint32_t Hash(const std::array<uint8_t, 4>& c)
{
    return (c[2] * 33023u + c[1] * 30013u + c[0] * 27011u + c[3] * 24007u) % kHashChains;
}

// The distinct colours and their pixel counts, chain by chain in the order
// of first appearance within each chain; false when there are too many.
bool BuildHistogram(const std::vector<std::array<uint8_t, 4>>& pixels, std::vector<HistogramColour>* pOut)
{
    // Chains hold positions in colours rather than pointers, because colours may reallocate as it
    // grows.
    std::vector<std::vector<uint32_t>> chains(kHashChains);
    std::vector<HistogramColour> colours;
    for (const std::array<uint8_t, 4>& c : pixels)
    {
        std::vector<uint32_t>& chain = chains[Hash(c)];
        auto it = std::find_if(chain.begin(), chain.end(), [&](uint32_t i) { return colours[i].c == c; });
        if (it != chain.end())
        {
            ++colours[*it].nPixels;
            continue;
        }
        // Reached only for a colour not seen before, so exactly 32767 distinct colours still
        // succeed and the next new one fails. On failure pOut is left as it was.
        if (colours.size() >= kMaxHistogramColours)
            return false;
        chain.push_back(static_cast<uint32_t>(colours.size()));
        colours.push_back({c, 1});
    }
    pOut->clear();
    for (const std::vector<uint32_t>& chain : chains)
        for (uint32_t i : chain)
            pOut->push_back(colours[i]);
    return true;
}

// A run of neighbouring entries in the histogram vector, with the sum of their pixel counts. The
// boxes never overlap and together cover the whole histogram.
struct Box
{
    size_t nFirst, nColours;
    uint64_t nPixels;
};

// The channel of largest range; ties go to c3, then c2, c1, c0.
int WidestChannel(const std::vector<HistogramColour>& colours, const Box& box)
{
    int nBest = 3;
    int nBestRange = -1;
    for (int ch = 3; ch >= 0; --ch)
    {
        uint8_t uMin = 255, uMax = 0;
        for (size_t i = box.nFirst; i < box.nFirst + box.nColours; ++i)
            uMin = std::min(uMin, colours[i].c[ch]), uMax = std::max(uMax, colours[i].c[ch]);
        if (uMax - uMin > nBestRange)
            nBest = ch, nBestRange = uMax - uMin;
    }
    return nBest;
}

void SortByPixels(std::vector<Box>& boxes)
{
    // Stable, so boxes of equal pixel count keep their order and the same pixels give the same
    // palette.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.nPixels > b.nPixels; });
}

std::vector<Box> MedianCut(std::vector<HistogramColour>& colours, uint32_t nWanted)
{
    std::vector<Box> boxes;
    uint64_t nTotal = 0;
    for (const HistogramColour& h : colours)
        nTotal += h.nPixels;
    if (!colours.empty())
        boxes.push_back({0, colours.size(), nTotal});
    while (boxes.size() < nWanted)
    {
        // The boxes are in descending pixel count, so this finds the most populated box that can
        // still be split. A box of one colour cannot be; when only such boxes remain, fewer than
        // nWanted are returned.
        auto it = std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.nColours >= 2; });
        if (it == boxes.end())
            break;
        Box box = *it;
        const int ch = WidestChannel(colours, box);
        // Sorts only inside this box's run, so the ranges held by the other boxes stay valid.
        std::stable_sort(colours.begin() + static_cast<ptrdiff_t>(box.nFirst),
                         colours.begin() + static_cast<ptrdiff_t>(box.nFirst + box.nColours),
                         [ch](const HistogramColour& a, const HistogramColour& b) { return a.c[ch] < b.c[ch]; });
        // The lower part takes colours until it holds at least half the pixels. Counts 3, 3, 4, 2
        // give a half of 6, so the cut falls after the second colour. Stopping at nColours - 1
        // leaves the upper part at least one colour even when the last one holds most of the
        // pixels.
        const uint64_t nHalf = box.nPixels / 2;
        uint64_t nSum = colours[box.nFirst].nPixels;
        size_t j = 1;
        while (j < box.nColours - 1 && nSum < nHalf)
            nSum += colours[box.nFirst + j++].nPixels;
        uint64_t nLower = 0;
        for (size_t i = 0; i < j; ++i)
            nLower += colours[box.nFirst + i].nPixels;
        *it = {box.nFirst, j, nLower};
        // The lower part has replaced the old box before this call, since push_back may invalidate
        // the iterator; box is a copy and stays usable.
        boxes.push_back({box.nFirst + j, box.nColours - j, box.nPixels - nLower});
        SortByPixels(boxes);
    }
    return boxes;
}
} // namespace

std::vector<uint8_t> QorMedianCutPalette(const uint8_t* pPixels, size_t nPixels, uint32_t nColours)
{
    nColours = std::min(nColours, XPalettizeImagesAction::kMaxColours);
    std::vector<std::array<uint8_t, 4>> pixels(nPixels);
    for (size_t i = 0; i < nPixels; ++i)
        std::memcpy(pixels[i].data(), pPixels + 4 * i, 4);
    std::vector<HistogramColour> colours;
    uint32_t m = 255;
    // Ends at m = 7 at the latest (255, 127, 63, 31, 15, 7), where four channels of 8 levels allow
    // only 4096 colours. Only the local copy of the pixels is reduced.
    while (!BuildHistogram(pixels, &colours))
    {
        // Fewer levels per channel: v becomes (m' + m' v) / m.
        const uint32_t mNew = m / 2;
        // With m = 255 and mNew = 127, 0 stays 0, 128 becomes 64 and 255 becomes 127. The top
        // level always maps to the new top level, so full alpha is still recognised as e[3] == m
        // below.
        for (std::array<uint8_t, 4>& c : pixels)
            for (uint8_t& v : c)
                v = static_cast<uint8_t>((mNew + mNew * v) / m);
        m = mNew;
    }
    const std::vector<Box> boxes = MedianCut(colours, nColours);

    // Each box's colour is the pixel-weighted mean of its colours; entries
    // beyond the boxes are (0, 0, 0, 0). Opaque entries fill the palette
    // from the top down, the others from the bottom up.
    std::vector<std::array<uint8_t, 4>> entries(nColours, std::array<uint8_t, 4>{0, 0, 0, 0});
    for (size_t b = 0; b < boxes.size(); ++b)
        for (int ch = 0; ch < 4; ++ch)
        {
            // The division rounds down, so a box's alpha equals m only if every colour in it is
            // fully opaque; a single translucent pixel sends the entry to the low end.
            uint64_t nSum = 0;
            for (size_t i = boxes[b].nFirst; i < boxes[b].nFirst + boxes[b].nColours; ++i)
                nSum += static_cast<uint64_t>(colours[i].c[ch]) * colours[i].nPixels;
            entries[b][ch] = static_cast<uint8_t>(std::min<uint64_t>(nSum / boxes[b].nPixels, m));
        }
    std::vector<uint8_t> palette(static_cast<size_t>(nColours) * 4, 0);
    uint32_t nLow = 0, nHigh = nColours;
    for (const std::array<uint8_t, 4>& e : entries)
    {
        // Unused entries have alpha 0 and so count as not opaque. Each entry moves one of the two
        // ends by one, so they meet exactly when all nColours places are filled.
        const uint32_t nPos = e[3] == m ? --nHigh : nLow++;
        // Reduced levels are stretched back to 0 .. 255 with rounding: for m = 127, 64 becomes (63
        // + 16320) / 127 = 129 and 127 becomes 255.
        for (int ch = 0; ch < 4; ++ch)
            palette[4 * nPos + ch] = m < 255 ? static_cast<uint8_t>((m / 2 + e[ch] * 255u) / m) : e[ch];
    }
    return palette;
}

uint8_t QorNearestPaletteEntry(const uint8_t* pPalette, uint32_t nEntries, const uint8_t* pColour)
{
    uint8_t uBest = 255;
    uint32_t uBestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < nEntries; ++i)
    {
        uint32_t uDistance = 0;
        for (int ch = 0; ch < 4; ++ch)
        {
            const int d = static_cast<int>(pPalette[4 * i + ch]) - pColour[ch];
            uDistance += static_cast<uint32_t>(d * d);
        }
        // The strict comparison keeps the lowest position on a tie. Alpha weighs as much as a
        // colour channel, and the largest distance, 4 * 255 * 255 = 260100, fits easily.
        if (uDistance < uBestDistance)
            uBest = static_cast<uint8_t>(i), uBestDistance = uDistance;
    }
    return uBest;
}

// Keeps the pointer, not a copy, so the palette must outlive the search and stay unchanged.
// Entries past the first 256 are ignored because positions are bytes.
XNearestPaletteSearch::XNearestPaletteSearch(const uint8_t* pPalette, uint32_t nEntries) : m_pPalette(pPalette)
{
    for (uint32_t i = 0; i < nEntries && i < XPalettizeImagesAction::kMaxColours; ++i)
        m_Order.push_back(static_cast<uint8_t>(i));
    std::stable_sort(m_Order.begin(), m_Order.end(),
                     [pPalette](uint8_t a, uint8_t b) { return pPalette[4 * a] < pPalette[4 * b]; });
}

uint8_t XNearestPaletteSearch::Find(const uint8_t* pColour) const
{
    if (m_Order.empty())
        return 255;
    uint32_t uBestDistance = UINT32_MAX;
    uint32_t uBest = 255;
    // Entries are met in first-channel order, not by position, so the tie rule has to be spelled
    // out to agree with QorNearestPaletteEntry.
    auto consider = [&](uint8_t uEntry) {
        const uint8_t* e = m_pPalette + 4 * uEntry;
        uint32_t uDistance = 0;
        for (int ch = 0; ch < 4; ++ch)
        {
            const int d = static_cast<int>(e[ch]) - pColour[ch];
            uDistance += static_cast<uint32_t>(d * d);
        }
        if (uDistance < uBestDistance || (uDistance == uBestDistance && uEntry < uBest))
            uBest = uEntry, uBestDistance = uDistance;
    };
    // Outwards from the first entry whose first channel reaches the colour's;
    // a side stops once its first channel alone is further than the best.
    const ptrdiff_t nStart = std::lower_bound(m_Order.begin(), m_Order.end(), pColour[0],
                                              [this](uint8_t uEntry, uint8_t v) { return m_pPalette[4 * uEntry] < v; }) -
                             m_Order.begin();
    // Strictly greater: an entry whose first channel alone equals the best distance may still tie
    // and win by its lower position.
    auto beyond = [&](uint8_t uEntry) {
        const int d = static_cast<int>(m_pPalette[4 * uEntry]) - pColour[0];
        return static_cast<uint32_t>(d * d) > uBestDistance;
    };
    ptrdiff_t up = nStart, down = nStart - 1;
    const ptrdiff_t n = static_cast<ptrdiff_t>(m_Order.size());
    // With first channels 10, 90, 200 and a colour of 100, the search starts at 200, then tries
    // 90. If 90 matches in the other channels the best is 100, and 10 is dropped at once since 90
    // * 90 = 8100. Everything further out on a stopped side is at least as far away, so it needs
    // no look.
    while (up < n || down >= 0)
    {
        if (up < n)
        {
            if (beyond(m_Order[up]))
                up = n;
            else
                consider(m_Order[up++]);
        }
        if (down >= 0)
        {
            if (beyond(m_Order[down]))
                down = -1;
            else
                consider(m_Order[down--]);
        }
    }
    return static_cast<uint8_t>(uBest);
}

// ---------------------------------------------------------------------------
// The action

void XPalettizeImagesAction::Palettize(XImage* pImage)
{
    uint32_t uBits = 0;
    if (pImage->m_eFormat == kImageFormat_R8G8B8)
        uBits = 24;
    else if (pImage->m_eFormat == kImageFormat_A8R8G8B8 || pImage->m_eFormat == kImageFormat_X8R8G8B8)
    {
        // Both sides must fit: with the option set, a blended 255 x 255 image is left alone but a
        // 256 x 16 one is converted.
        const bool bSmallBlended = m_bKeepSmallAlpha && pImage->GetAlphaKind() == kImageAlphaBlended &&
                                   pImage->m_uWidth <= 255 && pImage->m_uHeight <= 255;
        if (!bSmallBlended)
            uBits = 32;
    }
    // Any other format arrives here with 0 bits and is left untouched.
    if (!uBits)
        return;
    const uint32_t uBytes = uBits / 8;
    uint32_t nData = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pImage, &XImage::m_Data, &nData);
    const size_t nPixels = static_cast<size_t>(nData) / uBytes;

    // Quantiser order: (byte 2, byte 1, byte 0, alpha).
    std::vector<uint8_t> colours(nPixels * 4);
    for (size_t i = 0; i < nPixels; ++i)
    {
        const uint8_t* s = pData + i * uBytes;
        uint8_t* c = &colours[4 * i];
        // 24-bit pixels get alpha 255, so all their boxes count as opaque.
        c[0] = s[2], c[1] = s[1], c[2] = s[0], c[3] = uBytes == 4 ? s[3] : 255;
    }
    const std::vector<uint8_t> entries = QorMedianCutPalette(colours.data(), nPixels, m_nColours);
    const uint32_t nEntries = static_cast<uint32_t>(entries.size() / 4);

    QorPtr<XPalette> pPalette(QorCreateInstance<XPalette>());
    QorPtr<XImage> pNew;
    pNew.Attach(pPalette ? QorAuxConvertedCopy(pImage, kImageFormat_P8, pImage->m_uMipLevels) : nullptr);
    // The indices are written one per source pixel, so a copy of another size is refused. Nothing
    // has been changed yet: pImage and the last image stay as they were.
    if (!pNew || pNew->m_Data.GetCount() != nPixels)
        return;
    pPalette->m_eFormat = kPaletteFormat_R8G8B8A8;
    pPalette->m_uIndexSize = 8;
    // Always room for 256 entries of four bytes, whatever the colour count. With 16 colours, bytes
    // 64 to 1023 remain zero.
    uint8_t* pPaletteData = QorMFGetModifiedData<uint8_t>(pPalette.Get(), &XPalette::m_Data, nullptr, 1024);
    std::memset(pPaletteData, 0, 1024);
    // The palette format puts red first, as the image's own bytes do: the
    // quantiser's order is turned back on the way out (the entries keep
    // their places, so the indices stand).
    for (uint32_t i = 0; i < nEntries; ++i)
    {
        const uint8_t* e = &entries[4 * i];
        uint8_t* d = pPaletteData + 4 * i;
        d[0] = e[2], d[1] = e[1], d[2] = e[0], d[3] = e[3];
    }
    pNew->m_pPalette.Set(pPalette.Get());

    uint8_t* pIndices = QorMFGetModifiedData<uint8_t>(pNew.Get(), &XImage::m_Data, nullptr,
                                                      static_cast<uint32_t>(nPixels));
    // Looks up the full-precision colours, not the reduced ones the quantiser may have worked on.
    // Both entries and colours are in quantiser order here, so they can be compared directly.
    const XNearestPaletteSearch search(entries.data(), nEntries);
    for (size_t i = 0; i < nPixels; ++i)
        pIndices[i] = search.Find(&colours[4 * i]);
    // Comes after all the indices are written; the alpha class is then worked out from the image's
    // new contents.
    QorAuxTakeOver(pImage, pNew.Get());
    XImage::ComputeAlphaClass(pImage);
    m_pLastImage = pNew;
}

namespace
{
HRESULT PalettizeImage(XActionBase* pAction, XContainer* pCtr)
{
    static_cast<XPalettizeImagesAction*>(pAction)->Palettize(static_cast<XImage*>(pCtr));
    return S_OK;
}

HRESULT PalettizeMultiTexShader(XActionBase* pAction, XContainer* pCtr)
{
    XMultiTexShader* pShader = static_cast<XMultiTexShader*>(pCtr);
    // Layers go back through the action instead of being cast to XImage, so they need not be
    // images. An empty layer is skipped, and a failure in the first keeps the second from being
    // visited.
    if (XContainer* pLayer = pShader->m_pLayer1.Get())
    {
        const HRESULT hr = QorApplyAction(pAction, pLayer);
        if (hr < 0)
            return hr;
    }
    if (static_cast<XPalettizeImagesAction*>(pAction)->GetShaderMode() == 5)
        return S_OK;
    if (XContainer* pLayer = pShader->m_pLayer2.Get())
    {
        const HRESULT hr = QorApplyAction(pAction, pLayer);
        if (hr < 0)
            return hr;
    }
    return S_OK;
}

const XMethodBinding c_XPalettizeImagesActionMethods[] = {
    {&XImage::c_clsid, &PalettizeImage, 1, 0},
    {&XMultiTexShader::c_clsid, &PalettizeMultiTexShader, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XPalettizeImagesAction, &CLSID_XPalettizeImagesAction, c_XPalettizeImagesActionMethods)
