/*
 * Carries typed lines from the chat dialog to the online session and received pages back to the
 * dialog, one step per logical update. Each step asks the current world for the session: while
 * there is one, it handles the toggle, then a pending typed line, then one incoming page; the
 * first step without one clears everything. Typed lines pass through the command parser, which can
 * yield a local reply, text to send, or both. Incoming pages are filtered by the ignore list and
 * by who they are meant for before they are shown and their writer is marked.
 */
#include "grubs/InGame/PCTextChat.h"

#include <algorithm>
#include <memory>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/InGame/InGameIds.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Online/NetSession.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"
#include "xplatform/Impl/RivalImpl.h"

QOR_IMPLEMENT_TASK_CLASS(PCTextChat, Service, XEntityClass, &CLSID_PCTextChat, &g_GameUnit)

PCTextChat* PCTextChat::c_pTheInstance = nullptr;

namespace
{
// The game's side: the confab's session while it runs, and the player who
// owns the GUI (the main peep) as the local player.
class GameTextChatWorld final : public PCTextChatWorld
{
public:
    // Each call builds a new session object and destroys the one before, so a returned pointer is
    // good only until the next call. Step fetches it once and passes it down as a reference;
    // calling this again further down would leave that reference dangling.
    const NetSession* GetSession() override
    {
        const XPlatform::Confab confab = Platform::GetConfab();
        if (!confab.IsValid() || confab.GetResult() != XPlatform::kResult_Running)
        {
            m_pSession.reset();
            return nullptr;
        }
        m_pSession = std::make_unique<ConfabNetSession>(confab);
        return m_pSession.get();
    }

private:
    std::unique_ptr<ConfabNetSession> m_pSession;
};

GameTextChatWorld g_GameWorld;
PCTextChatWorld* g_pWorld = &g_GameWorld;

// Folds every out-of-range peep into kInvalidPeep, so the callers have a single value to test
// before they index by peep.
uint32_t OwnerPeep()
{
    const uint32_t uPeep = UserMan::GetMainPeep();
    return uPeep < UserMan::kMaxPeeps ? uPeep : UserMan::kInvalidPeep;
}

XPlatform::Rival OwnerRival()
{
    const uint32_t uPeep = OwnerPeep();
    return uPeep == UserMan::kInvalidPeep ? XPlatform::Rival() : XPlatform::Rival(UserMan::GetLogin(uPeep).Get());
}

// Turns the session's rivals into the plain records that the command parser, the page reader and
// the speaker marks work on.
std::vector<TextChatPage::Rival> SessionRivals(const NetSession& rSession)
{
    std::vector<TextChatPage::Rival> rivals;
    for (const XPlatform::Rival& r : rSession.GetRivals())
        rivals.push_back({r.GetCode(), r.GetDeviceCode(), static_cast<const char*>(r.GetName())});
    return rivals;
}
} // namespace

// ---- the game's world ----

const NetSession* PCTextChatWorld::GetSession()
{
    // The base world has no session, so a world that does not override this leaves the chat idle.
    return nullptr;
}

float PCTextChatWorld::GetToggle()
{
    const uint32_t uPeep = OwnerPeep();
    const InputBinder* pBinder = uPeep == UserMan::kInvalidPeep ? nullptr : UserMan::GetBinder(uPeep);
    float fValue = 0.0f;
    // A negative result means the binder could not give the value; it reads as a released toggle.
    if (!pBinder || pBinder->GetValueByName("ToggleTextChat", &fValue) < 0)
        return 0.0f;
    return fValue;
}

uint64_t PCTextChatWorld::GetLocalRival()
{
    return OwnerRival().GetCode();
}

std::string PCTextChatWorld::GetLocalName()
{
    return static_cast<const char*>(OwnerRival().GetName());
}

uint32_t PCTextChatWorld::GetLocalTeam()
{
    const uint32_t uPeep = OwnerPeep();
    const int32_t nSlot = uPeep == UserMan::kInvalidPeep ? -1 : UserMan::GetPeepSlot(uPeep);
    // Without a slot the colour index falls back to 0. This value is sent with team lines and
    // compared with the team of received ones.
    return nSlot >= 0 ? MatchSpec::GetTeamColourIndex(static_cast<uint32_t>(nSlot)) : 0;
}

uint32_t PCTextChatWorld::GetGuiUser()
{
    const uint32_t uPeep = OwnerPeep();
    const int32_t nUser = uPeep == UserMan::kInvalidPeep ? -1 : UserMan::MapUserToGui(uPeep);
    return nUser >= 0 ? static_cast<uint32_t>(nUser) : 0;
}

uint32_t PCTextChatWorld::GetLocalUserMask()
{
    uint32_t auPeeps[UserMan::kMaxGuiUsers];
    const uint32_t uCount = UserMan::GetActivePeeps(auPeeps);
    uint32_t uMask = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // Each local player with a login sets the bit of their GUI user: users 0 and 2 give 1 + 4
        // = 5. Users outside 0 to 7 are left out.
        const int32_t nUser = UserMan::GetGuiUser(auPeeps[i]);
        if (nUser >= 0 && nUser < 8 && UserMan::GetLogin(auPeeps[i]).Get())
            uMask |= 1u << nUser;
    }
    return uMask;
}

uint32_t PCTextChatWorld::GetTime()
{
    TaskMan* pTasks = TaskMan::GetInstance();
    return pTasks ? pTasks->GetTime() : 0;
}

std::string PCTextChatWorld::Translate(const char* pszKey)
{
    const char* pszText = Gui::LookupText(pszKey);
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    return pszText ? pszText : "";
}

void PCTextChatWorld::ReportSent()
{
    Platform::GetPlatformGame().AnalyticsEvent("Communication", "SentTextChat");
}

// ---- the service ----

PCTextChat::PCTextChat()
{
    // A second instance is reported and does not replace the first; the destructor likewise clears
    // the pointer only if it is its own.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

PCTextChat::~PCTextChat()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void PCTextChat::SetWorld(PCTextChatWorld* pWorld)
{
    g_pWorld = pWorld ? pWorld : &g_GameWorld;
}

int32_t PCTextChat::LogicalUpdate(uint32_t)
{
    Step();
    return 33;
}

void PCTextChat::Step()
{
    PCTextChatWorld& rWorld = *g_pWorld;
    const NetSession* pSession = rWorld.GetSession();
    if (pSession)
    {
        // Remembers that there is something to forget, so the loss of the session triggers Forget
        // once and not on every later step.
        m_bActive = true;
        HandleToggle(rWorld);
        FePCTextChatDialog::Message pending;
        if (m_pDialog->TakePending(&pending))
            SendLine(rWorld, *pSession, static_cast<uint32_t>(pending.ChatType),
                     static_cast<const char*>(pending.text));
        // One page a step spreads a burst of messages over several updates.
        ReceiveOne(rWorld, *pSession);
    }
    else if (m_bActive)
        Forget();
}

void PCTextChat::SendLine(uint32_t uType, const std::string& line)
{
    PCTextChatWorld& rWorld = *g_pWorld;
    if (const NetSession* pSession = rWorld.GetSession())
        SendLine(rWorld, *pSession, uType, line);
}

bool PCTextChat::IsRecentSpeaker(uint64_t uRival) const
{
    const uint32_t uNow = g_pWorld->GetTime();
    for (const Speaker& s : m_aSpeakers)
        if (s.uRival == uRival)
            return uNow < s.uUntil;
    // A mark set at 10000 ms runs to 11500: it still counts at 11499 and no longer at 11500. The
    // first matching slot settles the answer, which relies on MarkSpeaker giving a rival no second
    // slot.
    return false;
}

bool PCTextChat::IsIgnored(uint64_t uRival) const
{
    return std::find(m_Ignored.begin(), m_Ignored.end(), uRival) != m_Ignored.end();
}

void PCTextChat::HandleToggle(PCTextChatWorld& rWorld)
{
    // The toggle acts on release. Readings of 1, 1, 0 over three steps change the dialog once, on
    // the third; a key held down does not make it flicker, and the flag keeps idle steps at 0 from
    // doing anything.
    if (rWorld.GetToggle() > 0.0f)
    {
        m_bToggleHeld = true;
        return;
    }
    if (!m_bToggleHeld)
        return;
    m_bToggleHeld = false;
    if (m_pDialog->IsOpen())
    {
        m_pDialog->Close();
        return;
    }
    // The help lines come only when the history is empty, before the dialog opens.
    if (m_pDialog->GetHistory().empty())
        AddHelpLines(rWorld);
    m_pDialog->Open(rWorld.GetLocalUserMask(), rWorld.GetGuiUser());
}

void PCTextChat::SendLine(PCTextChatWorld& rWorld, const NetSession& rSession, uint32_t uType, const std::string& line)
{
    const std::vector<TextChatPage::Rival> rivals = SessionRivals(rSession);
    // The ignore list goes into the parser because ignore commands are settled there; nothing else
    // in this class adds to it.
    const TextChatCommand::Result r = TextChatCommand::Parse(uType, line, rWorld.GetLocalTeam(), rivals, m_Ignored);
    switch (r.eReplyKind)
    {
    case TextChatCommand::kReply_BadCommand:
        AddInfo(rWorld, rWorld.Translate("Gui.Chat.BadChatCommand"));
        AddHelpLines(rWorld);
        break;
    case TextChatCommand::kReply_Ignored:
        AddInfo(rWorld, r.rival + " " + rWorld.Translate("Gui.Chat.Ignore"));
        break;
    case TextChatCommand::kReply_NoLongerIgnored:
        AddInfo(rWorld, r.rival + " " + rWorld.Translate("Gui.Chat.RemoveIgnore"));
        break;
    default:
        break;
    }
    // A line that was wholly a command leaves no text, so its reply above is all that happens.
    if (r.text.empty())
        return;
    XPlatform::Docket page = rSession.CreatePage(TextChatPage::kForm);
    // Without a valid page the line is dropped and not counted as sent.
    if (!page.IsValid())
        return;
    TextChatPage::Message m;
    m.uSender = rWorld.GetLocalRival();
    m.uTarget = r.uTarget;
    m.uType = r.uType;
    m.uTeam = r.uTeam;
    m.sender = rWorld.GetLocalName();
    m.text = r.text;
    TextChatPage::Write(page, m);
    // The line is not put into the dialog here. The player sees it only if its page comes back
    // through ReceiveOne, whose whisper test accepts the sender as well as the target.
    rSession.Send(page);
    rWorld.ReportSent();
}

void PCTextChat::ReceiveOne(PCTextChatWorld& rWorld, const NetSession& rSession)
{
    XPlatform::Docket page;
    uint64_t uDevice = 0;
    if (!rSession.Receive(TextChatPage::kForm, page, &uDevice))
        return;
    const std::vector<TextChatPage::Rival> rivals = SessionRivals(rSession);
    TextChatPage::Message m;
    // The page has already been received at this point, so one from an ignored rival still uses up
    // this step's turn.
    if (!TextChatPage::Read(page, uDevice, rivals, &m, nullptr) || IsIgnored(m.uSender))
        return;
    const uint64_t uLocal = rWorld.GetLocalRival();
    // General lines are for everyone, team lines need the same team colour index (a line from 3 is
    // hidden from a player on 2), and whispers need the local player at either end. Other types
    // are not shown. A hidden line returns before MarkSpeaker, so it does not reveal that its
    // writer was active.
    const bool bShown = m.uType == TextChatPage::kChat_General ||
                        (m.uType == TextChatPage::kChat_Team && m.uTeam == rWorld.GetLocalTeam()) ||
                        (m.uType == TextChatPage::kChat_Whisper && (m.uTarget == uLocal || m.uSender == uLocal));
    if (!bShown)
        return;
    // The leading space parts the text from the sender's name. A sender "P1" writing "hi" gives
    // "P1:" and " hi"; as a whisper the colon goes and the translated phrase stands before the
    // text.
    if (m.uType == TextChatPage::kChat_Whisper)
        m_pDialog->AddMessage(int32_t(m.uType), int32_t(m.uTeam),
                            (" " + rWorld.Translate("Gui.Chat.Whispers") + " " + m.text).c_str(), m.sender.c_str());
    else
        m_pDialog->AddMessage(int32_t(m.uType), int32_t(m.uTeam), (" " + m.text).c_str(), (m.sender + ":").c_str());
    MarkSpeaker(m.uSender, rWorld.GetTime(), rivals);
}

// Shown on this machine only, under the local player's own name; nothing is sent.
void PCTextChat::AddInfo(PCTextChatWorld& rWorld, const std::string& text)
{
    m_pDialog->AddMessage(TextChatPage::kChat_Information, 0, text.c_str(), rWorld.GetLocalName().c_str());
}

void PCTextChat::AddHelpLines(PCTextChatWorld& rWorld)
{
    // The order of the keys is the order in which the lines are added.
    for (const char* pszKey : {"Gui.Chat.Info1", "Gui.Chat.Info3", "Gui.Chat.Info2"})
        AddInfo(rWorld, rWorld.Translate(pszKey));
}

void PCTextChat::MarkSpeaker(uint64_t uRival, uint32_t uNow, const std::vector<TextChatPage::Rival>& rivals)
{
    const auto Present = [&](uint64_t uCode) {
        return std::any_of(rivals.begin(), rivals.end(), [&](const TextChatPage::Rival& r) { return r.uCode == uCode; });
    };
    // Three passes look for a slot, and the first hit wins because each test requires that none is
    // chosen yet. The rival's own slot comes first, so writing again extends the mark instead of
    // making a duplicate; then an empty slot; then one whose rival has left the session.
    Speaker* pSlot = nullptr;
    for (Speaker& s : m_aSpeakers)
        if (!pSlot && s.uRival == uRival)
            pSlot = &s;
    for (Speaker& s : m_aSpeakers)
        if (!pSlot && s.uRival == kNoSpeaker)
            pSlot = &s;
    for (Speaker& s : m_aSpeakers)
        if (!pSlot && !Present(s.uRival))
            pSlot = &s;
    // When four other rivals still in the session hold the slots, a fifth writer goes unmarked;
    // the message itself has already been shown.
    if (!pSlot)
        return;
    pSlot->uRival = uRival;
    pSlot->uUntil = uNow + kSpeakerMs;
}

void PCTextChat::Forget()
{
    // An open dialog is closed before it is replaced below. The replacement also ends any
    // reference obtained from GetDialog, so callers should not keep one across a session's end.
    if (m_pDialog->IsOpen())
        m_pDialog->Close();
    for (Speaker& s : m_aSpeakers)
        s = Speaker();
    m_bActive = false;
    m_Ignored.clear();
    m_pDialog = std::make_unique<FePCTextChatDialog>();
}
