// datumtool: lets content authors check their datum files.
//
//   datumtool FILE                  prints the file back in the written form
//   datumtool FILE PATH [TYPE]      prints the value at the dotted path
//
// TYPE is one of text (the default), float, uint, int, bool, guid, vector
// (x, y, z and w children), colour (red, green, blue, alpha children) or
// count (the number of children). The path may carry the "?" and "+"
// markers. Failures print the script messages to standard error and exit
// with 1; a wrong command line exits with 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xmath/XVector4.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: datumtool FILE [PATH [text|float|uint|int|bool|guid|vector|colour|count]]\n");
    return 2;
}

std::string Float(float f)
{
    char sz[64];
    Script::Number::Format(sz, sizeof(sz), "%.9g", static_cast<double>(f));
    return sz;
}

// Prints the typed value at the path; false when it cannot be read.
bool PrintValue(const Script::Datum* pRoot, const char* pszPath, const std::string& type, bool* pbKnownType)
{
    *pbKnownType = true;
    HRESULT hr = E_FAIL;
    std::string out;
    if (type == "text")
    {
        const char* psz = nullptr;
        if (XSUCCEEDED(hr = Script::AsText(pRoot, pszPath, &psz)))
            out = psz;
    }
    else if (type == "float")
    {
        float f = 0;
        if (XSUCCEEDED(hr = Script::ToNumber(pRoot, pszPath, &f)))
            out = Float(f);
    }
    else if (type == "uint")
    {
        uint32_t n = 0;
        if (XSUCCEEDED(hr = Script::ToNumber(pRoot, pszPath, &n)))
            out = std::to_string(n);
    }
    else if (type == "int")
    {
        int32_t n = 0;
        if (XSUCCEEDED(hr = Script::ToNumber(pRoot, pszPath, &n)))
            out = std::to_string(n);
    }
    else if (type == "bool")
    {
        bool b = false;
        if (XSUCCEEDED(hr = Script::ToBool(pRoot, pszPath, &b)))
            out = b ? "true" : "false";
    }
    else if (type == "guid")
    {
        GUID g = {};
        if (XSUCCEEDED(hr = Script::ToGuid(pRoot, pszPath, &g)))
        {
            char sz[64];
            Script::Number::Format(sz, sizeof(sz), "{%.8X-%.4X-%.4X-%.2X%.2X%.2X%.2X%.2X%.2X%.2X%.2X}", g.Data1, g.Data2, g.Data3,
                                   g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
            out = sz;
        }
    }
    else if (type == "vector")
    {
        XVector4f v = {0, 0, 0, 0};
        if (XSUCCEEDED(hr = Script::ToVector(pRoot, pszPath, &v)))
            out = Float(v.x) + " " + Float(v.y) + " " + Float(v.z) + " " + Float(v.w);
    }
    else if (type == "colour")
    {
        XColor4f c = {0, 0, 0, 0};
        if (XSUCCEEDED(hr = Script::ToColour(pRoot, pszPath, &c)))
            out = Float(c.r) + " " + Float(c.g) + " " + Float(c.b) + " " + Float(c.a);
    }
    else if (type == "count")
    {
        const char* pszLookup = (pszPath[0] == '?' || pszPath[0] == '+') ? pszPath + 1 : pszPath;
        const Script::Datum* pFound = pRoot->Find(pszLookup);
        if (pFound)
        {
            hr = S_OK;
            out = std::to_string(pFound->GetCount());
        }
        else
            Script::Report(Script::kReport_Failure, "datumtool : *** FAILURE ***\n\t...the datum '%s' is undefined in '%s'\n", pszPath,
                           pRoot->GetName().GetText());
    }
    else
    {
        *pbKnownType = false;
        return false;
    }
    if (XFAILED(hr))
        return false;
    std::printf("%s\n", out.c_str());
    return true;
}

void PrintReports()
{
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        std::fputs(static_cast<const char*>(Script::GetReportLine(i)), stderr);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4 || std::strcmp(argv[1], "--help") == 0)
        return Usage();
    Script::Datum::Init();
    int nResult = 0;
    Script::Datum* pRoot = Script::Datum::Load(argv[1]);
    if (!pRoot)
        nResult = 1;
    else if (argc == 2)
    {
        std::string text;
        if (XSUCCEEDED(Script::Datum::Format(pRoot, text)))
            std::fwrite(text.data(), 1, text.size(), stdout);
        else
            nResult = 1;
    }
    else
    {
        bool bKnownType = true;
        if (!PrintValue(pRoot, argv[2], argc == 4 ? argv[3] : "text", &bKnownType))
            nResult = bKnownType ? 1 : Usage();
    }
    PrintReports();
    if (pRoot)
        pRoot->Release();
    Script::Datum::Term();
    return nResult;
}
