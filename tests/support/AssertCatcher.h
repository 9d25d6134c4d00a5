// Counts assertion reports while in scope, so a test can check that a broken
// expectation was reported (or that none was).
#pragma once

#include <string>
#include <vector>

class AssertCatcher
{
public:
    AssertCatcher();
    ~AssertCatcher();
    AssertCatcher(const AssertCatcher&) = delete;
    AssertCatcher& operator=(const AssertCatcher&) = delete;

    size_t Count() const { return m_Reports.size(); }
    const std::vector<std::string>& Expressions() const { return m_Expressions; }
    const std::vector<std::string>& Reports() const { return m_Reports; }
    // True when some report's expression contains the text.
    bool Saw(const std::string& text) const;
    void Clear();

private:
    static void Observe(const char* pszReport, const char* pszExpression);
    std::vector<std::string> m_Reports;
    std::vector<std::string> m_Expressions;
    AssertCatcher* m_pPrevious;
    void* m_pfnPrevious;
};
