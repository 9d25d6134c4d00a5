// Feeds arbitrary bytes, as a movie file, to the movie decoder (the
// project's FFmpeg wrapper), unpaced and on this thread (one turn of the
// decoder's loop at a time, between which the frames are taken as the game
// takes them): it either refuses the file or decodes it to its end, which
// it must report, and then closes. Every frame handed out must lie within
// the size limit and hold its whole picture.
//
// Seeds (tests/data/fuzz/movie) were made with the ffmpeg tool from its
// test sources:
//   ffmpeg -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 3 -pix_fmt yuv420p -c:v wmv2 clip.wmv
//   ffmpeg -f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=frequency=440:sample_rate=8000
//          -frames:v 3 -t 0.3 -pix_fmt yuv420p -c:v wmv2 -c:a wmav2 clip_with_sound.wmv
// frames-of-too-many-pixels.wmv is clip.wmv with the picture size in its
// header raised to 4915 x 3276; the two AVI files are earlier seeds, of a
// container the decoder now refuses.
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
        // Sound goes to no device: SDL is named a driver it does not have,
        // so the decoder converts the sound and drops it (a device of the
        // dummy driver, opened and closed for each input, cost twenty times
        // the decoding: its thread is joined between its waits of a
        // buffer's length). The file lives in memory (truncating a file on
        // a disk mounted with discard waits for the disk).
        setenv("SDL_AUDIODRIVER", "none", 1);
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
    decoder.SetThreaded(false);
    if (!decoder.Open(s_Path.c_str()))
        return 0;
    volatile uint32_t uSink = 0;
    // A file of at most MAX_LEN bytes holds far fewer packets than this: a
    // decoder still going past them is stuck.
    constexpr uint32_t kMaxTurns = 1u << 20;
    bool bGoing = true;
    for (uint32_t uTurns = 0; bGoing || decoder.HasNewFrame(); ++uTurns)
    {
        if (uTurns > kMaxTurns)
            __builtin_trap();
        bGoing = decoder.DecodeNext();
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
    }
    // Every frame has been taken: the end must have been reported.
    if (!decoder.TakeCompleteEvent())
        __builtin_trap();
    decoder.GetPosition();
    decoder.GetDuration();
    decoder.Close();
    return 0;
}
