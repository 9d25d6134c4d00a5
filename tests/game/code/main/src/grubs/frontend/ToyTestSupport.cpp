/*
 * Builds and tears down a small task tree for toy tests and drives it by a hand-kept clock. Test
 * code goes into Root's m_Body through InStep, and Step advances the clock until a logical update
 * takes that body out and runs it.
 */
#include "ToyTestSupport.h"

#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "grubs/frontend/ToyPositioned.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"

namespace ToyTest
{
QOR_IMPLEMENT_CLASS(Root, TaskObject, nullptr, nullptr)

int32_t Root::LogicalUpdate(uint32_t)
{
    if (m_Body)
    {
        // Emptied before the call, so InStep sees the body as taken and a body may store a
        // follow-up for a later update without it being wiped.
        std::function<void()> body = std::move(m_Body);
        m_Body = nullptr;
        body();
    }
    return 33;
}

void ToyTaskFixture::SetUp()
{
    Script::Datum::Init();
    Trackable::ResetRegistry();
    m_pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
    m_pEngine->AddRef();
    ASSERT_EQ(m_pEngine->Init(), S_OK);
    m_pEngine->SetSplitMode(true);
    m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    m_pTaskMan->AddRef();
    m_pEngine->AddTask(m_pTaskMan);
    m_pRoot = static_cast<Root*>(Root::QorCreate());
    m_pTaskMan->SetRoot(m_pRoot);
    m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pGroups->AddRef();
    ToyMan::ClearLastLayer();
    ToySetCurrentPeep(0);
    m_uTime = 0;
}

void ToyTaskFixture::TearDown()
{
    ToyMoody::SetStepObserver(nullptr);
    // The toy manager goes while the task tree, groups and dictionary still stand.
    ToyMan::Destroy();
    ToySetLinks(ToyLinks());
    m_pTaskMan->RemoveChildren(m_pRoot);
    m_pTaskMan->SetRoot(nullptr);
    m_pEngine->Shutdown();
    m_pEngine->Release();
    m_pTaskMan->Release();
    m_pGroups->Release();
    EXPECT_EQ(ResourceGroupMoods::GetCurrentAction(), nullptr);
    Dictionary::Shutdown();
    Script::Datum::Term();
}

void ToyTaskFixture::Read(const std::string& body)
{
    const std::string text = "G = {\n" + body + "}\n";
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "toys");
    // A failed assertion leaves only this helper; the calling test carries on without the groups.
    ASSERT_NE(pRoot, nullptr);
    ResourceGroupMan::ReadGroups("scripts:/", pRoot);
    pRoot->Release();
}

ToyMan* ToyTaskFixture::FrontEnd()
{
    LogicalScope logical;
    return ToyMan::CreateFrontEnd();
}

ToyMan* ToyTaskFixture::InGame(const char* pszName)
{
    LogicalScope logical;
    return ToyMan::CreateInGame(pszName);
}

void ToyTaskFixture::Step()
{
    // The clock is cumulative: three steps after SetUp it reads 99.
    m_uTime += 33;
    m_pEngine->Update(&m_uTime);
}

void ToyTaskFixture::Steps(uint32_t n)
{
    for (uint32_t u = 0; u < n; ++u)
        Step();
}

void ToyTaskFixture::InStep(std::function<void()> body)
{
    m_pRoot->m_Body = std::move(body);
    // An update may not come on the first step, so up to eight are tried, stopping once the body
    // is taken. An empty body takes no step and passes.
    for (int i = 0; i < 8 && m_pRoot->m_Body; ++i)
        Step();
    EXPECT_FALSE(m_pRoot->m_Body) << "no logical step ran";
}

ToyBase* ToyTaskFixture::Find(const char* pszId)
{
    // A fresh cursor each call, so repeated calls do not walk on to further matches.
    uint32_t uCursor = 0;
    return ToyMan::GetInstance()->FindNextToy(&uCursor, pszId, false);
}
} // namespace ToyTest
