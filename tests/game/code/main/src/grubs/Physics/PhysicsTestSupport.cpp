/*
 * Keeps stories in memory as maps of named numbers, and serves them through the story hooks until
 * the object dies and the previous hooks return. An edit runs from Open through AddValue and
 * AppendWords to Close, which stores the result under a new id and leaves the base story as it
 * was. GetNumber reads the story that m_Current names.
 */
#include "PhysicsTestSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>


FakeStories::FakeStories()
{
    m_pPrevious = SetStoryHooks(this);
}

FakeStories::~FakeStories()
{
    SetStoryHooks(m_pPrevious);
}

StoryId FakeStories::Make(const std::map<std::string, float>& values)
{
    StoryId id = m_Next++;
    m_Stories[id] = values;
    return id;
}

void FakeStories::Open(StoryHelper*, StoryId Base)
{
    m_bOpen = true;
    m_Editing.clear();
    m_EditingWords.clear();
    if (m_Stories.count(Base))
    {
        m_Editing = m_Stories[Base];
        m_EditingWords = m_Words[Base];
    }
}

void FakeStories::AppendWords(StoryHelper*, const char* pszWords)
{
    if (!m_EditingWords.empty())
        m_EditingWords += ' ';
    m_EditingWords += pszWords;
}

void FakeStories::AddValue(StoryHelper*, const char* pszName, float fValue)
{
    // The value travels as text printed with "%f", read back in the C
    // locale, as the story engine keeps it.
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%f", double(fValue));
    m_Editing[pszName] = std::strtof(sz, nullptr);
}

StoryId FakeStories::Close(StoryHelper*)
{
    // Without an Open before it, Close stores nothing and returns ~0u.
    if (!m_bOpen)
        return ~0u;
    m_bOpen = false;
    auto it = m_Editing.find("Shock-Range");
    // Damage is derived from the range: a Shock-Range of 5 stores a Shock-Damage of 95.
    if (it != m_Editing.end())
        m_Editing["Shock-Damage"] = 100.0f - it->second;
    StoryId id = Make(m_Editing);
    m_Words[id] = m_EditingWords;
    return id;
}

void FakeStories::Release(StoryId Story)
{
    m_Stories.erase(Story);
    m_Words.erase(Story);
}

bool FakeStories::GetNumber(const char* pszName, float& rValue)
{
    auto it = m_Stories.find(m_Current);
    if (it == m_Stories.end())
        return false;
    auto v = it->second.find(pszName);
    if (v == it->second.end())
        return false;
    rValue = v->second;
    return true;
}
