// The parameters of one sound as its content entry gives them: named
// numbers, lists of numbers and words, each with the default the
// synthesiser chose. A key that no synthesiser reads, or a value that does
// not read as asked, is a slip in the table and fails the generation.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Script
{
class Datum;
}

namespace DataGen::Synth
{
class Params
{
public:
    // The entry's children; pEntry may be null (every value its default).
    explicit Params(const Script::Datum* pEntry);
    // Values given in code, as an entry would give them ("Size" = "0.4").
    explicit Params(const std::map<std::string, std::string>& values);

    double Num(const char* pszKey, double dDefault);
    // A list of numbers written as one text ("1 2.76 5.4").
    std::vector<double> Nums(const char* pszKey, const std::vector<double>& defaults);
    std::string Text(const char* pszKey, const char* pszDefault);
    bool Has(const char* pszKey) const { return m_Values.count(pszKey) != 0; }

    // What went wrong, one line each: keys never read, values that are no
    // numbers.
    std::vector<std::string> Problems() const;

private:
    std::map<std::string, std::string> m_Values;
    std::map<std::string, bool> m_Read;
    std::vector<std::string> m_Problems;
};
} // namespace DataGen::Synth
