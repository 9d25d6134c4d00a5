/*
 * Gives the computer player's tests their surroundings: class registration before the tests, a
 * land made of solid spans per pixel column, and a task manager for each fixture. A land starts
 * empty, and SetTops or Build then refills every column. The global land factory is null while a
 * land lives and is put back afterwards.
 */
#include "AITestSupport.h"

#include <cmath>

#include "landscape/SpanArray.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
class AIEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const g_pAIEnvironment = ::testing::AddGlobalTestEnvironment(new AIEnvironment);
} // namespace

AITestLand::AITestLand()
{
    m_pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    m_pLand = std::make_unique<BaseLandscape>();
    m_pLand->SetScale(0.5f);
    m_pLand->InitLandscape(false);
    SetTops({});
}

AITestLand::~AITestLand()
{
    // The land is destroyed while the factory is still null, as it was when built.
    m_pLand.reset();
    SetLodLandFactory(m_pFactory);
}

void AITestLand::SetTops(const std::vector<float>& tops)
{
    SpanArray& s = m_pLand->GetCollisionMap();
    s.BeginBuild(uint32_t(kHeight));
    for (int32_t x = 0; x < kWidth; ++x)
    {
        s.NewLine(uint32_t(x));
        const float fTop = x < int32_t(tops.size()) ? tops[size_t(x)] : -1.0f;
        if (fTop < 0.0f)
            continue;
        // The row of world y, as the landscape converts it.
        int32_t r = kHeight - 1 - int32_t(std::floor(fTop * 2.0f + 0.5f));
        // A top of 100 gives row 767 - 200 = 567; 384 gives -1, held at 0 before the unsigned
        // cast.
        r = r < 0 ? 0 : r;
        s.OpenSpan(uint32_t(r));
        s.CloseSpan(uint32_t(kHeight - 1));
    }
}

void AITestLand::Build(const std::function<bool(int32_t, int32_t)>& isSolid)
{
    SpanArray& s = m_pLand->GetCollisionMap();
    s.BeginBuild(uint32_t(kHeight));
    for (int32_t c = 0; c < kWidth; ++c)
    {
        s.NewLine(c);
        bool bOpen = false;
        for (int32_t r = 0; r < kHeight; ++r)
        {
            // Solid rows 3 to 5 open at 3 and close at 6, the first empty row.
            const bool bSolid = isSolid(c, r);
            if (bSolid && !bOpen)
                s.OpenSpan(uint32_t(r));
            else if (!bSolid && bOpen)
                s.CloseSpan(uint32_t(r));
            bOpen = bSolid;
        }
        // A span open at the bottom ends one row past the map.
        if (bOpen)
            s.CloseSpan(uint32_t(kHeight));
    }
}

void AIFixture::SetUp()
{
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetHooks(&m_Hooks);
}

void AIFixture::TearDown()
{
    // The hooks are a member of the fixture, so the manager drops its pointer before they go.
    m_pTaskMan->SetHooks(nullptr);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
}
