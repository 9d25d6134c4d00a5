// The story helper: the one front end through which the game writes event
// stories into the archive and reads numbers from them with the reader it
// owns. While it exists it is the story engine behind the entities' story
// seam (grubs/framework/BaseEntity.h) and behind the data snapshot's story
// part; destroying it puts back whatever was installed before.
//
// Protocols: extend a story with Open, appends, Close (one story open at a
// time, nothing released meanwhile); read with Select, queries, Reset (or
// QueryNumber, which leaves nothing behind); release every id obtained
// exactly once.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/BaseEntity.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class StoryArchive;
class StoryAtom;
class StoryGrammar;
class StoryReader;
class StorySieve;
class StreamReader;
class StreamWriter;
class XMemoryStream;

class StoryHelper
{
public:
    // The grammar's lexicon must be the archive's and its functions already
    // registered: the reader checks the rules against them.
    StoryHelper(StoryArchive& rArchive, StoryGrammar& rGrammar);
    ~StoryHelper();
    StoryHelper(const StoryHelper&) = delete;
    StoryHelper& operator=(const StoryHelper&) = delete;

    static StoryHelper* GetInstance() { return c_pTheInstance; }

    // Writing.
    void Open(StoryId Id);
    void Append(const char* pszText);
    void Append2(const char* pszText1, const char* pszText2);
    void AppendFloat(float fValue);
    void AppendUnsigned(uint32_t nValue);
    void AddValue(const char* pszKey, float fValue);
    void AddValues(const char* pszKey1, float fValue1, const char* pszKey2, float fValue2);
    void AddKeyUnsigned(const char* pszKey, uint32_t nValue);
    void AppendAtom(const StoryAtom* pAtom);
    StoryId KeepCurrent();
    StoryId Close();
    // Whether the word lies in the story as it was opened or selected.
    bool CurrentStoryContains(const char* pszWord) const;

    // One-call builders; the base keeps its reference.
    StoryId AddWords(StoryId Base, const char* pszText);
    StoryId AddWords2(StoryId Base, const char* pszText1, const char* pszText2);
    StoryId AddTurn(StoryId Base, uint32_t nTurn);
    // The words of the first story, then the second's (at most 256 each;
    // longer fails with ~0 and nothing left open). Temporary words are
    // written again, so the new story owns its own copies.
    StoryId Join(StoryId First, StoryId Second);

    // Reading.
    void Select(StoryId Id);
    HRESULT GetNumber(const char* pszKey, float& rValue);
    HRESULT GetNumbers(const char* pszKey1, float& rValue1, const char* pszKey2, float& rValue2);
    HRESULT Query(const char* pszKey);
    HRESULT GetSoundName(XString& rName);
    void Reset();
    HRESULT QueryNumber(StoryId Id, const char* pszExtra, const char* pszKey, float& rValue);
    HRESULT QueryNumbers(StoryId Id, const char* pszExtra, const char* pszKey1, float& rValue1, const char* pszKey2, float& rValue2);

    void AddSieve(StorySieve* pSieve);
    void RemoveSieve(StorySieve* pSieve);

    void Release(StoryId Id);

    // The story state: the lexicon, then the archive. A state whose archive
    // does not load leaves the lexicon as it was too.
    HRESULT SaveState(StreamWriter& rWriter);
    HRESULT LoadState(StreamReader& rReader);

    StoryArchive& GetArchive() const { return m_rArchive; }
    StoryReader& GetReader() const { return *m_pReader; }
    StoryId GetCurrentStory() const { return m_CurrentId; }

private:
    // The story seam's engine while this helper exists.
    class Hooks : public StoryHooks
    {
    public:
        explicit Hooks(StoryHelper& rHelper) : m_rHelper(rHelper) {}
        StoryHelper* GetHelper() override { return &m_rHelper; }
        void Open(StoryHelper* pHelper, StoryId Base) override;
        void AddValue(StoryHelper* pHelper, const char* pszName, float fValue) override;
        StoryId Close(StoryHelper* pHelper) override;
        void Release(StoryId Story) override;
        void SetCurrent(StoryId Story) override;
        bool GetNumber(const char* pszName, float& rValue) override;
        bool HasWord(const char* pszWord) override;
        bool GetSoundName(char* pszOut, uint32_t uSize) override;
        HRESULT SaveState(StreamWriter& rWriter) override;
        HRESULT LoadState(StreamReader& rReader) override;

    private:
        StoryHelper& m_rHelper;
    };

    static void AppendWordsHook(StoryHelper* pHelper, const char* pszWords);

    static StoryHelper* c_pTheInstance;

    StoryArchive& m_rArchive;
    std::unique_ptr<StoryReader> m_pReader;
    StoryId m_CurrentId = ~0u;
    Hooks m_Hooks;
    StoryHooks* m_pPreviousHooks = nullptr;
    StoryAppendWordsFunc m_pfnPreviousAppend = nullptr;
    bool m_bInstalled = false;
    // The lexicon as it was before a state load, kept until the archive of
    // the state has loaded too.
    QorPtr<XMemoryStream> m_pBackup;
};
