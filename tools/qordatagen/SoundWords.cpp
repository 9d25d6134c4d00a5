#include "qordatagen/SoundWords.h"

#include <espeak-ng/speak_lib.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace DataGen::Synth
{
namespace
{
int Clamped(int i, int iLow, int iHigh)
{
    return i < iLow ? iLow : (i > iHigh ? iHigh : i);
}

// Each line is said in a child process forked from the engine as it stands
// once started, which has said nothing: the engine carries the phase of
// its voice from one utterance to the next, so a line said after others in
// one process comes out a little differently each time. A line from the
// fork is the same whatever was said before it, in this run or an earlier
// one in the same process. The child sends the samples back through a pipe;
// its exit status tells what failed.
enum ChildStatus
{
    kSaid = 0,
    kNoVoice = 2,
    kNotSaid = 3,
    kNotSent = 4,
};

bool WriteAll(int iFile, const void* pData, size_t uSize)
{
    const char* p = static_cast<const char*>(pData);
    while (uSize > 0)
    {
        // A socket's writer is not ended by a reader gone (the pipe's is).
        const ssize_t n = send(iFile, p, uSize, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        uSize -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int iFile, void* pData, size_t uSize)
{
    char* p = static_cast<char*>(pData);
    while (uSize > 0)
    {
        const ssize_t n = read(iFile, p, uSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        uSize -= static_cast<size_t>(n);
    }
    return true;
}

// Everything the file gives until it ends.
std::string ReadToEnd(int iFile)
{
    std::string bytes;
    char aChunk[1 << 14];
    for (;;)
    {
        const ssize_t n = read(iFile, aChunk, sizeof(aChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(aChunk, static_cast<size_t>(n));
    }
    return bytes;
}

// Waits for the child's exit status: -1 when it did not exit.
int ExitOf(pid_t pid)
{
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// What a child is asked: to choose a voice, or to say a text in it. Sent as
// its kind, the four numbers, then the voice and the text each after its
// length.
struct Job
{
    char cKind = 'S'; // 'V' the voice alone, 'S' the words
    Speaker speaker;
    std::string strText;
};

bool SendText(int iFile, const std::string& str)
{
    const uint32_t uSize = static_cast<uint32_t>(str.size());
    return WriteAll(iFile, &uSize, sizeof(uSize)) && WriteAll(iFile, str.data(), str.size());
}

bool ReceiveText(int iFile, std::string* pStr)
{
    uint32_t uSize = 0;
    if (!ReadAll(iFile, &uSize, sizeof(uSize)) || uSize > (1u << 20))
        return false;
    pStr->resize(uSize);
    return ReadAll(iFile, pStr->data(), uSize);
}

bool SendJob(int iFile, const Job& job)
{
    const int32_t aiNumbers[4] = {job.speaker.iPitch, job.speaker.iRange, job.speaker.iSpeed, job.speaker.iWordGap};
    return WriteAll(iFile, &job.cKind, 1) && WriteAll(iFile, aiNumbers, sizeof(aiNumbers)) &&
           SendText(iFile, job.speaker.strVoice) && SendText(iFile, job.strText);
}

bool ReceiveJob(int iFile, Job* pJob)
{
    int32_t aiNumbers[4] = {};
    if (!ReadAll(iFile, &pJob->cKind, 1) || !ReadAll(iFile, aiNumbers, sizeof(aiNumbers)) ||
        !ReceiveText(iFile, &pJob->speaker.strVoice) || !ReceiveText(iFile, &pJob->strText))
        return false;
    pJob->speaker.iPitch = aiNumbers[0];
    pJob->speaker.iRange = aiNumbers[1];
    pJob->speaker.iSpeed = aiNumbers[2];
    pJob->speaker.iWordGap = aiNumbers[3];
    return true;
}

int Collect(short* pWave, int iCount, espeak_EVENT* pEvents);

[[noreturn]] void DoInChild(const Job& job, int iPipe)
{
    // The engine draws on the C library's stream in places: from one seed,
    // whatever was drawn before.
    std::srand(1);
    if (espeak_SetVoiceByName(job.speaker.strVoice.c_str()) != EE_OK)
        _exit(kNoVoice);
    if (job.cKind == 'V')
        _exit(kSaid);
    const Speaker& speaker = job.speaker;
    espeak_SetParameter(espeakRATE, Clamped(speaker.iSpeed, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
    espeak_SetParameter(espeakPITCH, Clamped(speaker.iPitch, 0, 99), 0);
    espeak_SetParameter(espeakRANGE, Clamped(speaker.iRange, 0, 99), 0);
    espeak_SetParameter(espeakWORDGAP, Clamped(speaker.iWordGap, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    std::vector<int16_t> buffer;
    if (espeak_Synth(job.strText.c_str(), job.strText.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &buffer) != EE_OK ||
        espeak_Synchronize() != EE_OK)
        _exit(kNotSaid);
    const char* p = reinterpret_cast<const char*>(buffer.data());
    size_t uLeft = buffer.size() * sizeof(int16_t);
    while (uLeft > 0)
    {
        const ssize_t n = write(iPipe, p, uLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(kNotSent);
        p += n;
        uLeft -= static_cast<size_t>(n);
    }
    _exit(kSaid);
}

// The engine's own process: forked from the generator once, when the first
// voice is asked for, it starts the engine and then forks a child for each
// job, relaying the child's exit status and samples. A fork copies its
// parent's page tables; the generator's grow with every picture it holds
// (several times over under the address checker, with its shadow), the
// engine's process stays as small as the generator was before them. It ends
// when the generator does (its end of the socket closes).
[[noreturn]] void ServeJobs(int iSocket)
{
    // Only the socket and the standard streams stay open: a long-lived copy
    // of the generator's other files (a pipe's writing end its caller
    // waits on to close, say) would hold them open with it.
    if (iSocket != 3)
    {
        dup2(iSocket, 3);
        iSocket = 3;
    }
    close_range(4, ~0u, 0);
    int32_t iRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (iRate > 0)
    {
        espeak_SetSynthCallback(&Collect);
        // The engine lists its voices, reading every voice file, the first
        // time a voice is chosen by a name that is no file's; listed here,
        // the list is in every child and no child reads them again.
        espeak_ListVoices(nullptr);
    }
    else
        iRate = 0;
    if (!WriteAll(iSocket, &iRate, sizeof(iRate)) || iRate == 0)
        _exit(0);
    Job job;
    while (ReceiveJob(iSocket, &job))
    {
        int32_t iStatus = -1;
        std::string bytes;
        int aPipe[2];
        if (pipe(aPipe) == 0)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                close(aPipe[0]);
                close(iSocket);
                DoInChild(job, aPipe[1]);
            }
            close(aPipe[1]);
            if (pid > 0)
            {
                bytes = ReadToEnd(aPipe[0]);
                iStatus = ExitOf(pid);
            }
            close(aPipe[0]);
        }
        const uint32_t uSize = static_cast<uint32_t>(bytes.size());
        if (!WriteAll(iSocket, &iStatus, sizeof(iStatus)) || !WriteAll(iSocket, &uSize, sizeof(uSize)) ||
            !WriteAll(iSocket, bytes.data(), bytes.size()))
            break;
    }
    _exit(0);
}

// The generator's side of the engine's process: started on first use and
// left running until the generator ends.
class Engine
{
public:
    static Engine& Get()
    {
        static Engine s_Engine;
        return s_Engine;
    }

    // The engine's rate; 0 when it could not be started.
    int Rate() const { return m_iRate; }

    // Runs the job in a child of the engine's process: its exit status
    // (-1 when it did not run) and what it sent.
    int32_t Run(const Job& job, std::string* pBytes)
    {
        int32_t iStatus = -1;
        uint32_t uSize = 0;
        pBytes->clear();
        if (m_iSocket < 0 || !SendJob(m_iSocket, job) || !ReadAll(m_iSocket, &iStatus, sizeof(iStatus)) ||
            !ReadAll(m_iSocket, &uSize, sizeof(uSize)))
            return -1;
        pBytes->resize(uSize);
        return ReadAll(m_iSocket, pBytes->data(), uSize) ? iStatus : -1;
    }

    bool HasVoice(const std::string& strVoice)
    {
        Job job;
        job.cKind = 'V';
        job.speaker.strVoice = strVoice;
        std::string bytes;
        return Run(job, &bytes) == kSaid;
    }

    // The child's samples, false with the reason when it failed.
    bool Say(const Speaker& speaker, const std::string& strText, std::vector<int16_t>* pSamples, std::string* pError)
    {
        Job job;
        job.speaker = speaker;
        job.strText = strText;
        std::string bytes;
        const int32_t iExit = Run(job, &bytes);
        if (iExit != kSaid || bytes.size() % sizeof(int16_t) != 0)
        {
            *pError = iExit == kNoVoice ? "the speech engine has no voice " + speaker.strVoice
                                        : "the speech engine cannot say \"" + strText + "\"";
            return false;
        }
        pSamples->resize(bytes.size() / sizeof(int16_t));
        std::memcpy(pSamples->data(), bytes.data(), bytes.size());
        return true;
    }

private:
    Engine()
    {
        int aiSockets[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aiSockets) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(aiSockets[0]);
            ServeJobs(aiSockets[1]);
        }
        close(aiSockets[1]);
        int32_t iRate = 0;
        if (pid < 0 || !ReadAll(aiSockets[0], &iRate, sizeof(iRate)) || iRate <= 0)
        {
            close(aiSockets[0]);
            if (pid > 0)
                ExitOf(pid);
            return;
        }
        m_iSocket = aiSockets[0];
        m_iRate = iRate;
        m_Pid = pid;
    }
    // The engine's process ends once its socket closes; waited for, so
    // that no finished process is left to the system to collect.
    ~Engine()
    {
        if (m_iSocket >= 0)
            close(m_iSocket);
        if (m_Pid > 0)
            ExitOf(m_Pid);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int m_iSocket = -1;
    int m_iRate = 0;
    pid_t m_Pid = -1;
};

int Collect(short* pWave, int iCount, espeak_EVENT* pEvents)
{
    // The events carry the buffer given with the text; the list ends with
    // an event of type 0.
    if (pWave && iCount > 0 && pEvents)
    {
        auto* pBuffer = static_cast<std::vector<int16_t>*>(pEvents->user_data);
        if (pBuffer)
            pBuffer->insert(pBuffer->end(), pWave, pWave + iCount);
    }
    return 0;
}
} // namespace

bool HasVoice(const std::string& strVoice, std::string* pError)
{
    if (Engine::Get().Rate() <= 0)
    {
        *pError = "the speech engine (espeak-ng) does not start";
        return false;
    }
    if (!Engine::Get().HasVoice(strVoice))
    {
        *pError = "the speech engine has no voice " + strVoice;
        return false;
    }
    return true;
}

bool SayWords(const Speaker& speaker, const std::string& strText, Signal* pOut, std::string* pError)
{
    const int iRate = Engine::Get().Rate();
    if (iRate <= 0)
    {
        *pError = "the speech engine (espeak-ng) does not start";
        return false;
    }
    std::vector<int16_t> buffer;
    if (!Engine::Get().Say(speaker, strText, &buffer, pError))
        return false;
    // The engine pads a line with silence; keep 10 ms of it at each end.
    constexpr int kQuiet = 64;
    size_t uFirst = 0, uLast = buffer.size();
    while (uFirst < buffer.size() && std::abs(static_cast<int>(buffer[uFirst])) < kQuiet)
        ++uFirst;
    while (uLast > uFirst && std::abs(static_cast<int>(buffer[uLast - 1])) < kQuiet)
        --uLast;
    if (uFirst >= uLast)
    {
        *pError = "the speech engine says nothing for \"" + strText + "\"";
        return false;
    }
    const size_t uMargin = static_cast<size_t>(iRate) / 100;
    uFirst = uFirst > uMargin ? uFirst - uMargin : 0;
    uLast = uLast + uMargin < buffer.size() ? uLast + uMargin : buffer.size();
    pOut->uRate = static_cast<uint32_t>(iRate);
    pOut->s.resize(uLast - uFirst);
    for (size_t i = uFirst; i < uLast; ++i)
        pOut->s[i - uFirst] = static_cast<double>(buffer[i]) / 32768.0;
    pOut->Fade(0.005, 0.005);
    return true;
}
} // namespace DataGen::Synth
