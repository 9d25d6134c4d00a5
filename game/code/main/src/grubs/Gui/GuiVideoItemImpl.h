// The video item: a movie, or a list of movies played one after another,
// inside a GUI rectangle. While its resources exist it owns the render
// instance the movie shows on and the application's movie manager, which
// decodes the movie files into it. One video item at a time plays.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "xmath/XMatrix.h"

class IXMovieDisplay;
class IXMovieManager;

namespace Gui
{
// The instance a video item shows its movie on: the engine's instance of
// "MovieInstance" by default; tests install fakes.
class VideoGraphics
{
public:
    virtual ~VideoGraphics() = default;
    // What shows the picture (handed to the movie manager), or null.
    virtual IXMovieDisplay* GetDisplay() = 0;
    virtual void Place(int32_t nDrawOrder, const XMatrix43f& matrix) = 0;
};
// Null when the instance cannot be made.
typedef VideoGraphics* (*VideoGraphicsFactory)();
// Null: the engine's instances.
void SetVideoGraphicsFactory(VideoGraphicsFactory pfnFactory);

// The application's movie manager: made on a display and destroyed again.
// The task application's by default; tests install fakes.
struct MovieApp
{
    bool (*pfnCreate)(IXMovieDisplay* pDisplay) = nullptr;
    void (*pfnDestroy)() = nullptr;
    IXMovieManager* (*pfnGet)() = nullptr;
};
// Any entry null: the task application's.
void SetMovieApp(const MovieApp& app);

// The fields a video item's record adds to the base item's.
struct VideoItemRecord
{
    Text movieName;
    uint32_t auMovieSize[2] = {};
    uint8_t uLoop = 0;
    uint8_t uSkippable = 0;

    template <class V>
    void Fields(V&& v)
    {
        v("movie", movieName);
        v("movieWidth", auMovieSize[0]);
        v("movieHeight", auMovieSize[1]);
        v("loop", uLoop);
        v("skippable", uSkippable);
    }
    void Read(Data& reader);
    void Write(RecordWriter& writer) const;
};

class VideoItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("VideoItemImpl");
    // An entry of a movie list: "data:/Movies/" and the name, terminated.
    static constexpr uint32_t kEntryLength = 64;
    static constexpr uint32_t kPathLength = 260;

    VideoItemImpl() = default;
    explicit VideoItemImpl(Data& reader);
    ~VideoItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    // Plays at once when a movie plays, else at the next layout.
    void SetMovie(const char* pszName);
    // uCount entries of kEntryLength bytes, each a terminated name. A name
    // whose path does not fit its entry is reported and the list refused.
    bool SetMovieList(const char* pNames, uint32_t uCount);
    void SetMovieSize(uint32_t uWidth, uint32_t uHeight) { m_MovieSize[0] = uWidth, m_MovieSize[1] = uHeight; }
    void SetLoop(bool bLoop) { m_Loop = bLoop; }
    void SetSkippable(bool bSkippable) { m_Skippable = bSkippable; }

    bool HasMovie() const { return m_HasMovie != 0; }
    bool AreResourcesMade() const { return m_ResourcesMade != 0; }
    const Text& GetMovieName() const { return m_MovieName; }
    uint32_t GetMovieCount() const { return m_MovieCount; }
    const char* GetMovieEntry(uint32_t uIndex) const;
    bool IsSingle() const { return m_Single != 0; }
    VideoGraphics* GetGraphics() const { return m_Instance; }

    // Set by every play, cleared when the item that played frees its
    // resources.
    static bool IsAMoviePlaying();

private:
    void Play();
    void Restart();
    void FreeList();

    uint8_t m_HasMovie = 0;
    uint8_t m_ResourcesMade = 0;
    VideoGraphics* m_Instance = nullptr; // owned
    Text m_MovieName;
    uint32_t m_MovieSize[2] = {};
    uint8_t m_Loop = 0;
    uint8_t m_Skippable = 0;
    char* m_MovieList = nullptr; // m_MovieCount entries of kEntryLength
    uint32_t m_MovieCount = 0;
    uint8_t m_Single = 1;
};

class VideoItem : public HandleOf<VideoItemImpl>
{
public:
    using HandleOf<VideoItemImpl>::HandleOf;
    using HandleOf<VideoItemImpl>::operator=;
    void SetMovie(const char* pszName) const;
    bool SetMovieList(const char* pNames, uint32_t uCount) const;
};
} // namespace Gui
