/*
 * Keeps a list of named hook interfaces and reports which of them still answer with their
 * defaults. Both kinds of registration go through Add into one registry; GetSeams runs the stored
 * probes on every call, so its answer is the state at that moment. GetDefaults filters that list
 * and LogDefaults prints it.
 */
#include "grubs/framework/SeamAudit.h"

#include <algorithm>
#include <cstring>

#include "grubs/framework/GameUnit.h"
#include "xbase/Logging.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

namespace SeamAudit
{
namespace
{
// Register fills one probe and RegisterEntries the other; GetSeams tells the kinds apart by
// m_pfnInstalled. The name is kept as a pointer, so its text has to outlive the registry.
struct Registered
{
    const char* m_pszName;
    Probe m_pfnInstalled;
    EntryProbe m_pfnEntries;
};

// Built on first use: registrations run during static initialisation, in
// no set order across files.
std::vector<Registered>& Registry()
{
    static std::vector<Registered> s_Registry;
    return s_Registry;
}

bool Add(const char* pszName, Probe pfnInstalled, EntryProbe pfnEntries)
{
    std::vector<Registered>& rAll = Registry();
    for (const Registered& r : rAll)
        if (std::strcmp(r.m_pszName, pszName) == 0)
        {
            QOR_CHECK(false, "seam registered twice");
            return false;
        }
    rAll.push_back({pszName, pfnInstalled, pfnEntries});
    return true;
}
} // namespace

bool Register(const char* pszName, Probe pfnInstalled) { return Add(pszName, pfnInstalled, nullptr); }

bool RegisterEntries(const char* pszName, EntryProbe pfnEntries) { return Add(pszName, nullptr, pfnEntries); }

std::vector<Seam> GetSeams()
{
    std::vector<Seam> seams;
    for (const Registered& r : Registry())
    {
        if (r.m_pfnInstalled)
        {
            seams.push_back({r.m_pszName, r.m_pfnInstalled()});
            continue;
        }
        // An interface of entries is listed by the entries still at their
        // defaults; with none left it counts as one installed seam.
        std::vector<std::string> atDefault;
        r.m_pfnEntries(&atDefault);
        if (atDefault.empty())
            seams.push_back({r.m_pszName, true});
        for (const std::string& entry : atDefault)
            seams.push_back({std::string(r.m_pszName) + "." + entry, false});
    }
    // Registration order can differ between builds; sorting keeps the list independent of it.
    std::sort(seams.begin(), seams.end(), [](const Seam& a, const Seam& b) { return a.m_Name < b.m_Name; });
    return seams;
}

std::vector<std::string> GetDefaults()
{
    std::vector<std::string> names;
    for (const Seam& s : GetSeams())
        if (!s.m_bInstalled)
            names.push_back(s.m_Name);
    return names;
}

void LogDefaults(const char* pszWhen)
{
    XEventLogStream* pStream = QorGetUnitLogStream(&g_GameUnit, XUnitContext::kInfo);
    if (!pStream)
        return;
    const std::vector<Seam> seams = GetSeams();
    const std::vector<std::string> defaults = GetDefaults();
    // The total is not fixed: an interface with three entries at their defaults counts as three
    // seams, and as one once all are installed.
    pStream->Printf("SeamAudit %s: %u of %u seams at their defaults\n", pszWhen,
                    static_cast<unsigned>(defaults.size()), static_cast<unsigned>(seams.size()));
    for (const std::string& name : defaults)
        pStream->Printf("SeamAtDefault %s %s\n", pszWhen, name.c_str());
}
} // namespace SeamAudit
