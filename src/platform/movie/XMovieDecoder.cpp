#include "platform/movie/XMovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/movie/XMovieScaleTarget.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
constexpr int kSoundRate = 48000;
// Sound queued ahead of the picture is kept under this many bytes (about a
// second of 16-bit stereo), so a long file cannot fill memory.
constexpr uint32_t kMaxQueuedSoundBytes = kSoundRate * 4;

typedef std::chrono::steady_clock Clock;

std::atomic<int64_t (*)()> g_pfnPaceClock{nullptr};
} // namespace

struct XMovieDecoder::State
{
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pVideo = nullptr;
    AVCodecContext* pAudio = nullptr;
    int nVideoStream = -1;
    int nAudioStream = -1;
    SwsContext* pScale = nullptr;
    SwrContext* pResample = nullptr;
    SDL_AudioDeviceID uDevice = 0;
    bool bAudioStarted = false;

    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Wake;
    bool bStop = false;
    bool bRestart = false;
    bool bPaced = true;
    // The clock a test gave at the open, or null for the steady clock.
    int64_t (*pfnClock)() = nullptr;

    // Frames: the decode thread converts into Back, then swaps it with
    // Newest under the lock unless the game thread holds Newest.
    std::vector<uint8_t> Newest, Back;
    XMovieScaleTarget Scaled;
    uint32_t uWidth = 0, uHeight = 0;       // of Newest
    uint32_t uOpenWidth = 0, uOpenHeight = 0; // the stream's size as opened
    double dDuration = 0.0;
    uint32_t uBackWidth = 0, uBackHeight = 0;
    uint32_t uIndex = 0, uBackIndex = 0;
    double dPosition = 0.0, dBackPosition = 0.0;
    bool bNewFrame = false;
    bool bHeld = false;
    // Back holds a frame that was dropped because Newest was held.
    bool bBackPending = false;
    bool bComplete = false;
    std::atomic<float> fVolume{1.0f};

    ~State() { Free(); }

    void Free()
    {
        if (uDevice)
            SDL_CloseAudioDevice(uDevice);
        uDevice = 0;
        if (bAudioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        bAudioStarted = false;
        sws_freeContext(pScale);
        pScale = nullptr;
        swr_free(&pResample);
        avcodec_free_context(&pVideo);
        avcodec_free_context(&pAudio);
        avformat_close_input(&pFormat);
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
    }

    bool OpenCodec(int nStream, AVCodecContext** ppContext)
    {
        const AVCodecParameters* pParameters = pFormat->streams[nStream]->codecpar;
        const AVCodec* pCodec = avcodec_find_decoder(pParameters->codec_id);
        if (!pCodec)
            return false;
        *ppContext = avcodec_alloc_context3(pCodec);
        if (!*ppContext || avcodec_parameters_to_context(*ppContext, pParameters) < 0)
            return false;
        (*ppContext)->thread_count = 1;
        (*ppContext)->max_pixels = kMaxPixels;
        return avcodec_open2(*ppContext, pCodec, nullptr) >= 0;
    }

    void OpenSound()
    {
        if (nAudioStream < 0 || !OpenCodec(nAudioStream, &pAudio))
        {
            avcodec_free_context(&pAudio);
            nAudioStream = -1;
            return;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&pResample, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &pAudio->ch_layout,
                                pAudio->sample_fmt, pAudio->sample_rate, 0, nullptr) < 0 ||
            swr_init(pResample) < 0)
        {
            swr_free(&pResample);
            avcodec_free_context(&pAudio);
            nAudioStream = -1;
            return;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        bAudioStarted = true;
        SDL_AudioSpec want = {};
        want.freq = kSoundRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        uDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (uDevice)
            SDL_PauseAudioDevice(uDevice, 0);
    }

    // Converts one decoded picture into Back; false when its size is out
    // of bounds.
    bool Convert(const AVFrame* pFrame)
    {
        if (pFrame->width <= 0 || pFrame->height <= 0 || pFrame->width > static_cast<int>(kMaxSide) ||
            pFrame->height > static_cast<int>(kMaxSide) ||
            static_cast<uint64_t>(pFrame->width) * static_cast<uint64_t>(pFrame->height) > kMaxPixels)
            return false;
        // Not straight into Back: the scaler writes past a row's last
        // pixel (see XMovieScaleTarget.h).
        if (!XMovieConvertToBgra(pFrame, &pScale, &Scaled, &Back))
            return false;
        uBackWidth = static_cast<uint32_t>(pFrame->width);
        uBackHeight = static_cast<uint32_t>(pFrame->height);
        return true;
    }

    void QueueSound(const AVFrame* pFrame)
    {
        // The resampler reads as many planes and samples as it was opened
        // for: a frame of another layout is left out rather than read past.
        if (!pResample || pFrame->format != pAudio->sample_fmt || pFrame->sample_rate != pAudio->sample_rate ||
            pFrame->ch_layout.nb_channels != pAudio->ch_layout.nb_channels)
            return;
        int nOut = swr_get_out_samples(pResample, pFrame->nb_samples);
        if (nOut <= 0)
            return;
        std::vector<int16_t> samples(static_cast<size_t>(nOut) * 2);
        uint8_t* pOut = reinterpret_cast<uint8_t*>(samples.data());
        int nDone = swr_convert(pResample, &pOut, nOut, const_cast<const uint8_t**>(pFrame->extended_data),
                                pFrame->nb_samples);
        if (nDone <= 0)
            return;
        float fGain = fVolume.load();
        if (fGain < 1.0f)
            for (int i = 0; i < nDone * 2; ++i)
                samples[i] = static_cast<int16_t>(samples[i] * fGain);
        // Without a device (none on the machine) the sound is converted
        // all the same and dropped.
        if (uDevice && SDL_GetQueuedAudioSize(uDevice) < kMaxQueuedSoundBytes)
            SDL_QueueAudio(uDevice, samples.data(), static_cast<Uint32>(nDone * 4));
    }

    Clock::time_point Now() const
    {
        return pfnClock ? Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                              std::chrono::microseconds(pfnClock())))
                        : Clock::now();
    }

    // Waits until the clock reaches the frame's time; false when the wait
    // was cut short by a stop or a restart.
    bool WaitFor(Clock::time_point start, double dSeconds)
    {
        std::unique_lock<std::mutex> lock(Lock);
        auto when = start + std::chrono::microseconds(static_cast<int64_t>(dSeconds * 1e6));
        if (bPaced && !pfnClock)
            Wake.wait_until(lock, when, [this] { return bStop || bRestart; });
        // A test's clock tells no one when it moves: it is read again each
        // millisecond.
        else if (bPaced)
            while (!bStop && !bRestart && Now() < when)
                Wake.wait_for(lock, std::chrono::milliseconds(1));
        return !bStop && !bRestart;
    }

    void Publish(double dSeconds)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++uBackIndex;
        dBackPosition = dSeconds;
        // While the game thread holds the newest frame this one is dropped:
        // the next one will be newer still.
        if (bHeld)
        {
            bBackPending = true;
            return;
        }
        ShowBack();
    }
    // Under the lock: Back becomes the newest frame.
    void ShowBack()
    {
        Newest.swap(Back);
        uWidth = uBackWidth;
        uHeight = uBackHeight;
        uIndex = uBackIndex - 1;
        dPosition = dBackPosition;
        bNewFrame = true;
        bBackPending = false;
    }

    void DrainVideo(AVFrame* pFrame, Clock::time_point start)
    {
        AVStream* pStream = pFormat->streams[nVideoStream];
        double dStart = pStream->start_time != AV_NOPTS_VALUE ? pStream->start_time * av_q2d(pStream->time_base) : 0.0;
        while (avcodec_receive_frame(pVideo, pFrame) == 0)
        {
            int64_t nPts = pFrame->best_effort_timestamp;
            double dSeconds = nPts != AV_NOPTS_VALUE ? nPts * av_q2d(pStream->time_base) - dStart : 0.0;
            bool bConverted = Convert(pFrame);
            av_frame_unref(pFrame);
            if (!bConverted)
                continue;
            if (!WaitFor(start, std::max(0.0, dSeconds)))
                return;
            Publish(dSeconds);
        }
    }

    void DrainSound(AVFrame* pFrame)
    {
        while (avcodec_receive_frame(pAudio, pFrame) == 0)
        {
            QueueSound(pFrame);
            av_frame_unref(pFrame);
        }
    }

    // The decode loop's own: the packet and frame it reads into, the clock
    // time the movie started at, and how far through the file it is.
    AVPacket* pPacket = nullptr;
    AVFrame* pFrame = nullptr;
    Clock::time_point Start;
    bool bDrained = false; // the decoders have given out what they held
    bool bEnded = false;   // and the end has been reported

    // One turn of the decode loop: a restart asked for is carried out, then
    // one packet is read and decoded, or, at the end of the file, what the
    // decoders still hold comes out and the end is reported. False once
    // the end has been reported (until a restart) or a stop was asked.
    // bMayWait: the decode thread's turn, which waits for the game to let
    // go of a frame at the end; without it the turn returns true instead,
    // to be taken again once the frame is released.
    bool Step(bool bMayWait)
    {
        {
            std::unique_lock<std::mutex> lock(Lock);
            if (bStop)
                return false;
            if (bRestart)
            {
                bRestart = false;
                bEnded = false;
                bDrained = false;
                bComplete = false;
                uBackIndex = 0;
                bBackPending = false;
                lock.unlock();
                av_seek_frame(pFormat, -1, 0, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(pVideo);
                if (pAudio)
                    avcodec_flush_buffers(pAudio);
                if (uDevice)
                    SDL_ClearQueuedAudio(uDevice);
                Start = Now();
            }
            else if (bEnded)
                return false;
        }
        if (!bDrained)
        {
            int nRead = av_read_frame(pFormat, pPacket);
            if (nRead >= 0)
            {
                if (pPacket->stream_index == nVideoStream)
                {
                    // A damaged packet is skipped; the decoder goes on.
                    avcodec_send_packet(pVideo, pPacket);
                    DrainVideo(pFrame, Start);
                }
                else if (pPacket->stream_index == nAudioStream && pAudio)
                {
                    avcodec_send_packet(pAudio, pPacket);
                    DrainSound(pFrame);
                }
                av_packet_unref(pPacket);
                return true;
            }
            // The end: what the decoders still hold comes out first.
            avcodec_send_packet(pVideo, nullptr);
            DrainVideo(pFrame, Start);
            if (pAudio)
            {
                avcodec_send_packet(pAudio, nullptr);
                DrainSound(pFrame);
            }
            bDrained = true;
        }
        std::unique_lock<std::mutex> lock(Lock);
        // No newer frame will replace a last one dropped while the game
        // held the frame before it: it is handed out once the game lets
        // go, or the movie would end a frame short.
        if (bMayWait)
            Wake.wait(lock, [this] { return bStop || bRestart || !bBackPending || !bHeld; });
        else if (bBackPending && bHeld)
            return true;
        if (bStop || bRestart)
            return !bStop;
        if (bBackPending)
            ShowBack();
        bComplete = true;
        bEnded = true;
        return false;
    }

    // The decode thread: turns of the loop until a stop, resting at the end
    // until a restart or a stop.
    void Run()
    {
        for (;;)
        {
            if (!Step(true))
            {
                std::unique_lock<std::mutex> lock(Lock);
                Wake.wait(lock, [this] { return bStop || bRestart; });
                if (bStop)
                    return;
            }
        }
    }
};

XMovieDecoder::XMovieDecoder() = default;

XMovieDecoder::~XMovieDecoder()
{
    Close();
}

bool XMovieDecoder::Open(const char* pszPath)
{
    Close();
    auto pState = std::make_unique<State>();
    pState->bPaced = m_bPaced;
    av_log_set_level(AV_LOG_ERROR);
    // The movies are ours: the data generator writes WMV2 pictures in an
    // ASF file, the pairing the ".wmv" name promises, with sound (when a
    // movie has any) as WMA version 2. The reader takes that and nothing
    // else. It names the container rather than guessing it from the bytes
    // (a guess tries every container FFmpeg knows, each a reader of its
    // own for damaged bytes to reach), and takes the streams' parameters
    // from the ASF header, where they all are, rather than decoding the
    // start of the file to find them (which made room for frames of
    // whatever size a damaged file claimed before a single one was kept).
    const AVInputFormat* pAsf = av_find_input_format("asf");
    AVDictionary* pOptions = nullptr;
    av_dict_set(&pOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&pOptions, "format_whitelist", "asf", 0);
    av_dict_set(&pOptions, "codec_whitelist", "wmv2,wmav2", 0);
    // A movie of ours has a picture and perhaps a sound: a header that
    // declares dozens of streams is refused before each is made.
    av_dict_set(&pOptions, "max_streams", "8", 0);
    const int nOpened = pszPath && pAsf ? avformat_open_input(&pState->pFormat, pszPath, pAsf, &pOptions) : -1;
    av_dict_free(&pOptions);
    if (nOpened < 0)
    {
        QorGetWarningStream()->Printf("Movie %s cannot be opened\n", pszPath ? pszPath : "");
        return false;
    }
    pState->nVideoStream = av_find_best_stream(pState->pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (pState->nVideoStream < 0 ||
        pState->pFormat->streams[pState->nVideoStream]->codecpar->codec_id != AV_CODEC_ID_WMV2)
    {
        QorGetWarningStream()->Printf("Movie %s has no video that can be decoded\n", pszPath);
        return false;
    }
    // WMV2 frames are all of the size the header gives: when no frame of
    // that size would be handed out, the movie is refused before any is
    // decoded (or room made for one).
    const AVCodecParameters* pPicture = pState->pFormat->streams[pState->nVideoStream]->codecpar;
    if (pPicture->width <= 0 || pPicture->height <= 0 || pPicture->width > static_cast<int>(kMaxSide) ||
        pPicture->height > static_cast<int>(kMaxSide) ||
        static_cast<uint64_t>(pPicture->width) * static_cast<uint64_t>(pPicture->height) > kMaxPixels)
    {
        QorGetWarningStream()->Printf("Movie %s has frames of %d x %d pixels, more than a movie may have\n", pszPath,
                                      pPicture->width, pPicture->height);
        return false;
    }
    if (!pState->OpenCodec(pState->nVideoStream, &pState->pVideo))
    {
        QorGetWarningStream()->Printf("Movie %s has no video that can be decoded\n", pszPath);
        return false;
    }
    pState->nAudioStream = av_find_best_stream(pState->pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Sound of another kind is left out: the movie plays silent.
    if (pState->nAudioStream >= 0 &&
        pState->pFormat->streams[pState->nAudioStream]->codecpar->codec_id != AV_CODEC_ID_WMAV2)
        pState->nAudioStream = -1;
    pState->OpenSound();
    // Read before the thread starts: the codec context is the thread's from
    // then on.
    int nWidth = pState->pVideo->width, nHeight = pState->pVideo->height;
    if (nWidth > 0 && nHeight > 0 && nWidth <= static_cast<int>(kMaxSide) && nHeight <= static_cast<int>(kMaxSide) &&
        static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight) <= kMaxPixels)
    {
        pState->uOpenWidth = static_cast<uint32_t>(nWidth);
        pState->uOpenHeight = static_cast<uint32_t>(nHeight);
    }
    // The file's length: the header gives each stream's (the container's
    // own is worked out only when the start is decoded), the longest of
    // them counting.
    for (unsigned int i = 0; i < pState->pFormat->nb_streams; ++i)
    {
        const AVStream* pStream = pState->pFormat->streams[i];
        if (pStream->duration != AV_NOPTS_VALUE && pStream->duration > 0 && pStream->time_base.den > 0)
            pState->dDuration = std::max(pState->dDuration, pStream->duration * av_q2d(pStream->time_base));
    }
    pState->pPacket = av_packet_alloc();
    pState->pFrame = av_frame_alloc();
    if (!pState->pPacket || !pState->pFrame)
    {
        QorGetWarningStream()->Printf("Movie %s: out of memory\n", pszPath);
        return false;
    }
    pState->pfnClock = g_pfnPaceClock.load();
    pState->Start = pState->Now();
    if (m_bThreaded)
    {
        State* p = pState.get();
        pState->Thread = std::thread([p] { p->Run(); });
    }
    m_pState = std::move(pState);
    return true;
}

bool XMovieDecoder::DecodeNext()
{
    if (!m_pState || m_pState->Thread.joinable())
        return false;
    return m_pState->Step(false);
}

void XMovieDecoder::Close()
{
    if (!m_pState)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pState->Lock);
        m_pState->bStop = true;
    }
    m_pState->Wake.notify_all();
    if (m_pState->Thread.joinable())
        m_pState->Thread.join();
    m_pState.reset();
}

bool XMovieDecoder::IsOpen() const
{
    return m_pState != nullptr;
}

void XMovieDecoder::Restart()
{
    if (!m_pState)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pState->Lock);
        m_pState->bRestart = true;
        m_pState->bComplete = false;
    }
    m_pState->Wake.notify_all();
}

bool XMovieDecoder::HasNewFrame()
{
    if (!m_pState)
        return false;
    std::lock_guard<std::mutex> lock(m_pState->Lock);
    return m_pState->bNewFrame;
}

bool XMovieDecoder::GetFrame(const uint8_t** ppPixels, uint32_t* puWidth, uint32_t* puHeight, uint32_t* puIndex)
{
    if (!m_pState)
        return false;
    std::lock_guard<std::mutex> lock(m_pState->Lock);
    if (m_pState->Newest.empty())
        return false;
    m_pState->bHeld = true;
    m_pState->bNewFrame = false;
    *ppPixels = m_pState->Newest.data();
    *puWidth = m_pState->uWidth;
    *puHeight = m_pState->uHeight;
    if (puIndex)
        *puIndex = m_pState->uIndex;
    return true;
}

void XMovieDecoder::ReleaseFrame()
{
    if (!m_pState)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pState->Lock);
        m_pState->bHeld = false;
    }
    // The decode thread may wait at the end to hand out the last frame.
    m_pState->Wake.notify_all();
}

void XMovieDecoder::GetSize(uint32_t* puWidth, uint32_t* puHeight)
{
    uint32_t w = 0, h = 0;
    if (m_pState)
    {
        std::lock_guard<std::mutex> lock(m_pState->Lock);
        if (m_pState->uWidth)
        {
            w = m_pState->uWidth;
            h = m_pState->uHeight;
        }
        else
        {
            w = m_pState->uOpenWidth;
            h = m_pState->uOpenHeight;
        }
    }
    *puWidth = w;
    *puHeight = h;
}

bool XMovieDecoder::TakeCompleteEvent()
{
    if (!m_pState)
        return false;
    std::lock_guard<std::mutex> lock(m_pState->Lock);
    // The end comes after the last frame has been taken, not beside it: a
    // player that stops at the end would otherwise never show that frame.
    if (m_pState->bNewFrame)
        return false;
    bool b = m_pState->bComplete;
    m_pState->bComplete = false;
    return b;
}

double XMovieDecoder::GetPosition()
{
    if (!m_pState)
        return 0.0;
    std::lock_guard<std::mutex> lock(m_pState->Lock);
    return m_pState->dPosition;
}

double XMovieDecoder::GetDuration()
{
    return m_pState ? m_pState->dDuration : 0.0;
}

void XMovieDecoder::SetPaced(bool bPaced)
{
    m_bPaced = bPaced;
}

void XMovieDecoder::SetThreaded(bool bThreaded)
{
    m_bThreaded = bThreaded;
}

void XMovieDecoder::SetPaceClockForTests(int64_t (*pfnMicroseconds)())
{
    g_pfnPaceClock = pfnMicroseconds;
}

void XMovieDecoder::SetVolume(float fVolume)
{
    if (m_pState)
        m_pState->fVolume = std::clamp(fVolume, 0.0f, 1.0f);
}

float XMovieDecoder::GetVolume() const
{
    return m_pState ? m_pState->fVolume.load() : 0.0f;
}

bool XMovieDecoder::HasSound() const
{
    return m_pState && m_pState->uDevice != 0;
}
