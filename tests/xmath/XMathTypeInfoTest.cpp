// Reflection descriptions of the math value types.
#include <gtest/gtest.h>

#include <string>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/XString.h"
#include "xmath/XMathTypeInfo.h"
#include "xmath/XMathUnit.h"
#include "xmath/XVector3.h"

using namespace XMath;

TEST(XMathTypeInfoTest, MatrixFieldsAreNamedAndBackToBack)
{
    uint32_t nCount = 0;
    XBase::FieldInfo** ppFields = XMatrix4fTypeInfo::c_instance.GetFields(&nCount);
    // The count must hold before the loop, which uses it to index the sixteen names.
    ASSERT_EQ(nCount, 16u);
    const char* const names[] = {"m11", "m12", "m13", "m14", "m21", "m22", "m23", "m24",
                                 "m31", "m32", "m33", "m34", "m41", "m42", "m43", "m44"};
    for (uint32_t i = 0; i < nCount; ++i)
    {
        EXPECT_STREQ(ppFields[i]->GetRecord()->pszName, names[i]);
        // Four bytes per element in row order: m21 is index 4 at offset 16, and m44 at offset 60
        // ends exactly at the size of 64.
        EXPECT_EQ(ppFields[i]->GetRecord()->uOffset, i * 4);
        EXPECT_EQ(ppFields[i]->GetRecord()->pType, &XBase::Float32TypeInfo::c_instance);
    }
    // A null count pointer is accepted, and the same array comes back, so callers share it and
    // must not free or change it.
    EXPECT_EQ(XMatrix4fTypeInfo::c_instance.GetFields(nullptr), ppFields); // built once
    EXPECT_EQ(XMatrix4fTypeInfo::c_instance.GetSize(), 64);
    EXPECT_EQ(XMatrix4fTypeInfo::c_instance.GetKindWord(), 0xE793);
    EXPECT_EQ(XMatrix4fTypeInfo::c_instance.GetUnit(), &g_XMathUnit);
}

TEST(XMathTypeInfoTest, PackedLayoutsAndTheirExceptions)
{
    // Packing is checked apart from size, because a size that is a multiple of four does not imply
    // it: the last two rows are 28 bytes and still not packed.
    const struct
    {
        XBase::ValueTypeInfo* pType;
        const char* pszName;
        uint16_t uSize;
        bool bPacked;
    } cases[] = {
        {&XVector3fTypeInfo::c_instance, "Vector3f", 12, true},
        {&XColor4ubTypeInfo::c_instance, "Color4ub", 4, true},
        {&XCoord3sTypeInfo::c_instance, "Coord3s", 6, true},
        {&XBoundBoxTypeInfo::c_instance, "BoundBox", 24, true},
        {&XFrustumTypeInfo::c_instance, "Frustum", 28, false}, // a boolean at the end
        {&XRayTypeInfo::c_instance, "Ray", 28, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.pType->GetName(), c.pszName);
        EXPECT_EQ(c.pType->GetSize(), c.uSize) << c.pszName;
        EXPECT_EQ(c.pType->IsPacked(), c.bPacked) << c.pszName;
    }
    // Type ids follow the table's order.
    EXPECT_LT(XColor1fTypeInfo::c_instance.GetTypeId(), XQuatTypeInfo::c_instance.GetTypeId());
}

TEST(XMathTypeInfoTest, FormatNamesEachMember)
{
    // Whole numbers make the six decimals of the expected text exact.
    XVector3f v = {1, 2, 3};
    XString s;
    EXPECT_EQ(XVector3fTypeInfo::c_instance.Format(&s, &v, 0, nullptr), S_OK);
    EXPECT_STREQ(s, "(x = 1.000000, y = 2.000000, z = 3.000000)");
    // Conversion goes one way: text made by Format cannot be read back through Parse.
    EXPECT_EQ(XVector3fTypeInfo::c_instance.Parse(&v, "1", nullptr), E_NOTIMPL);
}
