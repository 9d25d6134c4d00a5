/*
 * Keeps one pipelined connection to a Redis server; hiredis opens the socket and formats commands,
 * while the bytes are sent and received here. Pump moves the state from down through connecting to
 * up, where OnSocketUp queues the set-up. Append puts a command's bytes in m_Out and its record in
 * m_Pending, Flush sends, and Receive pairs each reply with the front record, since the server
 * answers in order. Answered commands wait in m_Ready for RunReady, except that Call takes its own
 * reply through m_Waited. Drop leads back to down and leaves the pending completions to run
 * without a reply.
 */
#include "platform/online/XServiceConnection.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hiredis/hiredis.h>

#include "platform/online/XServiceLog.h"

namespace
{
constexpr size_t kReadChunk = 64 * 1024;

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

XServiceConnection::XServiceConnection() = default;

// Completions still waiting in m_Pending or m_Ready are destroyed without being called. An owner
// that needs them answered has to call Close and then Pump first.
XServiceConnection::~XServiceConnection()
{
    if (m_pContext)
        redisFree(m_pContext);
}

std::string XServiceConnection::Printable(std::string_view text)
{
    constexpr size_t kMaxShown = 160;
    std::string shown(text.substr(0, kMaxShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    if (text.size() > kMaxShown)
        shown += "...";
    return shown;
}

bool XServiceConnection::IsAccessRefusal(std::string_view text)
{
    return StartsWith(text, "NOPERM") || StartsWith(text, "ERR The user executing the script");
}

// Good only for measuring spans: the monotonic clock does not follow changes of the wall clock,
// and its values say nothing about the date. 5 s and 250000000 ns give 5250.
uint64_t XServiceConnection::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool XServiceConnection::ReadSecretFile(const std::string& path, std::string& secret)
{
    secret.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The one spare byte tells a file of exactly kMaxSecret bytes, which is accepted, from a
    // longer one, which fills the buffer and is refused. A trailing line break counts towards the
    // limit, as it is removed only afterwards.
    char aBuffer[kMaxSecret + 1];
    size_t uRead = 0;
    for (;;)
    {
        const ssize_t n = read(fd, aBuffer + uRead, sizeof(aBuffer) - uRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        uRead += static_cast<size_t>(n);
        if (uRead == sizeof(aBuffer))
            break;
    }
    close(fd);
    if (uRead > kMaxSecret)
        return false;
    while (uRead && (aBuffer[uRead - 1] == '\n' || aBuffer[uRead - 1] == '\r'))
        --uRead;
    secret.assign(aBuffer, uRead);
    // The copy on the stack is not left behind.
    volatile char* pWipe = aBuffer;
    for (size_t i = 0; i < sizeof(aBuffer); ++i)
        pWipe[i] = 0;
    return !secret.empty();
}

bool XServiceConnection::SetAddress(const std::string& address)
{
    if (StartsWith(address, "unix:") && address.size() > 5)
    {
        m_Address = address;
        return true;
    }
    if (StartsWith(address, "tcp:"))
    {
        // The last colon splits host from port. In "tcp:6379" it is the prefix's own colon at
        // index 3, and in "tcp::6379" it is at 4 with an empty host; the test for more than 4
        // refuses both. The port must use up the rest of the text and lie in 1 to 65535, so
        // "tcp:host:63x" and "tcp:host:70000" fail. A refused address leaves the earlier one in
        // place.
        const size_t uColon = address.rfind(':');
        uint32_t uPort = 0;
        const char* pPort = address.data() + uColon + 1;
        const auto result = std::from_chars(pPort, address.data() + address.size(), uPort);
        if (uColon > 4 && result.ec == std::errc() && result.ptr == address.data() + address.size() && uPort &&
            uPort <= 0xFFFF)
        {
            m_Address = address;
            return true;
        }
    }
    return false;
}

// Scripts are never removed, so an index stays good for the life of the object. A script added
// while the connection is up is not loaded at once; OnSocketUp does that on the next connection.
uint32_t XServiceConnection::AddScript(const std::string& source)
{
    m_Scripts.push_back({source, std::string()});
    return static_cast<uint32_t>(m_Scripts.size() - 1);
}

// Only begins the attempt: on true the socket may still be connecting, and the caller waits for it
// to become writable. An immediate failure does not go through Drop, so Pump and Connect tell the
// listener about it themselves.
bool XServiceConnection::StartConnect()
{
    m_bKeyRefused = false;
    if (m_pContext)
        redisFree(m_pContext);
    m_pContext = nullptr;
    if (StartsWith(m_Address, "unix:"))
        m_pContext = redisConnectUnixNonBlock(m_Address.c_str() + 5);
    else if (StartsWith(m_Address, "tcp:"))
    {
        const size_t uColon = m_Address.rfind(':');
        const std::string host = m_Address.substr(4, uColon - 4);
        m_pContext = redisConnectNonBlock(host.c_str(), std::atoi(m_Address.c_str() + uColon + 1));
    }
    else
    {
        m_LastError = "no service address";
        return false;
    }
    if (!m_pContext || m_pContext->err)
    {
        const std::string why = m_pContext ? m_pContext->errstr : "out of memory";
        // Retries repeat the same failure every kRetryMs, so it is logged only when the reason
        // differs from the last one.
        if (why != m_LastError)
            XServiceLog("could not connect: " + why);
        m_LastError = why;
        if (m_pContext)
            redisFree(m_pContext);
        m_pContext = nullptr;
        return false;
    }
    m_eState = kState_Connecting;
    m_bReady = false;
    m_uConnectDeadline = NowMs() + kCallMs;
    // The new socket starts with a fresh reader and an empty m_Out; half a reply or half a command
    // left from the old one would put the two streams out of step.
    m_pReader = std::make_unique<XServiceReader>();
    m_uPartialSinceMs = 0;
    m_Out.clear();
    m_uOutDone = 0;
    return true;
}

void XServiceConnection::OnSocketUp()
{
    m_eState = kState_Up;
    // The set-up goes ahead of every command: nothing of ours runs on a
    // connection that has not authenticated.
    if (!m_Password.empty() && !m_User.empty())
        Append({"AUTH", m_User, m_Password}, nullptr, true, false);
    else if (!m_Password.empty())
        Append({"AUTH", m_Password}, nullptr, true, false);
    // The completion captures the index and not a reference, because AddScript may move the
    // elements of m_Scripts before the reply comes. The digest of an earlier connection stays in
    // use until the new one replaces it.
    for (uint32_t i = 0; i < m_Scripts.size(); ++i)
        Append({"SCRIPT", "LOAD", m_Scripts[i].source},
               [this, i](const XServiceReply* pReply) {
                   if (pReply && pReply->Is(XServiceReply::kString))
                       m_Scripts[i].digest = std::string(pReply->Text());
               },
               true, false);
    // An empty set-up still answers once, so that "connected" follows the
    // same path.
    Append({"PING"}, nullptr, true, false);
}

void XServiceConnection::Append(const std::vector<std::string>& args, Completion completion, bool bSetup,
                                bool bWaited)
{
    if (m_eState != kState_Up)
    {
        // Answered at the next Pump, never inside the caller's call.
        m_Ready.push_back({std::move(completion), XServiceReplyPtr(), true});
        return;
    }
    // Pointers and lengths are passed side by side, so an argument may contain zero bytes or
    // spaces. The pointers refer into args, which has to stay unchanged until the command is
    // formatted.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    argv.reserve(args.size());
    lengths.reserve(args.size());
    for (const std::string& arg : args)
    {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    char* pCommand = nullptr;
    const int nLength = redisFormatCommandArgv(&pCommand, static_cast<int>(argv.size()), argv.data(), lengths.data());
    if (nLength < 0 || !pCommand)
    {
        m_Ready.push_back({std::move(completion), XServiceReplyPtr(), true});
        return;
    }
    m_Out.append(pCommand, static_cast<size_t>(nLength));
    // The command text holds its arguments (a password among them): it is
    // wiped before it is freed.
    std::memset(pCommand, 0, static_cast<size_t>(nLength));
    redisFreeCommand(pCommand);
    // One record for each command put in m_Out, in the same order; Receive depends on it to match
    // replies. uSentMs is the time of queueing, so time spent unsent in m_Out counts towards the
    // liveness limit too.
    Pending pending;
    pending.completion = std::move(completion);
    pending.uSentMs = NowMs();
    pending.bSetup = bSetup;
    pending.bWaited = bWaited;
    m_Pending.push_back(std::move(pending));
}

void XServiceConnection::Drop(const char* pszWhy, bool bTell)
{
    // Taken before the state is reset, because it decides between a lost connection and a failed
    // attempt, both in the log and in the event.
    const bool bWasReady = m_bReady;
    if (m_pContext)
        redisFree(m_pContext);
    m_pContext = nullptr;
    m_pReader.reset();
    // Commands not yet sent may include AUTH with the password, so the bytes are overwritten
    // before the string is cleared.
    std::fill(m_Out.begin(), m_Out.end(), '\0');
    m_Out.clear();
    m_uOutDone = 0;
    m_uPartialSinceMs = 0;
    // Completions are only queued here and run in RunReady, so Drop can be called from inside Call
    // or Connect without running them there. A waited command has no completion to queue: Call
    // sees the state change and returns an empty reply.
    for (Pending& pending : m_Pending)
        if (!pending.bWaited)
            m_Ready.push_back({std::move(pending.completion), XServiceReplyPtr(), true});
    m_Pending.clear();
    m_eState = kState_Down;
    m_bReady = false;
    m_uNextAttemptMs = NowMs() + kRetryMs;
    if (!bTell)
    {
        m_LastError = pszWhy;
        return;
    }
    // A failed attempt is told once, not every retry.
    if (bWasReady || m_LastError != pszWhy)
        XServiceLog(std::string(bWasReady ? "connection lost: " : "could not connect: ") + pszWhy);
    m_LastError = pszWhy;
    // Told last, when all fields already describe a connection that is down, so the listener may
    // look at the state or call Close. Unlike the log line, the event comes for every failed
    // attempt.
    if (m_Listener)
        m_Listener(bWasReady ? kEvent_Dropped : kEvent_ConnectFailed);
}

void XServiceConnection::Close()
{
    // Cleared even when the connection is already down, as a retry may still be due; without this
    // the next Pump could connect again.
    m_bRetry = false;
    if (m_eState != kState_Down)
    {
        // A close asked for is neither a drop nor a failure to tell.
        Drop("closed", false);
    }
}

// A true result means only that poll reported something, which includes an error or a hang-up.
// After waiting for a connection the callers therefore read SO_ERROR to learn whether it
// succeeded.
bool XServiceConnection::WaitFor(bool bWrite, uint32_t uMs)
{
    if (!m_pContext)
        return false;
    pollfd fd{};
    fd.fd = m_pContext->fd;
    fd.events = bWrite ? POLLOUT : POLLIN;
    int n = 0;
    do
        n = poll(&fd, 1, static_cast<int>(uMs));
    while (n < 0 && errno == EINTR);
    return n > 0;
}

bool XServiceConnection::WaitForReply(uint32_t uMs)
{
    if (!m_pContext)
        return false;
    // A command longer than the socket's buffer (a stored file of some
    // hundred kilobytes) goes out in parts, and its reply cannot come before
    // its last part: while some is unsent, room to send more ends the wait
    // as well.
    pollfd fd{};
    fd.fd = m_pContext->fd;
    fd.events = static_cast<short>(POLLIN | (m_uOutDone < m_Out.size() ? POLLOUT : 0));
    int n = 0;
    do
        n = poll(&fd, 1, static_cast<int>(uMs));
    while (n < 0 && errno == EINTR);
    return n > 0;
}

bool XServiceConnection::Flush()
{
    while (m_uOutDone < m_Out.size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it the process
        // would get SIGPIPE. MSG_DONTWAIT keeps a full socket buffer from blocking.
        const ssize_t n =
            send(m_pContext->fd, m_Out.data() + m_uOutDone, m_Out.size() - m_uOutDone, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        // True means "not failed", not "all sent". The rest stays in m_Out from m_uOutDone on, and
        // commands appended meanwhile go behind it, so the next Flush continues at the right byte.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        m_uOutDone += static_cast<size_t>(n);
    }
    std::fill(m_Out.begin(), m_Out.end(), '\0');
    m_Out.clear();
    m_uOutDone = 0;
    return true;
}

bool XServiceConnection::Receive()
{
    char aChunk[kReadChunk];
    for (;;)
    {
        const ssize_t n = recv(m_pContext->fd, aChunk, sizeof(aChunk), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0)
        {
            Drop("the service closed the connection");
            return false;
        }
        if (n < 0)
        {
            Drop("the connection failed");
            return false;
        }
        // One chunk may hold several replies, or only a piece of one. The reader keeps what is
        // incomplete, and the loop below takes out whole replies until none is left.
        if (!m_pReader->Feed(aChunk, static_cast<size_t>(n)))
        {
            Drop(m_pReader->GetError().c_str());
            return false;
        }
        XServiceReplyPtr reply;
        for (;;)
        {
            const XServiceReader::Status eStatus = m_pReader->Next(reply);
            if (eStatus == XServiceReader::kNone)
                break;
            if (eStatus == XServiceReader::kFailed)
            {
                const std::string why = m_pReader->GetError();
                Drop(why.c_str());
                return false;
            }
            // With no record to pair it with, the order of replies can no longer be trusted, and
            // going on could hand later answers to the wrong commands.
            if (m_Pending.empty())
            {
                Drop("a reply nobody asked for");
                return false;
            }
            Pending pending = std::move(m_Pending.front());
            m_Pending.pop_front();
            if (!pending.bSetup && reply->Is(XServiceReply::kError) && IsAccessRefusal(reply->Text()))
                XServiceLog("the service refused a command: " + Printable(reply->Text()));
            if (pending.bSetup)
            {
                if (reply->Is(XServiceReply::kError))
                {
                    // Set before Drop, so that a listener asking IsKeyRefused during the event
                    // already gets the answer.
                    m_bKeyRefused = StartsWith(reply->Text(), "WRONGPASS") || StartsWith(reply->Text(), "NOAUTH");
                    Drop(m_bKeyRefused ? "the service refused the password"
                                       : "the service refused the connection's set-up");
                    return false;
                }
                // Set-up completions run at once and do not go through m_Ready, so the digests are
                // stored before the listener hears that the connection is ready.
                if (pending.completion)
                    pending.completion(reply.Get());
                const bool bLast =
                    std::none_of(m_Pending.begin(), m_Pending.end(), [](const Pending& p) { return p.bSetup; });
                if (bLast && !m_bReady)
                {
                    m_bReady = true;
                    m_bKeyRefused = false;
                    if (m_Listener)
                        m_Listener(kEvent_Connected);
                    // The listener may have closed the connection, which destroys the reader this
                    // loop is using, so the loop must not go on.
                    if (m_eState != kState_Up)
                        return false;
                }
            }
            else if (pending.bWaited)
            {
                // Handed to the loop in Call directly. Replies of other commands read on the way
                // go to m_Ready, so their completions do not run inside Call.
                m_Waited = std::move(reply);
                m_bWaitedDone = true;
            }
            else
                m_Ready.push_back({std::move(pending.completion), std::move(reply), false});
        }
        // A chunk that was not filled means the socket is most likely empty, which saves a further
        // recv; anything that comes later is read next time.
        if (static_cast<size_t>(n) < sizeof(aChunk))
            break;
    }
    // The time is set when an incomplete reply is first seen and is not renewed as more bytes
    // trickle in, so a slow sender cannot extend the limit by sending a little at a time.
    const bool bPartial = m_pReader->GetWaiting() != 0 || m_pReader->IsBuilding();
    if (!bPartial)
        m_uPartialSinceMs = 0;
    else if (!m_uPartialSinceMs)
        m_uPartialSinceMs = NowMs();
    return true;
}

// Looks only at the front command, which is the oldest. With a limit of 6000, one queued at 10000
// is still in time at 16000 and late at 16001. uNow must be read after the stored times, since an
// earlier value would wrap the unsigned subtraction into a huge age; Pump therefore reads the
// clock again for this call.
bool XServiceConnection::IsAlive(uint64_t uNow) const
{
    if (m_uPartialSinceMs && uNow - m_uPartialSinceMs > m_uLivenessMs)
        return false;
    return m_Pending.empty() || uNow - m_Pending.front().uSentMs <= m_uLivenessMs;
}

void XServiceConnection::RunReady()
{
    // The queue is swapped out first because a completion may issue commands, and while the
    // connection is down those add to m_Ready. They then wait for the next Pump and do not disturb
    // this loop. The replies belong to the local queue, so a completion must not keep its pointer.
    std::deque<Ready> ready;
    ready.swap(m_Ready);
    for (Ready& entry : ready)
        if (entry.completion)
            entry.completion(entry.reply.Get());
}

void XServiceConnection::Pump()
{
    const uint64_t uNow = NowMs();
    if (m_eState == kState_Down && m_bRetry && uNow >= m_uNextAttemptMs)
    {
        // Set before the attempt, because a failure inside StartConnect does not pass through
        // Drop, which would otherwise set the next time.
        m_uNextAttemptMs = uNow + kRetryMs;
        if (!StartConnect() && m_Listener)
            m_Listener(kEvent_ConnectFailed);
    }
    // The states are tested one after another and not as alternatives, so a single Pump can start
    // a connection, find it up and send the set-up. RunReady comes last and so also answers
    // commands dropped in this same call.
    if (m_eState == kState_Connecting)
    {
        if (WaitFor(true, 0))
        {
            int nError = 0;
            socklen_t uSize = sizeof(nError);
            if (getsockopt(m_pContext->fd, SOL_SOCKET, SO_ERROR, &nError, &uSize) != 0 || nError != 0)
                Drop("the service is not there");
            else
                OnSocketUp();
        }
        else if (uNow > m_uConnectDeadline)
            Drop("the service did not answer in time");
    }
    if (m_eState == kState_Up)
    {
        if (!Flush())
            Drop("the connection failed");
        else if (Receive() && !IsAlive(NowMs()))
            Drop("the service stopped answering");
    }
    RunReady();
}

void XServiceConnection::Command(const std::vector<std::string>& args, Completion completion)
{
    Append(args, std::move(completion), false, false);
}

std::vector<std::string> XServiceConnection::ScriptArgs(uint32_t uScript, const std::vector<std::string>& keys,
                                                        const std::vector<std::string>& args, bool bBySource) const
{
    // EVAL and EVALSHA take the number of keys ahead of the keys, which is how the server tells
    // keys from arguments. Two keys and one argument give six strings: the command, the digest,
    // "2", both keys and the argument.
    std::vector<std::string> command;
    command.reserve(3 + keys.size() + args.size());
    command.push_back(bBySource ? "EVAL" : "EVALSHA");
    command.push_back(bBySource ? m_Scripts[uScript].source : m_Scripts[uScript].digest);
    command.push_back(std::to_string(keys.size()));
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

XServiceConnection::Completion XServiceConnection::ScriptCompletion(uint32_t uScript,
                                                                    const std::vector<std::string>& keys,
                                                                    const std::vector<std::string>& args,
                                                                    Completion completion)
{
    // Keeps its own copies of keys and args, since a rerun may need them long after the caller's
    // are gone. It is mutable so that the caller's completion can be moved into the rerun.
    return [this, uScript, keys, args, completion = std::move(completion)](const XServiceReply* pReply) mutable {
        if (pReply && pReply->Is(XServiceReply::kError) && StartsWith(pReply->Text(), "NOSCRIPT"))
        {
            // The service forgot the script (flushed or restarted between
            // our load and this call): loaded again, run again once.
            Append({"SCRIPT", "LOAD", m_Scripts[uScript].source},
                   [this, uScript](const XServiceReply* pLoaded) {
                       if (pLoaded && pLoaded->Is(XServiceReply::kString))
                           m_Scripts[uScript].digest = std::string(pLoaded->Text());
                   },
                   false, false);
            // Queued with the caller's completion and not wrapped again, so a second NOSCRIPT goes
            // to the caller and cannot loop. The rerun goes behind commands queued meanwhile,
            // which may therefore take effect before the script.
            Append(ScriptArgs(uScript, keys, args, false), std::move(completion), false, false);
            return;
        }
        if (completion)
            completion(pReply);
    };
}

void XServiceConnection::RunScript(uint32_t uScript, const std::vector<std::string>& keys,
                                   const std::vector<std::string>& args, Completion completion)
{
    if (uScript >= m_Scripts.size())
    {
        m_Ready.push_back({std::move(completion), XServiceReplyPtr(), true});
        return;
    }
    // Never loaded (added after the connection came up): sent whole, which
    // also leaves it with the service.
    const bool bBySource = m_Scripts[uScript].digest.empty();
    // Sending the source does not fill in the digest, so such a script goes out whole on every run
    // until a later connection loads it.
    Append(ScriptArgs(uScript, keys, args, bBySource), ScriptCompletion(uScript, keys, args, std::move(completion)),
           false, false);
}

XServiceReplyPtr XServiceConnection::Call(const std::vector<std::string>& args, uint32_t uWaitMs)
{
    if (m_eState != kState_Up)
        return XServiceReplyPtr();
    // A reply of an earlier call that gave up waiting is not this one's.
    for (Pending& pending : m_Pending)
        pending.bWaited = false;
    // A late reply to an earlier call may have been stored here by Pump, so both fields are reset
    // before this command is queued.
    m_Waited.Reset();
    m_bWaitedDone = false;
    Append(args, nullptr, false, true);
    const uint64_t uDeadline = NowMs() + uWaitMs;
    while (m_eState == kState_Up && !m_bWaitedDone)
    {
        if (!Flush())
        {
            Drop("the connection failed");
            break;
        }
        // The time is checked after Flush, so even a wait of 0 tries to send the command once
        // before giving up. The record then stays in m_Pending, because removing it would shift
        // every later reply by one command.
        const uint64_t uNow = NowMs();
        if (uNow >= uDeadline)
            break;
        if (WaitForReply(static_cast<uint32_t>(uDeadline - uNow)))
            Receive();
    }
    if (!m_bWaitedDone)
    {
        // The reply may still come: it is then dropped, not taken by the
        // next call.
        for (Pending& pending : m_Pending)
            if (pending.bWaited)
                pending.completion = nullptr;
        return XServiceReplyPtr();
    }
    m_bWaitedDone = false;
    return std::move(m_Waited);
}

XServiceReplyPtr XServiceConnection::CallScript(uint32_t uScript, const std::vector<std::string>& keys,
                                                const std::vector<std::string>& args, uint32_t uWaitMs)
{
    if (uScript >= m_Scripts.size())
        return XServiceReplyPtr();
    // One deadline covers the run, the reload and the second run. With 2000 ms allowed and 500
    // used by the first call, the reload may take at most 1500. Once the deadline has passed the
    // remainder is set to 0, as the unsigned subtraction would wrap.
    const uint64_t uDeadline = NowMs() + uWaitMs;
    const bool bBySource = m_Scripts[uScript].digest.empty();
    XServiceReplyPtr reply = Call(ScriptArgs(uScript, keys, args, bBySource), uWaitMs);
    if (reply && reply->Is(XServiceReply::kError) && StartsWith(reply->Text(), "NOSCRIPT"))
    {
        const uint64_t uNow = NowMs();
        const uint32_t uLeft = uNow < uDeadline ? static_cast<uint32_t>(uDeadline - uNow) : 0;
        XServiceReplyPtr loaded = Call({"SCRIPT", "LOAD", m_Scripts[uScript].source}, uLeft);
        if (!loaded || !loaded->Is(XServiceReply::kString))
            return XServiceReplyPtr();
        m_Scripts[uScript].digest = std::string(loaded->Text());
        const uint64_t uThen = NowMs();
        reply = Call(ScriptArgs(uScript, keys, args, false), uThen < uDeadline ? static_cast<uint32_t>(uDeadline - uThen) : 0);
    }
    return reply;
}

bool XServiceConnection::Connect(uint32_t uWaitMs)
{
    Close();
    // Has to follow Close, which turns retrying off. From here on Pump keeps trying even if this
    // attempt fails.
    m_bRetry = true;
    m_uNextAttemptMs = NowMs() + kRetryMs;
    if (!StartConnect())
    {
        if (m_Listener)
            m_Listener(kEvent_ConnectFailed);
        return false;
    }
    // The same deadline covers the socket, AUTH and the script loads, so a slow connection leaves
    // less time for the set-up.
    const uint64_t uDeadline = NowMs() + uWaitMs;
    if (!WaitFor(true, uWaitMs))
    {
        Drop("the service did not answer in time");
        return false;
    }
    int nError = 0;
    socklen_t uSize = sizeof(nError);
    if (getsockopt(m_pContext->fd, SOL_SOCKET, SO_ERROR, &nError, &uSize) != 0 || nError != 0)
    {
        Drop("the service is not there");
        return false;
    }
    OnSocketUp();
    // Ends when the last set-up reply makes the connection ready, or when Receive drops it and the
    // state leaves up; m_bReady then tells the two apart. The listener hears of either before
    // Connect returns.
    while (m_eState == kState_Up && !m_bReady)
    {
        if (!Flush())
        {
            Drop("the connection failed");
            return false;
        }
        const uint64_t uNow = NowMs();
        if (uNow >= uDeadline)
        {
            Drop("the service did not answer in time");
            return false;
        }
        if (WaitForReply(static_cast<uint32_t>(uDeadline - uNow)))
            Receive();
    }
    return m_bReady;
}
