// Decodes one movie file with FFmpeg on a thread of its own and keeps the
// newest video frame as 32-bit BGRA pixels, released to the program at the
// pace of the movie's timestamps; the sound, when the file has any, plays
// through an SDL2 audio device. No FFmpeg or SDL header leaks out of here.
//
// The game thread asks for frames the way a memory renderer offers them:
// has-new-frame, get-frame (the pixels stay valid until release-frame),
// release-frame and get-size.
#pragma once

#include <cstdint>
#include <memory>

class XMovieDecoder
{
public:
    // Frames larger than this on either side are refused.
    static constexpr uint32_t kMaxSide = 8192;
    // Frames of more pixels than a 3840 x 2160 picture are refused before
    // the codec makes room for them: a few kilobytes of file could
    // otherwise ask for frames of tens of millions of pixels each.
    static constexpr uint32_t kMaxPixels = 3840u * 2160u;

    XMovieDecoder();
    ~XMovieDecoder();
    XMovieDecoder(const XMovieDecoder&) = delete;
    XMovieDecoder& operator=(const XMovieDecoder&) = delete;

    // Opens the file and starts decoding from its start. False (with the
    // reason logged) when it has no video FFmpeg can decode.
    bool Open(const char* pszPath);
    // Stops the thread and the sound and frees everything.
    void Close();
    bool IsOpen() const;
    // Back to the start: timestamps count again from now.
    void Restart();

    bool HasNewFrame();
    // The newest frame; its pixels stay valid until ReleaseFrame. The index
    // counts frames decoded since the start (or the last restart).
    bool GetFrame(const uint8_t** ppPixels, uint32_t* puWidth, uint32_t* puHeight, uint32_t* puIndex);
    void ReleaseFrame();
    // The video size (0 x 0 before the first frame is known).
    void GetSize(uint32_t* puWidth, uint32_t* puHeight);

    // True once after the decoder has passed the last frame of the file and
    // that frame has been taken (every frame is, unless a newer one replaced
    // it first).
    bool TakeCompleteEvent();
    // Seconds: the newest frame's time, and the file's length (0 unknown).
    double GetPosition();
    double GetDuration();

    // Paced (the default): each frame is released at its timestamp. Not
    // paced: frames follow each other as fast as they decode, for checking
    // files (the fuzz target) rather than playing them. Set before Open.
    void SetPaced(bool bPaced);
    // Threaded (the default): Open starts a thread that decodes the movie.
    // Not threaded: nothing decodes until the owner calls DecodeNext, which
    // takes one turn of the same loop on the owner's thread (for checking
    // many files one after another, unpaced, without a thread for each).
    // Set before Open.
    void SetThreaded(bool bThreaded);
    // Not threaded: reads and decodes the next packet, or at the file's end
    // hands out the last frame and reports the end. False once the end is
    // reported (until a restart), or when the decoder has a thread or no
    // movie. A frame still held at the end comes out at a call after its
    // release.
    bool DecodeNext();

    // For tests: the clock, in microseconds, that paces the decoders opened
    // from now on (null: the steady clock). A test that moves it on only
    // once it has seen a frame sees every frame of a paced movie, however
    // long a loaded machine keeps its thread or the decoder's waiting.
    static void SetPaceClockForTests(int64_t (*pfnMicroseconds)());

    // Sound volume factor from 0 to 1.
    void SetVolume(float fVolume);
    float GetVolume() const;
    bool HasSound() const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
    bool m_bPaced = true;
    bool m_bThreaded = true;
};
