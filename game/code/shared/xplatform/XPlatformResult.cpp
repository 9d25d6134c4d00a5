/*
 * Maps result codes to names and severities through one fixed table. A code is built from its
 * severity and the slot it was given, so the order of registration decides its value. For that
 * reason the public functions make sure the fixed list is in place before they touch the table,
 * and a flag makes repeated calls return at once.
 */
#include "xplatform/XPlatformResult.h"

#include <cstring>

#include "xbase/XDebug.h"

namespace XPlatform
{
namespace
{
// Constant-initialised: registration works from any static initialiser.
ResultTable s_Table;
bool s_bListRegistered = false;

// The fixed list goes first, whoever registers first, so the constants of
// the header always name the slots they were computed for.
void RegisterList()
{
    if (s_bListRegistered)
        return;
    s_bListRegistered = true;
// Registers one row and reports it if the slot it received does not yield the header's constant.
#define XPLATFORM_RESULT_REGISTER(name, severity)                                                                      \
    QOR_CHECK(s_Table.Register(severity, "kResult_" #name) == kResult_##name, "Code == kResult_" #name);
    XPLATFORM_RESULTS(XPLATFORM_RESULT_REGISTER)
#undef XPLATFORM_RESULT_REGISTER
}

// Fills the table during static initialisation even if nobody has called in by then.
struct ListRegistration
{
    ListRegistration() { RegisterList(); }
} s_ListRegistration;
} // namespace

Result ResultTable::Register(uint32_t uSeverity, const char* pszName)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != NULL"))
        return kResult_Failure;
    // A known name returns its first code and the new severity is ignored, so registering twice
    // uses no second slot.
    for (const Entry& entry : m_aEntries)
        if (entry.bUsed && std::strcmp(entry.pszName, pszName) == 0)
            return entry.uCode;
    for (uint32_t i = 0; i < kResultTable_Limit; ++i)
    {
        if (!m_aEntries[i].bUsed)
        {
            // Only the low eight bits of the severity are kept: 0x102 becomes 2. The name pointer
            // is stored as given, so the text must outlive the table.
            m_aEntries[i] = {true, MakeResult(uSeverity & 0xFF, i), pszName};
            return m_aEntries[i].uCode;
        }
    }
    QOR_CHECK(false, "false");
    // A full table answers like a null name, with the general failure code.
    return kResult_Failure;
}

bool ResultTable::GetName(Result uCode, const char** ppszName, uint32_t* puSeverity) const
{
    for (const Entry& entry : m_aEntries)
    {
        if (entry.bUsed && entry.uCode == uCode)
        {
            if (ppszName)
                *ppszName = entry.pszName;
            if (puSeverity)
                *puSeverity = GetResultSeverity(uCode);
            return true;
        }
    }
    // A miss fills the outputs too, so callers may use them without testing the return value.
    if (ppszName)
        *ppszName = "[Invalid Result]";
    if (puSeverity)
        *puSeverity = 0;
    return false;
}

uint32_t ResultTable::GetCount() const
{
    uint32_t n = 0;
    for (const Entry& entry : m_aEntries)
        n += entry.bUsed ? 1 : 0;
    return n;
}

Result RegisterResult(uint32_t uSeverity, const char* pszName)
{
    RegisterList();
    return s_Table.Register(uSeverity, pszName);
}

bool GetResultName(Result uCode, const char** ppszName, uint32_t* puSeverity)
{
    RegisterList();
    return s_Table.GetName(uCode, ppszName, puSeverity);
}

const char* GetResultName(Result uCode)
{
    const char* psz = nullptr;
    GetResultName(uCode, &psz, nullptr);
    // Not null even for an unknown code, since the lookup writes a name on both paths.
    return psz;
}
} // namespace XPlatform
