// The evaluation of story numbers: plain words convert as decimal numbers
// (in the C form, whatever the user's locale), and the 24 functions that
// rules may write compute numbers from their arguments.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXStream;
class StoryFilter;
class StoryGrammar;
class StoryNode;

namespace StoryFunc
{
// Registers the 24 functions in the grammar, in table order.
void Register(StoryGrammar& rGrammar);

// The default number evaluation: a leaf converts its name (leading white
// space, sign, digits, decimal point, exponent), writing the number even
// when something follows it, which fails; one child evaluates as that child;
// more children fail.
HRESULT EvaluateWord(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog);

// Converts the C form of a number; false (with the number read so far in
// rOut) when anything else remains or no digit was found.
bool ParseNumber(const char* pText, uint32_t nLength, float& rOut);

// Story number words, as "%f" and "%u" write them in the C locale.
constexpr uint32_t kMaxNumberText = 64;
uint32_t FormatFloat(float fValue, char (&aText)[kMaxNumberText]);
uint32_t FormatUInt(uint32_t nValue, char (&aText)[kMaxNumberText]);
} // namespace StoryFunc
