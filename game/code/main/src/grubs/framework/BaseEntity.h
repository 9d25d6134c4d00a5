// The base of every game entity that takes part in the simulation and must
// be addressable from elsewhere: a task object that is also a trackable,
// with the operations through which it describes itself in event stories
// and receives them.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"

class StreamReader;
class StreamWriter;

// The story front end (it holds the lexicon and the archive of the story
// being written); the story engine defines it.
class StoryHelper;
// An entity's event story in the story archive (~0: none).
typedef uint32_t StoryId;
// What a story would do to an entity, worked out without applying it.
struct StoryPreview
{
    float m_afValues[4];
};

// Appends space-separated words to the story being written. The story
// engine installs the real one; until then words go nowhere.
typedef void (*StoryAppendWordsFunc)(StoryHelper* pHelper, const char* pszWords);
StoryAppendWordsFunc SetStoryAppendWords(StoryAppendWordsFunc pfn);
void AppendStoryWords(StoryHelper* pHelper, const char* pszWords);

// The rest of what simulated entities and the physics need of the story
// engine: editing a story (open, words, numbered values, close), releasing
// the reference a closed story returns, and reading numbers from the story
// being read. The story engine installs the real one; the default edits
// nothing, closes to no story and reads no number, so deliveries are empty.
class StoryHooks
{
public:
    virtual ~StoryHooks() = default;
    // The front end stories are edited through (null: none).
    virtual StoryHelper* GetHelper() { return nullptr; }
    // Opens the story for editing; with ~0 a new empty story.
    virtual void Open(StoryHelper* pHelper, StoryId Base) {}
    // Words go through AppendStoryWords, so the two seams never disagree.
    virtual void AppendWords(StoryHelper* pHelper, const char* pszWords) { AppendStoryWords(pHelper, pszWords); }
    // Appends "name value", the value printed with "%f" in the C locale.
    virtual void AddValue(StoryHelper* pHelper, const char* pszName, float fValue) {}
    // Closes the story being edited: a new reference to the result (~0 when
    // nothing was open).
    virtual StoryId Close(StoryHelper* pHelper) { return ~0u; }
    virtual void Release(StoryId Story) {}
    // Makes the story current and the reader's story; ~0 clears both (and
    // resets the reader).
    virtual void SetCurrent(StoryId Story) {}
    // The number the reader finds for the name in the current story; false
    // when the story does not give it.
    virtual bool GetNumber(const char* pszName, float& rValue) { return false; }
    // Whether the current story holds the word.
    virtual bool HasWord(const char* pszWord) { return false; }
    // The word following "Exp-Sound" in the current story, into a buffer of
    // uSize bytes; false when the story gives none (or it does not fit).
    virtual bool GetSoundName(char* pszOut, uint32_t uSize) { return false; }
    // The story state (the lexicon, then the archive) for the data snapshot's
    // story part; the default keeps none.
    virtual HRESULT SaveState(StreamWriter& rWriter) { return S_OK; }
    virtual HRESULT LoadState(StreamReader& rReader) { return S_OK; }
};
// Installs the story engine (null: the default); returns the previous one.
StoryHooks* SetStoryHooks(StoryHooks* pHooks);
StoryHooks& GetStoryHooks();

class BaseEntity : public TaskObject, public Trackable
{
    QOR_DECLARE_TASK_CLASS(BaseEntity, XEntityClass)

public:
    BaseEntity() = default;

    // Properties: by default the entity knows no code and leaves the value
    // untouched.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override {}
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override {}

    virtual void DescribeAsSource(StoryHelper* pHelper) { AppendStoryWords(pHelper, "Collidable"); }
    virtual void DescribeAsTarget(StoryHelper* pHelper) { AppendStoryWords(pHelper, "Collidable"); }
    virtual void PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview) {}
    virtual void ReceiveStory(StoryId Story) {}
    // True when the story had an effect.
    virtual bool ApplyStory(StoryId Story) { return false; }
    // Refreshes the record the physics keeps for the entity's avatar.
    virtual void UpdateAvatarInfo() {}
};
