// The script message log: the leveled message spool into which the script
// system, the datum reader and writer, the typed accessors and the native
// functions write their failure and warning texts.
//
// Levels: 0 failure, 1 warning, 4 continuation line (stored only when the
// message before it was). Each line is cut at 1023 characters; after 63
// stored lines the marker "Too many errors. Stopped recording\n" is stored
// and nothing more until the spool is cleared. Process-wide, main thread
// only.
#pragma once

#include <cstdarg>
#include <cstdint>

class XString;

namespace Script
{
enum ReportLevel : int32_t
{
    kReport_Failure = 0,
    kReport_Warning = 1,
    kReport_Continue = 4,
};

constexpr uint32_t kReportMaxLines = 64;

// The first reference clears the stored lines; the last release clears them.
void InitReport();
void TermReport();

void Report(int32_t nLevel, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
void ReportV(int32_t nLevel, const char* pszFormat, va_list args);

uint32_t GetReportCount();
bool IsReportFull();
// A copy of the stored line; an index past the count is asserted and gives
// the empty string.
XString GetReportLine(uint32_t nIndex);
// The lines stored from index nFrom on, as one line: the banners ("... :
// *** FAILURE ***") dropped, the continuation marks folded into "; ". Empty
// when none were stored (the spool may be full). For a reader that names
// the reason of a failure its callees reported.
XString GetReportsSince(uint32_t nFrom);
} // namespace Script
