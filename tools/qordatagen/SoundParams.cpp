/*
 * Keeps an entry's children as text under their names and converts each one only when a caller
 * asks for it. Num, Nums and Text mark the key as read and return the caller's default when it is
 * absent. Mistakes do not stop the work: they gather in m_Problems, and Problems adds the keys
 * nobody asked for, so it belongs after the last read.
 */
#include "qordatagen/SoundParams.h"

#include <charconv>

#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen::Synth
{
namespace
{
// One number of C-locale text, the whole of it.
bool ReadNumber(const std::string& strText, double* pValue)
{
    const char* pBegin = strText.data();
    const char* pEnd = pBegin + strText.size();
    // from_chars takes no leading space or plus sign and stops at the first character it cannot
    // use, so the pointer check turns away "0.4x"; empty text fails through ec.
    const auto result = std::from_chars(pBegin, pEnd, *pValue);
    return result.ec == std::errc() && result.ptr == pEnd;
}
} // namespace

Params::Params(const Script::Datum* pEntry)
{
    if (!pEntry)
        return;
    for (int32_t i = 0; i < pEntry->GetCount(); ++i)
    {
        const Script::Datum* pChild = pEntry->GetChild(i);
        const std::string strKey = TextOf(pChild->GetName().GetText());
        if (m_Values.count(strKey))
            m_Problems.push_back(strKey + " is given twice");
        // The last of several equal keys wins.
        m_Values[strKey] = std::string(TextOf(pChild->GetValue().GetText()), pChild->GetValueLength());
    }
}

Params::Params(const std::map<std::string, std::string>& values) : m_Values(values)
{
}

double Params::Num(const char* pszKey, double dDefault)
{
    m_Read[pszKey] = true;
    const auto it = m_Values.find(pszKey);
    if (it == m_Values.end())
        return dDefault;
    double d = 0.0;
    if (!ReadNumber(it->second, &d))
    {
        m_Problems.push_back(std::string(pszKey) + " \"" + it->second + "\" is no number");
        return dDefault;
    }
    return d;
}

std::vector<double> Params::Nums(const char* pszKey, const std::vector<double>& defaults)
{
    m_Read[pszKey] = true;
    const auto it = m_Values.find(pszKey);
    if (it == m_Values.end())
        return defaults;
    std::vector<double> values;
    const std::string& strText = it->second;
    size_t uAt = 0;
    while (uAt < strText.size())
    {
        if (strText[uAt] == ' ')
        {
            ++uAt;
            continue;
        }
        // For "1 2.76" the first word ends at 1 and uAt moves onto the space, which the next pass
        // skips; a word with no space after it ends the loop.
        const size_t uEnd = strText.find(' ', uAt);
        const std::string strWord = strText.substr(uAt, uEnd == std::string::npos ? std::string::npos : uEnd - uAt);
        double d = 0.0;
        if (!ReadNumber(strWord, &d))
        {
            m_Problems.push_back(std::string(pszKey) + " \"" + strText + "\" is no list of numbers");
            return defaults;
        }
        values.push_back(d);
        uAt = uEnd == std::string::npos ? strText.size() : uEnd;
    }
    if (values.empty())
    {
        m_Problems.push_back(std::string(pszKey) + " is an empty list");
        return defaults;
    }
    return values;
}

std::string Params::Text(const char* pszKey, const char* pszDefault)
{
    m_Read[pszKey] = true;
    const auto it = m_Values.find(pszKey);
    return it == m_Values.end() ? std::string(pszDefault) : it->second;
}

std::vector<std::string> Params::Problems() const
{
    std::vector<std::string> problems = m_Problems;
    // A key only tested with Has still counts as unread, since Has does not touch m_Read.
    for (const auto& [strKey, strValue] : m_Values)
        if (!m_Read.count(strKey))
            problems.push_back(strKey + " is read by nothing");
    return problems;
}
} // namespace DataGen::Synth
