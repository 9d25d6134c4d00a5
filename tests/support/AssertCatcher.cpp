/*
 * Links the catchers in scope on a thread into a stack through m_pPrevious, so a report reaches
 * the innermost one alone.
 */
#include "support/AssertCatcher.h"

#include "xbase/XDebug.h"

namespace
{
thread_local AssertCatcher* t_pCurrent = nullptr;
}

AssertCatcher::AssertCatcher() : m_pPrevious(t_pCurrent)
{
    t_pCurrent = this;
    m_pfnPrevious = reinterpret_cast<void*>(QorSetAssertObserver(&AssertCatcher::Observe));
}

AssertCatcher::~AssertCatcher()
{
    // Catchers must end in reverse order of construction, or this brings back a stale pointer.
    t_pCurrent = m_pPrevious;
    QorSetAssertObserver(reinterpret_cast<QorAssertObserver>(m_pfnPrevious));
}

bool AssertCatcher::Saw(const std::string& text) const
{
    for (const auto& e : m_Expressions)
        if (e.find(text) != std::string::npos)
            return true;
    return false;
}

void AssertCatcher::Clear()
{
    m_Reports.clear();
    m_Expressions.clear();
}

void AssertCatcher::Observe(const char* pszReport, const char* pszExpression)
{
    // Null on a thread with no catcher in scope; its report is dropped.
    if (t_pCurrent)
    {
        t_pCurrent->m_Reports.emplace_back(pszReport);
        t_pCurrent->m_Expressions.emplace_back(pszExpression);
    }
}
