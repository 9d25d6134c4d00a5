// Data-exchange fields: named values attached to any object at run time.
#include <gtest/gtest.h>

#include "xbase/Rezur.h"
#include "xbase/XDxFieldManager.h"

namespace
{
// A plain heap object to carry values.
class Carrier : public QorObject<IXUnknown, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(Carrier)
    QOR_BEGIN_INTERFACE_MAP(Carrier)
        QOR_INTERFACE_ENTRY(IXUnknown)
    QOR_END_INTERFACE_MAP()
public:
    ~Carrier() override { ++s_nDestroyed; }
    static int s_nDestroyed;
};
int Carrier::s_nDestroyed = 0;

class XDxFieldManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorGetRezur()->RegisterClass(&XDxFieldManager::c_class);
        m_pManager = static_cast<XDxFieldManager*>(
            static_cast<IXDxFieldManager*>(QorGetRezur()->GetSingleton(CLSID_XDxFieldManager)));
        ASSERT_NE(m_pManager, nullptr);
    }
    void TearDown() override
    {
        QorGetRezur()->ReleaseSingleton(CLSID_XDxFieldManager);
        QorGetRezur()->UnregisterClass(&XDxFieldManager::c_class);
        EXPECT_EQ(XDxFieldManager::c_pManager, nullptr);
    }
    static Carrier* NewCarrier()
    {
        Carrier* p = new Carrier;
        p->AddRef();
        return p;
    }
    XDxFieldManager* m_pManager = nullptr;
};
} // namespace

TEST_F(XDxFieldManagerTest, SlotsAreLaidOutInCreationOrder)
{
    IXDxBoolDescriptor* pBool = m_pManager->CreateBoolDescriptor("Visible");
    IXDxInt32Descriptor* pInt = m_pManager->CreateInt32Descriptor("Count");
    ASSERT_TRUE(pBool && pInt);
    EXPECT_EQ(pBool->GetIndex(), 0);
    EXPECT_EQ(pInt->GetIndex(), 1);
    EXPECT_EQ(m_pManager->GetBlockSize(), 8u); // the Int32 slot starts at offset 4
    EXPECT_EQ(pInt->GetSize(), 4u);

    Carrier* pObj = NewCarrier();
    EXPECT_TRUE(pBool->IsEmpty(pObj));
    EXPECT_FALSE(pBool->Get(pObj));
    EXPECT_EQ(pInt->Set(pObj, 42), S_OK);
    EXPECT_NE(pObj->GetDxIndex(), 0u);
    EXPECT_EQ(pInt->Get(pObj), 42);
    EXPECT_FALSE(pBool->IsEmpty(pObj)); // the block now covers the first slot
    EXPECT_FALSE(pBool->Get(pObj));

    Carrier* pOther = NewCarrier();
    EXPECT_FALSE(pInt->Equals(pObj, pOther));
    pInt->Copy(pOther, pObj, nullptr);
    EXPECT_TRUE(pInt->Equals(pObj, pOther));
    pObj->Release();
    pOther->Release();
}

TEST_F(XDxFieldManagerTest, NamesAreUniqueWithoutRegardToCase)
{
    IXDxRefDescriptor* pHandle = m_pManager->CreateRefDescriptor("OpenGLHandle");
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(m_pManager->CreateRefDescriptor("OpenGLHandle"), nullptr);
    EXPECT_EQ(m_pManager->FindDescriptor("openglhandle"), static_cast<IXDxFieldDescriptor*>(pHandle));
    EXPECT_EQ(m_pManager->FindDescriptor("Other"), nullptr);
    EXPECT_EQ(m_pManager->GetDescriptorCount(), 1u);
}

TEST_F(XDxFieldManagerTest, DestroyingAnObjectReleasesItsReferencesAndRecyclesItsIndex)
{
    IXDxRefDescriptor* pRef = m_pManager->CreateRefDescriptor("Handle");
    Carrier* pHeld = NewCarrier();
    Carrier* pObj = NewCarrier();
    pRef->Set(pObj, pHeld);
    EXPECT_EQ(pHeld->QorGetRefCount(), 2u);
    uint32_t nIndex = pObj->GetDxIndex();
    int nDestroyed = Carrier::s_nDestroyed;
    pObj->Release();
    EXPECT_EQ(Carrier::s_nDestroyed, nDestroyed + 1);
    EXPECT_EQ(pHeld->QorGetRefCount(), 1u);

    Carrier* pNext = NewCarrier();
    pRef->Set(pNext, nullptr);
    EXPECT_EQ(pNext->GetDxIndex(), nIndex); // most recently freed first
    pNext->Release();
    pHeld->Release();
}
