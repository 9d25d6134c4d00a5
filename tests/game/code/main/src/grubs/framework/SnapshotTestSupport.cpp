/*
 * Drives a small deterministic game whose state depends on the input channels, the logic random
 * stream and the clock. In each step the hooks first let the replay play, then fill g_TestInput
 * from the replay or the script, and the movers read it when the tree is walked. The fixture wires
 * movers, hooks, parts and replay manager together, and hashes the result so that two runs can be
 * compared.
 */
#include "SnapshotTestSupport.h"

#include <cstring>

#include "grubs/framework/Dictionary.h"
#include "xapp/TaskManager.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

std::array<float, kTestChannels> g_TestInput = {};

QOR_IMPLEMENT_CLASS(Mover, TaskObject, nullptr, nullptr)

int32_t Mover::LogicalUpdate(uint32_t uClock)
{
    // Each product is truncated before the subtraction: inputs 0.5 and 0.5 give 4 - 1 = 3.
    m_Data.m_Position += static_cast<int32_t>(g_TestInput[0] * 8) - static_cast<int32_t>(g_TestInput[1] * 3);
    // The extra draw happens only above 0.5, so input also shifts the random stream for every
    // later draw.
    if (g_TestInput[2] > 0.5f)
        m_Data.m_Rolls = m_Data.m_Rolls * 31 + static_cast<uint32_t>(QorLogicRandInt(1000));
    m_Data.m_Rolls ^= QorLogicRand();
    m_Data.m_Clock = uClock;
    return 1;
}

uint32_t Mover::SaveData(uint8_t* pDest)
{
    // The base class's bytes come first; LoadData must read in the same order.
    uint32_t n = TaskObject::SaveData(pDest);
    std::memcpy(pDest + n, &m_Data, sizeof(m_Data));
    return n + sizeof(m_Data);
}

uint32_t Mover::LoadData(const uint8_t* pSource)
{
    uint32_t n = TaskObject::LoadData(pSource);
    std::memcpy(&m_Data, pSource + n, sizeof(m_Data));
    return n + sizeof(m_Data);
}

uint32_t FakeParts::SaveLandscape(uint8_t* pDest, uint32_t uCapacity)
{
    // Uses less than it asked for, as a landscape that compresses would.
    uint32_t n = static_cast<uint32_t>(m_Land.size());
    if (n > uCapacity)
        return 0;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(pDest, m_Land.data(), n);
    m_Log.push_back("save:land");
    return n;
}

HRESULT FakeParts::Put(StreamWriter& w, const std::string& part, const std::string& text)
{
    m_Log.push_back("save:" + part);
    uint32_t n = static_cast<uint32_t>(text.size());
    HRESULT hr = w.SaveEndian32(&n);
    return XSUCCEEDED(hr) ? w.WriteBytes(text.data(), n) : hr;
}

HRESULT FakeParts::Get(StreamReader& r, const std::string& part, std::string& text)
{
    m_Log.push_back("load:" + part);
    uint32_t n = 0;
    HRESULT hr = r.LoadEndian32(&n);
    // The length is checked before it sizes the string, and text changes only once all bytes are
    // read.
    if (XFAILED(hr) || n > 4096)
        return E_FAIL;
    std::string s(n, '\0');
    if (XFAILED(hr = r.ReadBytes(s.data(), n)))
        return hr;
    text = s;
    return S_OK;
}

void ReplayStepHooks::ReplayPlayStep()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->PlayStep();
}

void ReplayStepHooks::LogicalGuiInputUpdate(uint32_t)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    if (pReplay && pReplay->GetMode() == ReplayMan::kMode_Playback)
    {
        // Playback returns before the script and the recording, so replayed values are not
        // recorded again.
        for (uint32_t c = 0; c < kTestChannels; ++c)
            g_TestInput[c] = pReplay->GetSourceValue(c);
        return;
    }
    if (m_uStep < m_Script.size())
        g_TestInput = m_Script[m_uStep];
    if (pReplay)
        for (uint32_t c = 0; c < kTestChannels; ++c)
            pReplay->RecordInputChange(c, g_TestInput[c]);
}

void ReplayStepHooks::ReplayEndStep()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->EndStep();
    // Counts during playback too, so a script resumes at the current step, not where it left off.
    ++m_uStep;
}

void SnapshotFixture::SetUp()
{
    GameTreeFixture::SetUp();
    g_TestInput = {};
    QorSeedLogicRand(12345);
    for (int i = 0; i < 3; ++i)
    {
        Mover* pMover = static_cast<Mover*>(Mover::QorCreate());
        pMover->m_Data.m_Position = i * 100;
        m_pTaskMan->AddChild(m_pRoot, pMover);
        m_Movers.push_back(pMover);
    }
    m_pTaskMan->SetHooks(&m_Hooks);
    DataSnapshot::SetParts(&m_Parts);
    m_pReplay = static_cast<ReplayMan*>(ReplayMan::QorCreate());
    m_pReplay->AddRef();
    m_pReplay->SetHooks(&m_ReplayHooks);
    Dictionary::Shutdown();
}

void SnapshotFixture::TearDown()
{
    m_pReplay->Release();
    // m_Parts and m_Hooks are members of the fixture, so the pointers to them are cleared before
    // it is destroyed.
    DataSnapshot::SetParts(nullptr);
    m_pTaskMan->SetHooks(nullptr);
    Dictionary::Shutdown();
    GameTreeFixture::TearDown();
}

void SnapshotFixture::Step()
{
    uint32_t uBefore = m_pTaskMan->GetLogicalTotal();
    Frame(m_uTime);
    m_uTime += 33;
    // Time advances by one 33 ms period per call, so exactly one logical step must have run.
    ASSERT_EQ(m_pTaskMan->GetLogicalTotal(), uBefore + 33);
}

std::vector<uint8_t> SnapshotFixture::TreeBytes()
{
    std::vector<uint8_t> bytes(m_pTaskMan->GetTreeStateSize());
    EXPECT_EQ(m_pTaskMan->SaveState(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
}

uint32_t SnapshotFixture::StateHash()
{
    std::vector<uint8_t> bytes = TreeBytes();
    uint32_t auRand[5];
    QorGetLogicRandState(auRand);
    // Appending the random state tells apart equal trees whose next draws would differ.
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(auRand), reinterpret_cast<uint8_t*>(auRand) + sizeof(auRand));
    return DataSnapshot::Crc32(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
