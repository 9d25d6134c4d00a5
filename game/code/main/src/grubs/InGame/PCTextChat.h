// The text chat of online sessions: an engine service that, while the game
// has an online session, opens and closes the chat dialog on the player's
// chat toggle, sends what the player typed as a "TextChatData" page
// (general, team or whisper, or one of the chat's commands), shows one
// received page a step, keeps the session's ignore list and marks the
// players who just wrote. Leaving the session closes the dialog and forgets
// the history, the ignore list and the marks.
//
// What it reads of the game (the session, the local player, the clock, the
// toggle, the texts) comes through PCTextChatWorld, which the game fills
// and tests replace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/FePCTextChatDialog.h"
#include "grubs/InGame/TextChatPage.h"
#include "xapp/BaseTask.h"

class NetSession;

class PCTextChatWorld
{
public:
    virtual ~PCTextChatWorld() = default;
    // The online session; null when there is none.
    virtual const NetSession* GetSession();
    // The chat toggle of the player who owns the GUI (0 without one).
    virtual float GetToggle();
    // The local player: rival code, display name, team colour, GUI user, and
    // the GUI users of every local player of the session.
    virtual uint64_t GetLocalRival();
    virtual std::string GetLocalName();
    virtual uint32_t GetLocalTeam();
    virtual uint32_t GetGuiUser();
    virtual uint32_t GetLocalUserMask();
    // The game time in milliseconds.
    virtual uint32_t GetTime();
    // The translated text of the key.
    virtual std::string Translate(const char* pszKey);
    // The analytics event of a sent line.
    virtual void ReportSent();
};

class PCTextChat : public Service
{
    QOR_DECLARE_TASK_CLASS(PCTextChat, XEntityClass)

public:
    static constexpr uint32_t kSpeakerSlots = 4;
    // How long a writer stays marked.
    static constexpr uint32_t kSpeakerMs = 1500;

    PCTextChat();
    ~PCTextChat() override;
    static PCTextChat* GetInstance() { return c_pTheInstance; }
    // Null puts the game's world back; not owned.
    static void SetWorld(PCTextChatWorld* pWorld);

    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical; }

    // One update: the toggle, the pending line and one received page while a
    // session exists; the forgetting once it has gone.
    void Step();
    // A line the player typed, of the dialog's chat type, as the step
    // takes it from the dialog: parsed, answered and sent (nothing without a
    // session).
    void SendLine(uint32_t uType, const std::string& line);
    bool IsActive() const { return m_bActive; }
    // True while the rival's mark lasts.
    bool IsRecentSpeaker(uint64_t uRival) const;
    bool IsIgnored(uint64_t uRival) const;
    FePCTextChatDialog& GetDialog() { return *m_pDialog; }

private:
    struct Speaker
    {
        uint64_t uRival = kNoSpeaker;
        uint32_t uUntil = 0;
    };
    // An empty slot: low half -1, high half 0.
    static constexpr uint64_t kNoSpeaker = 0x00000000FFFFFFFFull;

    void HandleToggle(PCTextChatWorld& rWorld);
    void SendLine(PCTextChatWorld& rWorld, const NetSession& rSession, uint32_t uType, const std::string& line);
    void ReceiveOne(PCTextChatWorld& rWorld, const NetSession& rSession);
    void AddInfo(PCTextChatWorld& rWorld, const std::string& text);
    void AddHelpLines(PCTextChatWorld& rWorld);
    void MarkSpeaker(uint64_t uRival, uint32_t uNow, const std::vector<TextChatPage::Rival>& rivals);
    void Forget();

    static PCTextChat* c_pTheInstance;
    bool m_bToggleHeld = false;
    bool m_bActive = false;
    // Made anew when the session ends: the history goes with it.
    std::unique_ptr<FePCTextChatDialog> m_pDialog = std::make_unique<FePCTextChatDialog>();
    std::vector<uint64_t> m_Ignored;
    Speaker m_aSpeakers[kSpeakerSlots];
};
