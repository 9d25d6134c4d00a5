// The geometry quantisation action.
//
// Stored integers are truncated toward zero and saturate at the limits of
// 16 bits (a NaN stores 0), so no value wraps to the other end. An axis
// whose coordinates are all zero takes the scale 1 in the 4fScale form,
// where the scale would otherwise be 0 and every stored value undefined.
// Programmable-shader streams are converted only when they hold floats of
// 1 to 4 dimensions, and the dequantisation values go into the shape's own
// uniforms: the shader instance may be shared by shapes whose streams were
// quantised with different ranges.
#include "aux/XGeoquantAction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "aux/XAuxFilterAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

namespace
{
// Streams are recognised by this code in their format field, and kFormatShort replaces it there
// once their data has been converted.
constexpr int32_t kFormatFloat = 5126; // the graphics API's code for 32-bit floats
constexpr int32_t kFormatShort = 5122; // and for 16-bit signed integers

// Holds nothing but the mode. The work is done by the free functions below, which the method table
// binds to node classes and which read the mode back through ModeOf.
class XGeoquantAction : public XAuxFilterActionImpl<IXGeoquantAction>
{
    QOR_DECLARE_CLASS_KIND(XGeoquantAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XGeoquantAction)
        QOR_INTERFACE_ENTRY(IXGeoquantAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Any number is accepted. A mode other than 3, 4, 5, 9 or 10 converts no vertex set, because
    // Quantised finds no branch for it, while shader streams are converted regardless of the mode.
    HRESULT SetQuantMode(int32_t nMode) override
    {
        m_nMode = nMode;
        return S_OK;
    }
    int32_t GetQuantMode() override { return m_nMode; }

    int32_t m_nMode = 0;
};

// The static_cast holds because the methods calling this are registered for XGeoquantAction alone;
// do not bind them to another action class.
int32_t ModeOf(XActionBase* pAction)
{
    return static_cast<XGeoquantAction*>(pAction)->m_nMode;
}

// Truncates first and clamps after, both still in float, so the cast sees a value that fits 16
// bits. -1.9 gives -1, and 40000 gives 32767.
int16_t ToInt16(float f)
{
    // A NaN is the one value unequal to itself. It has to leave here, since clamp would hand it on
    // and casting a NaN to an integer is undefined.
    if (!(f == f))
        return 0;
    return static_cast<int16_t>(std::clamp(std::trunc(f), -32768.0f, 32767.0f));
}

// n values of d components into 16 bits around the per-component centre:
// stored = (value - centre) * 32766 / half-range (a half-range below 1
// counting as 1). With a forced range, min and max are its bounds and
// values outside are clamped to them.
bool RangeQuantise(const float* pIn, uint32_t n, uint32_t d, const float* pForced, int16_t* pOut, float aCentre[4],
                   float aScale[4])
{
    // n must not be 0, because without a forced range the first element seeds min and max below.
    // Callers therefore get false for an empty set and leave it unconverted.
    if (!QOR_CHECK(d >= 1 && d <= 4, "(nDimensions >= 1) && (nDimensions <= 4)") || !QOR_CHECK(n != 0, "nIn != 0"))
        return false;
    // The arrays hold four entries, which is why d is limited to 4. Entries of aCentre and aScale
    // from d upward are not written, so callers that use them must fill them beforehand.
    float aMin[4], aMax[4], aFactor[4];
    for (uint32_t c = 0; c < d; ++c)
    {
        aMin[c] = pForced ? pForced[0] : pIn[c];
        aMax[c] = pForced ? pForced[1] : pIn[c];
        if (!pForced)
            for (uint32_t i = 1; i < n; ++i)
            {
                aMin[c] = std::min(aMin[c], pIn[i * d + c]);
                aMax[c] = std::max(aMax[c], pIn[i * d + c]);
            }
        // Values 0 to 10 give the centre 5 and the half-range 5, so 10 is stored as about 32766
        // and 0 as about -32766. A reader restores a value as stored * aScale + aCentre.
        aCentre[c] = (aMin[c] + aMax[c]) * 0.5f;
        float fHalf = aCentre[c] - aMin[c];
        // The floor of 1 avoids a division by zero when all values of a component are equal. The
        // price is resolution for narrow ranges: values 0 to 1 have the half-range 0.5, count as
        // 1, and use just -16383 to 16383.
        if (fHalf < 1.0f)
            fHalf = 1.0f;
        // aScale undoes aFactor. Both must come from the same fHalf, after the floor has been
        // applied.
        aScale[c] = fHalf / 32766.0f;
        aFactor[c] = 32766.0f / fHalf;
    }
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < d; ++c)
        {
            float f = pIn[i * d + c];
            if (pForced && f < pForced[0])
            {
                // The result of the check is not used: the value is clamped whether or not it
                // passes. With the bounds -1 and 1, a value of -1.05 passes as rounding noise, and
                // -1.2 fails the check.
                QOR_CHECK((pForced[0] * 1.1f) < f, "(fForcedMin * 1.1) < fInFloat");
                f = pForced[0];
            }
            else if (pForced && f > pForced[1])
            {
                QOR_CHECK((pForced[1] * 1.1f) > f, "(fForcedMax * 1.1) > fInFloat");
                f = pForced[1];
            }
            // Components stay interleaved as in the input: component c of element i is at i * d +
            // c in both arrays, so pOut needs room for n * d integers.
            pOut[i * d + c] = ToInt16((f - aCentre[c]) * aFactor[c]);
        }
    return true;
}

// The pointer can be null when no instance could be made, so the builders below test it before
// asking for element storage.
template <class T>
QorPtr<T> NewSet()
{
    return QorPtr<T>(QorCreateInstance<T>());
}

// Returns a copy of the elements, empty when the set has no data. The builders work on this copy
// and leave the source set untouched.
template <class E, class Set>
std::vector<E> Values(Set* pSet)
{
    uint32_t n = 0;
    const E* p = QorMFGetData<E>(pSet, &Set::m_Elements, &n);
    return p ? std::vector<E>(p, p + n) : std::vector<E>();
}

// Sizes the element array of the set to n and returns the place to write to. The counts passed
// here come from Values, which counts in 32 bits, so the narrowing loses nothing.
template <class E, class Set>
E* Resized(Set* pSet, size_t n)
{
    return QorMFGetWritableData<E>(pSet, &Set::m_Elements, nullptr, static_cast<uint32_t>(n));
}

// Largest magnitude per axis over the coordinates.
XCoord3f Extent(const std::vector<XCoord3f>& coords)
{
    // Starting from zero means that no coordinates give a zero extent. A NaN coordinate does not
    // take part either: std::max keeps its first argument when the comparison with a NaN is false.
    XCoord3f m = {0, 0, 0};
    for (const XCoord3f& c : coords)
    {
        m.x = std::max(m.x, std::fabs(c.x));
        m.y = std::max(m.y, std::fabs(c.y));
        m.z = std::max(m.z, std::fabs(c.z));
    }
    return m;
}

// Each axis is scaled on its own, with a quarter of headroom above its largest magnitude. If the
// largest |x| is 2, the scale is 2.5 and x = 2 is stored as 32768 * 2 / 2.5 = 26214 after
// truncation. A reader gets it back as stored / 32768 * scale, about 1.99997.
QorPtr<XContainer> Coord4fScale(XCoord3fSet* pSet)
{
    const std::vector<XCoord3f> coords = Values<XCoord3f>(pSet);
    const XCoord3f m = Extent(coords);
    // The scale is also the divisor in the loop below, so the 1.0 for an all-zero axis avoids 0 /
    // 0.
    const float s[3] = {m.x ? m.x * 1.25f : 1.0f, m.y ? m.y * 1.25f : 1.0f, m.z ? m.z * 1.25f : 1.0f};
    QorPtr<XCoord3sSet_4fScale> pNew = NewSet<XCoord3sSet_4fScale>();
    XCoord3s* pOut = pNew ? Resized<XCoord3s>(pNew.Get(), coords.size()) : nullptr;
    if (!pOut && !coords.empty())
        return nullptr;
    pNew->m_Scale = {s[0], s[1], s[2], 1.0f};
    for (size_t i = 0; i < coords.size(); ++i)
        pOut[i] = {ToInt16(32768.0f * coords[i].x / s[0]), ToInt16(32768.0f * coords[i].y / s[1]),
                   ToInt16(32768.0f * coords[i].z / s[2])};
    return QorPtr<XContainer>(pNew.Get());
}

// One power of two serves all three axes, so the axis with the largest magnitude decides the
// precision of the others. Coordinates of magnitude 32768 or more cannot be held, and this is the
// one builder that reports a failure code.
QorPtr<XContainer> Coord1uScale(XCoord3fSet* pSet, HRESULT* phr)
{
    const std::vector<XCoord3f> coords = Values<XCoord3f>(pSet);
    const XCoord3f e = Extent(coords);
    const float m = std::max({e.x, e.y, e.z});
    int32_t nBits = 15;
    float fBound = 1.0f;
    // Finds the smallest power of two, from 1 upward, that is strictly above the largest
    // magnitude, giving up one fractional bit for each doubling. For m = 3 the bound goes 1, 2, 4
    // and leaves 13 bits; 3 is then stored as 3 * 8192 = 24576. The comparison must include
    // equality: m = 1 with 15 bits would give 32768, one more than 16 bits hold.
    while (fBound <= m)
    {
        --nBits;
        fBound *= 2.0f;
        // Reached once the bound 32768, which goes with 0 bits, is still not above m. Leaving here
        // also ends the loop for an infinite extent, which no bound would exceed.
        if (nBits < 0)
        {
            *phr = E_FAIL;
            return nullptr;
        }
    }
    QorPtr<XCoord3sSet_1uScale> pNew = NewSet<XCoord3sSet_1uScale>();
    XCoord3s* pOut = pNew ? Resized<XCoord3s>(pNew.Get(), coords.size()) : nullptr;
    if (!pOut && !coords.empty())
        return nullptr;
    pNew->m_uFractionalBits = static_cast<uint8_t>(nBits);
    // The factor must be two to the power of the stored bit count, since the bit count is what the
    // set keeps for undoing it.
    const float fFactor = std::ldexp(1.0f, nBits);
    for (size_t i = 0; i < coords.size(); ++i)
        pOut[i] = {ToInt16(coords[i].x * fFactor), ToInt16(coords[i].y * fFactor), ToInt16(coords[i].z * fFactor)};
    return QorPtr<XContainer>(pNew.Get());
}

// The ps forms: the range quantiser over every component.
template <class NewSetT, class InE, class OutE, uint32_t d>
QorPtr<XContainer> CoordPs(const std::vector<InE>& in)
{
    // InE must be exactly d packed floats and OutE d packed 16-bit integers, because both arrays
    // are handed over as flat component arrays. An empty input fails in RangeQuantise and gives
    // null.
    QorPtr<NewSetT> pNew = NewSet<NewSetT>();
    OutE* pOut = pNew ? Resized<OutE>(pNew.Get(), in.size()) : nullptr;
    // Zeroed because RangeQuantise fills d entries, while the copies below take as many bytes as
    // the origin and scale fields have. Those fields may not be larger than four floats.
    float aCentre[4] = {}, aScale[4] = {};
    if (!pOut || !RangeQuantise(reinterpret_cast<const float*>(in.data()), static_cast<uint32_t>(in.size()), d,
                                nullptr, reinterpret_cast<int16_t*>(pOut), aCentre, aScale))
        return nullptr;
    std::memcpy(&pNew->m_Origin, aCentre, sizeof(pNew->m_Origin));
    std::memcpy(&pNew->m_Scale, aScale, sizeof(pNew->m_Scale));
    return QorPtr<XContainer>(pNew.Get());
}

QorPtr<XContainer> Normal1uScale(XNormal3fSet* pSet)
{
    const std::vector<XNormal3f> normals = Values<XNormal3f>(pSet);
    QorPtr<XNormal3sSet_1uScale> pNew = NewSet<XNormal3sSet_1uScale>();
    XNormal3s* pOut = pNew ? Resized<XNormal3s>(pNew.Get(), normals.size()) : nullptr;
    if (!pOut && !normals.empty())
        return nullptr;
    // Must match the factor 128 below, two to the power 7. A component of 1 is stored as 128 and
    // -0.5 as -64.
    pNew->m_uFractionalBits = 7;
    for (size_t i = 0; i < normals.size(); ++i)
        pOut[i] = {ToInt16(normals[i].x * 128.0f), ToInt16(normals[i].y * 128.0f), ToInt16(normals[i].z * 128.0f)};
    return QorPtr<XContainer>(pNew.Get());
}

QorPtr<XContainer> NormalRange(XNormal3fSet* pSet)
{
    const std::vector<XNormal3f> normals = Values<XNormal3f>(pSet);
    QorPtr<XNormal3sSet> pNew = NewSet<XNormal3sSet>();
    XNormal3s* pOut = pNew ? Resized<XNormal3s>(pNew.Get(), normals.size()) : nullptr;
    float aCentre[4], aScale[4];
    if (!pOut || !RangeQuantise(reinterpret_cast<const float*>(normals.data()), static_cast<uint32_t>(normals.size()),
                                3, nullptr, reinterpret_cast<int16_t*>(pOut), aCentre, aScale))
        return nullptr;
    return QorPtr<XContainer>(pNew.Get());
}

QorPtr<XContainer> Color4444(XColor4ubSet* pSet)
{
    const std::vector<XColor4ub> colors = Values<XColor4ub>(pSet);
    QorPtr<XColor4444Set> pNew = NewSet<XColor4444Set>();
    XColor4444* pOut = pNew ? Resized<XColor4444>(pNew.Get(), colors.size()) : nullptr;
    if (!pOut && !colors.empty())
        return nullptr;
    // Keeps the upper four bits of each channel, red lowest and alpha highest. Red 0xFF, green
    // 0x80, blue 0x10 and alpha 0xFF pack to 0xF18F.
    for (size_t i = 0; i < colors.size(); ++i)
        pOut[i].color = static_cast<uint16_t>((colors[i].r >> 4) | ((colors[i].g >> 4) << 4) |
                                              ((colors[i].b >> 4) << 8) | ((colors[i].a >> 4) << 12));
    return QorPtr<XContainer>(pNew.Get());
}

// Mode 3: times 4096; mode 9: times 32768, only when every coordinate lies
// in 0 to 1.
QorPtr<XContainer> TexCoords(XTexCoord2fSet* pSet, float fFactor, bool bUnitOnly)
{
    const std::vector<XCoord2f> uvs = Values<XCoord2f>(pSet);
    // One coordinate outside the unit range refuses the whole set, which then stays in floats. The
    // condition is written as a negated test so that a NaN, for which every comparison is false,
    // is refused too.
    if (bUnitOnly)
        for (const XCoord2f& uv : uvs)
            if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f))
                return nullptr;
    QorPtr<XTexCoord2sSet> pNew = NewSet<XTexCoord2sSet>();
    XCoord2s* pOut = pNew ? Resized<XCoord2s>(pNew.Get(), uvs.size()) : nullptr;
    if (!pOut && !uvs.empty())
        return nullptr;
    // With the factor 4096, values from -8 to just below 8 fit: 2.5 becomes 10240, and 9 saturates
    // at 32767. With 32768 the permitted value 1.0 saturates as well, so it is stored one step
    // short, as 32767.
    for (size_t i = 0; i < uvs.size(); ++i)
        pOut[i] = {ToInt16(uvs[i].x * fFactor), ToInt16(uvs[i].y * fFactor)};
    return QorPtr<XContainer>(pNew.Get());
}

// The set a vertex set becomes in the mode, or null when it stays.
QorPtr<XContainer> Quantised(int32_t nMode, XContainer* pSet, HRESULT* phr)
{
    *phr = S_OK;
    // The class of the set picks the branch, then the mode picks the form. A null result with S_OK
    // means that the set stays, whether the mode has no rule for it, the builder refused it or
    // storage could not be had. E_FAIL comes solely from Coord1uScale.
    if (auto* p = QorDynamicCast<XCoord3fSet>(pSet))
    {
        if (nMode == 3 || nMode == 9)
            return Coord4fScale(p);
        if (nMode == 4 || nMode == 10)
            return Coord1uScale(p, phr);
        if (nMode == 5)
            return CoordPs<XCoord3psSet, XCoord3f, XCoord3s, 3>(Values<XCoord3f>(p));
    }
    else if (auto* p4 = QorDynamicCast<XCoord4fSet>(pSet))
    {
        if (nMode == 5)
            return CoordPs<XCoord4psSet, XCoord4f, XCoord4s, 4>(Values<XCoord4f>(p4));
    }
    else if (auto* pNormals = QorDynamicCast<XNormal3fSet>(pSet))
    {
        if (nMode == 4 || nMode == 10)
            return Normal1uScale(pNormals);
        if (nMode == 5)
            return NormalRange(pNormals);
    }
    else if (auto* pColors = QorDynamicCast<XColor4ubSet>(pSet))
    {
        if (nMode == 9)
            return Color4444(pColors);
    }
    else if (auto* pUvs = QorDynamicCast<XTexCoord2fSet>(pSet))
    {
        if (nMode == 3)
            return TexCoords(pUvs, 4096.0f, false);
        if (nMode == 9)
            return TexCoords(pUvs, 32768.0f, true);
    }
    return nullptr;
}

// A set visited on its own (as the root): only the result code tells.
HRESULT SetMethod(XActionBase* pAction, XContainer* pCtr)
{
    HRESULT hr = S_OK;
    // The converted set is dropped, as there is no parent field here to put it in. The code is
    // E_FAIL when mode 4 or 10 meets coordinates too large for the fixed-point form.
    Quantised(ModeOf(pAction), pCtr, &hr);
    return hr;
}

// The field changes only when a new set exists, so a refused or failed conversion keeps the float
// set. The result code is not passed on: coordinates too large for mode 4 leave that one set in
// floats, and the visit continues.
void ReplaceInField(int32_t nMode, QorCtrMember& field)
{
    HRESULT hr = S_OK;
    if (QorPtr<XContainer> pNew = Quantised(nMode, field.Get(), &hr))
        field.Set(pNew.Get());
}

void QuantiseGeoSet(XActionBase* pAction, XGeoSet* pGeo, bool bColors)
{
    const int32_t nMode = ModeOf(pAction);
    ReplaceInField(nMode, pGeo->m_pCoordSet);
    ReplaceInField(nMode, pGeo->m_pTexCoordSet);
    // Indexed sets pass false and keep their four-byte colours.
    if (bColors && nMode == 9)
        ReplaceInField(nMode, pGeo->m_pColorSet);
    // The test matters in mode 5, for which Quantised does have a form for normals: it keeps the
    // normals of a geometry set in floats there.
    if (nMode == 4 || nMode == 10)
        ReplaceInField(nMode, pGeo->m_pNormalSet);
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    QuantiseGeoSet(pAction, static_cast<XGeoSet*>(pCtr), true);
    return S_OK;
}

HRESULT IndexedGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    QuantiseGeoSet(pAction, static_cast<XGeoSet*>(pCtr), false);
    return S_OK;
}

// Unlike ShapeMethod, this does not pass the action on to the geometry, so the sets of a skinned
// shape are not converted through it.
HRESULT SkinShapeMethod(XActionBase*, XContainer*)
{
    return S_OK;
}

// Applying the action to the geometry lets its class choose between GeoSetMethod and
// IndexedGeoSetMethod. The result is dropped, so one geometry cannot make the shape fail.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (XContainer* pGeometry = static_cast<XShape*>(pCtr)->m_pGeometry.Get())
        QorApplyAction(pAction, pGeometry);
    return S_OK;
}

// --- Programmable-shader streams ---------------------------------------------

struct StreamQuant
{
    // The defaults are the identity, scale 1 and centre 0. A stream that is absent or stays in
    // floats thus hands the shader values that leave its numbers unchanged.
    bool bPresent = false;
    float aCentre[4] = {0, 0, 0, 0};
    float aScale[4] = {1, 1, 1, 1};
};

// Quantises one float stream in place; false when it is not a float stream
// of 1 to 4 dimensions, which stays as it is.
bool QuantiseStream(XPsVertexDataSet* pStream, const float* pForced, StreamQuant* pOut)
{
    const int32_t d = pStream->m_nDimensions;
    uint32_t nBytes = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pStream, &XPsVertexDataSet::m_Data, &nBytes);
    // The order of the tests counts: d must be known to be 1 to 4 before it is used as a divisor.
    // The last test refuses data ending in a partial element, such as 20 bytes of three-component
    // floats.
    if (pStream->m_nFormat != kFormatFloat || d < 1 || d > 4 || nBytes == 0 || nBytes % (4u * d) != 0)
        return false;
    // 120 bytes of three-component floats are 10 values of 3 components.
    const uint32_t nValues = nBytes / 4 / d;
    // The floats are copied out first because the result goes into the same field, which is
    // resized to half its length further down. The integers wait in a second array for the same
    // reason.
    std::vector<float> in(static_cast<size_t>(nValues) * d);
    std::memcpy(in.data(), pData, nBytes);
    std::vector<int16_t> out(in.size());
    StreamQuant q;
    if (!RangeQuantise(in.data(), nValues, d, pForced, out.data(), q.aCentre, q.aScale))
        return false;
    // Two bytes replace four for each component, so 120 bytes become 60.
    uint8_t* pNew = QorMFGetWritableData<uint8_t>(pStream, &XPsVertexDataSet::m_Data, nullptr, nBytes / 2);
    if (!pNew)
        return false;
    std::memcpy(pNew, out.data(), nBytes / 2);
    // The format changes after the new bytes are in place, so an early return leaves the stream
    // marked as floats.
    pStream->m_nFormat = kFormatShort;
    q.bPresent = true;
    *pOut = q;
    // The caller's record is written on success alone; after each earlier return it still holds
    // the identity values.
    return true;
}

// Puts a uniform instance holding the value under the name into the shape's
// own uniforms, replacing one of that name.
void SetShapeUniform(XPsShape* pShape, XUniform* pValue)
{
    QorPtr<XUniformInstance> pInstance(QorCreateInstance<XUniformInstance>());
    if (!pInstance)
        return;
    pInstance->m_pContents.Set(pValue);
    const QorMFMember& list = pShape->m_Uniforms;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        // The list may hold null entries, which are passed over. Matching goes by the name of the
        // contained uniform and not by its class, so a uniform of another type under that name is
        // replaced too.
        auto* pOld = static_cast<XUniformInstance*>(list.Elements<XContainer*>()[i]);
        auto* pContents = pOld ? QorDynamicCast<XUniform>(pOld->m_pContents.Get()) : nullptr;
        if (pContents && pContents->m_strName == pValue->m_strName)
        {
            // Replacing in place keeps the list from growing when the action visits the shape
            // again.
            QorMFSetRef(pShape, &XPsShape::m_Uniforms, pInstance.Get(), i);
            return;
        }
    }
    QorMFAppendRef(pShape, &XPsShape::m_Uniforms, pInstance.Get());
}

// Handles the whole shape itself and does not look at the mode. The streams are converted first,
// because the uniforms set afterwards are built from the centres and scales this yields.
HRESULT PsShapeMethod(XActionBase*, XContainer* pCtr)
{
    XPsShape* pShape = static_cast<XPsShape*>(pCtr);
    XPsGeoSet* pGeo = QorDynamicCast<XPsGeoSet>(pShape->m_pGeometry.Get());
    if (!pGeo)
        return S_OK;
    // Forcing -1 to 1 gives the centre 0 and the scale 1/32766 whatever the data holds. One number
    // is therefore enough to undo it, where positions and texture coordinates need a measured
    // centre and scale per component.
    static const float c_aUnitRange[2] = {-1.0f, 1.0f};
    StreamQuant position, tex1, tex2, normal, weights;
    for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
    {
        auto* pStream = QorDynamicCast<XPsVertexDataSet>(pGeo->m_VertexData.Elements<XContainer*>()[i]);
        if (!pStream)
            continue;
        const XString& name = pStream->m_strPsParameterName;
        // Tangents and binormals are quantised over the same fixed range as normals, so their
        // scale would be the same number and their record is dropped.
        StreamQuant ignored;
        if (name == "INvert.Position")
            QuantiseStream(pStream, nullptr, &position);
        else if (name == "INvert.TexCoord1")
            QuantiseStream(pStream, nullptr, &tex1);
        else if (name == "INvert.TexCoord2")
            QuantiseStream(pStream, nullptr, &tex2);
        else if (name == "INvert.Normal")
            QuantiseStream(pStream, c_aUnitRange, &normal);
        else if (name == "INvert.Tangent" || name == "INvert.Binormal")
            QuantiseStream(pStream, c_aUnitRange, &ignored);
        else if (name == "INvert.skinWeights")
            QuantiseStream(pStream, c_aUnitRange, &weights);
    }
    XPsShaderInstance* pShader = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
    if (!pShader)
        return S_OK;
    // The shared shader instance is only asked whether it has the parameter; nothing is written to
    // it.
    if (pShader->FindParameter("deQuantValues"))
    {
        // Rows (position scale, 1), (position centre, 0), (texture set 1
        // scale, centre), (texture set 2 scale, centre), stored transposed.
        const float rows[4][4] = {
            {position.aScale[0], position.aScale[1], position.aScale[2], 1.0f},
            {position.aCentre[0], position.aCentre[1], position.aCentre[2], 0.0f},
            {tex1.aScale[0], tex1.aScale[1], tex1.aCentre[0], tex1.aCentre[1]},
            {tex2.aScale[0], tex2.aScale[1], tex2.aCentre[0], tex2.aCentre[1]}};
        float transposed[16];
        // Row r, column c goes to index c * 4 + r. The x of the position centre, row 1 column 0,
        // lands at index 1, and the 1.0 closing the first row at index 12.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                transposed[c * 4 + r] = rows[r][c];
        QorPtr<XUniformMatrix4f> pMatrix(QorCreateInstance<XUniformMatrix4f>());
        if (pMatrix)
        {
            pMatrix->m_strName = "deQuantValues";
            // Copies 64 bytes, so the matrix value must be sixteen contiguous floats.
            std::memcpy(&pMatrix->m_Value, transposed, sizeof(transposed));
            SetShapeUniform(pShape, pMatrix.Get());
        }
    }
    if (pShader->FindParameter("deQuantValues2"))
    {
        QorPtr<XUniformVector4f> pVector(QorCreateInstance<XUniformVector4f>());
        if (pVector)
        {
            pVector->m_strName = "deQuantValues2";
            // The first component of each scale stands for all of them, since the forced range
            // gives every component the same one.
            pVector->m_Value = {normal.aScale[0], weights.aScale[0], 0.0f, 0.0f};
            SetShapeUniform(pShape, pVector.Get());
        }
    }
    return S_OK;
}

// XSkinShape and XIndexedGeoSet have rows of their own beside XShape and XGeoSet because they are
// treated differently. The rows for single sets serve a visit that starts at such a set; inside a
// geometry set the fields are converted directly.
const XMethodBinding c_XGeoquantActionMethods[] = {{&XSkinShape::c_clsid, &SkinShapeMethod, 1, 0},
                                                   {&XShape::c_clsid, &ShapeMethod, 1, 0},
                                                   {&XIndexedGeoSet::c_clsid, &IndexedGeoSetMethod, 1, 0},
                                                   {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
                                                   {&XCoord3fSet::c_clsid, &SetMethod, 1, 0},
                                                   {&XCoord4fSet::c_clsid, &SetMethod, 1, 0},
                                                   {&XColor4ubSet::c_clsid, &SetMethod, 1, 0},
                                                   {&XNormal3fSet::c_clsid, &SetMethod, 1, 0},
                                                   {&XTexCoord2fSet::c_clsid, &SetMethod, 1, 0},
                                                   {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
                                                   {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(XGeoquantAction, XAction, &CLSID_XGeoquantAction, &g_XSAuxUnit)
QOR_ACTION_METHODS(XGeoquantAction, &CLSID_XGeoquantAction, c_XGeoquantActionMethods)
