// The user manager over the translator's sources, with a recording GUI, a
// fake platform (pages sent are kept, pages to receive are queued, gamers
// are listed) and a fixed start for the free-user and free-pad searches:
// the first GUI user found is 0 and the first pad number 0.
#pragma once

#include <cstring>
#include <deque>
#include <vector>

#include "TranslatorFixture.h"
#include "grubs/Input/UserMan.h"
#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

// Replaces the user manager's GUI and platform with recorders, so a test can drive input through
// the translator's sources and read back what came out. Input set on a source passes through a
// player's binder during an update and lands in a GUI table, in attached targets, or as a page
// kept by the platform. The GUI recorder is static because its link is made of plain function
// pointers, so it has to be emptied before every test. The fixture connects the recorders before
// the manager starts and disconnects them after it stops.
struct RecordingGui
{
    // Indexed by GUI user first and channel second; a GUI user's number can differ from the
    // player's index.
    static inline float s_afInput[UserMan::kMaxGuiUsers][InputSystem::kChannelLimit] = {};
    static inline bool s_abEnabled[UserMan::kMaxGuiUsers] = {};
    static inline std::vector<uint32_t> s_Analog;
    // Counts single-channel writes, so a test can tell a rewritten value from one that was merely
    // left in place.
    static inline uint32_t s_uWrites = 0;

    static void Reset()
    {
        std::memset(s_afInput, 0, sizeof(s_afInput));
        std::memset(s_abEnabled, 0, sizeof(s_abEnabled));
        s_Analog.clear();
        s_uWrites = 0;
    }
    // The lambdas capture nothing, which lets them become function pointers. The all-channels
    // entry pfnSetInputs is left unset, so the manager writes one channel at a time and s_uWrites
    // grows by one for each.
    static UserManGuiLink Link()
    {
        UserManGuiLink link;
        link.pfnSetInput = [](uint32_t u, uint32_t c, float f) {
            s_afInput[u][c] = f;
            ++s_uWrites;
        };
        link.pfnEnableUser = [](uint32_t u, bool b) { s_abEnabled[u] = b; };
        link.pfnSetAnalogChannel = [](uint32_t c) { s_Analog.push_back(c); };
        return link;
    }
};

class FakePlatform : public UserManPlatform
{
public:
    // Both forms get their fields here, before any page is made from them; the setters in PadPage
    // use these same field names.
    FakePlatform()
        : m_Connection(new XPlatform::DataFormImpl("ControllerConnection", "Test")),
          m_PadBinding(new XPlatform::DataFormImpl("TEMPORARY_PadBinding", "Test"))
    {
        m_Connection->AddField("GamerCode", XPlatform::kClassId_Uint64);
        m_Connection->AddField("Connected", XPlatform::kClassId_Bool);
        m_Connection->AddField("Reassigned", XPlatform::kClassId_Bool);
        m_Connection->AddField("Arg", XPlatform::kClassId_Sint32);
        m_PadBinding->AddField("GamerCode", XPlatform::kClassId_Uint64);
        m_PadBinding->AddField("Operation", XPlatform::kClassId_String);
        m_PadBinding->AddField("PadIndex", XPlatform::kClassId_Uint32);
        m_PadBinding->AddField("InvitePending", XPlatform::kClassId_Bool);
    }
    XPlatform::Handle<XPlatform::DataPageImpl> CreatePage(const char* pszForm) override
    {
        // ControllerConnection is the one form served here; any other name gives an empty handle.
        if (std::strcmp(pszForm, "ControllerConnection") == 0)
            return XPlatform::Handle<XPlatform::DataPageImpl>(new XPlatform::DataPageImpl(m_Connection.Get()));
        return {};
    }
    // Storing the handle keeps the page alive, so its fields can still be read after the manager
    // has let go of it.
    void Send(XPlatform::Handle<XPlatform::DataPageImpl>& rPage) override { m_Sent.push_back(rPage); }
    bool Receive(const char* pszForm, XPlatform::Handle<XPlatform::DataPageImpl>& rPage) override
    {
        // Pages leave in the order they were delivered. When false is returned, rPage is left as
        // it was.
        if (std::strcmp(pszForm, "TEMPORARY_PadBinding") != 0 || m_Inbox.empty())
            return false;
        rPage = m_Inbox.front();
        m_Inbox.pop_front();
        return true;
    }
    std::vector<XPlatform::Handle<XPlatform::GamerImpl>> GetGamers() override { return m_Gamers; }

    XPlatform::Handle<XPlatform::DataPageImpl> PadPage(uint64_t uCode, const char* pszOperation, uint32_t uPad,
                                                       bool bInvite)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page(new XPlatform::DataPageImpl(m_PadBinding.Get()));
        page->SetUint64("GamerCode", uCode);
        page->MustSetText("Operation", pszOperation);
        page->SetUint32("PadIndex", uPad);
        page->SetBool("InvitePending", bInvite);
        return page;
    }
    // Only queues the page; nothing happens until the manager next asks for one through Receive.
    void Deliver(uint64_t uCode, const char* pszOperation, uint32_t uPad, bool bInvite)
    {
        m_Inbox.push_back(PadPage(uCode, pszOperation, uPad, bInvite));
    }
    // The returned handle and the listed one refer to the same gamer, so tests can compare gamers
    // by pointer.
    XPlatform::Handle<XPlatform::GamerImpl> AddGamer(uint64_t uCode)
    {
        XPlatform::Handle<XPlatform::GamerImpl> gamer(new XPlatform::GamerImpl(nullptr, uCode, "Gamer", {}));
        m_Gamers.push_back(gamer);
        return gamer;
    }

    XPlatform::Handle<XPlatform::DataFormImpl> m_Connection;
    XPlatform::Handle<XPlatform::DataFormImpl> m_PadBinding;
    std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> m_Sent;
    std::deque<XPlatform::Handle<XPlatform::DataPageImpl>> m_Inbox;
    std::vector<XPlatform::Handle<XPlatform::GamerImpl>> m_Gamers;
};

// A target that keeps the last value of each channel and counts writes.
class RecordingTarget : public InputTarget
{
public:
    void SetInput(int32_t nChannel, float fValue) override
    {
        // A channel out of range is not stored, but the call is still counted below.
        if (nChannel >= 0 && nChannel < static_cast<int32_t>(InputSystem::kChannelLimit))
            m_afValues[nChannel] = fValue;
        ++m_uWrites;
    }
    float m_afValues[InputSystem::kChannelLimit] = {};
    uint32_t m_uWrites = 0;
};

class UserManFixture : public TranslatorFixture
{
protected:
    // Static so that the captureless lambda in SetUp can read it; a test may change it after
    // SetUp, which puts it back to 34 for the next one.
    static inline uint32_t s_uSearchStart = 34; // 34 % 5 = 4, 34 % 7 = 6: both searches begin at 0

    void SetUp() override
    {
        TranslatorFixture::SetUp();
        // Must come before UserMan::Init, which reports the analogue channels through the link; a
        // later reset would wipe them.
        RecordingGui::Reset();
        s_uSearchStart = 34;
        UserMan::SetGuiLink(RecordingGui::Link());
        UserMan::SetPlatform(&m_Platform);
        UserMan::SetSearchStartSource([] { return s_uSearchStart; });
        UserMan::Init();
    }
    void TearDown() override
    {
        // The manager is stopped while its GUI and platform links still work. The platform pointer
        // is cleared afterwards because m_Platform dies with the fixture.
        UserMan::Term();
        UserMan::ClearPadBindings();
        UserMan::SetPlatform(nullptr);
        UserMan::SetGuiLink(UserManGuiLink());
        UserMan::SetSearchStartSource(nullptr);
        TranslatorFixture::TearDown();
    }
    static int32_t Channel(const char* pszName) { return InputSystem::FindChannel(pszName); }
    static float GuiInput(uint32_t uUser, const char* pszChannel)
    {
        // The channel must be a registered one, since its number is used directly as an index.
        return RecordingGui::s_afInput[uUser][Channel(pszChannel)];
    }
    void Press(InputSource* pSource, const char* pszAction, float fValue = 1.0f) { Set(pSource, pszAction, fValue); }
    InputSource* Keyboard() const { return m_pTranslator->GetKeyboardSource(); }
    InputSource* Pad(uint32_t n) const { return m_pTranslator->GetPadSource(n); }

    FakePlatform m_Platform;
};
