/*
 * Forwards story writing to the archive and story reading to the reader it owns, keeping for
 * itself little more than the id of the story last opened or selected. The one-call builders wrap
 * Open, appends and Close; the one-call queries wrap Select, the lookup and Reset, with a
 * temporary story when extra words are given. The first helper alive also installs its Hooks
 * object, which translates the calls of the entities' seam into helper calls. Saving and loading
 * treat the lexicon and the archive as one pair, in that order.
 */
#include "grubs/Director/StoryHelper.h"

#include <cstring>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryReader.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"

StoryHelper* StoryHelper::c_pTheInstance = nullptr;

// m_Hooks may take *this before construction ends because it merely stores the reference.
StoryHelper::StoryHelper(StoryArchive& rArchive, StoryGrammar& rGrammar)
    : m_rArchive(rArchive), m_pReader(std::make_unique<StoryReader>(rArchive, rGrammar)), m_Hooks(*this)
{
    m_pReader->SetDiagnostics(0);
    m_pReader->BuildMarks();
    m_pReader->CheckRules();
    // A further helper built while one is installed fails this check and stays uninstalled.
    // m_bInstalled then keeps its destructor from removing the first one's hooks.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        // The real engine takes the seam's place; the one before comes back
        // when the helper goes.
        m_pPreviousHooks = SetStoryHooks(&m_Hooks);
        m_pfnPreviousAppend = SetStoryAppendWords(&StoryHelper::AppendWordsHook);
        m_bInstalled = true;
    }
}

StoryHelper::~StoryHelper()
{
    if (m_bInstalled)
    {
        SetStoryHooks(m_pPreviousHooks);
        SetStoryAppendWords(m_pfnPreviousAppend);
        c_pTheInstance = nullptr;
    }
}

// A null helper stands for the installed one; with none installed the words are dropped.
void StoryHelper::AppendWordsHook(StoryHelper* pHelper, const char* pszWords)
{
    if (StoryHelper* p = pHelper ? pHelper : c_pTheInstance)
        p->Append(pszWords);
}

// Remembers the base id, which CurrentStoryContains searches while the new story is being written.
void StoryHelper::Open(StoryId Id)
{
    m_CurrentId = Id;
    m_rArchive.Open(Id);
}

void StoryHelper::Append(const char* pszText)
{
    m_rArchive.AppendWords(pszText);
}

void StoryHelper::Append2(const char* pszText1, const char* pszText2)
{
    m_rArchive.AppendWords(pszText1);
    m_rArchive.AppendWords(pszText2);
}

// The number is stored as a word: 1.5 becomes "1.500000". The longest finite float takes 47
// characters with its sign, so it fits the buffer.
void StoryHelper::AppendFloat(float fValue)
{
    char aText[StoryFunc::kMaxNumberText];
    m_rArchive.AppendWords(aText, StoryFunc::FormatFloat(fValue, aText));
}

void StoryHelper::AppendUnsigned(uint32_t nValue)
{
    char aText[StoryFunc::kMaxNumberText];
    m_rArchive.AppendWords(aText, StoryFunc::FormatUInt(nValue, aText));
}

// The key goes first and its number directly after it, the order that the other key and value
// writers keep too.
void StoryHelper::AddValue(const char* pszKey, float fValue)
{
    Append(pszKey);
    AppendFloat(fValue);
}

void StoryHelper::AddValues(const char* pszKey1, float fValue1, const char* pszKey2, float fValue2)
{
    AddValue(pszKey1, fValue1);
    AddValue(pszKey2, fValue2);
}

// Whole numbers stay exact here; as a float, 16777217 would already be rounded to 16777216.
void StoryHelper::AddKeyUnsigned(const char* pszKey, uint32_t nValue)
{
    Append(pszKey);
    AppendUnsigned(nValue);
}

void StoryHelper::AppendAtom(const StoryAtom* pAtom)
{
    m_rArchive.AppendAtom(pAtom);
}

StoryId StoryHelper::KeepCurrent()
{
    return m_rArchive.KeepCurrent();
}

// Forgets the current id, so CurrentStoryContains answers false until the next Open or Select.
StoryId StoryHelper::Close()
{
    m_CurrentId = ~0u;
    return m_rArchive.Close();
}

bool StoryHelper::CurrentStoryContains(const char* pszWord) const
{
    return m_CurrentId != ~0u && m_rArchive.Contains(pszWord, m_CurrentId);
}

// The result is a story of its own, which the caller has to release apart from the base.
StoryId StoryHelper::AddWords(StoryId Base, const char* pszText)
{
    Open(Base);
    Append(pszText);
    return Close();
}

StoryId StoryHelper::AddWords2(StoryId Base, const char* pszText1, const char* pszText2)
{
    Open(Base);
    Append2(pszText1, pszText2);
    return Close();
}

StoryId StoryHelper::AddTurn(StoryId Base, uint32_t nTurn)
{
    Open(Base);
    AddKeyUnsigned("Turn", nTurn);
    return Close();
}

// Builds a new story from the atoms of both. An id of ~0 counts as an empty story, so joining it
// with a real one copies the real one.
StoryId StoryHelper::Join(StoryId First, StoryId Second)
{
    static constexpr uint32_t kMaxJoined = 256;
    const StoryAtom* apFirst[kMaxJoined];
    const StoryAtom* apSecond[kMaxJoined];
    // Both stories are collected before anything is opened, so the failing return below has
    // nothing to close.
    const uint32_t nFirst = m_rArchive.Collect(First, apFirst, kMaxJoined);
    const uint32_t nSecond = m_rArchive.Collect(Second, apSecond, kMaxJoined);
    // A story that is no story collects nothing; one that does not fit the
    // arrays collects nothing too, and the join fails.
    if ((First != ~0u && nFirst == 0) || (Second != ~0u && nSecond == 0))
        return ~0u;
    // Opens the archive directly, not through the helper's Open, so m_CurrentId is left alone.
    m_rArchive.Open(~0u);
    for (const auto& [ppAtoms, nCount] : {std::pair{apFirst, nFirst}, std::pair{apSecond, nSecond}})
        for (uint32_t i = 0; i < nCount; ++i)
        {
            const StoryAtom* pAtom = ppAtoms[i];
            // Temporary words go in by their text so that the archive makes new ones; the other
            // atoms are appended by pointer.
            if (pAtom->GetType() == StoryAtom::kType_Temp)
                m_rArchive.AppendWords(pAtom->GetName(), pAtom->GetLength());
            else
                m_rArchive.AppendAtom(pAtom);
        }
    return m_rArchive.Close();
}

void StoryHelper::Select(StoryId Id)
{
    m_CurrentId = Id;
    m_pReader->Select(Id);
}

HRESULT StoryHelper::GetNumber(const char* pszKey, float& rValue)
{
    return m_pReader->GetNumber(pszKey, rValue);
}

// If the first key fails, its error is returned and the second is not looked up, so rValue2 keeps
// its value.
HRESULT StoryHelper::GetNumbers(const char* pszKey1, float& rValue1, const char* pszKey2, float& rValue2)
{
    HRESULT hr = m_pReader->GetNumber(pszKey1, rValue1);
    return XSUCCEEDED(hr) ? m_pReader->GetNumber(pszKey2, rValue2) : hr;
}

HRESULT StoryHelper::Query(const char* pszKey)
{
    return m_pReader->Query(pszKey);
}

HRESULT StoryHelper::GetSoundName(XString& rName)
{
    return m_pReader->GetSoundName(rName);
}

void StoryHelper::Reset()
{
    m_CurrentId = ~0u;
    m_pReader->Reset();
}

// Leaves no story selected afterwards, so a selection made before the call is gone. With extra
// words it also opens and closes a story, so it must not run while another one is being written.
HRESULT StoryHelper::QueryNumbers(StoryId Id, const char* pszExtra, const char* pszKey1, float& rValue1, const char* pszKey2,
                                  float& rValue2)
{
    StoryId Temp = ~0u;
    if (pszExtra && *pszExtra)
        Temp = AddWords(Id, pszExtra);
    // Without extra words, or when the temporary story could not be made, the given story itself
    // is read.
    Select(Temp != ~0u ? Temp : Id);
    HRESULT hr = pszKey2 ? GetNumbers(pszKey1, rValue1, pszKey2, rValue2) : GetNumber(pszKey1, rValue1);
    // The reader must let go of the story before the temporary one is released.
    Reset();
    if (Temp != ~0u)
        m_rArchive.Release(Temp);
    return hr;
}

// A null second key makes QueryNumbers look up just the first; fUnused only fills the parameter.
HRESULT StoryHelper::QueryNumber(StoryId Id, const char* pszExtra, const char* pszKey, float& rValue)
{
    float fUnused = 0.0f;
    return QueryNumbers(Id, pszExtra, pszKey, rValue, nullptr, fUnused);
}

void StoryHelper::AddSieve(StorySieve* pSieve)
{
    m_pReader->AddSieve(pSieve);
}

void StoryHelper::RemoveSieve(StorySieve* pSieve)
{
    m_pReader->RemoveSieve(pSieve);
}

void StoryHelper::Release(StoryId Id)
{
    m_rArchive.Release(Id);
}

// The lexicon goes first because LoadState needs it in place to check the archive. Without a
// lexicon nothing is written.
HRESULT StoryHelper::SaveState(StreamWriter& rWriter)
{
    StoryLexicon* pLexicon = m_rArchive.GetLexicon();
    HRESULT hr = pLexicon ? pLexicon->Save(rWriter) : E_FAIL;
    return XSUCCEEDED(hr) ? m_rArchive.Save(rWriter) : hr;
}

HRESULT StoryHelper::LoadState(StreamReader& rReader)
{
    StoryLexicon* pLexicon = m_rArchive.GetLexicon();
    if (!pLexicon)
        return E_FAIL;
    // The archive is checked against the lexicon just loaded; should it fail,
    // the lexicon goes back to what it was, so the pair never disagrees.
    if (!m_pBackup)
        m_pBackup = XMemoryStream::CreateInstance();
    StreamWriter backup;
    // The stream is reused between loads, so the previous copy is cut off before the new one is
    // written from the start.
    m_pBackup->SetSize(0);
    m_pBackup->Seek(0, kSeekSet, nullptr);
    HRESULT hr = backup.Attach(false, m_pBackup.Get());
    if (XSUCCEEDED(hr))
        hr = pLexicon->Save(backup);
    // The writer is closed on failure too, and before the stream is read again.
    backup.Close();
    if (XFAILED(hr))
        return hr;
    hr = pLexicon->Load(rReader);
    if (XFAILED(hr))
        return hr;
    hr = m_rArchive.Load(rReader);
    if (XFAILED(hr))
    {
        // Writing left the position at the end of the copy, so it is rewound for reading.
        m_pBackup->Seek(0, kSeekSet, nullptr);
        StreamReader restore;
        if (XSUCCEEDED(restore.Attach(m_pBackup.Get())))
            QOR_CHECK(XSUCCEEDED(pLexicon->Load(restore)), "the lexicon is restored");
        restore.Close();
    }
    // Still holds the archive's error after a restore, so the caller learns that the state was not
    // loaded.
    return hr;
}

// As in the other hooks that take a helper, null means the one that owns this object.
void StoryHelper::Hooks::Open(StoryHelper* pHelper, StoryId Base)
{
    (pHelper ? *pHelper : m_rHelper).Open(Base);
}

void StoryHelper::Hooks::AddValue(StoryHelper* pHelper, const char* pszName, float fValue)
{
    (pHelper ? *pHelper : m_rHelper).AddValue(pszName, fValue);
}

StoryId StoryHelper::Hooks::Close(StoryHelper* pHelper)
{
    return (pHelper ? *pHelper : m_rHelper).Close();
}

// ~0 means no story, so an entity without one may pass its id unchecked.
void StoryHelper::Hooks::Release(StoryId Story)
{
    if (Story != ~0u)
        m_rHelper.Release(Story);
}

void StoryHelper::Hooks::SetCurrent(StoryId Story)
{
    // A story selected before is let go first; ~0 only lets go.
    if (m_rHelper.m_pReader->GetWordCount() || m_rHelper.m_pReader->GetPending() != ~0u)
        m_rHelper.Reset();
    // Reset ran only if the reader held something, so the current id is cleared here in the other
    // case.
    if (Story != ~0u)
        m_rHelper.Select(Story);
    else
        m_rHelper.m_CurrentId = ~0u;
}

bool StoryHelper::Hooks::GetNumber(const char* pszName, float& rValue)
{
    return XSUCCEEDED(m_rHelper.GetNumber(pszName, rValue));
}

bool StoryHelper::Hooks::HasWord(const char* pszWord)
{
    return XSUCCEEDED(m_rHelper.Query(pszWord));
}

// The name must be shorter than uSize to leave room for the terminating zero: 15 characters fit a
// buffer of 16, 16 do not. On failure pszOut is not written, and a size of 0 ends the call before
// the reader is asked.
bool StoryHelper::Hooks::GetSoundName(char* pszOut, uint32_t uSize)
{
    XString name;
    if (uSize == 0 || XFAILED(m_rHelper.GetSoundName(name)) || name.GetLength() >= uSize)
        return false;
    std::memcpy(pszOut, static_cast<const char*>(name), name.GetLength() + 1);
    return true;
}

HRESULT StoryHelper::Hooks::SaveState(StreamWriter& rWriter)
{
    return m_rHelper.SaveState(rWriter);
}

HRESULT StoryHelper::Hooks::LoadState(StreamReader& rReader)
{
    return m_rHelper.LoadState(rReader);
}
