// The base of every game entity that takes part in the simulation and must
// be addressable from elsewhere: a task object that is also a trackable,
// with the operations through which it describes itself in event stories
// and receives them.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"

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
