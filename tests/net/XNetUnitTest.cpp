/*
 * Checks that the network unit can be found by name, that its classes are registered under it and
 * can be created, and that its log getters answer. The class registry has to be initialised after
 * the classes are registered and before FindClass or CreateInstance is used.
 */
#include <gtest/gtest.h>

#include "net/XIp4Address.h"
#include "net/XNetUnit.h"
#include "net/XTcpConnection.h"
#include "support/UnitLogCheck.h"
#include "xbase/QorClass.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"

TEST(XNetUnitTest, UnitClassesAndLogGetters)
{
    EXPECT_EQ(QorFindUnit("XNet"), &g_XNetUnit);
    QorClassManager::Shutdown();
    RegisterXNetClasses();
    ASSERT_EQ(QorClassManager::Initialise(), S_OK);
    for (const char* pszClass : {"XTcpConnection", "XIp4Address"})
    {
        QorClass* pClass = QorClassManager::FindClass(pszClass);
        ASSERT_NE(pClass, nullptr) << pszClass;
        EXPECT_EQ(pClass->GetClassUnit(), &g_XNetUnit) << pszClass;
    }
    // Registered, both are made by class GUID through the registry.
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XTcpConnection);
    ASSERT_NE(pUnk, nullptr);
    // The created object is given its first reference here, so the Release that follows ends it.
    // New below already returns a reference, which is why the address needs no AddRef.
    pUnk->AddRef();
    pUnk->Release();
    XIp4Address* pAddress = XIp4Address::New();
    EXPECT_EQ(pAddress->GetClass(), &XIp4Address::c_class);
    pAddress->Release();
    QorClassManager::Shutdown();

    ExpectUnitLogGetters(&g_XNetUnit, {&XNet::QorGetInfoStream, &XNet::QorGetDebugStream, &XNet::QorGetWarningStream,
                                       &XNet::QorGetErrorStream});
}
