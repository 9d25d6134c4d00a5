/*
 * Plays movies inside a GUI item. Layout makes the resources on first use: CreateResources obtains
 * a graphics instance, has the movie manager made on its display and calls Play, which hands over
 * one path or a list. FreeResources takes this down again. The items share one playing flag, which
 * Play sets, FreeResources clears and CreateResources tests before making anything. The graphics
 * factory and the movie manager entries are replaceable function pointers.
 */
#include "grubs/Gui/GuiVideoItemImpl.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/framework/GameOptions.h"
#include "qorhelp/IXMovieManager.h"
#include "script/ScriptUtils.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XCustomResource.h"
#include "xs/XS_Core.h"

namespace Gui
{
namespace
{
bool g_bAMoviePlaying = false;

// Takes over one reference to the instance, which the destructor gives back after releasing the
// display obtained from it.
class EngineVideoGraphics : public VideoGraphics
{
public:
    explicit EngineVideoGraphics(XCustomInstance* pInstance) : m_pInstance(pInstance) {}
    ~EngineVideoGraphics() override
    {
        if (m_pDisplay)
            m_pDisplay->Release();
        m_pInstance->Release();
    }
    // The display is queried once and kept; while there is no content or the query fails, the next
    // call asks again.
    IXMovieDisplay* GetDisplay() override
    {
        // The instance's scene content shows the picture when it can.
        if (!m_pDisplay)
            if (XNode* pContent = m_pInstance->GetContent())
                pContent->QueryInterface(IID_IXMovieDisplay, reinterpret_cast<void**>(&m_pDisplay));
        return m_pDisplay;
    }
    // The draw order is ignored: each call moves the instance to the front of its layer, so the
    // order of the calls decides the stacking.
    void Place(int32_t, const XMatrix43f& matrix) override
    {
        m_pInstance->SetMatrix(matrix);
        m_pInstance->SetVisible(true);
        m_pInstance->MoveToFront(GetScreenMode().pszLayer);
    }

private:
    XCustomInstance* m_pInstance; // one reference
    IXMovieDisplay* m_pDisplay = nullptr;
};

VideoGraphics* CreateEngineVideo()
{
    QorPtr<XCustomInstance> p;
    if (XFAILED(::GrmCreateInstance("MovieInstance", p, GetScreenMode().pszLayer, false)) || !p)
        return nullptr;
    // The smart pointer drops its own reference on return, so the wrapper needs one of its own.
    p->AddRef();
    return new EngineVideoGraphics(p.Get());
}

VideoGraphicsFactory g_pfnVideoFactory = &CreateEngineVideo;

// Null when the application is not a task application; the callers below then fail or do nothing.
QorHelp::QorTaskAppBase* TaskApp()
{
    return dynamic_cast<QorHelp::QorTaskAppBase*>(QorHelp::QorAppBase::GetApp());
}

bool AppCreate(IXMovieDisplay* pDisplay)
{
    QorHelp::QorTaskAppBase* pApp = TaskApp();
    return pApp && XSUCCEEDED(pApp->CreateMovieManager(pDisplay));
}

void AppDestroy()
{
    if (QorHelp::QorTaskAppBase* pApp = TaskApp())
        pApp->DestroyMovieManager();
}

IXMovieManager* AppGet()
{
    QorHelp::QorTaskAppBase* pApp = TaskApp();
    return pApp ? pApp->GetMovieManager() : nullptr;
}

MovieApp g_App = {&AppCreate, &AppDestroy, &AppGet};

bool OptionNumberIsZero(const char* pszPath)
{
    // Starts at 1 so that only an option that was read and is 0 counts; a missing root or a failed
    // read gives false.
    uint32_t uValue = 1;
    const Script::Datum* pRoot = GameOptions::GetRoot();
    return pRoot && XSUCCEEDED(Script::ToNumber(pRoot, pszPath, &uValue)) && uValue == 0;
}

bool OptionIsTrue(const char* pszPath)
{
    bool bValue = false;
    const Script::Datum* pRoot = GameOptions::GetRoot();
    return pRoot && XSUCCEEDED(Script::ToBool(pRoot, pszPath, &bValue)) && bValue;
}

// "data:/Movies/" and the name into the buffer: false (and reported) when
// it does not fit with its terminator.
bool FormatMoviePath(char* pBuffer, uint32_t uSize, const char* pszName)
{
    // snprintf returns the length the whole path needs, even when it was cut. The prefix takes 13
    // characters, so a 64-byte entry holds a name of up to 50: 13 + 50 + terminator = 64.
    const int nLength = std::snprintf(pBuffer, uSize, "data:/Movies/%s", pszName);
    if (QOR_CHECK(nLength >= 0 && static_cast<uint32_t>(nLength) < uSize, "the movie path fits its buffer"))
        return true;
    pBuffer[0] = '\0';
    return false;
}
} // namespace

void SetVideoGraphicsFactory(VideoGraphicsFactory pfnFactory)
{
    g_pfnVideoFactory = pfnFactory ? pfnFactory : &CreateEngineVideo;
}

void SetMovieApp(const MovieApp& app)
{
    // All or nothing: one null entry brings back the whole default set, so create, destroy and get
    // never come from different sets.
    if (app.pfnCreate && app.pfnDestroy && app.pfnGet)
        g_App = app;
    else
        g_App = {&AppCreate, &AppDestroy, &AppGet};
}

void VideoItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void VideoItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

VideoItemImpl::VideoItemImpl(Data& reader) : BaseItemImpl(reader)
{
    VideoItemRecord record;
    record.Read(reader);
    m_MovieName = record.movieName;
    m_MovieSize[0] = record.auMovieSize[0];
    m_MovieSize[1] = record.auMovieSize[1];
    m_Loop = record.uLoop;
    m_Skippable = record.uSkippable;
    m_HasMovie = m_MovieName.IsEmpty() ? 0 : 1;
}

VideoItemImpl::~VideoItemImpl()
{
    // Named with its class because a destructor does not dispatch to further derived overrides. It
    // runs first, while the manager may still be using the instance.
    VideoItemImpl::FreeResources();
    FreeList();
    delete m_Instance;
    m_Instance = nullptr;
}

bool VideoItemImpl::IsAMoviePlaying()
{
    return g_bAMoviePlaying;
}

void VideoItemImpl::FreeList()
{
    delete[] m_MovieList;
    m_MovieList = nullptr;
    m_MovieCount = 0;
}

const char* VideoItemImpl::GetMovieEntry(uint32_t uIndex) const
{
    // Entries lie back to back, so entry 2 starts at byte 128.
    return uIndex < m_MovieCount ? m_MovieList + uIndex * kEntryLength : nullptr;
}

void VideoItemImpl::SetMovie(const char* pszName)
{
    m_MovieName = Text(pszName);
    // A list set earlier stays allocated but unused, as Play goes by this flag. With an empty name
    // Play returns before starting anything.
    m_Single = 1;
    m_HasMovie = m_MovieName.IsEmpty() ? 0 : 1;
    Restart();
}

bool VideoItemImpl::SetMovieList(const char* pNames, uint32_t uCount)
{
    if (!QOR_CHECK(pNames && uCount >= 1, "Count >= 1"))
        return false;
    // Every name is checked before the list changes: a refused list leaves
    // the item as it was.
    char* pList = new char[static_cast<size_t>(uCount) * kEntryLength];
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const char* pName = pNames + static_cast<size_t>(i) * kEntryLength;
        // An unterminated name gives 64 here; the buffer's extra byte keeps the copy terminated,
        // and the check below then refuses the list.
        const size_t uLength = strnlen(pName, kEntryLength);
        char szName[kEntryLength + 1] = {};
        std::memcpy(szName, pName, uLength);
        if (!QOR_CHECK(uLength < kEntryLength, "the movie name is terminated in its entry") ||
            !FormatMoviePath(pList + static_cast<size_t>(i) * kEntryLength, kEntryLength, szName))
        {
            delete[] pList;
            return false;
        }
    }
    // Must come before the assignments, since it also clears the pointer and the count.
    FreeList();
    m_MovieList = pList;
    m_MovieCount = uCount;
    m_Single = 0;
    m_HasMovie = 1;
    Restart();
    return true;
}

// A running movie is stopped and replaced on the existing manager; otherwise the start is left to
// a coming layout.
void VideoItemImpl::Restart()
{
    if (g_bAMoviePlaying)
    {
        if (IXMovieManager* pManager = g_App.pfnGet())
            pManager->Stop();
        Play();
    }
    else
        InvalidateLayout();
}

void VideoItemImpl::Play()
{
    IXMovieManager* pManager = g_App.pfnGet();
    if (!m_HasMovie || !pManager)
        return;
    char szPath[kPathLength];
    // Only a single name is turned into a path here; list entries were stored as full paths by
    // SetMovieList.
    if (m_Single && !FormatMoviePath(szPath, sizeof(szPath), m_MovieName.Get()))
        return;
    const float fVolume = OptionIsTrue("?NoSound") ? 0.0f : 1.0f;
    pManager->SetOptions(m_Skippable != 0, m_Loop != 0);
    if (m_Single)
        pManager->Play(szPath, m_MovieSize[0], m_MovieSize[1], fVolume);
    else
        pManager->PlayList(m_MovieCount, m_MovieList, m_MovieSize[0], m_MovieSize[1], fVolume);
    g_bAMoviePlaying = true;
}

// The early returns for movies switched off, a hidden item or a movie already playing leave
// m_ResourcesMade at 0, so the next Layout tries again. A failed creation sets it, which stops a
// retry at every layout.
void VideoItemImpl::CreateResources()
{
    // Movies switched off: nothing now, asked again at every layout.
    if (OptionNumberIsZero("?ShowMovies") || !AreAnyFlags(kBaseFlag_Visible))
        return;
    if (!QOR_CHECK(!g_bAMoviePlaying, "!m_bAMoviePlaying"))
        return;
    m_Instance = g_pfnVideoFactory();
    // No manager is made without an instance; either missing leaves the
    // item empty until its resources are freed and made again.
    if (!QOR_CHECK(m_Instance != nullptr, "the movie instance was made"))
    {
        m_ResourcesMade = 1;
        return;
    }
    if (!QOR_CHECK(g_App.pfnCreate(m_Instance->GetDisplay()), "the movie manager was made"))
    {
        delete m_Instance;
        m_Instance = nullptr;
        m_ResourcesMade = 1;
        return;
    }
    Play();
    m_ResourcesMade = 1;
}

int32_t VideoItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    // Registered before the resources are looked at, so the item takes hits even with no movie to
    // show.
    if (AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(this, world);
    if (!m_ResourcesMade)
        CreateResources();
    // Without an instance no draw order is used up: 7 comes back as 7, with one as 8.
    if (!m_Instance)
        return nDrawOrder;
    m_Instance->Place(nDrawOrder, LayerMatrix(world, m_Size.x, m_Size.y, 1.0f));
    return nDrawOrder + 1;
}

void VideoItemImpl::FreeResources()
{
    // Only an item holding an instance may destroy the manager and clear the shared flag. The
    // manager goes first because it was made on the instance's display.
    if (m_ResourcesMade && m_Instance)
    {
        g_App.pfnDestroy();
        g_bAMoviePlaying = false;
        delete m_Instance;
        m_Instance = nullptr;
    }
    // Reset even after a failed creation, so that the next layout can try again.
    m_ResourcesMade = 0;
}

void VideoItem::SetMovie(const char* pszName) const
{
    if (Get())
        Get()->SetMovie(pszName);
}

bool VideoItem::SetMovieList(const char* pNames, uint32_t uCount) const
{
    // An empty handle gives false, the same answer as a refused list.
    return Get() && Get()->SetMovieList(pNames, uCount);
}
} // namespace Gui
