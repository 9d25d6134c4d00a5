// Single- and multi-value fields of the math value types. Values are
// written, read and formatted through the value type's reflection; what is
// particular here is setting a value from floats component by component.
#pragma once

#include "xctr/XMFDescriptor.h"

// How SetFromFloats fills a value of k components.
enum XMathFloatMode
{
    kMathFloats, // one float per component, laid out like the value
    kMathBytes,  // each selected component: the float toward zero, low 8 bits
    kMathPacked, // mask 1 only: the array's storage is the packed colour
    kMathIgnore, // frustum and ray fields ignore the call
};

class XSFMathDescriptor : public XSFDescriptor
{
public:
    XSFMathDescriptor(const XFieldRecord* pRecord, uint32_t nComponents, XMathFloatMode eMode)
        : XSFDescriptor(pRecord), m_nComponents(nComponents), m_eMode(eMode)
    {
    }
    void SetFromFloats(XContainer* pCtr, uint32_t uMask, float* pFloats) override;
    // Not supported for math values: returns 0 and changes nothing.
    HRESULT SetFromText(const char* pszText, XContainer* pCtr) override { return S_OK; }
    // The components a value has (3 for a 3-vector, 16 for a 4x4 matrix).
    uint32_t GetComponentCount() const { return m_nComponents; }

private:
    uint32_t m_nComponents;
    XMathFloatMode m_eMode;
};

#define QOR_DECLARE_SF_MATH(Self)                                                           \
    class Self : public XSFMathDescriptor                                                   \
    {                                                                                       \
    public:                                                                                 \
        explicit Self(const XFieldRecord* pRecord);                                         \
        static Self* AddToClass(const XFieldRecord* pRecord, XContainerClass* pClass);     \
    }
QOR_DECLARE_SF_MATH(XSFVector2fDescriptor);
QOR_DECLARE_SF_MATH(XSFVector3fDescriptor);
QOR_DECLARE_SF_MATH(XSFVector4fDescriptor);
QOR_DECLARE_SF_MATH(XSFCoord1fDescriptor);
QOR_DECLARE_SF_MATH(XSFCoord2fDescriptor);
QOR_DECLARE_SF_MATH(XSFCoord3fDescriptor);
QOR_DECLARE_SF_MATH(XSFCoord4fDescriptor);
QOR_DECLARE_SF_MATH(XSFNormal2fDescriptor);
QOR_DECLARE_SF_MATH(XSFNormal3fDescriptor);
QOR_DECLARE_SF_MATH(XSFNormal4fDescriptor);
QOR_DECLARE_SF_MATH(XSFColor1fDescriptor);
QOR_DECLARE_SF_MATH(XSFColor2fDescriptor);
QOR_DECLARE_SF_MATH(XSFColor3fDescriptor);
QOR_DECLARE_SF_MATH(XSFColor4fDescriptor);
QOR_DECLARE_SF_MATH(XSFColor1ubDescriptor);
QOR_DECLARE_SF_MATH(XSFColor2ubDescriptor);
QOR_DECLARE_SF_MATH(XSFColor3ubDescriptor);
QOR_DECLARE_SF_MATH(XSFColor4ubDescriptor);
QOR_DECLARE_SF_MATH(XSFColor4444Descriptor);
QOR_DECLARE_SF_MATH(XSFColor1555Descriptor);
QOR_DECLARE_SF_MATH(XSFMatrix3fDescriptor);
QOR_DECLARE_SF_MATH(XSFMatrix4fDescriptor);
QOR_DECLARE_SF_MATH(XSFMatrix43fDescriptor);
QOR_DECLARE_SF_MATH(XSFBoundSphereDescriptor);
QOR_DECLARE_SF_MATH(XSFBoundBoxDescriptor);
QOR_DECLARE_SF_MATH(XSFQuatDescriptor);
QOR_DECLARE_SF_MATH(XSFFrustumDescriptor);
QOR_DECLARE_SF_MATH(XSFRayDescriptor);

// Multi-value math fields are plain multi-value fields bound to the value
// type of the same name.
QOR_DECLARE_MF(XMFVector2fDescriptor);
QOR_DECLARE_MF(XMFVector3fDescriptor);
QOR_DECLARE_MF(XMFVector4fDescriptor);
QOR_DECLARE_MF(XMFVector2sDescriptor);
QOR_DECLARE_MF(XMFVector3sDescriptor);
QOR_DECLARE_MF(XMFVector2bDescriptor);
QOR_DECLARE_MF(XMFVector3bDescriptor);
QOR_DECLARE_MF(XMFCoord1fDescriptor);
QOR_DECLARE_MF(XMFCoord2fDescriptor);
QOR_DECLARE_MF(XMFCoord3fDescriptor);
QOR_DECLARE_MF(XMFCoord4fDescriptor);
QOR_DECLARE_MF(XMFCoord1sDescriptor);
QOR_DECLARE_MF(XMFCoord2sDescriptor);
QOR_DECLARE_MF(XMFCoord3sDescriptor);
QOR_DECLARE_MF(XMFCoord4sDescriptor);
QOR_DECLARE_MF(XMFCoord1bDescriptor);
QOR_DECLARE_MF(XMFCoord2bDescriptor);
QOR_DECLARE_MF(XMFCoord3bDescriptor);
QOR_DECLARE_MF(XMFCoord4bDescriptor);
QOR_DECLARE_MF(XMFNormal2fDescriptor);
QOR_DECLARE_MF(XMFNormal3fDescriptor);
QOR_DECLARE_MF(XMFNormal4fDescriptor);
QOR_DECLARE_MF(XMFNormal2sDescriptor);
QOR_DECLARE_MF(XMFNormal3sDescriptor);
QOR_DECLARE_MF(XMFNormal4sDescriptor);
QOR_DECLARE_MF(XMFNormal2bDescriptor);
QOR_DECLARE_MF(XMFNormal3bDescriptor);
QOR_DECLARE_MF(XMFNormal4bDescriptor);
QOR_DECLARE_MF(XMFColor1fDescriptor);
QOR_DECLARE_MF(XMFColor2fDescriptor);
QOR_DECLARE_MF(XMFColor3fDescriptor);
QOR_DECLARE_MF(XMFColor4fDescriptor);
QOR_DECLARE_MF(XMFColor1ubDescriptor);
QOR_DECLARE_MF(XMFColor2ubDescriptor);
QOR_DECLARE_MF(XMFColor3ubDescriptor);
QOR_DECLARE_MF(XMFColor4ubDescriptor);
QOR_DECLARE_MF(XMFColor4444Descriptor);
QOR_DECLARE_MF(XMFColor1555Descriptor);
QOR_DECLARE_MF(XMFMatrix3fDescriptor);
QOR_DECLARE_MF(XMFMatrix4fDescriptor);
QOR_DECLARE_MF(XMFMatrix43fDescriptor);
QOR_DECLARE_MF(XMFBoundSphereDescriptor);
QOR_DECLARE_MF(XMFBoundBoxDescriptor);
QOR_DECLARE_MF(XMFFrustumDescriptor);
QOR_DECLARE_MF(XMFRayDescriptor);
QOR_DECLARE_MF(XMFQuatDescriptor);
