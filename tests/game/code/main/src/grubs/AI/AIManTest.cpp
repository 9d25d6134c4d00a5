#include <gtest/gtest.h>

#include <cstring>

#include "grubs/AI/AIIds.h"
#include "grubs/AI/AIMan.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"

namespace
{

// The round makes the manager by its class name and keeps it as a task
// child; its update plays nothing yet and asks for the next step.
TEST(AIMan, IsMadeByItsClassAsATaskChild)
{
    const QorClass* pClass = QorGetRezur()->ResolveClassByName("AIMan");
    ASSERT_NE(pClass, nullptr);
    ASSERT_NE(pClass->GetClassGuid(), nullptr);
    EXPECT_EQ(std::memcmp(pClass->GetClassGuid(), &CLSID_AIMan, sizeof(GUID)), 0);
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(*pClass->GetClassGuid());
    ASSERT_NE(pUnknown, nullptr);
    TaskObject* pObject = dynamic_cast<TaskObject*>(pUnknown);
    ASSERT_NE(pObject, nullptr);
    EXPECT_STREQ(pObject->GetClass()->GetClassName(), "AIMan");
    EXPECT_EQ(AIMan::GetInstance(), pObject);
    EXPECT_EQ(pObject->LogicalUpdate(0), 33);
    pObject->AddRef();
    pObject->Release();
    EXPECT_EQ(AIMan::GetInstance(), nullptr);
}
} // namespace
