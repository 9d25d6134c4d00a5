// The connection to the online service, a Redis server, over hiredis: a
// non-blocking context on "unix:<path>" or "tcp:<host>:<port>", pipelined
// commands each with one completion, server-side scripts loaded once and
// run by their digest, and a new connection every kRetryMs while the
// service is down.
//
// It knows no game types: the online platform target builds its sign-in,
// heartbeat and lobby calls on it. One thread uses it at a time (the
// platform switch's worker, or the main thread while the target starts).
// Completions run inside Pump only, so a caller never meets one inside its
// own call.
//
// Replies are read by XServiceReader: a reply over its bounds, a protocol
// fault, or a reply still incomplete after the liveness time drops the
// connection; the pending commands then complete without a reply. A reply
// by which the service's access control refused a command is logged (what
// was refused, never a password), and completes its command as any error.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/online/XServiceReply.h"

struct redisContext;

class XServiceConnection
{
public:
    // Between two connection attempts while the service is down.
    static constexpr uint32_t kRetryMs = 2000;
    // A synchronous call's and a connection attempt's longest wait.
    static constexpr uint32_t kCallMs = 2000;
    // How long a reply may stay incomplete, or a command unanswered.
    static constexpr uint32_t kDefaultLivenessMs = 6000;
    // The longest password file read.
    static constexpr size_t kMaxSecret = 4096;

    // Null: the connection dropped (or was never up) before the reply.
    using Completion = std::function<void(const XServiceReply* pReply)>;

    enum Event
    {
        // Connected, authenticated and the scripts loaded (the commands of
        // that set-up queued ahead of every other).
        kEvent_Connected,
        // A working connection was lost.
        kEvent_Dropped,
        // An attempt to connect failed.
        kEvent_ConnectFailed,
    };
    using Listener = std::function<void(Event eEvent)>;

    XServiceConnection();
    ~XServiceConnection();
    XServiceConnection(const XServiceConnection&) = delete;
    XServiceConnection& operator=(const XServiceConnection&) = delete;

    // "unix:<path>" or "tcp:<host>:<port>"; false for anything else.
    bool SetAddress(const std::string& address);
    // Sent with AUTH on every connection (AUTH <user> <password>, or the
    // password alone without a user); an empty password: no AUTH.
    void SetUser(const std::string& user) { m_User = user; }
    void SetPassword(const std::string& password) { m_Password = password; }
    void SetLiveness(uint32_t uMs) { m_uLivenessMs = uMs; }
    void SetListener(Listener listener) { m_Listener = std::move(listener); }

    // A script the service keeps by digest; loaded on every connection and
    // again when the service has forgotten it. Its index for RunScript.
    uint32_t AddScript(const std::string& source);

    // Connects now, waiting at most uWaitMs: connection, AUTH and the
    // scripts. False when any of it fails (the service is then retried by
    // Pump every kRetryMs).
    bool Connect(uint32_t uWaitMs = kCallMs);
    // Drops the connection and stops retrying; pending commands complete
    // without a reply at the next Pump.
    void Close();
    bool IsConnected() const { return m_eState == kState_Up && m_bReady; }

    // Never blocks: connects when due, writes what waits, reads what came,
    // and runs the completions of whole replies in command order.
    void Pump();

    // A command, pipelined behind the others.
    void Command(const std::vector<std::string>& args, Completion completion);
    void RunScript(uint32_t uScript, const std::vector<std::string>& keys, const std::vector<std::string>& args,
                   Completion completion);
    // Waits at most uWaitMs for this command's own reply; replies of
    // earlier commands that come first are kept for the next Pump. An
    // empty reply when the connection is down, drops, or the time passes.
    XServiceReplyPtr Call(const std::vector<std::string>& args, uint32_t uWaitMs = kCallMs);
    XServiceReplyPtr CallScript(uint32_t uScript, const std::vector<std::string>& keys,
                                const std::vector<std::string>& args, uint32_t uWaitMs = kCallMs);

    // Why the last connection failed or dropped (never a password).
    const std::string& GetLastError() const { return m_LastError; }
    // The last attempt failed because the service took neither the user nor
    // the password (or asked for one when none was given).
    bool IsKeyRefused() const { return m_bKeyRefused; }
    // Commands sent and not yet answered.
    size_t GetPendingCount() const { return m_Pending.size(); }

    // Reads a password file: at most kMaxSecret bytes, the trailing line
    // break removed. False when it is missing, empty or too long.
    static bool ReadSecretFile(const std::string& path, std::string& secret);
    // Milliseconds of the monotonic clock.
    static uint64_t NowMs();
    // A reply's text as a log line may hold it: at most 160 bytes, anything
    // but printable ASCII as "?".
    static std::string Printable(std::string_view text);
    // Whether an error reply is the service's access control refusing a
    // command: its own "NOPERM" (also what the scripts answer when they
    // refuse for it) and its refusal of a command inside a script.
    static bool IsAccessRefusal(std::string_view text);

private:
    enum State
    {
        kState_Down,
        kState_Connecting,
        kState_Up,
    };

    struct Pending
    {
        Completion completion;
        uint64_t uSentMs = 0;
        // A synchronous call waits for this one.
        bool bWaited = false;
        // Part of the set-up of a new connection: a failure drops it.
        bool bSetup = false;
    };

    struct Ready
    {
        Completion completion;
        XServiceReplyPtr reply;
        bool bDropped = false;
    };

    struct Script
    {
        std::string source;
        std::string digest;
    };

    // Starts a connection; false when it failed at once.
    bool StartConnect();
    // A started connection has come up: queues AUTH and the script loads.
    void OnSocketUp();
    // Tells the listener (and the log) unless bTell is false.
    void Drop(const char* pszWhy, bool bTell = true);
    void Append(const std::vector<std::string>& args, Completion completion, bool bSetup, bool bWaited);
    // Writes what it can; false when the connection failed.
    bool Flush();
    // Reads what waits; false when the connection failed or a bound
    // refused the bytes.
    bool Receive();
    // The liveness bounds; false when one is broken.
    bool IsAlive(uint64_t uNow) const;
    void RunReady();
    std::vector<std::string> ScriptArgs(uint32_t uScript, const std::vector<std::string>& keys,
                                        const std::vector<std::string>& args, bool bBySource) const;
    Completion ScriptCompletion(uint32_t uScript, const std::vector<std::string>& keys,
                                const std::vector<std::string>& args, Completion completion);
    // Waits for the socket (read or write) at most uMs; false on timeout
    // or a fault.
    bool WaitFor(bool bWrite, uint32_t uMs);
    // Waits at most uMs for a reply to read, or for room to send the rest
    // of what is queued; false on timeout or a fault.
    bool WaitForReply(uint32_t uMs);

    std::string m_Address;
    std::string m_User;
    std::string m_Password;
    bool m_bKeyRefused = false;
    uint32_t m_uLivenessMs = kDefaultLivenessMs;
    Listener m_Listener;
    std::vector<Script> m_Scripts;

    State m_eState = kState_Down;
    bool m_bRetry = false;
    // The connection's set-up has been answered (a later failure is then a
    // drop, not a failed attempt).
    bool m_bReady = false;
    uint64_t m_uNextAttemptMs = 0;
    uint64_t m_uConnectDeadline = 0;
    redisContext* m_pContext = nullptr;
    std::unique_ptr<XServiceReader> m_pReader;
    // Since when bytes of an incomplete reply wait (0: none).
    uint64_t m_uPartialSinceMs = 0;
    std::string m_Out;
    size_t m_uOutDone = 0;
    std::deque<Pending> m_Pending;
    std::deque<Ready> m_Ready;
    // The reply a synchronous call waits for.
    XServiceReplyPtr m_Waited;
    bool m_bWaitedDone = false;
    std::string m_LastError;
};
