// What the readers of outside match specs (files, peers, datum trees)
// apply before they commit one: the rules every builder keeps, checked, and
// a refusal logged with its reason.
#pragma once

#include <cstdint>

struct MatchSpecRecord;

namespace MatchSpec
{
// Logs the reason under the match unit and keeps it for GetLastRefusal.
void Refuse(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// The reason of the last refused read or import; "" when none since start-up.
const char* GetLastRefusal();
void ClearRefusal();
} // namespace MatchSpec
