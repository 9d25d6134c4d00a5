// Feeds arbitrary bytes, as a movie file, to the movie decoder (the
// project's FFmpeg wrapper), not paced: it either refuses the file or
// decodes it to its end on its thread while the game side takes frames, and
// then closes. Every frame handed out must lie
// within the size limit and hold its whole picture.
//
// Seeds (tests/data/fuzz/movie) were made with the ffmpeg tool from its
// test source:
//   ffmpeg -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 3 -pix_fmt yuv420p -c:v wmv2 clip.wmv
//   ffmpeg -f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=frequency=440:sample_rate=8000
//          -frames:v 2 -t 0.08 -pix_fmt yuv420p -c:v mpeg4 -c:a pcm_s16le clip_with_sound.avi
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/movie/XMovieDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace
{
void Quiet(void*, int, const char*, va_list) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static std::string s_Path;
    if (s_Path.empty())
    {
        // Sound goes nowhere; the file lives in memory (truncating a file
        // on a disk mounted with discard waits for the disk).
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The library's own complaints about a damaged stream (a line or
        // more per frame) go nowhere: a million runs wrote gigabytes of them.
        av_log_set_callback(Quiet);
        char szTemplate[] = "/dev/shm/qor-movie-fuzz-XXXXXX";
        if (!mkdtemp(szTemplate))
            std::abort();
        s_Path = std::string(szTemplate) + "/movie";
    }
    FILE* pFile = std::fopen(s_Path.c_str(), "wb");
    if (!pFile || (nSize && std::fwrite(pData, 1, nSize, pFile) != nSize) || std::fclose(pFile) != 0)
        std::abort();
    XMovieDecoder decoder;
    decoder.SetPaced(false);
    if (!decoder.Open(s_Path.c_str()))
        return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    volatile uint32_t uSink = 0;
    while (std::chrono::steady_clock::now() < end && !decoder.TakeCompleteEvent())
    {
        if (decoder.HasNewFrame())
        {
            const uint8_t* pPixels = nullptr;
            uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
            if (decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
            {
                if (uWidth == 0 || uHeight == 0 || uWidth > XMovieDecoder::kMaxSide ||
                    uHeight > XMovieDecoder::kMaxSide || !pPixels)
                    __builtin_trap();
                // The first and the last pixel: the whole picture is there.
                uSink = uSink + pPixels[0] + pPixels[static_cast<size_t>(uWidth) * uHeight * 4 - 1];
                decoder.ReleaseFrame();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    decoder.GetPosition();
    decoder.GetDuration();
    decoder.Close();
    return 0;
}
