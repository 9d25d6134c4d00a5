// The boot movie: the studio's logo, a short clip the boot movie screen
// plays when movies are on; and the how-to-play pages' clips, one for each
// movie their table names, each a field of its own shade with a bar
// crossing it. The name carries the extension the movie back end adds to
// every movie name.
//
// The clips are encoded with the same FFmpeg libraries the movie decoder
// plays them with: WMV2 pictures in an ASF file, the pairing the extension
// promises. The root's manifest holds every file's checksum, so the
// encoding must give the same bytes on every run: one thread, a fixed
// quantiser instead of rate control, one key frame, no B-frames, the
// libraries' bit-exact mode (no version string, no creation time) and the
// portable integer transform rather than whichever the processor offers.
// A build without FFmpeg (the program alone, which plays no movie) writes
// the same frames uncompressed in the "YUV4MPEG2" form instead.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grubs/frontend/HowToPlayTables.h"
#include "qordatagen/DataGen.h"

#ifdef QOR_DATAGEN_ENCODES_MOVIES
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}
#endif

namespace DataGen
{
namespace
{
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 36;
constexpr uint32_t kFramesPerSecond = 10;
constexpr uint32_t kFrames = 15;
constexpr size_t kLumaSize = static_cast<size_t>(kWidth) * kHeight;
constexpr size_t kChromaSize = static_cast<size_t>(kWidth / 2) * (kHeight / 2);
const char* const kLogoPath = "DataPC/Movies/ZarvikStudioLogo.wmv";

// One frame as 4:2:0 planes, one after the other: luma, then the blue and
// red differences at half size each way.
using Picture = std::string;

// A dark field on which a light bar grows from the centre, frame by frame.
std::vector<Picture> LogoFrames()
{
    std::vector<Picture> frames;
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        Picture s;
        s.reserve(kLumaSize + 2 * kChromaSize);
        const uint32_t uHalf = (kWidth / 2) * (f + 1) / kFrames;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const bool bBar = y >= kHeight / 3 && y < kHeight * 2 / 3 && x + uHalf >= kWidth / 2 &&
                                  x < kWidth / 2 + uHalf;
                s += static_cast<char>(bBar ? 220 : 24);
            }
        // The chroma planes: the bar and the field share a warm tint.
        s.append(kChromaSize, static_cast<char>(110));
        s.append(kChromaSize, static_cast<char>(150));
        frames.push_back(std::move(s));
    }
    return frames;
}
// A how-to-play clip: a field of the clip's shade and a light bar that
// sweeps across it.
std::vector<Picture> PageFrames(uint32_t uShade)
{
    std::vector<Picture> frames;
    const char cField = static_cast<char>(40 + (uShade * 23) % 120);
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        Picture s;
        s.reserve(kLumaSize + 2 * kChromaSize);
        const uint32_t uBar = kWidth * f / kFrames;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                s += x >= uBar && x < uBar + 6 ? static_cast<char>(230) : cField;
        s.append(kChromaSize, static_cast<char>(100 + uShade * 9));
        s.append(kChromaSize, static_cast<char>(160 - uShade * 7));
        frames.push_back(std::move(s));
    }
    return frames;
}

#ifdef QOR_DATAGEN_ENCODES_MOVIES
// The muxer writes through this: a growing buffer it may seek back in
// (the ASF header's sizes and counts are filled in at the end).
struct MemorySink
{
    std::string bytes;
    size_t nAt = 0;
};
int SinkWrite(void* pOpaque, uint8_t* pData, int nSize)
{
    auto* pSink = static_cast<MemorySink*>(pOpaque);
    const size_t nCount = static_cast<size_t>(nSize);
    if (pSink->nAt + nCount > pSink->bytes.size())
        pSink->bytes.resize(pSink->nAt + nCount);
    std::memcpy(pSink->bytes.data() + pSink->nAt, pData, nCount);
    pSink->nAt += nCount;
    return nSize;
}
int64_t SinkSeek(void* pOpaque, int64_t nOffset, int nWhence)
{
    auto* pSink = static_cast<MemorySink*>(pOpaque);
    const int64_t nSize = static_cast<int64_t>(pSink->bytes.size());
    int64_t nTo = -1;
    switch (nWhence & ~AVSEEK_FORCE)
    {
    case AVSEEK_SIZE:
        return nSize;
    case SEEK_SET:
        nTo = nOffset;
        break;
    case SEEK_CUR:
        nTo = static_cast<int64_t>(pSink->nAt) + nOffset;
        break;
    case SEEK_END:
        nTo = nSize + nOffset;
        break;
    default:
        break;
    }
    if (nTo < 0)
        return AVERROR(EINVAL);
    pSink->nAt = static_cast<size_t>(nTo);
    return nTo;
}

struct CodecFree
{
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameFree
{
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// The muxer and its I/O context, whose buffer the libraries may have
// replaced: both are freed through the context.
struct OutputFree
{
    void operator()(AVFormatContext* p) const
    {
        if (p->pb)
        {
            av_freep(&p->pb->buffer);
            avio_context_free(&p->pb);
        }
        avformat_free_context(p);
    }
};

std::string AvText(int nError)
{
    char acText[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(nError, acText, sizeof(acText));
    return acText;
}

// Sends one frame (null: the end) and hands every packet it finishes to
// the muxer. Empty on success, else what failed.
std::string EncodeAndWrite(AVCodecContext* pCodec, const AVFrame* pFrame, AVFormatContext* pOutput, AVStream* pStream,
                           AVPacket* pPacket)
{
    int nResult = avcodec_send_frame(pCodec, pFrame);
    if (nResult < 0)
        return "sending a frame: " + AvText(nResult);
    while ((nResult = avcodec_receive_packet(pCodec, pPacket)) == 0)
    {
        av_packet_rescale_ts(pPacket, pCodec->time_base, pStream->time_base);
        pPacket->stream_index = pStream->index;
        nResult = av_interleaved_write_frame(pOutput, pPacket);
        if (nResult < 0)
            return "writing a packet: " + AvText(nResult);
    }
    if (nResult != AVERROR(EAGAIN) && nResult != AVERROR_EOF)
        return "encoding: " + AvText(nResult);
    return {};
}

// The frames as a WMV2 movie in ASF; empty with the reason in *pError on
// failure.
std::string EncodeMovie(const std::vector<Picture>& frames, std::string* pError)
{
    const AVCodec* pEncoder = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!pEncoder)
    {
        *pError = "this FFmpeg has no WMV2 encoder";
        return {};
    }
    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(pEncoder));
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!codec || !frame || !packet)
    {
        *pError = "out of memory";
        return {};
    }
    codec->width = kWidth;
    codec->height = kHeight;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, static_cast<int>(kFramesPerSecond)};
    codec->framerate = AVRational{static_cast<int>(kFramesPerSecond), 1};
    codec->gop_size = static_cast<int>(kFrames);
    codec->max_b_frames = 0;
    codec->thread_count = 1;
    codec->dct_algo = FF_DCT_INT;
    codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER;
    codec->global_quality = FF_QP2LAMBDA * 4;
    int nResult = avcodec_open2(codec.get(), pEncoder, nullptr);
    if (nResult < 0)
    {
        *pError = "opening the encoder: " + AvText(nResult);
        return {};
    }

    AVFormatContext* pRawOutput = nullptr;
    nResult = avformat_alloc_output_context2(&pRawOutput, nullptr, "asf", nullptr);
    std::unique_ptr<AVFormatContext, OutputFree> output(pRawOutput);
    if (nResult < 0 || !output)
    {
        *pError = "making the ASF muxer: " + AvText(nResult);
        return {};
    }
    output->flags |= AVFMT_FLAG_BITEXACT;
    constexpr int kBufferSize = 4096;
    MemorySink sink;
    auto* pBuffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (pBuffer)
        output->pb = avio_alloc_context(pBuffer, kBufferSize, 1, &sink, nullptr, &SinkWrite, &SinkSeek);
    if (!output->pb)
    {
        av_free(pBuffer);
        *pError = "out of memory";
        return {};
    }
    AVStream* pStream = avformat_new_stream(output.get(), nullptr);
    if (!pStream || avcodec_parameters_from_context(pStream->codecpar, codec.get()) < 0)
    {
        *pError = "making the video stream";
        return {};
    }
    pStream->time_base = codec->time_base;
    nResult = avformat_write_header(output.get(), nullptr);
    if (nResult < 0)
    {
        *pError = "writing the header: " + AvText(nResult);
        return {};
    }

    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_YUV420P;
    nResult = av_frame_get_buffer(frame.get(), 0);
    if (nResult < 0)
    {
        *pError = "making a frame: " + AvText(nResult);
        return {};
    }
    for (size_t f = 0; f < frames.size(); ++f)
    {
        nResult = av_frame_make_writable(frame.get());
        if (nResult < 0)
        {
            *pError = "making a frame writable: " + AvText(nResult);
            return {};
        }
        const char* pPlane = frames[f].data();
        const uint32_t auWidth[3] = {kWidth, kWidth / 2, kWidth / 2};
        const uint32_t auHeight[3] = {kHeight, kHeight / 2, kHeight / 2};
        for (int p = 0; p < 3; ++p)
            for (uint32_t y = 0; y < auHeight[p]; ++y, pPlane += auWidth[p])
                std::memcpy(frame->data[p] + static_cast<ptrdiff_t>(y) * frame->linesize[p], pPlane, auWidth[p]);
        frame->pts = static_cast<int64_t>(f);
        *pError = EncodeAndWrite(codec.get(), frame.get(), output.get(), pStream, packet.get());
        if (!pError->empty())
            return {};
    }
    *pError = EncodeAndWrite(codec.get(), nullptr, output.get(), pStream, packet.get());
    if (!pError->empty())
        return {};
    nResult = av_write_trailer(output.get());
    if (nResult < 0)
    {
        *pError = "writing the trailer: " + AvText(nResult);
        return {};
    }
    avio_flush(output->pb);
    return std::move(sink.bytes);
}
#else
// The frames uncompressed, with the stream header the decoder recognises
// them by.
std::string EncodeMovie(const std::vector<Picture>& frames, std::string*)
{
    std::string s = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F" +
                    std::to_string(kFramesPerSecond) + ":1 Ip A1:1 C420jpeg\n";
    for (const Picture& frame : frames)
        s += "FRAME\n" + frame;
    return s;
}
#endif

// Encodes the frames and writes them at the path; false (with the error
// reported) when either fails.
bool WriteMovie(Context& context, const std::string& path, const std::vector<Picture>& frames)
{
    std::string error;
    const std::string movie = EncodeMovie(frames, &error);
    if (movie.empty())
    {
        context.Error(path + ": " + (error.empty() ? std::string("no bytes encoded") : error));
        return false;
    }
    return context.WriteBytes(path, movie.data(), movie.size());
}

// The movies of the how-to-play pages, in table order, each once.
std::vector<std::string> PageMovieNames()
{
    std::vector<std::string> names;
    for (uint32_t s = 0; s < HowToPlay::GetSectionCount(); ++s)
        for (uint32_t p = 0; p < HowToPlay::GetPageCount(s); ++p)
        {
            const HowToPlay::Page* pPage = HowToPlay::GetPage(s, p);
            if (pPage->eKind != HowToPlay::kMedia_Movies)
                continue;
            for (uint32_t m = 0; m < HowToPlay::GetMediaCount(*pPage); ++m)
                names.push_back(pPage->apszMedia[m]);
        }
    return names;
}

std::string MoviePath(const std::string& name)
{
    return "DataPC/Movies/" + name + ".wmv";
}
} // namespace

std::vector<std::string> MoviePaths()
{
    std::vector<std::string> paths = {kLogoPath};
    for (const std::string& name : PageMovieNames())
        paths.push_back(MoviePath(name));
    return paths;
}

bool WriteMovies(Context& context)
{
    bool bDone = WriteMovie(context, kLogoPath, LogoFrames());
    uint32_t uShade = 0;
    for (const std::string& name : PageMovieNames())
        bDone = WriteMovie(context, MoviePath(name), PageFrames(uShade++)) && bDone;
    return bDone;
}
} // namespace DataGen
