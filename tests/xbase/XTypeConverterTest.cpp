// The type converter singleton and its base conversions; the callback
// publisher.
#include <gtest/gtest.h>

#include <cmath>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/Rezur.h"
#include "xbase/XCallbackPublisher.h"
#include "xbase/XTypeConverter.h"

using namespace XBase;

namespace
{
// Every test starts from a newly registered class and a converter holding just the base
// conversions, so a converter one test replaces does not reach the next.
class XTypeConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorGetRezur()->RegisterClass(&XTypeConverter::c_class);
        // The returned pointer is borrowed: the registry keeps the reference, so m_pConverter
        // dangles once ReleaseSingleton lets the object go.
        m_pConverter = static_cast<IXTypeConverter*>(QorGetRezur()->GetSingleton(CLSID_XTypeConverter));
        ASSERT_NE(m_pConverter, nullptr);
        XTypeConverter::RegisterBaseConverters(m_pConverter);
    }
    void TearDown() override
    {
        // The instance goes before its class is unregistered, the reverse of SetUp.
        QorGetRezur()->ReleaseSingleton(CLSID_XTypeConverter);
        QorGetRezur()->UnregisterClass(&XTypeConverter::c_class);
    }
    IXTypeConverter* m_pConverter = nullptr;
};
} // namespace

TEST_F(XTypeConverterTest, OneSingletonWhileHeld)
{
    EXPECT_EQ(QorGetRezur()->GetSingleton(CLSID_XTypeConverter), static_cast<IXUnknown*>(m_pConverter));
    EXPECT_EQ(XTypeConverter::c_class.GetCategory(), QorClass::kCategorySingleton);
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XTypeConverter), S_OK); // only the registry held it
    EXPECT_EQ(XTypeConverter::c_pTheInstance, nullptr);
    IXUnknown* pNew = QorGetRezur()->GetSingleton(CLSID_XTypeConverter); // a new, empty converter
    ASSERT_NE(pNew, nullptr);
    // The old object is gone, so the fixture's pointer must follow the new one. TearDown then
    // releases this second instance.
    m_pConverter = static_cast<IXTypeConverter*>(pNew);
    EXPECT_FALSE(m_pConverter->CanConvert(&Float32TypeInfo::c_instance, &Int32TypeInfo::c_instance));
}

TEST_F(XTypeConverterTest, BaseConversions)
{
    EXPECT_TRUE(m_pConverter->CanConvert(&Float32TypeInfo::c_instance, &Int32TypeInfo::c_instance));
    EXPECT_FALSE(m_pConverter->CanConvert(&Int32TypeInfo::c_instance, &Int32TypeInfo::c_instance));
    EXPECT_FALSE(m_pConverter->CanConvert(&Float32TypeInfo::c_instance, &BooleanTypeInfo::c_instance));

    float f[3] = {-1.5f, 0.7f, 300.0f};
    uint8_t u8[3] = {};
    EXPECT_EQ(m_pConverter->ConvertArray(f, &Float32TypeInfo::c_instance, u8, &Uint8TypeInfo::c_instance, 3), S_OK);
    // Floats are truncated toward zero and the low byte is kept: -1.5 becomes -1, stored as 255;
    // 0.7 becomes 0; 300 becomes 300 - 256 = 44. Nothing is clamped.
    EXPECT_EQ(u8[0], 255);
    EXPECT_EQ(u8[1], 0);
    EXPECT_EQ(u8[2], 44);

    uint32_t uMax = 0xFFFFFFFF;
    float fOut = 0;
    EXPECT_EQ(m_pConverter->Convert(&uMax, &Uint32TypeInfo::c_instance, &fOut, &Float32TypeInfo::c_instance), S_OK);
    // 4294967295 needs 32 significant bits and a float holds 24, so the value rounds up to 2^32.
    EXPECT_EQ(fOut, 4294967296.0f);

    uint8_t bytes[3] = {0, 1, 7};
    // The nines show that every flag is really written; the source value 7 must come out as 1, not
    // as a copied byte.
    uint8_t flags[3] = {9, 9, 9};
    m_pConverter->ConvertArray(bytes, &Uint8TypeInfo::c_instance, flags, &BooleanTypeInfo::c_instance, 3);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 1);

    int32_t a[2] = {5, 6}, b[2] = {};
    // A pair of equal types has no converter, so the call reports E_NOTIMPL, but the result does
    // not mean the destination was left alone.
    EXPECT_EQ(m_pConverter->ConvertArray(a, &Int32TypeInfo::c_instance, b, &Int32TypeInfo::c_instance, 2), E_NOTIMPL);
    EXPECT_EQ(b[1], 6); // copied all the same
}

namespace
{
// Only the address of this function matters below, where it stands in for a converter; no test
// here runs it.
HRESULT Twice(const void*, TypeInfo*, void* pDest, TypeInfo*, uint32_t nCount)
{
    for (uint32_t i = 0; i < nCount; ++i)
        static_cast<int32_t*>(pDest)[i] = 2;
    return S_OK;
}

uint32_t s_uLastPublish = 0;
// Returns 7, which is neither S_OK nor E_FAIL, so the test can tell that Publish hands back the
// callback's own result.
HRESULT Record(uintptr_t a, uintptr_t b)
{
    s_uLastPublish = static_cast<uint32_t>(a + b);
    return 7;
}
} // namespace

TEST_F(XTypeConverterTest, SetConverterReturnsTheOneItReplaces)
{
    XTypeConvertFunc pfnOld = m_pConverter->GetConverter(&Float32TypeInfo::c_instance, &Int32TypeInfo::c_instance);
    ASSERT_NE(pfnOld, nullptr);
    EXPECT_EQ(m_pConverter->SetConverter(&Float32TypeInfo::c_instance, &Int32TypeInfo::c_instance, &Twice), pfnOld);
    EXPECT_EQ(m_pConverter->GetConverter(&Float32TypeInfo::c_instance, &Int32TypeInfo::c_instance), &Twice);
    // No base conversion exists for this pair, so there is nothing to replace and null comes back.
    EXPECT_EQ(m_pConverter->SetConverter(&Int64TypeInfo::c_instance, &Int32TypeInfo::c_instance, &Twice), nullptr);
}

TEST(XCallbackPublisherTest, ForwardsToItsCallback)
{
    XCallbackPublisher* p = static_cast<XCallbackPublisher*>(
        static_cast<IXCallbackPublisher*>(XCallbackPublisher::QorCreate()));
    // This reference is paired with the last Release; the one QorQueryInterface hands out is
    // released on its own.
    p->AddRef();
    EXPECT_EQ(p->Publish(1, 2), E_FAIL);
    p->SetCallback(&Record);
    EXPECT_EQ(p->Publish(3, 4), 7);
    EXPECT_EQ(s_uLastPublish, 7u);
    EXPECT_EQ(*static_cast<const uint32_t*>(p->GetPublisherInfo()), 1u);
    IXPublisher* pPublisher = nullptr;
    EXPECT_EQ(QorQueryInterface(p, &pPublisher), S_OK);
    pPublisher->Release();
    p->Release();
}
