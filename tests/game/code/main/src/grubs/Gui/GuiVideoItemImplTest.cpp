// Video items: movies switched off, an empty name, no sound, a new movie
// while one plays, a hidden item, a list of movies, a second item while
// one plays, the movie manager living with the item's resources, names
// that do not fit, and the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiGameFlow.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/framework/GameOptions.h"
#include "qorhelp/IXMovieManager.h"
#include "support/AssertCatcher.h"

using Gui::VideoItemImpl;

namespace
{
// Shared by the fake graphics, the fake manager and the movie app hooks, which append in call
// order. Tests compare the whole vector, so an extra, missing or reordered call fails. It must be
// cleared before each step whose calls are compared.
std::vector<std::string> g_VideoLog;

// Counts the instances made and logs the draw order of each placement. Both statics outlive a
// test, so SetUp resets them; s_bFail is read by the factory SetUp installs, which then returns
// null instead of an instance.
struct FakeVideo : Gui::VideoGraphics
{
    static inline int s_nMade = 0;
    static inline bool s_bFail = false;
    FakeVideo() { ++s_nMade; }
    // Null is enough here, as the fake create hook ignores the display it is given.
    IXMovieDisplay* GetDisplay() override { return nullptr; }
    void Place(int32_t nDrawOrder, const XMatrix43f&) override
    {
        g_VideoLog.push_back("place " + std::to_string(nDrawOrder));
    }
};

// Records every call; playing until stopped.
class FakeMovieManager : public IXMovieManager
{
public:
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A constant count fits an object with static storage: Release must not delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    QorClass* GetClass() override { return nullptr; }
    HRESULT SetDisplay(IXMovieDisplay*) override { return S_OK; }
    HRESULT Update(uint32_t) override { return S_OK; }
    // The volume is cut to a whole number, so full sound logs as v1 and silence as v0; a volume of
    // 0.5 would read v0 as well.
    HRESULT Play(const char* pszName, uint32_t uWidth, uint32_t uHeight, float fVolume) override
    {
        g_VideoLog.push_back(std::string("play ") + pszName + " " + std::to_string(uWidth) + "x" +
                             std::to_string(uHeight) + " v" + std::to_string(int(fVolume)));
        return S_OK;
    }
    // The names come as one block of fixed-size slots, and name i starts at i * kMovieNameLength.
    // The size is not logged, so a list's line carries only the names and the volume.
    HRESULT PlayList(uint32_t uCount, const char* pszNames, uint32_t, uint32_t, float fVolume) override
    {
        std::string line = "list";
        for (uint32_t i = 0; i < uCount; ++i)
            line += std::string(" ") + (pszNames + i * kMovieNameLength);
        g_VideoLog.push_back(line + " v" + std::to_string(int(fVolume)));
        return S_OK;
    }
    // Both flags are spelled out even when off: false and false give "options - once", true and
    // true give "options skip loop".
    HRESULT SetOptions(bool bSkip, bool bLoop) override
    {
        g_VideoLog.push_back(std::string("options ") + (bSkip ? "skip" : "-") + (bLoop ? " loop" : " once"));
        return S_OK;
    }
    HRESULT Stop() override
    {
        g_VideoLog.push_back("stop");
        return S_OK;
    }
    bool IsPlaying() override { return false; }
    bool GetUserFlag() override { return false; }
};

// The log with a repeated placement in a row kept once (an update may lay
// the tree out more than once).
std::vector<std::string> Calls()
{
    // Only neighbouring equal lines that begin with "place" are merged: "place 0", "place 0"
    // becomes one line, while "place 0", "place 1" stays as two, and a repeated "play" or "stop"
    // is kept so that a double call still shows.
    std::vector<std::string> out;
    for (const std::string& line : g_VideoLog)
        if (out.empty() || line != out.back() || line.rfind("place", 0) != 0)
            out.push_back(line);
    return out;
}

// The one manager object exists for the whole run; g_bManager alone says whether the movie app has
// it at the moment. While that is false, pfnGet returns null.
FakeMovieManager g_Manager;
bool g_bManager = false;

// The fakes go in before the base SetUp and come out after the base TearDown, so a movie still
// playing when a test ends can be destroyed through these hooks. Keep that order when adding more
// hooks.
struct VideoTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_VideoLog.clear();
        g_bManager = false;
        FakeVideo::s_nMade = 0;
        FakeVideo::s_bFail = false;
        // Each call makes a new instance that the caller owns; with s_bFail set it gives null,
        // which stands for an instance that could not be made.
        Gui::SetVideoGraphicsFactory(
            []() -> Gui::VideoGraphics* { return FakeVideo::s_bFail ? nullptr : new FakeVideo; });
        Gui::MovieApp app;
        // A create while the manager already exists logs "create again", and a destroy without one
        // logs "destroy none", so unbalanced calls differ from the expected logs.
        app.pfnCreate = [](IXMovieDisplay*) {
            g_VideoLog.push_back(g_bManager ? "create again" : "create");
            g_bManager = true;
            return true;
        };
        app.pfnDestroy = []() {
            g_VideoLog.push_back(g_bManager ? "destroy" : "destroy none");
            g_bManager = false;
        };
        app.pfnGet = []() -> IXMovieManager* { return g_bManager ? &g_Manager : nullptr; };
        Gui::SetMovieApp(app);
        GameOptions::Init();
        CoreFixture::SetUp();
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        GameOptions::Term();
        Gui::SetMovieApp(Gui::MovieApp());
        Gui::SetVideoGraphicsFactory(nullptr);
        // Checked after everything is taken down: no test may leave the class-wide playing flag
        // set or the manager alive, or the next test would start from a wrong state.
        EXPECT_FALSE(VideoItemImpl::IsAMoviePlaying());
        EXPECT_FALSE(g_bManager);
    }
    // A shown video item of the movie in the main root.
    VideoItemImpl* Add(const char* pszMovie, uint32_t uFlags = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active)
    {
        // The item is handed to the main item as a raw pointer. Tests that remove it do not use
        // the pointer afterwards.
        auto* p = new VideoItemImpl();
        p->ModifyFlags(0, uFlags);
        p->SetSize({320.0f, 180.0f});
        p->SetMovieSize(640, 360);
        p->SetMovie(pszMovie);
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
};
} // namespace

TEST_F(VideoTest, MoviesSwitchedOffMakeNothingAndAreAskedAgainAtEachLayout)
{
    GameOptions::SetShowMovies(0);
    VideoItemImpl* p = Add("Intro");
    // With movies off the draw order comes back unchanged, 5 in and 5 out, so the item takes no
    // place in the order. The second pass shows that the first refusal did no harm.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p->Layout(5, Gui::Transform()), 5);
    EXPECT_EQ(FakeVideo::s_nMade, 0);
    EXPECT_TRUE(g_VideoLog.empty());
    EXPECT_FALSE(p->AreResourcesMade());
    GameOptions::SetShowMovies(1);
    // The option is read again at this layout, with no other call on the item. The movie is placed
    // at the order passed in, 5, and the return of 6 shows that it used one step.
    EXPECT_EQ(p->Layout(5, Gui::Transform()), 6);
    EXPECT_EQ(g_VideoLog,
              (std::vector<std::string>{"create", "options - once", "play data:/Movies/Intro 640x360 v1", "place 5"}));
}

TEST_F(VideoTest, PlaysByNameOptionsAndSound)
{
    struct Case
    {
        const char* pszMovie;
        bool bNoSound, bSkip, bLoop;
        std::vector<std::string> log;
        bool bPlaying;
    };
    // The empty name still gets a manager and a placement but no options or play call, and does
    // not count as playing. In the second case NoSound turns the volume into v0 while the play
    // call itself stays.
    const Case cases[] = {
        {"", false, false, false, {"create", "place 0"}, false},
        {"Intro",
         true,
         true,
         true,
         {"create", "options skip loop", "play data:/Movies/Intro 640x360 v0", "place 0"},
         true},
        {"Outro",
         false,
         false,
         true,
         {"create", "options - loop", "play data:/Movies/Outro 640x360 v1", "place 0"},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszMovie);
        if (c.bNoSound)
            GameOptions::SetTrue("NoSound");
        VideoItemImpl* p = Add(c.pszMovie);
        p->SetSkippable(c.bSkip);
        p->SetLoop(c.bLoop);
        // Drops whatever the set-up of the item logged, so that the comparison covers the layout
        // call alone.
        g_VideoLog.clear();
        EXPECT_EQ(p->Layout(0, Gui::Transform()), 1);
        EXPECT_EQ(g_VideoLog, c.log);
        EXPECT_EQ(VideoItemImpl::IsAMoviePlaying(), c.bPlaying);
        // The manager goes with the item's resources.
        g_VideoLog.clear();
        // Removing the child frees its resources at once: the destroy is expected without an
        // update in between.
        Gui::GetMainItem()->RemoveChild(p);
        EXPECT_EQ(g_VideoLog, std::vector<std::string>{"destroy"});
        EXPECT_FALSE(VideoItemImpl::IsAMoviePlaying());
        // Starting the options afresh clears NoSound, which the second case sets; otherwise the
        // third case would log v0 instead of v1.
        GameOptions::Term();
        GameOptions::Init();
    }
}

TEST_F(VideoTest, ANewMovieWhilePlayingRestartsAtOnceOtherwiseAtTheNextLayout)
{
    // While "One" plays, SetMovie itself stops it and starts "Two". The log has no destroy or
    // create, so the same manager is reused.
    VideoItemImpl* p = Add("One");
    Gui::Update();
    g_VideoLog.clear();
    p->SetMovie("Two");
    EXPECT_EQ(g_VideoLog, (std::vector<std::string>{"stop", "options - once", "play data:/Movies/Two 640x360 v1"}));

    Gui::GetMainItem()->RemoveChild(p);
    // An empty name gives an item that has its resources but plays nothing, so the later SetMovie
    // finds no movie to restart and only keeps the name.
    VideoItemImpl* q = Add("");
    Gui::Update();
    g_VideoLog.clear();
    q->SetMovie("Three");
    EXPECT_TRUE(g_VideoLog.empty());
    // Its resources exist already: the next play comes with the next
    // resources.
    q->FreeResources();
    Gui::Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"destroy", "create", "options - once",
                                                 "play data:/Movies/Three 640x360 v1", "place 0"}));
}

TEST_F(VideoTest, AHiddenItemMakesNoResourcesAndASecondItemIsRefusedWhileOnePlays)
{
    // Without the visible flag even a direct CreateResources call is turned down, before an
    // instance is asked for.
    VideoItemImpl* pHidden = Add("Intro", Gui::kBaseFlag_Active);
    pHidden->CreateResources();
    EXPECT_FALSE(pHidden->AreResourcesMade());
    EXPECT_EQ(FakeVideo::s_nMade, 0);

    VideoItemImpl* pFirst = Add("Intro");
    VideoItemImpl* pSecond = Add("Outro");
    // The catcher has to exist before the update, since the report is raised inside it.
    AssertCatcher catcher;
    Gui::Update();
    EXPECT_TRUE(pFirst->AreResourcesMade());
    EXPECT_TRUE(catcher.Saw("!m_bAMoviePlaying"));
    // The refusal comes before the second item asks for graphics: it has none, and the count of
    // instances stays at 1 for the first item.
    EXPECT_FALSE(pSecond->AreResourcesMade());
    EXPECT_EQ(pSecond->GetGraphics(), nullptr);
    EXPECT_EQ(FakeVideo::s_nMade, 1);
}

TEST_F(VideoTest, AListOfThreeNamesPlaysInOrderAndLoopsWhenAsked)
{
    VideoItemImpl* p = Add("");
    p->SetLoop(true);
    // The rows lie next to each other in memory, so a pointer to the first row reaches all three
    // names, and the count passed with it tells where they end.
    char aNames[3][VideoItemImpl::kEntryLength] = {"First", "Second", "Third"};
    ASSERT_TRUE(p->SetMovieList(aNames[0], 3));
    // A list that is not single goes out as one PlayList call with every name already given its
    // path prefix, not as three separate Play calls.
    EXPECT_FALSE(p->IsSingle());
    Gui::Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "options - loop",
                                                 "list data:/Movies/First data:/Movies/Second data:/Movies/Third v1",
                                                 "place 0"}));
}

TEST_F(VideoTest, NamesThatDoNotFitTheirEntryOrThePathAreRefused)
{
    VideoItemImpl* p = Add("");
    char aFits[1][VideoItemImpl::kEntryLength] = {};
    std::memset(aFits[0], 'a', 50); // "data:/Movies/" + 50 + terminator: 64
    EXPECT_TRUE(p->SetMovieList(aFits[0], 1));
    EXPECT_EQ(std::string(p->GetMovieEntry(0)), "data:/Movies/" + std::string(50, 'a'));

    AssertCatcher catcher;
    char aLong[2][VideoItemImpl::kEntryLength] = {"Short", {}};
    // The prefix is 13 characters, so 13 + 51 + 1 gives 65, one more than the 64 that just fitted.
    // The rest of the row is zero, so the name is terminated and it is the path that is refused.
    std::memset(aLong[1], 'b', 51);
    // One bad name refuses the whole list, although "Short" would fit. The count of 1 checked
    // below is that of the list accepted earlier.
    EXPECT_FALSE(p->SetMovieList(aLong[0], 2));
    EXPECT_TRUE(catcher.Saw("the movie path fits its buffer"));
    // The list is as it was.
    EXPECT_EQ(p->GetMovieCount(), 1u);
    catcher.Clear();
    char aUnterminated[1][VideoItemImpl::kEntryLength];
    // Fills the row to its last byte, leaving no terminator, so a reader that trusted one would
    // run past the entry.
    std::memset(aUnterminated[0], 'c', sizeof(aUnterminated[0]));
    EXPECT_FALSE(p->SetMovieList(aUnterminated[0], 1));
    EXPECT_TRUE(catcher.Saw("the movie name is terminated in its entry"));

    // A single name too long for the path plays nothing.
    catcher.Clear();
    // The call gives no result to test, so the refusal shows in the report and in the log: the
    // manager is made and the item placed, but neither this name nor the earlier list is played.
    p->SetMovie(std::string(300, 'd').c_str());
    Gui::Update();
    EXPECT_TRUE(catcher.Saw("the movie path fits its buffer"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "place 0"}));
    EXPECT_FALSE(VideoItemImpl::IsAMoviePlaying());
}

TEST_F(VideoTest, AMissingInstanceMakesNoManagerAndTheRecordReadsBack)
{
    // With no instance the item stops before the manager is created, and removing it must not ask
    // for a destroy either: "destroy none" would then show in the log.
    FakeVideo::s_bFail = true;
    VideoItemImpl* p = Add("Intro");
    AssertCatcher catcher;
    Gui::Update();
    EXPECT_TRUE(catcher.Saw("the movie instance was made"));
    EXPECT_TRUE(g_VideoLog.empty());
    Gui::GetMainItem()->RemoveChild(p);
    EXPECT_TRUE(g_VideoLog.empty());

    // From here on the item is built from layout data: the record is written into the item's extra
    // bytes, loaded under a name and created by the hash of that name.
    Gui::LayoutItem item = Gui::MakeLayoutItem("VideoItemImpl", "Movie", 0x3, {100.0f, 50.0f});
    Gui::VideoItemRecord record;
    record.movieName = "Attract";
    record.auMovieSize[0] = 1280;
    record.auMovieSize[1] = 720;
    record.uLoop = 1;
    record.Write(item.extra);
    ASSERT_TRUE(GuiTest::LoadLayout({{"Movie", item}}));
    Gui::BaseItem movie;
    Gui::BaseItem::Create(movie, Gui::Hash::Of("Movie"));
    auto* pMovie = Gui::Cast<VideoItemImpl>(movie.Get());
    ASSERT_NE(pMovie, nullptr);
    EXPECT_STREQ(pMovie->GetMovieName().Get(), "Attract");
    EXPECT_TRUE(pMovie->HasMovie());
    // Turned off before the item joins the main item, so that the coming update can make its
    // instance.
    FakeVideo::s_bFail = false;
    Gui::GetMainItem()->AddChild(pMovie);
    g_VideoLog.clear();
    Gui::Update();
    // Size and loop come from the record alone, as no setter was called: 1280x720 and "loop". The
    // skip flag was not set in the record and reads back as off.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "options - loop", "play data:/Movies/Attract 1280x720 v1",
                                                 "place 0"}));
    movie.Kill();
}

// The flow's boot video screen: both movie items get the movie and the one
// for the window's shape is shown, so it alone plays at the next update;
// a screen without the two video items is reported and left as it is.
TEST_F(VideoTest, TheBootScreenPlaysTheMovieInTheItemForTheWindowsShape)
{
    // The width serves as both the item's width and its movie width, so the size in the play line,
    // 1024 or 768, tells which of the two items played.
    const auto Movie = [](const char* pszName, float fWidth) {
        Gui::LayoutItem item = Gui::MakeLayoutItem("VideoItemImpl", pszName, 0x1, {fWidth, 576.0f});
        Gui::VideoItemRecord record;
        record.auMovieSize[0] = static_cast<uint32_t>(fWidth);
        record.auMovieSize[1] = 576;
        record.uSkippable = 1;
        record.Write(item.extra);
        return item;
    };
    // ScreenLegal does have a child called bootVideo, but of a plain item kind. The lookup by name
    // alone would succeed, so this screen tests the check of the item's type.
    ASSERT_TRUE(GuiTest::LoadLayout(
        {{"BootVideo", GuiTest::Item("GridItemImpl", "BootVideo", 0x3, {1024.0f, 576.0f},
                                     {Movie("bootVideo", 1024.0f), Movie("bootVideo43", 768.0f)})},
         {"ScreenLegal", GuiTest::Item("GridItemImpl", "ScreenLegal", 0x3, {1024.0f, 576.0f},
                                       {GuiTest::Item("BaseItemImpl", "bootVideo")})}}));
    struct Case
    {
        bool bWide;
        const char* pszShown;
        const char* pszHidden;
        const char* pszPlay;
    };
    const Case cases[] = {{true, "bootVideo", "bootVideo43", "play data:/Movies/Logo.ogv 1024x576 v1"},
                          {false, "bootVideo43", "bootVideo", "play data:/Movies/Logo.ogv 768x576 v1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszShown);
        Gui::FlowCreateScreen("BootVideo");
        Gui::FlowSetBootVideo("Logo.ogv", c.bWide);
        Gui::Update();
        // A single play line is expected although both items hold the movie: the hidden one makes
        // no resources, so it does not clash with the one that plays.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "options skip once", c.pszPlay, "place 0"}));
        const Gui::GridItem main = Gui::GetMainItem();
        // Items inside a screen are found by a dotted path, screen name first, for example
        // "BootVideo.bootVideo43".
        auto* pShown = Gui::Cast<VideoItemImpl>(main.FindItem((std::string("BootVideo.") + c.pszShown).c_str()).Get());
        auto* pHidden =
            Gui::Cast<VideoItemImpl>(main.FindItem((std::string("BootVideo.") + c.pszHidden).c_str()).Get());
        ASSERT_NE(pShown, nullptr);
        ASSERT_NE(pHidden, nullptr);
        EXPECT_TRUE(pShown->AreAnyFlags(Gui::kBaseFlag_Visible));
        EXPECT_FALSE(pHidden->AreAnyFlags(Gui::kBaseFlag_Visible));
        EXPECT_STREQ(pShown->GetMovieName().Get(), "Logo.ogv");
        EXPECT_STREQ(pHidden->GetMovieName().Get(), "Logo.ogv");
        g_VideoLog.clear();
        // The screen must be gone before the next case creates it again; the lone "destroy" shows
        // that the shown item gave up its manager and the hidden one never had any.
        Gui::FlowKillScreen();
        Gui::Update();
        EXPECT_EQ(g_VideoLog, std::vector<std::string>{"destroy"});
        g_VideoLog.clear();
    }
    // Not the boot screen: reported, nothing plays.
    Gui::FlowCreateScreen("ScreenLegal");
    {
        AssertCatcher catcher;
        Gui::FlowSetBootVideo("Logo.ogv", true);
        EXPECT_TRUE(catcher.Saw("bootVideo is a GUI video item"));
    }
    Gui::Update();
    EXPECT_TRUE(g_VideoLog.empty());
    Gui::FlowKillScreen();
    Gui::Update();
}
