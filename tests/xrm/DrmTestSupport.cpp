/*
 * Brings the data resource manager singleton up before each test and takes it down afterwards,
 * with a count of live objects at both ends so that a leak fails the test. SetUp counts before it
 * asks for the manager, and TearDown counts only after End has let it go. A test that needs other
 * table sizes calls Remake, which ends the current manager before it creates the next.
 */
#include "DrmTestSupport.h"

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Exported.h"

XStringTable* MakeTable(const std::vector<std::u16string>& texts)
{
    XStringTable* pTable = QorCreateInstance<XStringTable>();
    pTable->AddRef();
    for (const std::u16string& text : texts)
    {
        pTable->AppendString(text);
        uint32_t nOld = 0;
        // Grows the data by one unit; nOld receives the count before that, which is the index of
        // the new unit.
        QorMFGetWritableData<char16_t>(pTable, &XStringTable::m_StringData, &nOld, 1, kResizeRelative)[nOld] = 0;
    }
    return pTable;
}

uint32_t LiveDrmObjects()
{
    uint32_t n = XStringTable::c_class.GetInstanceCount() + XDataBank::c_class.GetInstanceCount();
    for (XContainerClass* pClass :
         {&XIntResourceDetails::c_class, &XUintResourceDetails::c_class, &XStringResourceDetails::c_class,
          &XFloatResourceDetails::c_class, &XVectorResourceDetails::c_class, &XContainerResourceDetails::c_class,
          &XColorResourceDetails::c_class})
        n += pClass->GetInstanceCount();
    return n;
}

void DrmFixture::SetUp()
{
    m_uLiveBefore = LiveDrmObjects();
    m_pManager = QorGetSingleton<XDataResourceManager>();
    ASSERT_NE(m_pManager, nullptr);
    m_pManager->AddRef();
    ASSERT_EQ(m_pManager->Initialise(), S_OK);
}

void DrmFixture::End()
{
    // Nothing is held if SetUp or Remake failed to get a manager, and TearDown still runs then.
    if (!m_pManager)
        return;
    m_pManager->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XDataResourceManager), S_OK);
    m_pManager = nullptr;
    EXPECT_EQ(XDataResourceManager::c_pInstance, nullptr);
}

void DrmFixture::Remake(const char* pszMaxInstances, const char* pszMaxHooks)
{
    End();
    const XConfigEntry aTable[] = {
        {"DRM.MaxInstances", pszMaxInstances}, {"DRM.MaxHooks", pszMaxHooks}, {nullptr, nullptr}};
    // The table lives on this stack frame, so the old one must be back before the function
    // returns; only the manager's creation sees these values.
    const XConfigEntry* pOld = XConfigDb::SetTable(aTable);
    m_pManager = QorGetSingleton<XDataResourceManager>();
    XConfigDb::SetTable(pOld);
    ASSERT_NE(m_pManager, nullptr);
    m_pManager->AddRef();
    ASSERT_EQ(m_pManager->Initialise(), S_OK);
}

void DrmFixture::TearDown()
{
    End();
    EXPECT_EQ(LiveDrmObjects(), m_uLiveBefore);
}
