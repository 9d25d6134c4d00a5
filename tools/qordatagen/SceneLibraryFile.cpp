// The director's scene library ("scripts:/Efmv/SceneLibrary.txt"), written
// from its text template after the director's own loader has read it with
// no report: a scene the director could not prepare never reaches the root.
#include <string>

#include "grubs/Director/SceneLibrary.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

namespace DataGen
{
namespace
{
uint32_t g_uReports = 0;
void CountReport(const char*, const char*)
{
    ++g_uReports;
}
} // namespace

std::vector<std::string> SceneLibraryPaths()
{
    return {"commondata/Efmv/SceneLibrary.txt"};
}

bool WriteSceneLibrary(Context& context)
{
    std::string text;
    if (!context.ReadContent("efmv/SceneLibrary.txt", &text))
        return false;
    g_uReports = 0;
    const QorAssertObserver pfnPrevious = QorSetAssertObserver(&CountReport);
    bool bRead = false;
    {
        SceneLibrary library;
        bRead = library.LoadText(text.c_str(), "SceneLibrary.txt");
    }
    QorSetAssertObserver(pfnPrevious);
    if (!bRead || g_uReports != 0)
    {
        context.Error("the scene library template does not load cleanly");
        return false;
    }
    Script::Datum* pDatum = context.LoadContent("efmv/SceneLibrary.txt");
    if (!pDatum)
        return false;
    const bool bDone = context.WriteDatum("commondata/Efmv/SceneLibrary.txt", pDatum);
    pDatum->Release();
    return bDone;
}
} // namespace DataGen
