// The clip library: reading and writing its archived layouts, building it
// in memory, sorting and culling.
#include "anim/XAnimClipLibrary.h"

#include <cstring>

#include "anim/XSAnimUnit.h"
#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

// Mesh archives hold libraries: a plain class whose objects archives may make.
QOR_IMPLEMENT_CLASS_EX(XAnimClipLibrary, XAnimClipLibrary, &CLSID_XAnimClipLibrary, &g_XSAnimUnit, 0,
                       QorClass::kCategoryClass | QorClass::kArchiveData, nullptr)

namespace
{
constexpr char c_szCulledTag[] = "XCULLED";
// Must equal the tag's length without its terminator: Read compares this many characters and then
// strips them, so "XCULLEDwalk" gives the name "walk" (11 - 7 = 4 characters kept).
constexpr uint32_t kCulledTagLength = 7;

// The fewest stored bytes of each record, for checking a count against
// what the stream still holds: an attribute (field, flags, component and a
// string id of at least one byte), a clip (length, name, curve count), a
// curve (four flags, attribute, two infinities, key count) and a key.
constexpr uint64_t kMinAttributeBytes = 5;
constexpr uint64_t kMinClipBytes = 9;
constexpr uint64_t kMinCurveBytes = 18;
// Six floats of 4 bytes. Keys have a fixed size, so for them the count check is exact and not just
// a lower bound.
constexpr uint64_t kKeyBytes = 24;

// Without an error stream the message is dropped; the callers return E_FAIL either way.
void LogFailure(const char* pszWhat)
{
    if (XEventLogStream* pStream = XSAnim::QorGetErrorStream())
        pStream->Printf("Clip library refused: %s\n", pszWhat);
}

// Reads a count and checks that the stream can hold that many records and
// that it fits the library's 16-bit counts where it must.
HRESULT ReadCount(IXObjectInputStream* pStream, uint32_t* pnCount, uint64_t nMinBytes, uint32_t nLimit,
                  const char* pszWhat)
{
    HRESULT hr = pStream->ReadUint32(pnCount, nullptr);
    if (XFAILED(hr))
        return hr;
    // Tested before a caller sizes an array by the count, so a damaged archive fails here instead
    // of asking for a huge allocation. A count of 1000 keys, for example, needs 24000 bytes left
    // in the stream.
    if (*pnCount > nLimit || !QorInputCanHold(pStream, *pnCount, nMinBytes))
    {
        LogFailure(pszWhat);
        return E_FAIL;
    }
    return S_OK;
}

// The six floats of a key in their archived order.
HRESULT ReadKey(IXObjectInputStream* pStream, XAnimKey* pKey)
{
    float a[6];
    HRESULT hr = pStream->ReadFloat32Array(a, 6, nullptr);
    if (XFAILED(hr))
        return hr;
    // The tangents come first in the stream and the time and value last, the order WriteCurve
    // uses, while XAnimKey begins with time and value. With a null pKey the floats are still
    // consumed, so the stream moves on to the next key.
    if (pKey)
        *pKey = {a[4], a[5], a[0], a[1], a[2], a[3]};
    return S_OK;
}

// One curve's flags, infinities and keys (the attribute number of the
// culled layout is read by the caller, between the flags and the rest).
HRESULT ReadFlags(IXObjectInputStream* pStream, XAnimCurve* pCurve)
{
    bool a[4] = {};
    HRESULT hr = S_OK;
    for (bool& b : a)
        if (XSUCCEEDED(hr))
            hr = pStream->ReadBool(&b, nullptr);
    // After a failed read the flags not yet reached are false; the callers give the curve up on
    // the returned error.
    pCurve->Set(XAnimCurve::kMustContribute, a[0]);
    pCurve->Set(XAnimCurve::kIsLinear, a[1]);
    pCurve->Set(XAnimCurve::kIsStatic, a[2]);
    pCurve->Set(XAnimCurve::kIsWeighted, a[3]);
    return hr;
}

// With bKeep false the keys are read and thrown away, since the next curve starts right after
// them. The key count is limited only by what the stream holds, hence UINT32_MAX.
HRESULT ReadInfinitiesAndKeys(IXObjectInputStream* pStream, XAnimCurve* pCurve, bool bKeep)
{
    uint32_t uPost = 0, uPre = 0, nKeys = 0;
    HRESULT hr = pStream->ReadUint32(&uPost, nullptr);
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint32(&uPre, nullptr);
    if (XSUCCEEDED(hr))
        hr = ReadCount(pStream, &nKeys, kKeyBytes, UINT32_MAX, "more keys than the archive holds");
    if (XFAILED(hr))
        return hr;
    pCurve->SetPostInfinity(uPost);
    pCurve->SetPreInfinity(uPre);
    if (bKeep)
        pCurve->Keys.resize(nKeys);
    for (uint32_t k = 0; k < nKeys && XSUCCEEDED(hr); ++k)
        hr = ReadKey(pStream, bKeep ? &pCurve->Keys[k] : nullptr);
    return hr;
}

// The order here has to match the reading side: ReadFlags, then the attribute number, then
// ReadInfinitiesAndKeys. The first failure stays in hr and turns the remaining writes into no-ops.
HRESULT WriteCurve(IXObjectOutputStream* pStream, const XAnimCurve& curve)
{
    HRESULT hr = pStream->WriteBool(curve.Has(XAnimCurve::kMustContribute), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteBool(curve.Has(XAnimCurve::kIsLinear), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteBool(curve.Has(XAnimCurve::kIsStatic), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteBool(curve.Has(XAnimCurve::kIsWeighted), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint16(curve.uAttribute, nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteInt32(static_cast<int32_t>(curve.GetPostInfinity()), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteInt32(static_cast<int32_t>(curve.GetPreInfinity()), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(static_cast<uint32_t>(curve.Keys.size()), nullptr, false);
    for (const XAnimKey& key : curve.Keys)
    {
        const float a[6] = {key.fInTanX, key.fInTanY, key.fOutTanX, key.fOutTanY, key.fTime, key.fValue};
        for (float f : a)
            if (XSUCCEEDED(hr))
                hr = pStream->WriteFloat32(f, nullptr, false);
    }
    return hr;
}

// Orders by node path, then field, then component, so all attributes of one node end up side by
// side. Equal descriptions give false both ways, which SortedOrder needs to leave them in place.
bool AttributeBefore(const XAnimAttributeDesc& x, const XAnimAttributeDesc& y)
{
    const int n = std::strcmp(x.NodePath, y.NodePath);
    if (n != 0)
        return n < 0;
    if (x.Field != y.Field)
        return x.Field < y.Field;
    return x.SubEntry < y.SubEntry;
}

// A stable bubble sort of the positions 0..n-1: a later element that sorts
// before an earlier one moves forward, equal ones keep their order.
template <class Before>
std::vector<uint32_t> SortedOrder(uint32_t n, Before before)
{
    // Entry i of the result is the old position of the element that belongs at i. Names c, a, b
    // start as 0 1 2; the first pass swaps twice to 1 2 0, the second changes nothing, and Permute
    // then yields a, b, c.
    std::vector<uint32_t> p(n);
    for (uint32_t i = 0; i < n; ++i)
        p[i] = i;
    // Each pass settles the last unsettled position h. The counter is unsigned, so n - 1 is
    // guarded for n = 0 and the loop ends when h reaches 0.
    for (uint32_t h = n > 0 ? n - 1 : 0; h >= 1; --h)
        for (uint32_t pos = 0; pos < h; ++pos)
            if (before(p[pos + 1], p[pos]))
                std::swap(p[pos], p[pos + 1]);
    return p;
}

// Elements are moved out of v, so p has to name each position exactly once; a repeated index would
// pick up an emptied element.
template <class T>
void Permute(std::vector<T>& v, const std::vector<uint32_t>& p)
{
    std::vector<T> out;
    out.reserve(v.size());
    for (uint32_t i : p)
        out.push_back(std::move(v[i]));
    v = std::move(out);
}
} // namespace

const XAnimClipInfo* XAnimClipLibrary::GetClipInfo(uint32_t nClip)
{
    if (!QOR_CHECK(nClip < m_ClipInfoArray.size(), "nClip < m_ClipInfoArray.size()"))
        return nullptr;
    return &m_ClipInfoArray[nClip];
}

// The library's name and m_bCulled are left as they are; Read sets the flag itself and takes the
// name from the stream.
void XAnimClipLibrary::Clear()
{
    m_Attributes.clear();
    m_ClipInfoArray.clear();
    m_ClipCurves.clear();
    m_LibInfo.m_nClipCount = 0;
    m_LibInfo.m_nAttributeCount = 0;
}

// Attributes are set before clips, because AddClip sizes a clip's curves by the attribute count of
// that moment. The count is stored in 16 bits, so n must not exceed 65535; ReadAttributes enforces
// that limit for archives.
void XAnimClipLibrary::SetAttributeCount(uint32_t n)
{
    QOR_CHECK(m_LibInfo.m_nClipCount == 0, "m_LibInfo.m_nClipCount == 0");
    m_Attributes.resize(n);
    m_LibInfo.m_nAttributeCount = static_cast<uint16_t>(n);
}

// Keeps the stored count and the two parallel arrays at one length; clip c is entry c in both.
void XAnimClipLibrary::SetClipCount(uint32_t n)
{
    m_LibInfo.m_nClipCount = static_cast<uint16_t>(n);
    m_ClipInfoArray.resize(n);
    m_ClipCurves.resize(n);
}

XAnimAttributeDesc* XAnimClipLibrary::GetAttribute(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_LibInfo.m_nAttributeCount && nIndex < m_Attributes.size(),
                   "nIndex < m_LibInfo.m_nAttributeCount"))
        return nullptr;
    return &m_Attributes[nIndex];
}

// The pointer handed back refers to an element of m_ClipCurves, so adding another clip may
// invalidate it. Fill the curves before the next call.
void XAnimClipLibrary::AddClipCurves(const XAnimClipInfo& info, std::vector<XAnimCurve>** ppCurves, uint32_t nCount)
{
    QOR_CHECK(m_LibInfo.m_nAttributeCount != 0, "m_LibInfo.m_nAttributeCount != 0");
    m_ClipInfoArray.push_back(info);
    m_ClipCurves.emplace_back(nCount);
    ++m_LibInfo.m_nClipCount;
    if (ppCurves)
        *ppCurves = &m_ClipCurves.back();
}

// Gives the clip one curve per attribute, where a curve's position is its attribute number.
// SortAttributes depends on this form, and Optimise later reduces it to the curves that
// contribute.
void XAnimClipLibrary::AddClip(const XAnimClipInfo& info, std::vector<XAnimCurve>** ppCurves)
{
    AddClipCurves(info, ppCurves, m_LibInfo.m_nAttributeCount);
}

// In an unculled library a curve is tied to its attribute by position alone, so the same
// permutation goes to the attributes and to every clip's curves. Culled curves carry an attribute
// number instead, which this does not renumber; a culled library with clips therefore passes only
// if its attributes are already in order.
HRESULT XAnimClipLibrary::SortAttributes()
{
    const uint32_t nCount = GetAttributeCount();
    if (nCount == 0)
        return S_OK;
    std::vector<uint32_t> p =
        SortedOrder(nCount, [&](uint32_t a, uint32_t b) { return AttributeBefore(m_Attributes[a], m_Attributes[b]); });
    bool bIdentity = true;
    for (uint32_t i = 0; i < nCount; ++i)
        bIdentity = bIdentity && p[i] == i;
    if (bIdentity)
        return S_OK;
    // Moving curves with their attributes needs one curve per attribute.
    for (const std::vector<XAnimCurve>& curves : m_ClipCurves)
        if (!QOR_CHECK(!m_bCulled && curves.size() == nCount, "every clip holds one curve per attribute"))
            return E_FAIL;
    Permute(m_Attributes, p);
    for (std::vector<XAnimCurve>& curves : m_ClipCurves)
        Permute(curves, p);
    return S_OK;
}

// Works on culled and unculled libraries alike, since curves refer to attributes and not to clips.
// Clip numbers change here, so look them up again by name afterwards.
void XAnimClipLibrary::SortClips()
{
    const uint32_t nCount = GetClipCount();
    if (nCount == 0)
        return;
    std::vector<uint32_t> p = SortedOrder(nCount, [&](uint32_t a, uint32_t b) {
        return std::strcmp(m_ClipInfoArray[a].Name, m_ClipInfoArray[b].Name) < 0;
    });
    Permute(m_ClipInfoArray, p);
    Permute(m_ClipCurves, p);
}

// Brings the library into the form Write accepts. Sorting comes first for two reasons: it needs
// the full set of curves that culling removes, and it puts equal paths next to each other, so
// comparing with the previous distinct path finds them all. If the attributes cannot be sorted,
// nothing has been changed yet.
HRESULT XAnimClipLibrary::Optimise()
{
    HRESULT hr = SortAttributes();
    if (XFAILED(hr))
        return hr;
    SortClips();
    // Equal paths share one string's storage.
    const XAnimAttributeDesc* pPrevious = nullptr;
    for (XAnimAttributeDesc& attribute : m_Attributes)
    {
        if (pPrevious && std::strcmp(attribute.NodePath, pPrevious->NodePath) == 0)
            attribute.NodePath = pPrevious->NodePath;
        else
            pPrevious = &attribute;
    }
    if (!m_bCulled)
    {
        for (std::vector<XAnimCurve>& curves : m_ClipCurves)
        {
            std::vector<XAnimCurve> kept;
            uint16_t uAttribute = 0;
            for (XAnimCurve& curve : curves)
            {
                // Numbered before the test, so a dropped curve still uses up its number: if the
                // middle one of three has no keys, the kept curves carry 0 and 2.
                curve.uAttribute = uAttribute++;
                if (curve.Has(XAnimCurve::kMustContribute) && !curve.Keys.empty())
                    kept.push_back(std::move(curve));
            }
            curves = std::move(kept);
        }
        m_bCulled = true;
    }
    return S_OK;
}

HRESULT XAnimClipLibrary::Write(IXObjectOutputStream* pStream)
{
    if (!QOR_CHECK(m_bCulled, "m_bCulled && \"Support for saving 'non-culled' animation libraries has been removed - "
                              "make sure you call Optimise before saving\""))
        return E_NOTIMPL;
    // The tag in front of the name is what tells Read which layout follows.
    XString name(c_szCulledTag);
    name += m_LibInfo.Name;
    HRESULT hr = pStream->WriteString(&name, nullptr, false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(GetAttributeCount(), nullptr, false);
    for (const XAnimAttributeDesc& a : m_Attributes)
    {
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint8(a.Field, nullptr, false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint16(a.Flags, nullptr, false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint8(a.SubEntry, nullptr, false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteString(&a.NodePath, nullptr, false);
    }
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(GetClipCount(), nullptr, false);
    for (uint32_t c = 0; c < GetClipCount() && XSUCCEEDED(hr); ++c)
    {
        hr = pStream->WriteFloat32(m_ClipInfoArray[c].fLength, nullptr, false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteString(&m_ClipInfoArray[c].Name, nullptr, false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint32(static_cast<uint32_t>(m_ClipCurves[c].size()), nullptr, false);
        for (const XAnimCurve& curve : m_ClipCurves[c])
            if (XSUCCEEDED(hr))
                hr = WriteCurve(pStream, curve);
    }
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XAnimClipLibrary::Read(IXObjectInputStream* pStream)
{
    Clear();
    // Set for both layouts, because ReadFull drops the curves that do not contribute while it
    // reads.
    m_bCulled = true;
    XString name;
    HRESULT hr = pStream->ReadString(&name, nullptr);
    if (XSUCCEEDED(hr))
    {
        if (std::strncmp(name, c_szCulledTag, kCulledTagLength) == 0)
        {
            m_LibInfo.Name = name.GetLength() > kCulledTagLength ? name.Right(name.GetLength() - kCulledTagLength)
                                                                  : XString();
            hr = ReadCulled(pStream);
        }
        else
        {
            m_LibInfo.Name = name;
            hr = ReadFull(pStream);
        }
    }
    // A failure part way leaves no half-read attributes or clips behind.
    if (XFAILED(hr))
        Clear();
    return XFAILED(hr) ? hr : S_OK;
}

// Reads the part both layouts share, up to and including the clip count. The attribute array is
// sized here; the clips are left to the caller, because only the culled layout knows at this point
// how many it will keep.
HRESULT XAnimClipLibrary::ReadAttributes(IXObjectInputStream* pStream, uint32_t* pnClips)
{
    uint32_t nAttributes = 0;
    HRESULT hr = ReadCount(pStream, &nAttributes, kMinAttributeBytes, UINT16_MAX, "bad attribute count");
    if (XFAILED(hr))
        return hr;
    SetAttributeCount(nAttributes);
    for (XAnimAttributeDesc& a : m_Attributes)
    {
        hr = pStream->ReadUint8(&a.Field, nullptr);
        if (XSUCCEEDED(hr))
            hr = pStream->ReadUint16(&a.Flags, nullptr);
        if (XSUCCEEDED(hr))
            hr = pStream->ReadUint8(&a.SubEntry, nullptr);
        if (XSUCCEEDED(hr))
            hr = pStream->ReadString(&a.NodePath, nullptr);
        if (XFAILED(hr))
            return hr;
        if (a.SubEntry >= kMaxComponents)
        {
            LogFailure("an attribute's component is past the last one a field can have");
            return E_FAIL;
        }
    }
    return ReadCount(pStream, pnClips, kMinClipBytes, UINT16_MAX, "bad clip count");
}

// Each stored clip is kept, so the clip arrays are sized once up front and filled in place.
HRESULT XAnimClipLibrary::ReadCulled(IXObjectInputStream* pStream)
{
    uint32_t nClips = 0;
    HRESULT hr = ReadAttributes(pStream, &nClips);
    if (XFAILED(hr))
        return hr;
    const uint32_t nAttributes = GetAttributeCount();
    SetClipCount(nClips);
    for (uint32_t c = 0; c < nClips; ++c)
    {
        uint32_t nCurves = 0;
        hr = pStream->ReadFloat32(&m_ClipInfoArray[c].fLength, nullptr);
        if (XSUCCEEDED(hr))
            hr = pStream->ReadString(&m_ClipInfoArray[c].Name, nullptr);
        if (XSUCCEEDED(hr))
            hr = ReadCount(pStream, &nCurves, kMinCurveBytes, UINT32_MAX, "bad curve count");
        if (XFAILED(hr))
            return hr;
        std::vector<XAnimCurve>& curves = m_ClipCurves[c];
        curves.resize(nCurves);
        for (XAnimCurve& curve : curves)
        {
            hr = ReadFlags(pStream, &curve);
            if (XSUCCEEDED(hr))
                hr = pStream->ReadUint16(&curve.uAttribute, nullptr);
            if (XFAILED(hr))
                return hr;
            // Checked on reading so that uAttribute can later serve as an index into the
            // attributes.
            if (curve.uAttribute >= nAttributes)
            {
                LogFailure("a curve drives an attribute past the attribute count");
                return E_FAIL;
            }
            hr = ReadInfinitiesAndKeys(pStream, &curve, true);
            if (XFAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// The curves have no stored attribute number here; their position gives it. Clips are added one at
// a time without SetClipCount, so the final clip count covers only those with at least one kept
// curve, and later clips move down: if clip 1 of three is empty, the old clip 2 becomes clip 1.
HRESULT XAnimClipLibrary::ReadFull(IXObjectInputStream* pStream)
{
    uint32_t nClips = 0;
    HRESULT hr = ReadAttributes(pStream, &nClips);
    if (XFAILED(hr))
        return hr;
    const uint32_t nAttributes = GetAttributeCount();
    // Every clip stores one channel per attribute.
    if (nClips != 0 && !QorInputCanHold(pStream, static_cast<uint64_t>(nClips) * nAttributes, kMinCurveBytes))
    {
        LogFailure("more channels than the archive holds");
        return E_FAIL;
    }
    for (uint32_t c = 0; c < nClips; ++c)
    {
        XAnimClipInfo info;
        hr = pStream->ReadFloat32(&info.fLength, nullptr);
        if (XSUCCEEDED(hr))
            hr = pStream->ReadString(&info.Name, nullptr);
        if (XFAILED(hr))
            return hr;
        std::vector<XAnimCurve> kept;
        for (uint32_t i = 0; i < nAttributes; ++i)
        {
            XAnimCurve curve;
            hr = ReadFlags(pStream, &curve);
            const bool bContributes = curve.Has(XAnimCurve::kMustContribute);
            if (XSUCCEEDED(hr))
                hr = ReadInfinitiesAndKeys(pStream, &curve, bContributes);
            if (XFAILED(hr))
                return hr;
            // The same test as in Optimise, so both ways of culling keep the same curves.
            if (bContributes && !curve.Keys.empty())
            {
                curve.uAttribute = static_cast<uint16_t>(i);
                kept.push_back(std::move(curve));
            }
        }
        // A clip that animates nothing is not added.
        if (!kept.empty())
        {
            std::vector<XAnimCurve>* pCurves = nullptr;
            // Asks for no curves, since the whole array is replaced by the kept ones on the next
            // line.
            AddClipCurves(info, &pCurves, 0);
            *pCurves = std::move(kept);
        }
    }
    return S_OK;
}
