/*
 * Checks a variant value that converts itself in place when it is read as another type, along with
 * its references, shared buffers and binary records. Tables of short descriptions drive most
 * tests: one helper builds the value, another reads it with a chosen getter and turns the outcome
 * into text, with "!" for a failure. Since a read can change the value's type, the order of reads
 * and type checks matters throughout. Failure reports are compared word for word.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ScriptRecordSupport.h"
#include "ScriptTestSupport.h"
#include "script/ScriptNumber.h"
#include "script/ScriptValue.h"
#include "support/AssertCatcher.h"

namespace
{
using Script::Value;

const GUID kSampleGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// Must spell the same 16 bytes as kSampleGuid. The last eight bytes form a single group; the
// conversion table expects the spelling with a further dash inside that group to be refused.
const char kSampleGuidText[] = "{01234567-89AB-CDEF-0123456789ABCDEF}";

// A value from a short description: "none", "bool:1", "text:abc",
// "uint:5", "sint:-5", "float:2.5", "guid" (kSampleGuid) or "nullguid".
Value Make(const std::string& spec)
{
    // Starts as kType_None, which is also what "none" or a misspelt kind returns.
    Value v;
    // Without a colon find gives npos and substr takes the whole description. The split is at the
    // first colon, so "text:" yields an empty text.
    std::string kind = spec.substr(0, spec.find(':'));
    std::string arg = spec.find(':') == std::string::npos ? "" : spec.substr(spec.find(':') + 1);
    if (kind == "bool")
        v.SetBool(arg == "1");
    else if (kind == "text")
        v.SetText(arg.c_str());
    else if (kind == "uint")
        v.SetUint(static_cast<uint32_t>(std::stoul(arg)));
    else if (kind == "sint")
        v.SetSint(std::stoi(arg));
    else if (kind == "float")
        v.SetFloat(std::stof(arg));
    else if (kind == "guid")
        v.SetGuid(&kSampleGuid);
    else if (kind == "nullguid")
        v.SetGuid(nullptr);
    return v;
}

// The enumerators index kKindOf, so both must keep the same order.
enum Getter
{
    kBool,
    kUint,
    kSint,
    kFloat,
    kText,
    kGuid
};

// Reads the value with the getter; the result as text ("!" for a failure).
std::string Get(Value& v, Getter g)
{
    // Used by the float case; the returned string copies it.
    char sz[64];
    switch (g)
    {
    case kBool:
    {
        bool b = false;
        return XSUCCEEDED(v.GetBool(&b)) ? (b ? "true" : "false") : "!";
    }
    case kUint:
    {
        uint32_t n = 0;
        return XSUCCEEDED(v.GetUint(&n)) ? std::to_string(n) : "!";
    }
    case kSint:
    {
        int32_t n = 0;
        return XSUCCEEDED(v.GetSint(&n)) ? std::to_string(n) : "!";
    }
    case kFloat:
    {
        float f = 0;
        if (XFAILED(v.GetFloat(&f)))
            return "!";
        // Nine significant digits tell any two floats apart. %g turns to an exponent once the
        // number has ten digits before the point, so 3000000000 becomes "3e+09" while 1000 stays
        // "1000".
        Script::Number::Format(sz, sizeof(sz), "%.9g", static_cast<double>(f));
        return sz;
    }
    case kText:
    {
        const char* p = nullptr;
        // The text is copied into the returned string, so the result does not depend on what later
        // happens to v.
        return XSUCCEEDED(v.GetText(&p)) ? p : "!";
    }
    case kGuid:
    {
        GUID out = {};
        if (XFAILED(v.GetGuid(&out)))
            return "!";
        return std::memcmp(&out, &kSampleGuid, 16) == 0 ? "guid" : "other guid";
    }
    }
    return "?";
}

// The type a value must have after a successful read, indexed by Getter.
const uint32_t kKindOf[] = {Value::kType_Bool, Value::kType_Uint, Value::kType_Sint, Value::kType_Float, Value::kType_Text, Value::kType_Guid};

using ScriptValueTest = ScriptTest::Fixture;

// Numbers must fit exactly: 2.5 is refused as an integer, -2147483648 is accepted as signed and
// 2147483648 is not. 4294967040 is the largest float below 2^32, so it passes as unsigned where
// 4294967296 fails. Text may start with a space but not end with one, and hexadecimal works for
// integers but not for floats.
TEST_F(ScriptValueTest, CheckedConversions)
{
    // Integer text is stricter at the ends of the range than a stored number: "2147483647" fails
    // as signed where the unsigned value 2147483647 passes. A minus sign wraps in an unsigned
    // read, so "-2" gives 4294967294, but "-1", which would wrap to 4294967295, is refused.
    struct Case
    {
        const char* pszValue;
        Getter eGetter;
        const char* pszResult; // "!" for a failure
    } cases[] = {
        {"text:0x10", kUint, "16"},           {"text:12abc", kSint, "!"},          {"float:2.5", kSint, "!"},
        {"float:3", kSint, "3"},              {"uint:3000000000", kSint, "!"},     {"uint:3000000000", kFloat, "3e+09"},
        {"text:Yes", kBool, "true"},          {"text:OFF", kBool, "false"},        {"text:2", kBool, "!"},
        {"text:-2", kUint, "4294967294"},     {"text:-1", kUint, "!"},             {"text:4294967294", kUint, "4294967294"},
        {"text:", kUint, "!"},                {"text: 7", kUint, "7"},             {"text:7 ", kUint, "!"},
        {"float:4294967296", kUint, "!"},     {"float:4294967040", kUint, "4294967040"}, {"float:-1", kUint, "!"},
        {"sint:-1", kUint, "!"},              {"bool:1", kUint, "1"},              {"float:2147483648", kSint, "!"},
        {"float:-2147483648", kSint, "-2147483648"}, {"text:2147483647", kSint, "!"}, {"text:-2147483647", kSint, "-2147483647"},
        {"text:0x7FFFFFFE", kSint, "2147483646"}, {"uint:2147483647", kSint, "2147483647"}, {"text:1e3", kFloat, "1000"},
        {"text:1e39", kFloat, "!"},           {"text:0x10", kFloat, "!"},          {"text:inf", kFloat, "!"},
        {"text: 2.5", kFloat, "2.5"},         {"sint:-7", kFloat, "-7"},           {"bool:1", kText, "true"},
        {"uint:7", kText, "7"},               {"sint:-7", kText, "-7"},            {"float:0.5", kText, "0.500000"},
        {"guid", kText, kSampleGuidText},           {"guid", kUint, "!"},                {"guid", kBool, "true"},
        {"nullguid", kBool, "false"},         {"uint:5", kGuid, "!"},              {"bool:1", kGuid, "!"},
        {"float:0", kBool, "false"},          {"sint:-3", kBool, "true"},
        {"text:{01234567-89AB-CDEF-0123456789ABCDEF}", kGuid, "guid"},
        {"text:{01234567-89AB-CDEF-0123-456789ABCDEF}", kGuid, "!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszValue) + " as getter " + std::to_string(c.eGetter));
        Value v = Make(c.pszValue);
        // Taken before the read, because "float:3" is already kType_Sint once it has been read as
        // signed.
        const uint32_t nKindBefore = v.GetType();
        EXPECT_EQ(Get(v, c.eGetter), c.pszResult);
        // A successful read converts the value in place; a failed one leaves it.
        EXPECT_EQ(v.GetType(), std::string(c.pszResult) == "!" ? nKindBefore : kKindOf[c.eGetter]);
    }
    // An uninitialised value has nothing to convert, so each getter must fail.
    Value none;
    for (Getter g : {kBool, kUint, kSint, kFloat, kText, kGuid})
        EXPECT_EQ(Get(none, g), "!");
}

TEST_F(ScriptValueTest, ConversionFailuresAreReportedInTheirOwnWords)
{
    // The wording is not uniform: GetSint leaves a GUID unquoted, and GetGuid has no space before
    // its colon when the source is text. Evening out one message therefore breaks its row. Values
    // appear in their text form, such as 2.500000 or false.
    struct Case
    {
        const char* pszValue;
        Getter eGetter;
        const char* pszReport;
    } cases[] = {
        {"none", kFloat, "Script::Value::GetFloat : *** FAILURE ***\n\t...cannot convert from uninitialised type\n"},
        {"text:x", kBool, "Script::Value::GetBool : *** FAILURE ***\n\t...cannot convert from 'x' to bool\n"},
        {"sint:-1", kUint, "Script::Value::GetUint : *** FAILURE ***\n\t...'-1' cannot be converted to an unsigned integer\n"},
        {"float:2.5", kUint, "Script::Value::GetUint : *** FAILURE ***\n\t...'2.500000' cannot be converted to an unsigned integer\n"},
        {"guid", kUint,
         "Script::Value::GetUint : *** FAILURE ***\n\t...'{01234567-89AB-CDEF-0123456789ABCDEF}' cannot be converted to an unsigned integer\n"},
        {"uint:4000000000", kSint, "Script::Value::GetSint : *** FAILURE ***\n\t...'4000000000' cannot be converted to a signed integer\n"},
        {"guid", kSint,
         "Script::Value::GetSint : *** FAILURE ***\n\t...{01234567-89AB-CDEF-0123456789ABCDEF} cannot be converted to a signed integer\n"},
        {"text:z", kGuid, "Script::Value::GetGuid: *** FAILURE ***\n\t...cannot convert 'z' to a GUID\n"},
        {"bool:0", kGuid, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert 'false' to a GUID\n"},
        {"float:1", kGuid, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert '1.000000' to a GUID\n"},
    };
    for (const Case& c : cases)
    {
        // Reports accumulate, so without this each row would also see those of the rows before it.
        ScriptTest::ClearReports();
        Value v = Make(c.pszValue);
        EXPECT_EQ(Get(v, c.eGetter), "!");
        EXPECT_EQ(ScriptTest::Reports(), c.pszReport);
    }
    ScriptTest::ClearReports();
    Value method;
    // A null method still gives the value the method kind, which neither getter below can convert.
    method.SetMethod(nullptr);
    Value* p = nullptr;
    EXPECT_EQ(method.GetXref(&p), E_FAIL);
    EXPECT_EQ(Get(method, kText), "!");
    // Both failed reads appended their report in call order, so one comparison covers the two.
    EXPECT_EQ(ScriptTest::Reports(), "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert 'method' to [xref]\n"
                                     "Script::Value::GetText : *** FAILURE ***\n\t...cannot convert from '[method]' to text\n");
}

TEST_F(ScriptValueTest, ReferencesLeadToTheirTarget)
{
    Value target = Make("uint:1");
    Value ref;
    ASSERT_EQ(ref.SetXref(target), S_OK);
    // Is looks through the reference to the target's type, whereas GetType on the next line tells
    // the reference's own.
    EXPECT_TRUE(ref.Is(Value::kType_Uint));
    EXPECT_EQ(ref.GetType(), Value::kType_Xref);
    // Setters act on the target too: it turns from unsigned to float while ref stays a reference.
    EXPECT_EQ(ref.SetFloat(2.5f), S_OK);
    EXPECT_EQ(target.GetType(), Value::kType_Float);
    EXPECT_EQ(ref.GetType(), Value::kType_Xref);
    // Reading through the reference converts the target.
    EXPECT_EQ(Get(ref, kText), "2.500000");
    EXPECT_EQ(target.GetType(), Value::kType_Text);
    Value* p = nullptr;
    EXPECT_EQ(ref.GetXref(&p), S_OK);
    EXPECT_EQ(p, &target);
    // A reference to a reference refers to the target.
    Value second;
    second.SetXref(ref);
    EXPECT_EQ(second.GetXref(&p), S_OK);
    EXPECT_EQ(p, &target);
    // Assigning through a reference sets the target.
    ref.Assign(Make("sint:-4"));
    EXPECT_EQ(Get(target, kSint), "-4");
    // The read just before left the target signed, and second sees that because it shares the
    // target instead of holding a copy.
    EXPECT_EQ(second.Deref().GetType(), Value::kType_Sint);
    // A value never refers to itself, even through another.
    AssertCatcher asserts;
    // second already leads to target, so accepting this would close a loop with no value at its
    // end. The refusal also empties target: its -4 is gone.
    EXPECT_EQ(target.SetXref(second), E_FAIL);
    EXPECT_EQ(target.GetType(), Value::kType_None);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST_F(ScriptValueTest, NonFiniteFloatsAndSharedEmptyBuffers)
{
    Value v = Make("uint:3");
    // A refused float does not keep the old value; the 3 is lost and the type becomes none.
    EXPECT_EQ(v.SetFloat(std::numeric_limits<float>::infinity()), E_FAIL);
    EXPECT_EQ(v.GetType(), Value::kType_None);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Value::SetFloat : *** FAILURE ***\n\t...non-finite value specified\n");
    EXPECT_EQ(v.SetFloat(std::nanf("")), E_FAIL);

    Value empty = Make("text:"), nullGuid = Make("nullguid");
    const GUID zero = {};
    Value zeroGuid;
    zeroGuid.SetGuid(&zero);
    // Addresses are compared, not contents: these values share one buffer, so writing through the
    // pointer of one would change the others.
    EXPECT_EQ(empty.GetBufferData(), nullGuid.GetBufferData());
    EXPECT_EQ(zeroGuid.GetBufferData(), nullGuid.GetBufferData());
    Value copy = empty;
    EXPECT_EQ(copy.GetBufferData(), empty.GetBufferData());
    Value text = Make("text:abc");
    Value textCopy = text;
    // Copying a value shares its buffer instead of duplicating the text.
    EXPECT_EQ(textCopy.GetBufferData(), text.GetBufferData());
    // The source lies in the value's own buffer, so SetText must not let go of that buffer before
    // it has read the text.
    text.SetText(static_cast<const char*>(text.GetBufferData())); // setting a text from itself
    EXPECT_EQ(Get(text, kText), "abc");

    uint32_t nIndex = 9;
    Value level = Make("text:MEDIUM");
    // Case is ignored and the index is zero-based, so "MEDIUM" gives 1. The count has to match the
    // names passed.
    EXPECT_EQ(level.GetUint(&nIndex, 3u, "low", "medium", "high"), S_OK);
    EXPECT_EQ(nIndex, 1u);
    ScriptTest::ClearReports();
    EXPECT_EQ(level.GetUint(&nIndex, 1u, "low"), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Value::GetUint : *** FAILURE ***\n\t...'MEDIUM' is not a valid enumerant\n");
}

// The values lie back to back in one stream and are read in the order they were written, so a Read
// that takes a byte too many or too few spoils those after it.
TEST_F(ScriptValueTest, RecordsRoundTripInBothByteOrders)
{
    const char* const values[] = {"none", "bool:1", "text:hello", "text:", "uint:4000000000", "sint:-5", "float:2.5", "guid", "nullguid"};
    for (bool bReversed : {false, true})
    {
        ScriptTest::Record record(bReversed);
        for (const char* psz : values)
            ASSERT_EQ(Make(psz).Write(record.writer), S_OK) << psz;
        StreamReader& reader = record.Reader();
        for (const char* psz : values)
        {
            SCOPED_TRACE(psz);
            // back starts as a text so that Read must replace an existing value, even with none.
            Value original = Make(psz), back = Make("text:old");
            ASSERT_EQ(back.Read(reader), S_OK);
            EXPECT_EQ(back.GetType(), original.GetType());
            // An uninitialised value reads as "!" on both sides, which would prove nothing. The
            // types are compared first because reading as text converts both values.
            if (original.GetType() != Value::kType_None)
            {
                EXPECT_EQ(Get(back, kText), Get(original, kText));
            }
        }
    }
    ScriptTest::Record native(false), reversed(true);
    Make("uint:16909060").Write(native.writer); // 0x01020304
    Make("uint:16909060").Write(reversed.writer);
    // A two-byte mark shows the byte order, then come a four-byte kind, here 3 for unsigned, and
    // the value. In the reversed record each field is turned round, the mark included. The
    // explicit length is needed because the bytes contain NULs.
    EXPECT_EQ(native.Bytes(), std::string("\xFF\x00\x03\x00\x00\x00\x04\x03\x02\x01", 10));
    EXPECT_EQ(reversed.Bytes(), std::string("\x00\xFF\x00\x00\x00\x03\x01\x02\x03\x04", 10));
    ScriptTest::Record text(false);
    Make("text:ab").Write(text.writer);
    // The stored length is 3 as it counts the NUL after "ab", giving 2 + 4 + 4 + 3 = 13 bytes. The
    // literal is split before "ab" because those letters are hexadecimal digits and would join the
    // \x00 escape.
    EXPECT_EQ(text.Bytes(), std::string("\xFF\x00\x02\x00\x00\x00\x03\x00\x00\x00" "ab\0", 13));
}

TEST_F(ScriptValueTest, RecordsThatCannotBeTrustedAreRefused)
{
    // The mark of a record in native order, put before every row below.
    const std::string mark("\xFF\x00", 2);
    // Kinds 7 and 8 are refused even with data after them. A text's length is checked against what
    // the stream holds, and its last counted byte must be NUL, which "abc" with length 3 lacks.
    // The float bytes 00 00 80 7F are 0x7F800000, infinity.
    struct Case
    {
        std::string bytes;
        // Empty for the last two rows, where the stream ends inside a GUID or the kind itself: the
        // read fails without a report.
        const char* pszReport;
    } cases[] = {
        {mark + std::string("\x07\x00\x00\x00\x10\x00\x00\x00", 8), "Script::Value::Read : *** FAILURE ***\n\t...a value of kind 7 cannot be read\n"},
        {mark + std::string("\x08\x00\x00\x00\x10\x00\x00\x00", 8), "Script::Value::Read : *** FAILURE ***\n\t...a value of kind 8 cannot be read\n"},
        {mark + std::string("\x09\x00\x00\x00", 4), "Script::Value::Read : *** FAILURE ***\n\t...a value of kind 9 cannot be read\n"},
        {mark + std::string("\x02\x00\x00\x00\xFF\xFF\xFF\x7F" "abc", 11),
         "Script::Value::Read : *** FAILURE ***\n\t...a text of 2147483647 bytes is longer than the stream\n"},
        {mark + std::string("\x02\x00\x00\x00\x03\x00\x00\x00" "abc", 11), "Script::Value::Read : *** FAILURE ***\n\t...a text does not end in NUL\n"},
        {mark + std::string("\x05\x00\x00\x00\x00\x00\x80\x7F", 8), "Script::Value::Read : *** FAILURE ***\n\t...non-finite value specified\n"},
        {mark + std::string("\x06\x00\x00\x00\x01\x02", 6), ""},
        {mark + std::string("\x03\x00", 2), ""},
    };
    for (const Case& c : cases)
    {
        ScriptTest::ClearReports();
        ScriptTest::Record record(c.bytes);
        // Filled beforehand to show that a refused record empties the value instead of leaving the
        // old text.
        Value v = Make("text:kept?");
        EXPECT_TRUE(XFAILED(v.Read(record.Reader())));
        EXPECT_EQ(v.GetType(), Value::kType_None);
        EXPECT_EQ(ScriptTest::Reports(), c.pszReport);
    }
    // A method or reference is written as its kind only, and asserted.
    AssertCatcher asserts;
    ScriptTest::Record record(false);
    Value method;
    method.SetMethod(nullptr);
    EXPECT_EQ(method.Write(record.writer), S_OK);
    EXPECT_TRUE(asserts.Saw("false"));
    // Mark and kind 7 with no data after them. Write returns S_OK, yet Read refuses this kind, as
    // in the first row above, so a method does not survive a round trip.
    EXPECT_EQ(record.Bytes(), std::string("\xFF\x00\x07\x00\x00\x00", 6));
}
} // namespace
