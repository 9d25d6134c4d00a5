#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "movie/XMovieBlackBox.h"
#include "movie/XMovieManager.h"
#include "movie/XMoviePlayer.h"
#include "movie/XMovieUnit.h"
#include "platform/movie/XGlMovieUpload.h"
#include "platform/movie/XMovieDecoder.h"
#include "platform/window/XSdlWindow.h"
#include "support/TempDir.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"

namespace
{
XSdlWindow* g_pWindow = nullptr;

// A window of SDL's offscreen driver gives the GL context movies upload to.
class MovieEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        g_pWindow = new XSdlWindow();
        ASSERT_TRUE(g_pWindow->Create("movies", 64, 48, false, 0)) << XSdlWindow::GetError();
    }
    void TearDown() override
    {
        delete g_pWindow;
        g_pWindow = nullptr;
    }
};
const ::testing::Environment* const g_pMovieEnvironment = ::testing::AddGlobalTestEnvironment(new MovieEnvironment);

class Display : public IXMovieDisplay
{
public:
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_uRefs; }
    uint32_t Release() override { return --m_uRefs; }
    void Enable(bool bEnable) override
    {
        m_bEnabled = bEnable;
        m_nEnables += bEnable ? 1 : 0;
    }
    uint32_t m_uRefs = 0;
    bool m_bEnabled = true;
    int m_nEnables = 0;
};

struct Clip
{
    std::string Name; // without ".wmv"
    uint32_t uWidth = 0, uHeight = 0;
    std::vector<uint8_t> Raw; // every frame as BGRA, as the ffmpeg tool decodes it
    uint32_t FrameCount() const { return static_cast<uint32_t>(Raw.size() / (uWidth * uHeight * 4)); }
};

// Clips are made once with the ffmpeg tool: 8 frames at 25 per second.
class Clips
{
public:
    Clips()
    {
        Make("a", "testsrc=size=64x48:rate=25", 64, 48, true);
        Make("b", "smptebars=size=64x48:rate=25", 64, 48, false);
        Make("c", "testsrc2=size=32x24:rate=25", 32, 24, false);
        // A width that is not a multiple of 16: the scaler writes such rows
        // past their last pixel.
        Make("d", "testsrc2=size=40x24:rate=25", 40, 24, false);
    }
    const Clip& Get(int i) const { return m_Clips[i]; }
    std::string Dir() const { return m_Dir.Path().string(); }

private:
    void Make(const char* pszName, const char* pszSource, uint32_t uWidth, uint32_t uHeight, bool bSound)
    {
        Clip clip;
        clip.Name = m_Dir.File(pszName);
        clip.uWidth = uWidth;
        clip.uHeight = uHeight;
        std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i " + std::string(pszSource);
        if (bSound)
            command += " -f lavfi -i sine=frequency=440:sample_rate=22050 -c:a wmav2 -t 0.32";
        command += " -frames:v 8 -pix_fmt yuv420p -c:v wmv2 " + clip.Name + ".wmv && ffmpeg -hide_banner -loglevel "
                   "error -y -i " + clip.Name + ".wmv -fps_mode passthrough -f rawvideo -pix_fmt bgra " + clip.Name +
                   ".raw";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(clip.Name + ".raw", std::ios::binary);
        clip.Raw.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        EXPECT_EQ(clip.FrameCount(), 8u);
        m_Clips.push_back(std::move(clip));
    }
    TempDir m_Dir;
    std::vector<Clip> m_Clips;
};

const Clips& GetClips()
{
    // An object, not a pointer left to the end of the process: its folder
    // of clips goes with it when the tests end.
    static const Clips s_Clips;
    return s_Clips;
}

std::vector<uint8_t> ReadTexture(uint32_t uTexture, uint32_t* puWidth, uint32_t* puHeight)
{
    GLint nWidth = 0, nHeight = 0;
    glBindTexture(GL_TEXTURE_2D, uTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(nWidth) * nHeight * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    *puWidth = static_cast<uint32_t>(nWidth);
    *puHeight = static_cast<uint32_t>(nHeight);
    return pixels;
}

// Largest difference of any byte between the texture and a reference frame.
int FrameDifference(const std::vector<uint8_t>& texture, const Clip& clip, uint32_t uFrame)
{
    size_t nBytes = static_cast<size_t>(clip.uWidth) * clip.uHeight * 4;
    if (texture.size() != nBytes || (uFrame + 1) * nBytes > clip.Raw.size())
        return 256;
    int nMax = 0;
    for (size_t i = 0; i < nBytes; ++i)
        nMax = std::max(nMax, std::abs(texture[i] - clip.Raw[uFrame * nBytes + i]));
    return nMax;
}

// The movie clock of the decoders a test opens while it is set (see
// PacedByTheTest): it stands until the test moves it.
std::atomic<int64_t> g_nMovieMicroseconds{0};
int64_t MovieClock()
{
    return g_nMovieMicroseconds.load();
}

// While it lives, the movies opened play on the test's clock from 0.
class PacedByTheTest
{
public:
    PacedByTheTest()
    {
        g_nMovieMicroseconds = 0;
        XMovieDecoder::SetPaceClockForTests(&MovieClock);
    }
    ~PacedByTheTest() { XMovieDecoder::SetPaceClockForTests(nullptr); }
    PacedByTheTest(const PacedByTheTest&) = delete;
    PacedByTheTest& operator=(const PacedByTheTest&) = delete;
};

struct Seen
{
    int32_t nListIndex;
    int64_t nFrame;
};

class MovieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetClips();
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XMovieManager);
        ASSERT_NE(pUnknown, nullptr);
        ASSERT_EQ(pUnknown->QueryInterface(IID_IXMovieManager, reinterpret_cast<void**>(&m_pManager)), S_OK);
        m_pManager->SetDisplay(&m_Display);
        EXPECT_FALSE(m_Display.m_bEnabled);
    }
    void TearDown() override
    {
        m_pManager->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XMovieManager);
        EXPECT_EQ(XMovieManager::c_pTheInstance, nullptr);
        EXPECT_EQ(XMoviePlayer::c_pTheInstance, nullptr);
        EXPECT_EQ(m_Display.m_uRefs, 0u);
    }
    XMoviePlayer* Player() { return static_cast<XMovieManager*>(m_pManager)->GetPlayer(); }
    XMovieBlackBoxPC* BackEnd() { return static_cast<XMovieBlackBoxPC*>(Player()->GetBackEnd()); }

    // Runs frames every 4 ms until the movie ends, `until` holds for what
    // was seen, or the time is up; each new upload is compared with the
    // reference frame of its movie. The time limits are generous: a loaded
    // machine decodes slowly, and the runs end early when they can. With a
    // frame's length, the test's movie clock (PacedByTheTest) moves on by
    // it each time a new frame has reached the texture, and only then.
    std::vector<Seen> Run(int nMilliseconds, const std::vector<int>& clipOfIndex,
                          bool (*until)(const std::vector<Seen>&) = nullptr, int64_t nFrameMicroseconds = 0)
    {
        std::vector<Seen> seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
        while (m_pManager->IsPlaying() && std::chrono::steady_clock::now() < end && !(until && until(seen)))
        {
            m_pManager->Update(0);
            XMovieBlackBoxPC* pBackEnd = BackEnd();
            if (pBackEnd && pBackEnd->GetUploadedFrame() >= 0 &&
                (seen.empty() || seen.back().nFrame != pBackEnd->GetUploadedFrame() ||
                 seen.back().nListIndex != Player()->GetListIndex()))
            {
                Seen s = {Player()->GetListIndex(), pBackEnd->GetUploadedFrame()};
                seen.push_back(s);
                uint32_t uWidth = 0, uHeight = 0;
                std::vector<uint8_t> texture = ReadTexture(Player()->GetTextureMap()->uTexture, &uWidth, &uHeight);
                const Clip& clip = GetClips().Get(clipOfIndex[s.nListIndex]);
                EXPECT_EQ(uWidth, clip.uWidth);
                EXPECT_EQ(uHeight, clip.uHeight);
                EXPECT_LE(FrameDifference(texture, clip, static_cast<uint32_t>(s.nFrame)), 3)
                    << "movie " << s.nListIndex << " frame " << s.nFrame;
                EXPECT_TRUE(m_Display.m_bEnabled);
                EXPECT_EQ(pBackEnd->GetPixelBuffer() != 0, XGlMovieUpload().HasPixelBuffers());
                g_nMovieMicroseconds += nFrameMicroseconds;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return seen;
    }

    // A play list that went from its last movie back to its first.
    static bool Wrapped(const std::vector<Seen>& seen)
    {
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i - 1].nListIndex == 2 && seen[i].nListIndex == 0)
                return true;
        return false;
    }
    // A movie that started again from an earlier frame.
    static bool Restarted(const std::vector<Seen>& seen)
    {
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i].nFrame < seen[i - 1].nFrame)
                return true;
        return false;
    }

    IXMovieManager* m_pManager = nullptr;
    Display m_Display;
};
} // namespace

// The movie's clock moves on by a frame (40 ms at 25 a second) only once
// the frame before has reached the texture: the decoder, which keeps only
// the newest frame, then gives each of the 8 in its turn, and every one
// reaches the texture, in order, however slowly a loaded machine runs the
// test or the decoder. (On the steady clock a loaded machine saw as few as
// one of them.)
TEST_F(MovieTest, FramesReachTheTextureAsTheDecoderGivesThem)
{
    const PacedByTheTest paced;
    ASSERT_EQ(m_pManager->Play(GetClips().Get(0).Name.c_str(), 64, 48, 1.0f), S_OK);
    EXPECT_TRUE(m_pManager->IsPlaying());
    m_pManager->Update(0);
    EXPECT_EQ(Player()->GetLastTimeMs(), 0); // the first update is time 0
    std::vector<Seen> seen = Run(20000, {0}, nullptr, 40000);
    EXPECT_FALSE(m_pManager->IsPlaying());
    EXPECT_FALSE(m_Display.m_bEnabled);
    // Every frame before the last is seen while the movie plays; the last
    // may come in the update that ends it (below).
    ASSERT_GE(seen.size(), 7u);
    ASSERT_LE(seen.size(), 8u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].nFrame, int64_t(i));
    // The last frame arrives with the end, in the update that releases the
    // back end: the texture holds it.
    uint32_t uWidth = 0, uHeight = 0;
    std::vector<uint8_t> texture = ReadTexture(Player()->GetTextureMap()->uTexture, &uWidth, &uHeight);
    EXPECT_LE(FrameDifference(texture, GetClips().Get(0), 7), 3);
}

TEST_F(MovieTest, APlayListOfThreePlaysInOrderAndLoopsWhenAsked)
{
    const Clips& clips = GetClips();
    char names[3][kMovieNameLength] = {};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_LT(clips.Get(i).Name.size(), kMovieNameLength);
        std::strcpy(names[i], clips.Get(i).Name.c_str());
    }
    ASSERT_EQ(m_pManager->PlayList(3, names[0], 64, 48, 1.0f), S_OK);
    // The third movie is smaller: the texture and its pixel buffer follow.
    std::vector<Seen> seen = Run(30000, {0, 1, 2});
    EXPECT_FALSE(m_pManager->IsPlaying());
    std::set<int32_t> movies;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        movies.insert(seen[i].nListIndex);
        if (i)
        {
            EXPECT_GE(seen[i].nListIndex, seen[i - 1].nListIndex);
        }
    }
    EXPECT_EQ(movies, (std::set<int32_t>{0, 1, 2}));

    m_pManager->SetOptions(true, true);
    ASSERT_EQ(m_pManager->PlayList(3, names[0], 64, 48, 1.0f), S_OK);
    seen = Run(30000, {0, 1, 2}, Wrapped);
    EXPECT_TRUE(m_pManager->IsPlaying());
    EXPECT_TRUE(Wrapped(seen));
    m_pManager->Stop();
    EXPECT_FALSE(m_pManager->IsPlaying());
    EXPECT_FALSE(m_Display.m_bEnabled);
    EXPECT_EQ(Player()->GetBackEnd(), nullptr);
}

TEST_F(MovieTest, ALoopingMovieRestartsAndKeepsPlaying)
{
    m_pManager->SetOptions(false, true);
    EXPECT_FALSE(m_pManager->GetUserFlag());
    ASSERT_EQ(m_pManager->Play(GetClips().Get(0).Name.c_str(), 64, 48, 0.05f), S_OK);
    // Quieter than 0.1 plays silent.
    EXPECT_EQ(BackEnd()->GetDecoder()->GetVolume(), 0.0f);
    std::vector<Seen> seen = Run(30000, {0}, Restarted);
    EXPECT_TRUE(m_pManager->IsPlaying());
    EXPECT_TRUE(Restarted(seen));
    m_pManager->Stop();
}

TEST_F(MovieTest, AMissingMovieEndsAtTheNextUpdate)
{
    ASSERT_EQ(m_pManager->Play((GetClips().Dir() + "/nothing").c_str(), 64, 48, 1.0f), S_OK);
    EXPECT_TRUE(m_pManager->IsPlaying());
    m_pManager->Update(0);
    EXPECT_FALSE(m_pManager->IsPlaying());

    // The null back end ends every movie at once.
    IXMovieBlackBox* pNull = nullptr;
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XMovieBlackBoxNull, IID_IXMovieBlackBox,
                                            reinterpret_cast<void**>(&pNull)),
              S_OK);
    int32_t nTime = -1;
    EXPECT_EQ(pNull->Open("anything", true), S_OK);
    EXPECT_FALSE(pNull->Update(&nTime));
    EXPECT_EQ(nTime, 0);
    pNull->Release();
}

// The task application makes one movie manager on a display, updates it
// each frame, and lets it go (with the display) when asked or at its end.
TEST(TaskAppMovieManager, OneAtATimeMadeOnTheDisplayAndDestroyed)
{
    Display display;
    {
        QorHelp::QorTaskAppBase app;
        ASSERT_EQ(app.CreateMovieManager(&display), S_OK);
        IXMovieManager* pManager = app.GetMovieManager();
        ASSERT_NE(pManager, nullptr);
        EXPECT_EQ(XMovieManager::c_pTheInstance, pManager);
        EXPECT_GT(display.m_uRefs, 0u);
        AssertCatcher catcher;
        EXPECT_EQ(app.CreateMovieManager(&display), E_FAIL);
        EXPECT_TRUE(catcher.Saw("!m_MovieManager"));
        EXPECT_EQ(app.GetMovieManager(), pManager);
        catcher.Clear();
        // A movie that is not there ends; the manager stays until destroyed.
        pManager->Play("nowhere/missing", 16, 16, 1.0f);
        EXPECT_EQ(app.DestroyMovieManager(), S_OK);
        EXPECT_EQ(app.GetMovieManager(), nullptr);
        EXPECT_EQ(XMovieManager::c_pTheInstance, nullptr);
        EXPECT_EQ(XMoviePlayer::c_pTheInstance, nullptr);
        EXPECT_EQ(display.m_uRefs, 0u);
        EXPECT_EQ(app.DestroyMovieManager(), E_FAIL);
        EXPECT_TRUE(catcher.Saw("m_MovieManager"));
        // The application's end takes a manager it still holds.
        ASSERT_EQ(app.CreateMovieManager(&display), S_OK);
    }
    EXPECT_EQ(XMovieManager::c_pTheInstance, nullptr);
    EXPECT_EQ(display.m_uRefs, 0u);
}

TEST(XGlMovieUploadTest, TheTextureAndPixelBufferFollowASizeChange)
{
    XGlMovieUpload upload;
    uint32_t uTexture = XGlMovieUpload::CreateTexture();
    ASSERT_NE(uTexture, 0u);
    std::vector<uint8_t> big(64 * 48 * 4, 0x40), small(16 * 8 * 4);
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(upload.Upload(uTexture, true, big.data(), 64, 48));
    if (upload.HasPixelBuffers())
    {
        EXPECT_EQ(upload.GetPixelBufferSize(), 64u * 48u * 4u);
    }
    // Not asked to define, but the size changed: defined anew.
    ASSERT_TRUE(upload.Upload(uTexture, false, small.data(), 16, 8));
    uint32_t uWidth = 0, uHeight = 0;
    EXPECT_EQ(ReadTexture(uTexture, &uWidth, &uHeight), small);
    EXPECT_EQ(uWidth, 16u);
    EXPECT_EQ(uHeight, 8u);
    if (upload.HasPixelBuffers())
    {
        EXPECT_EQ(upload.GetPixelBufferSize(), 16u * 8u * 4u);
    }
    // A released buffer comes back with the next upload.
    upload.ReleasePixelBuffer();
    EXPECT_EQ(upload.GetPixelBuffer(), 0u);
    small[0] = 0xFF;
    ASSERT_TRUE(upload.Upload(uTexture, false, small.data(), 16, 8));
    EXPECT_EQ(ReadTexture(uTexture, &uWidth, &uHeight), small);
    EXPECT_EQ(upload.GetPixelBuffer() != 0, upload.HasPixelBuffers());
    XGlMovieUpload::DeleteTexture(uTexture);
}

// The game's movies are WMV2 pictures in ASF, with WMA version 2 sound:
// the decoder takes that and refuses the rest at open, before any frame
// is decoded. Each of these is refused: no file, bytes of no container,
// the MPEG-4 movies in AVI of earlier fuzz seeds (one of them with frames
// that grow to 4915 x 3276 pixels), an ASF file of another picture codec
// (made with the ffmpeg tool), and an ASF file of ours whose header
// declares frames of 4915 x 3276 pixels.
TEST(XMovieDecoderTest, RefusesWhatItCannotDecode)
{
    TempDir dir;
    const std::string junk = dir.Write("junk.wmv", std::string(4096, 'x'));
    const std::string other = dir.File("other-codec.wmv");
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=25 "
                                "-frames:v 3 -pix_fmt yuv420p -c:v msmpeg4 " + other;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string fuzz = std::string(QOR_TEST_DATA_DIR) + "/fuzz/movie/";
    const std::string paths[] = {dir.File("missing.wmv"),
                                 junk,
                                 fuzz + "clip_with_sound.avi",
                                 fuzz + "frames-of-sixteen-million-pixels.avi",
                                 other,
                                 fuzz + "frames-of-too-many-pixels.wmv"};
    for (const std::string& path : paths)
    {
        XMovieDecoder decoder;
        EXPECT_FALSE(decoder.Open(path.c_str())) << path;
        EXPECT_FALSE(decoder.IsOpen()) << path;
        EXPECT_FALSE(decoder.HasNewFrame()) << path;
    }
    // The movie the last was made from, with its own picture size, plays.
    XMovieDecoder decoder;
    decoder.SetPaced(false);
    EXPECT_TRUE(decoder.Open((fuzz + "clip.wmv").c_str()));
}

// Without a thread, nothing decodes until the owner asks: each DecodeNext
// takes one packet, so every frame of the clip comes out in order, each as
// the ffmpeg tool decodes it, and then the end. A frame held when the file
// ends keeps the last one back (DecodeNext goes on answering true) until it
// is released; then the last comes out, and the end once it is taken. A restart
// counts the frames from 0 again.
TEST(XMovieDecoderTest, WithoutAThreadTheOwnerDecodesEveryFrameInTurn)
{
    const Clip& clip = GetClips().Get(1);
    XMovieDecoder decoder;
    decoder.SetPaced(false);
    decoder.SetThreaded(false);
    ASSERT_TRUE(decoder.Open((clip.Name + ".wmv").c_str()));
    EXPECT_FALSE(decoder.HasNewFrame());
    const uint8_t* pPixels = nullptr;
    uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
    std::vector<uint32_t> indices;
    bool bGoing = true;
    for (int nTurns = 0; bGoing && nTurns < 1000; ++nTurns)
    {
        bGoing = decoder.DecodeNext();
        if (decoder.HasNewFrame() && decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
        {
            const std::vector<uint8_t> frame(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
            EXPECT_LE(FrameDifference(frame, clip, uIndex), 3) << "frame " << uIndex;
            indices.push_back(uIndex);
            decoder.ReleaseFrame();
        }
    }
    EXPECT_FALSE(bGoing);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(decoder.TakeCompleteEvent());
    EXPECT_FALSE(decoder.DecodeNext());

    decoder.Restart();
    uint32_t uHeld = 0;
    int nTurns = 0;
    while (!decoder.HasNewFrame() && nTurns++ < 1000)
        decoder.DecodeNext();
    ASSERT_TRUE(decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uHeld));
    EXPECT_EQ(uHeld, 0u);
    // Held: the decoder reaches the end and waits with the last frame.
    int nHeldTurns = 0;
    for (; nHeldTurns < 100; ++nHeldTurns)
        EXPECT_TRUE(decoder.DecodeNext());
    EXPECT_FALSE(decoder.TakeCompleteEvent());
    decoder.ReleaseFrame();
    EXPECT_FALSE(decoder.DecodeNext());
    ASSERT_TRUE(decoder.HasNewFrame());
    // The end is reported once the last frame has been taken.
    EXPECT_FALSE(decoder.TakeCompleteEvent());
    ASSERT_TRUE(decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex));
    EXPECT_EQ(uIndex, clip.FrameCount() - 1);
    const std::vector<uint8_t> last(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
    EXPECT_LE(FrameDifference(last, clip, uIndex), 3);
    EXPECT_TRUE(decoder.TakeCompleteEvent());
    decoder.ReleaseFrame();
    decoder.Close();
    EXPECT_FALSE(decoder.DecodeNext());
}

// The game may hold a frame while the decoder reaches the end: the frames
// decoded meanwhile are dropped, but the last one still comes out once the
// game lets go, and the end is reported only after it has been taken (a
// player stops at the end, so a movie would otherwise end a frame short).
// Paced, the clip's 8 frames span 0.28 s; the first is held for longer.
TEST(XMovieDecoderTest, TheLastFrameComesOutAfterAHeldOneAndTheEndAfterIt)
{
    const Clip& clip = GetClips().Get(1);
    const uint32_t uLastIndex = clip.FrameCount() - 1;
    XMovieDecoder decoder;
    ASSERT_TRUE(decoder.Open((clip.Name + ".wmv").c_str()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!decoder.HasNewFrame() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint8_t* pPixels = nullptr;
    uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
    ASSERT_TRUE(decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex));
    std::vector<uint8_t> last(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
    uint32_t uLast = uIndex;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    bool bComplete = decoder.TakeCompleteEvent();
    // On a machine slow enough to hand out the last frame first, the end
    // may come at once; otherwise it waits for that frame.
    if (uLast < uLastIndex)
    {
        EXPECT_FALSE(bComplete);
    }
    decoder.ReleaseFrame();

    while (!bComplete && std::chrono::steady_clock::now() < end)
    {
        if (decoder.HasNewFrame() && decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
        {
            last.assign(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
            uLast = uIndex;
            decoder.ReleaseFrame();
        }
        bComplete = decoder.TakeCompleteEvent();
        // The end is never reported beside a frame not yet taken.
        if (bComplete)
        {
            EXPECT_EQ(uLast, uLastIndex);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(bComplete);
    EXPECT_EQ(uLast, uLastIndex);
    EXPECT_LE(FrameDifference(last, clip, uLastIndex), 3);
}

// A movie 40 pixels wide, decoded as fast as it decodes: every frame
// handed out is whole and as the ffmpeg tool decodes it, up to the last
// (the scaler's writes past a row's end stay in the decoder's own slack;
// a frame they spoiled would be refused).
TEST(XMovieDecoderTest, AMovieWhoseWidthIsNoMultipleOfSixteenPlaysEveryFrameWhole)
{
    const Clip& clip = GetClips().Get(3);
    ASSERT_EQ(clip.uWidth % 16, 8u);
    XMovieDecoder decoder;
    decoder.SetPaced(false);
    ASSERT_TRUE(decoder.Open((clip.Name + ".wmv").c_str()));
    std::vector<uint32_t> indices;
    bool bComplete = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bComplete && std::chrono::steady_clock::now() < end)
    {
        const uint8_t* pPixels = nullptr;
        uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
        if (decoder.HasNewFrame() && decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
        {
            EXPECT_EQ(uWidth, clip.uWidth);
            EXPECT_EQ(uHeight, clip.uHeight);
            const std::vector<uint8_t> frame(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
            EXPECT_LE(FrameDifference(frame, clip, uIndex), 3) << "frame " << uIndex;
            indices.push_back(uIndex);
            decoder.ReleaseFrame();
        }
        bComplete = decoder.TakeCompleteEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(bComplete);
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.back(), clip.FrameCount() - 1);
}

#ifdef QOR_DATA_ROOT
// A generated movie decoded to its end, as fast as it decodes: the frames
// handed out, the size of the last, and its pixels.
struct DecodedMovie
{
    bool bComplete = false;
    uint32_t uFrames = 0;
    uint32_t uWidth = 0, uHeight = 0;
    std::vector<uint8_t> Last; // BGRA
    // Green, which follows the luma closest, at a pixel of the last frame.
    int Grey(uint32_t x, uint32_t y) const { return Last[(static_cast<size_t>(y) * uWidth + x) * 4 + 1]; }
};
DecodedMovie DecodeToEnd(const std::string& path)
{
    DecodedMovie movie;
    XMovieDecoder decoder;
    decoder.SetPaced(false);
    EXPECT_TRUE(decoder.Open(path.c_str())) << path;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (decoder.IsOpen() && !movie.bComplete && std::chrono::steady_clock::now() < end)
    {
        const uint8_t* pPixels = nullptr;
        uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
        if (decoder.HasNewFrame() && decoder.GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
        {
            movie.uWidth = uWidth;
            movie.uHeight = uHeight;
            movie.Last.assign(pPixels, pPixels + static_cast<size_t>(uWidth) * uHeight * 4);
            movie.uFrames = uIndex + 1;
            decoder.ReleaseFrame();
        }
        movie.bComplete = decoder.TakeCompleteEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return movie;
}

// The generator encodes its movies as WMV2 in ASF: the file starts with
// the ASF header object's identifier and is far smaller than its frames
// uncompressed (15 of 64 x 36 at 12 bits a pixel).
void ExpectEncoded(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const unsigned char c_AsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    ASSERT_GE(bytes.size(), sizeof(c_AsfHeader)) << path;
    EXPECT_EQ(std::memcmp(bytes.data(), c_AsfHeader, sizeof(c_AsfHeader)), 0) << path;
    EXPECT_LT(bytes.size(), 15u * 64u * 36u * 3u / 2u / 4u) << path;
}
#endif

// The boot movie the data generator writes, where the boot movie screen
// asks for it ("data:/Movies/" and the flow's name, with the back end's
// extension): the decoder plays its 15 frames of 64 x 36 to the end, the
// last showing the logo's bar (light pixels in the middle row, dark at the
// edges).
TEST(XMovieDecoderTest, TheGeneratedBootMoviePlaysToItsEnd)
{
#ifdef QOR_DATA_ROOT
    const std::string path = std::string(QOR_DATA_ROOT) + "/DataPC/Movies/ZarvikStudioLogo.wmv";
    ExpectEncoded(path);
    const DecodedMovie movie = DecodeToEnd(path);
    EXPECT_TRUE(movie.bComplete);
    EXPECT_EQ(movie.uFrames, 15u);
    EXPECT_EQ(movie.uWidth, 64u);
    EXPECT_EQ(movie.uHeight, 36u);
    ASSERT_EQ(movie.Last.size(), 64u * 36u * 4u);
    EXPECT_GT(movie.Grey(32, 18), 150);
    EXPECT_LT(movie.Grey(32, 2), 80);
#else
    GTEST_SKIP() << "this build generates no data root";
#endif
}

// The eight clips of the how-to-play movie pages: each plays its 15 frames
// of 64 x 36 to the end, its last frame showing the bar near the right
// edge, lighter than the field; and every clip has a field of its own
// colour, so the pages do not all show the same movie.
TEST(XMovieDecoderTest, TheGeneratedHowToPlayClipsPlayAndDiffer)
{
#ifdef QOR_DATA_ROOT
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(fs::path(QOR_DATA_ROOT) / "DataPC" / "Movies"))
        if (entry.path().extension() == ".wmv" && entry.path().filename() != "ZarvikStudioLogo.wmv")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    ASSERT_EQ(paths.size(), 8u);
    struct Field
    {
        std::string path;
        int b, g, r;
    };
    std::vector<Field> fields;
    for (const std::string& path : paths)
    {
        ExpectEncoded(path);
        const DecodedMovie movie = DecodeToEnd(path);
        EXPECT_TRUE(movie.bComplete) << path;
        EXPECT_EQ(movie.uFrames, 15u) << path;
        EXPECT_EQ(movie.uWidth, 64u) << path;
        EXPECT_EQ(movie.uHeight, 36u) << path;
        if (movie.Last.size() != 64u * 36u * 4u)
        {
            ADD_FAILURE() << path << " gave no frame of 64 x 36";
            continue;
        }
        // The last frame's bar covers columns 59 to 63; the field is left.
        EXPECT_GT(movie.Grey(61, 18), 200) << path;
        EXPECT_GT(movie.Grey(61, 18), movie.Grey(10, 18) + 40) << path;
        const uint8_t* pField = &movie.Last[(18 * 64 + 10) * 4];
        fields.push_back({path, pField[0], pField[1], pField[2]});
    }
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j)
            EXPECT_GT(std::abs(fields[i].b - fields[j].b) + std::abs(fields[i].g - fields[j].g) +
                          std::abs(fields[i].r - fields[j].r),
                      15)
                << fields[i].path << " and " << fields[j].path << " show the same field";
#else
    GTEST_SKIP() << "this build generates no data root";
#endif
}

// A 4 KB movie of ours (the fuzz seed clip.wmv) whose header declares
// frames of 4915 x 3276 pixels: WMV2 frames take their size from the
// header, so the movie is refused at open, before the codec makes room for
// a single frame of that size (the AVI of earlier seeds, whose frames grew
// to that size as it played, is refused with the other containers above).
// So is the same movie with any other size no frame could be handed out
// at (a side longer than the decoder takes, or none), while its own size,
// and the largest of each limit, open.
TEST(XMovieDecoderTest, FramesOfTooManyPixelsAreRefused)
{
    const std::string path = std::string(QOR_TEST_DATA_DIR) + "/fuzz/movie/frames-of-too-many-pixels.wmv";
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The picture size, as the header's stream properties give it twice.
    const size_t anAt[] = {468, 483};
    ASSERT_GT(bytes.size(), 491u);
    auto read32 = [&bytes](size_t n) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[n])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[n + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[n + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[n + 3])) << 24;
    };
    for (size_t nAt : anAt)
    {
        EXPECT_EQ(read32(nAt), 4915u);
        EXPECT_EQ(read32(nAt + 4), 3276u);
    }
    EXPECT_GT(static_cast<uint64_t>(4915u) * 3276u, XMovieDecoder::kMaxPixels);
    {
        XMovieDecoder decoder;
        decoder.SetPaced(false);
        EXPECT_FALSE(decoder.Open(path.c_str()));
        EXPECT_FALSE(decoder.HasNewFrame());
        uint32_t uWidth = 1, uHeight = 1;
        decoder.GetSize(&uWidth, &uHeight);
        EXPECT_EQ(uWidth, 0u);
        EXPECT_EQ(uHeight, 0u);
    }

    struct Case
    {
        uint32_t uWidth, uHeight;
        bool bOpens;
    };
    const uint32_t kSide = XMovieDecoder::kMaxSide;
    const Case aCases[] = {{16, 16, true},
                           {kSide, 16, true},
                           {16, kSide, true},
                           {3840, 2160, true},
                           {kSide + 1, 16, false},
                           {16, kSide + 1, false},
                           {64, 65500, false},
                           {3840, 2161, false},
                           {0, 16, false},
                           {16, 0, false}};
    TempDir dir;
    for (const Case& c : aCases)
    {
        for (size_t nAt : anAt)
            for (int i = 0; i < 4; ++i)
            {
                bytes[nAt + i] = static_cast<char>((c.uWidth >> (8 * i)) & 0xFF);
                bytes[nAt + 4 + i] = static_cast<char>((c.uHeight >> (8 * i)) & 0xFF);
            }
        const std::string sized = dir.Write("sized.wmv", bytes);
        XMovieDecoder decoder;
        decoder.SetPaced(false);
        decoder.SetThreaded(false);
        EXPECT_EQ(decoder.Open(sized.c_str()), c.bOpens) << c.uWidth << " x " << c.uHeight;
    }
}
