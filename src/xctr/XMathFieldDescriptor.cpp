/*
 * Sets a single-value math field from an array of floats, and defines the descriptor classes for
 * math kinds. The two macros stamp out those classes; each single-value class hands its component
 * count and a storage mode to the shared base, and SetFromFloats relies on that pair to decide how
 * the floats reach the field. Partial updates read the current value, merge the chosen components
 * and store the whole value again.
 */
#include "xctr/XMathFieldDescriptor.h"

#include <cstring>

#include "xbase/XDebug.h"
#include "xctr/XContainer.h"

// Bit i of uMask selects component i, and pFloats is indexed by component, not packed: mask 4
// takes pFloats[2]. In float mode a partial mask also writes to pFloats, so the array must then be
// writable and hold all m_nComponents entries.
void XSFMathDescriptor::SetFromFloats(XContainer* pCtr, uint32_t uMask, float* pFloats)
{
    // Must come before the mask check: these kinds have 0 components, so uMaxMask would be 0 and
    // no mask could pass.
    if (m_eMode == kMathIgnore)
        return;
    // One bit per component: 3 components give 7, so masks 1 to 7 pass the check below, while 0
    // and 8 fail it.
    uint32_t uMaxMask = (1u << m_nComponents) - 1;
    QOR_CHECK((uMask & uMaxMask) && !(uMask & ~uMaxMask), "(nMask & kMaxMask) && !(nMask & ~kMaxMask)");
    if (!pFloats)
        return;
    // 64 bytes hold the largest float kind, a 4x4 matrix of 16 floats; a kind with more components
    // needs a larger buffer.
    alignas(8) uint8_t aCurrent[64] = {};
    bool bFull = (uMask & uMaxMask) == uMaxMask;
    switch (m_eMode)
    {
    case kMathFloats:
        if (!bFull)
        {
            // SetValue takes a whole value, so components missing from the mask are filled in from
            // the field. With mask 5 of 3, only pFloats[1] is overwritten.
            GetValue(pCtr, aCurrent);
            const float* pCurrent = reinterpret_cast<const float*>(aCurrent);
            for (uint32_t i = 0; i < m_nComponents; ++i)
                if (!(uMask & (1u << i)))
                    pFloats[i] = pCurrent[i];
        }
        SetValue(pCtr, pFloats);
        break;
    case kMathBytes:
        if (!bFull)
            GetValue(pCtr, aCurrent);
        // Values are truncated, not scaled from 0..1: 1.9 stores 1 and 255.0 stores 255. The merge
        // happens in aCurrent, so pFloats stays unchanged here.
        for (uint32_t i = 0; i < m_nComponents; ++i)
            if (uMask & (1u << i))
                aCurrent[i] = static_cast<uint8_t>(static_cast<int32_t>(pFloats[i]));
        SetValue(pCtr, aCurrent);
        break;
    // No conversion: pFloats must point at the packed value itself, not at separate colour
    // channels.
    case kMathPacked:
        SetValue(pCtr, pFloats);
        break;
    case kMathIgnore:
        break;
    }
}

#define QOR_IMPLEMENT_SF_MATH(Self, nComponents, eMode)                                   \
    Self::Self(const XFieldRecord* pRecord) : XSFMathDescriptor(pRecord, nComponents, eMode) {} \
    QOR_IMPLEMENT_ADD_TO_CLASS(Self)
// Multi-value kinds pass no count or mode, as SetFromFloats serves only the single-value classes.
#define QOR_IMPLEMENT_MF(Self) QOR_IMPLEMENT_ADD_TO_CLASS(Self)

// For float kinds the count is the number of floats in the whole value, such as 12 for Matrix43f
// and 6 for BoundBox.
QOR_IMPLEMENT_SF_MATH(XSFVector2fDescriptor, 2, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFVector3fDescriptor, 3, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFVector4fDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFCoord1fDescriptor, 1, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFCoord2fDescriptor, 2, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFCoord3fDescriptor, 3, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFCoord4fDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFNormal2fDescriptor, 2, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFNormal3fDescriptor, 3, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFNormal4fDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFColor1fDescriptor, 1, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFColor2fDescriptor, 2, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFColor3fDescriptor, 3, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFColor4fDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFColor1ubDescriptor, 1, kMathBytes)
QOR_IMPLEMENT_SF_MATH(XSFColor2ubDescriptor, 2, kMathBytes)
QOR_IMPLEMENT_SF_MATH(XSFColor3ubDescriptor, 3, kMathBytes)
QOR_IMPLEMENT_SF_MATH(XSFColor4ubDescriptor, 4, kMathBytes)
QOR_IMPLEMENT_SF_MATH(XSFColor4444Descriptor, 1, kMathPacked)
QOR_IMPLEMENT_SF_MATH(XSFColor1555Descriptor, 1, kMathPacked)
QOR_IMPLEMENT_SF_MATH(XSFMatrix3fDescriptor, 9, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFMatrix4fDescriptor, 16, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFMatrix43fDescriptor, 12, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFBoundSphereDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFBoundBoxDescriptor, 6, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFQuatDescriptor, 4, kMathFloats)
QOR_IMPLEMENT_SF_MATH(XSFFrustumDescriptor, 0, kMathIgnore)
QOR_IMPLEMENT_SF_MATH(XSFRayDescriptor, 0, kMathIgnore)
QOR_IMPLEMENT_MF(XMFVector2fDescriptor)
QOR_IMPLEMENT_MF(XMFVector3fDescriptor)
QOR_IMPLEMENT_MF(XMFVector4fDescriptor)
QOR_IMPLEMENT_MF(XMFVector2sDescriptor)
QOR_IMPLEMENT_MF(XMFVector3sDescriptor)
QOR_IMPLEMENT_MF(XMFVector2bDescriptor)
QOR_IMPLEMENT_MF(XMFVector3bDescriptor)
QOR_IMPLEMENT_MF(XMFCoord1fDescriptor)
QOR_IMPLEMENT_MF(XMFCoord2fDescriptor)
QOR_IMPLEMENT_MF(XMFCoord3fDescriptor)
QOR_IMPLEMENT_MF(XMFCoord4fDescriptor)
QOR_IMPLEMENT_MF(XMFCoord1sDescriptor)
QOR_IMPLEMENT_MF(XMFCoord2sDescriptor)
QOR_IMPLEMENT_MF(XMFCoord3sDescriptor)
QOR_IMPLEMENT_MF(XMFCoord4sDescriptor)
QOR_IMPLEMENT_MF(XMFCoord1bDescriptor)
QOR_IMPLEMENT_MF(XMFCoord2bDescriptor)
QOR_IMPLEMENT_MF(XMFCoord3bDescriptor)
QOR_IMPLEMENT_MF(XMFCoord4bDescriptor)
QOR_IMPLEMENT_MF(XMFNormal2fDescriptor)
QOR_IMPLEMENT_MF(XMFNormal3fDescriptor)
QOR_IMPLEMENT_MF(XMFNormal4fDescriptor)
QOR_IMPLEMENT_MF(XMFNormal2sDescriptor)
QOR_IMPLEMENT_MF(XMFNormal3sDescriptor)
QOR_IMPLEMENT_MF(XMFNormal4sDescriptor)
QOR_IMPLEMENT_MF(XMFNormal2bDescriptor)
QOR_IMPLEMENT_MF(XMFNormal3bDescriptor)
QOR_IMPLEMENT_MF(XMFNormal4bDescriptor)
QOR_IMPLEMENT_MF(XMFColor1fDescriptor)
QOR_IMPLEMENT_MF(XMFColor2fDescriptor)
QOR_IMPLEMENT_MF(XMFColor3fDescriptor)
QOR_IMPLEMENT_MF(XMFColor4fDescriptor)
QOR_IMPLEMENT_MF(XMFColor1ubDescriptor)
QOR_IMPLEMENT_MF(XMFColor2ubDescriptor)
QOR_IMPLEMENT_MF(XMFColor3ubDescriptor)
QOR_IMPLEMENT_MF(XMFColor4ubDescriptor)
QOR_IMPLEMENT_MF(XMFColor4444Descriptor)
QOR_IMPLEMENT_MF(XMFColor1555Descriptor)
QOR_IMPLEMENT_MF(XMFMatrix3fDescriptor)
QOR_IMPLEMENT_MF(XMFMatrix4fDescriptor)
QOR_IMPLEMENT_MF(XMFMatrix43fDescriptor)
QOR_IMPLEMENT_MF(XMFBoundSphereDescriptor)
QOR_IMPLEMENT_MF(XMFBoundBoxDescriptor)
QOR_IMPLEMENT_MF(XMFFrustumDescriptor)
QOR_IMPLEMENT_MF(XMFRayDescriptor)
QOR_IMPLEMENT_MF(XMFQuatDescriptor)
