#include "qordatagen/SoundWords.h"

#include <espeak-ng/speak_lib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DataGen::Synth
{
namespace
{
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

// The engine's rate once it is started (0 when it could not be): started
// once, on the first line, and left running until the process ends.
int EngineRate()
{
    static const int s_iRate = [] {
        const int iRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (iRate <= 0)
            return 0;
        espeak_SetSynthCallback(&Collect);
        // The engine lists its voices, reading every voice file, the first
        // time a voice is chosen by a name that is no file's; listed here,
        // the list is in every child and no line's child reads them again.
        espeak_ListVoices(nullptr);
        return iRate;
    }();
    return s_iRate;
}

int Clamped(int i, int iLow, int iHigh)
{
    return i < iLow ? iLow : (i > iHigh ? iHigh : i);
}

// Says the text in a child process forked from the engine as it stands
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

[[noreturn]] void SayInChild(const Speaker& speaker, const std::string& strText, int iPipe)
{
    // The engine draws on the C library's stream in places: from one seed,
    // whatever the parent drew before.
    std::srand(1);
    if (espeak_SetVoiceByName(speaker.strVoice.c_str()) != EE_OK)
        _exit(kNoVoice);
    espeak_SetParameter(espeakRATE, Clamped(speaker.iSpeed, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
    espeak_SetParameter(espeakPITCH, Clamped(speaker.iPitch, 0, 99), 0);
    espeak_SetParameter(espeakRANGE, Clamped(speaker.iRange, 0, 99), 0);
    espeak_SetParameter(espeakWORDGAP, Clamped(speaker.iWordGap, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    std::vector<int16_t> buffer;
    if (espeak_Synth(strText.c_str(), strText.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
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

// Waits for the child's exit status: -1 when it did not exit.
int ExitOf(pid_t pid)
{
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// The child's samples, false with the reason when it failed.
bool SayInFork(const Speaker& speaker, const std::string& strText, std::vector<int16_t>* pSamples,
               std::string* pError)
{
    int aPipe[2];
    if (pipe(aPipe) != 0)
    {
        *pError = "the speech engine's pipe cannot be opened";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(aPipe[0]);
        close(aPipe[1]);
        *pError = "the speech engine's process cannot be started";
        return false;
    }
    if (pid == 0)
    {
        close(aPipe[0]);
        SayInChild(speaker, strText, aPipe[1]);
    }
    close(aPipe[1]);
    std::string bytes;
    char aChunk[1 << 14];
    for (;;)
    {
        const ssize_t n = read(aPipe[0], aChunk, sizeof(aChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(aChunk, static_cast<size_t>(n));
    }
    close(aPipe[0]);
    const int iExit = ExitOf(pid);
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
} // namespace

bool HasVoice(const std::string& strVoice, std::string* pError)
{
    if (EngineRate() <= 0)
    {
        *pError = "the speech engine (espeak-ng) does not start";
        return false;
    }
    // Chosen in a child, as a line's voice is: the engine as it stands stays
    // the one every line starts from.
    const pid_t pid = fork();
    if (pid < 0)
    {
        *pError = "the speech engine's process cannot be started";
        return false;
    }
    if (pid == 0)
        _exit(espeak_SetVoiceByName(strVoice.c_str()) == EE_OK ? kSaid : kNoVoice);
    if (ExitOf(pid) != kSaid)
    {
        *pError = "the speech engine has no voice " + strVoice;
        return false;
    }
    return true;
}

bool SayWords(const Speaker& speaker, const std::string& strText, Signal* pOut, std::string* pError)
{
    const int iRate = EngineRate();
    if (iRate <= 0)
    {
        *pError = "the speech engine (espeak-ng) does not start";
        return false;
    }
    std::vector<int16_t> buffer;
    if (!SayInFork(speaker, strText, &buffer, pError))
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
