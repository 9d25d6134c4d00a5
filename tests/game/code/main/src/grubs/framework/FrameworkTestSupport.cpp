/*
 * Backs the framework tests with task objects that log their updates and a fixture that drives a
 * game task manager through the engine's. SetUp builds the chain from engine to task manager to
 * root, and the tests then step it frame by frame. Entries go to one global log, which is cleared
 * at both ends of a test. Code that must run inside an update is carried there by a temporary
 * runner task.
 */
#include "FrameworkTestSupport.h"

#include <cstring>
#include <new>

#include "grubs/framework/GameState.h"


std::vector<std::string> g_FrameworkLog;

// Rebuilds the singleton in its own storage, so pointers from GetInstance keep the same address.
void ResetGameStateForTest()
{
    GameState* pState = GameState::GetInstance();
    pState->~GameState();
    new (pState) GameState();
}

QOR_IMPLEMENT_CLASS(LoggingObject, TaskObject, nullptr, nullptr)

namespace
{
// Runs each body once, in the first update of its kind.
class UpdateRunner : public TaskObject
{
    QOR_DECLARE_CLASS(UpdateRunner)
public:
    std::function<void()> m_Logical;
    std::function<void()> m_Graphical;
    int32_t LogicalUpdate(uint32_t) override { return Run(m_Logical); }
    int32_t GraphicalUpdate(uint32_t) override { return Run(m_Graphical); }

private:
    static int32_t Run(std::function<void()>& rBody)
    {
        if (rBody)
            rBody();
        // Emptying the body makes it run once and also tells RunIn's loop that it has run.
        rBody = nullptr;
        return 1;
    }
};
QOR_IMPLEMENT_CLASS(UpdateRunner, TaskObject, nullptr, nullptr)

void RunIn(TaskMan* pTaskMan, TaskObject* pRoot, const std::function<void(uint32_t)>& frame,
           std::function<void()> UpdateRunner::*pBody, std::function<void()> body)
{
    UpdateRunner* pRunner = static_cast<UpdateRunner*>(UpdateRunner::QorCreate());
    pRunner->*pBody = std::move(body);
    pTaskMan->AddChild(pRoot, pRunner);
    // Clock values 0, 33, up to 198 give at most seven frames; the loop ends early once the body
    // is cleared.
    for (uint32_t t = 0; t < 200 && pRunner->*pBody; t += 33)
        frame(t);
    EXPECT_FALSE(pRunner->*pBody) << "the update did not run";
}
} // namespace

int32_t LoggingObject::LogicalUpdate(uint32_t uClock)
{
    ++m_uUpdates;
    g_FrameworkLog.push_back(m_Name + ":L@" + std::to_string(uClock));
    // Comes after the log entry and touches no member afterwards, since the object removed may be
    // this one.
    if (m_pRemoveFrom)
        TaskMan::GetInstance()->RemoveChild(m_pRemoveFrom, m_pRemoveWhom ? m_pRemoveWhom : this);
    return 1;
}

int32_t LoggingObject::GraphicalUpdate(uint32_t uClock)
{
    g_FrameworkLog.push_back(m_Name + ":G@" + std::to_string(uClock));
    return 1;
}

void LoggingObject::Shutdown()
{
    g_FrameworkLog.push_back(m_Name + ":S");
}

uint32_t LoggingObject::SaveData(uint8_t* pDest)
{
    // The base part goes first and its returned size is the offset: one base byte and three of
    // m_Data return 4, matching GetDataSize.
    uint32_t n = TaskObject::SaveData(pDest);
    if (!m_Data.empty())
        std::memcpy(pDest + n, m_Data.data(), m_Data.size());
    return n + static_cast<uint32_t>(m_Data.size());
}

// The length is not stored in the snapshot, so m_Data must already have the saved size before
// loading.
uint32_t LoggingObject::LoadData(const uint8_t* pSource)
{
    uint32_t n = TaskObject::LoadData(pSource);
    if (!m_Data.empty())
        std::memcpy(m_Data.data(), pSource + n, m_Data.size());
    return n + static_cast<uint32_t>(m_Data.size());
}

void GameTreeFixture::SetUp()
{
    g_FrameworkLog.clear();
    m_pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
    m_pEngine->AddRef();
    ASSERT_EQ(m_pEngine->Init(), S_OK);
    m_pEngine->SetSplitMode(true);
    m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    m_pTaskMan->AddRef();
    m_pEngine->AddTask(m_pTaskMan);
    m_pRoot = static_cast<LoggingObject*>(LoggingObject::QorCreate());
    m_pRoot->m_Name = "root";
    m_pTaskMan->SetRoot(m_pRoot);
}

void GameTreeFixture::TearDown()
{
    // Children go while the root is still attached and both managers are alive; the references
    // taken in SetUp are dropped last.
    m_pTaskMan->RemoveChildren(m_pRoot);
    m_pTaskMan->SetRoot(nullptr);
    m_pEngine->Shutdown();
    m_pEngine->Release();
    m_pTaskMan->Release();
    g_FrameworkLog.clear();
}

LoggingObject* GameTreeFixture::Make(const char* pszName, TaskObject* pParent)
{
    LoggingObject* pObj = static_cast<LoggingObject*>(LoggingObject::QorCreate());
    pObj->m_Name = pszName;
    if (pParent)
        m_pTaskMan->AddChild(pParent, pObj);
    return pObj;
}

void GameTreeFixture::InLogicalUpdate(std::function<void()> body)
{
    RunIn(m_pTaskMan, m_pRoot, [this](uint32_t t) { Frame(t); }, &UpdateRunner::m_Logical, std::move(body));
}

void GameTreeFixture::InGraphicalUpdate(std::function<void()> body)
{
    RunIn(m_pTaskMan, m_pRoot, [this](uint32_t t) { Frame(t); }, &UpdateRunner::m_Graphical, std::move(body));
}
