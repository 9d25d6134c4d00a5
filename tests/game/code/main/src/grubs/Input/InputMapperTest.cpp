// Mapper trees, binders and the "Binder" datum form.
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "InputFixture.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapMap.h"
#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "support/AssertCatcher.h"

namespace
{
// Puts one keyboard source and one pad source into the input system before each test, so leaves
// can be built on them directly and loaded binders can find them by name. It also compares the
// number of live datums before and after, so a test that forgets to release one fails in TearDown.
class InputMapperTest : public InputSystemFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates the devices that FindDevice looks up and starts the
        // datum system whose live count is read below.
        InputSystemFixture::SetUp();
        m_pKeyboard = new InputSource("Keyboard", InputSystem::FindDevice("Keyboard"));
        m_pPad = new InputSource("GamePad0", InputSystem::FindDevice("GamePad"));
        InputSystem::AddSource(m_pKeyboard.Get());
        InputSystem::AddSource(m_pPad.Get());
        m_nLiveDatums = Script::Datum::GetLiveCount();
    }
    void TearDown() override
    {
        // Saving and loading leave no datum behind.
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLiveDatums);
        // The count has to be compared before this call, which shuts the datum system down.
        InputSystemFixture::TearDown();
    }
    // An unknown action stops this helper before its index of -1 could become a huge unsigned one.
    // ASSERT_GE returns only from the helper, so the calling test still runs on.
    void Set(InputSource* pSource, const char* pszAction, float fValue)
    {
        const int32_t nIndex = pSource->GetDevice()->FindActionIndex(pszAction);
        ASSERT_GE(nIndex, 0) << pszAction;
        pSource->SetValue(static_cast<uint32_t>(nIndex), fValue);
    }
    // A binder datum from text.
    static Script::Datum* Parse(const char* pszText)
    {
        // The length leaves out the terminating zero. The caller owns the returned datum and must
        // release it, or the live count in TearDown no longer matches.
        return Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), "binder");
    }
    static std::string Text(const Script::Datum* pDatum)
    {
        std::string str;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(Script::Datum::Format(pDatum, str), S_OK);
        return str;
    }

    QorPtr<InputSource> m_pKeyboard;
    QorPtr<InputSource> m_pPad;
    int32_t m_nLiveDatums = 0;
};

// Holds a reference for as long as the Node lives. A temporary Node passed to a parent dies at the
// end of the statement, so the parent must hold a reference of its own for the tree to survive.
typedef QorPtr<InputMapper> Node;
} // namespace

TEST_F(InputMapperTest, MapAndXorValues)
{
    // A leaf reads its source at the time of GetValue, so the rows below can change the pad after
    // the trees are built.
    Node pA(new InputMapGet(m_pPad.Get(), "LeftX"));
    Node pB(new InputMapGet(m_pPad.Get(), "LeftY"));
    struct Row
    {
        const char* pszCase;
        float fInputMin, fInputMax, fOutputMin, fOutputMax;
        float fIn;
        float fOut;
    };
    // The input is clamped to its range and then scaled linearly to the output range, which may
    // run backwards. For "half axis", -0.25 lies 0.75 of the way from -1 to 0, which gives 1 +
    // 0.75 * (0 - 1) = 0.25. NaN gives the output minimum. In "huge ranges" the width of 6e38 is
    // more than a float can hold, yet the result must stay finite.
    const Row aMaps[] = {
        {"inverted, inside", 0, 1, 0, -1, 0.5f, -0.5f},
        {"inverted, above", 0, 1, 0, -1, 2.0f, -1.0f},
        {"dead zone, below", 0.3f, 1, 0, 1, 0.2f, 0.0f},
        {"dead zone, top", 0.3f, 1, 0, 1, 1.0f, 1.0f},
        {"half axis", -1, 0, 1, 0, -0.25f, 0.25f},
        {"stick inverted", -1, 1, 1, -1, 0.5f, -0.5f},
        {"not a number", 0, 1, 0.25f, 1, std::nanf(""), 0.25f},
        {"huge ranges", -3e38f, 3e38f, -3e38f, 3e38f, 1e38f, 1e38f},
    };
    for (const Row& row : aMaps)
    {
        SCOPED_TRACE(row.pszCase);
        Set(m_pPad.Get(), "LeftX", row.fIn);
        Node pMap(new InputMapMap(pA.Get(), row.fInputMin, row.fInputMax, row.fOutputMin, row.fOutputMax));
        EXPECT_FLOAT_EQ(pMap->GetValue(), row.fOut);
    }
    struct XorRow
    {
        float a, b, fOut;
    };
    // The result is the value of the one side that is not zero, unchanged: 0.4 stays 0.4 and -1
    // keeps its sign. Two non-zero sides give 0 even when they differ, as -1 and 0.5 do.
    const XorRow aXors[] = {{1, 1, 0}, {0, -1, -1}, {0.4f, 0, 0.4f}, {0, 0, 0}, {-1, 0.5f, 0}};
    Node pXor(new InputMapXor(pA.Get(), pB.Get()));
    for (const XorRow& row : aXors)
    {
        Set(m_pPad.Get(), "LeftX", row.a);
        Set(m_pPad.Get(), "LeftY", row.b);
        EXPECT_EQ(pXor->GetValue(), row.fOut) << row.a << " xor " << row.b;
    }
    // A missing child reads 0.0.
    Node pHalf(new InputMapXor(nullptr, pB.Get()));
    // The 0.5 is still in LeftY from the last row above, so reordering those rows changes this
    // result.
    EXPECT_EQ(pHalf->GetValue(), 0.5f);
}

TEST_F(InputMapperTest, BadLeavesAndRangesAreReportedAndReadZero)
{
    // Must exist before the bad nodes are built, since their constructors make the reports. Each
    // node is still created and can be used afterwards.
    AssertCatcher reports;
    Node pMissing(new InputMapGet(m_pKeyboard.Get(), "NoSuchKey"));
    EXPECT_TRUE(reports.Saw("XSUCCEEDED(hResult)"));
    Node pTilde(new InputMapGet(m_pKeyboard.Get(), ~0u));
    EXPECT_TRUE(reports.Saw("uIndex != ~0u"));
    Node pPast(new InputMapGet(m_pKeyboard.Get(), 118u));
    // With every real value at 1.0, a 0.0 from the bad leaves shows that they read none of them.
    for (uint32_t i = 0; i < m_pKeyboard->GetValueCount(); ++i)
        m_pKeyboard->SetValue(i, 1.0f);
    reports.Clear();
    EXPECT_EQ(pMissing->GetValue(), 0.0f);
    EXPECT_EQ(pTilde->GetValue(), 0.0f);
    EXPECT_EQ(pPast->GetValue(), 0.0f);
    // An empty input range does not divide by zero.
    Node pEmpty(new InputMapMap(pMissing.Get(), 1, 1, -1, 1));
    EXPECT_TRUE(reports.Saw("m_fInputMin < m_fInputMax"));
    Node pSpace(new InputMapGet(m_pKeyboard.Get(), "Space"));
    // With both input bounds at 1, the map acts as a step. Space is still 1.0 from the loop above,
    // which is not above the bound and gives the output minimum of -1; the 2.0 set below is above
    // it and gives the maximum of 1.
    Node pFlat(new InputMapMap(pSpace.Get(), 1, 1, -1, 1));
    EXPECT_EQ(pFlat->GetValue(), -1.0f);
    m_pKeyboard->SetValue(static_cast<uint32_t>(m_pKeyboard->GetDevice()->FindActionIndex("Space")), 2.0f);
    EXPECT_EQ(pFlat->GetValue(), 1.0f);
    // Saving writes the missing action as empty.
    Script::Datum* pForm = pMissing->Save("Fire");
    ASSERT_NE(pForm, nullptr);
    // An empty entry is written as its bare name and a semicolon, without an equals sign or
    // quotes.
    EXPECT_NE(Text(pForm).find("    Action;"), std::string::npos) << Text(pForm);
    pForm->Release();
}

TEST_F(InputMapperTest, BinderEntries)
{
    QorPtr<InputBinder> pBinder(new InputBinder);
    Node pSpace(new InputMapGet(m_pKeyboard.Get(), "Space"));
    Set(m_pKeyboard.Get(), "Space", 1.0f);
    EXPECT_EQ(pBinder->SetMapper(5, pSpace.Get()), S_OK);
    // The binder grows to the highest bound channel plus one, so binding channel 5 gives six
    // entries, of which 0 to 4 are empty.
    EXPECT_EQ(pBinder->GetSize(), 6u);
    float f = -1.0f;
    EXPECT_EQ(pBinder->GetValue(5, &f), S_OK);
    EXPECT_EQ(f, 1.0f);
    // An empty entry within the size succeeds and writes 0.0, while an index past the end, such as
    // 6 here, fails. Callers can tell "not bound" from "no such entry" only by the size or by
    // GetMapper.
    EXPECT_EQ(pBinder->GetValue(2, &f), S_OK);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(pBinder->GetValue(6, &f), E_FAIL);
    EXPECT_EQ(pBinder->GetMapper(6), nullptr);
    EXPECT_EQ(pBinder->GetMapperByName("CameraZoomIn"), pSpace.Get());
    EXPECT_EQ(pBinder->GetMapperByName("NoSuchChannel"), nullptr);
    // Channel names are matched without regard to case; CameraZoomIn is channel 5.
    EXPECT_EQ(pBinder->GetValueByName("cameraZOOMin", &f), S_OK);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(pBinder->GetValueByName("PushToTalk", &f), S_OK);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(pBinder->GetValueByName("NoSuchChannel", &f), E_FAIL);
    EXPECT_EQ(pBinder->BindByName("NoSuchChannel", pSpace.Get()), E_FAIL);
    EXPECT_EQ(pBinder->BindByName("Fire", pSpace.Get()), S_OK);
    {
        // The inner scope limits the catcher to this one call, so the count of 1 belongs to the
        // refused channel alone.
        AssertCatcher reports;
        EXPECT_EQ(pBinder->SetMapper(InputSystem::kChannelLimit, pSpace.Get()), E_FAIL);
        EXPECT_EQ(reports.Count(), 1u);
    }

    // A copy shares the nodes; clearing it leaves the original bound.
    QorPtr<InputBinder> pCopy(new InputBinder(*pBinder));
    EXPECT_EQ(pCopy->GetMapper(5), pSpace.Get());
    pCopy->Clear();
    // Clear empties the entries but keeps their number, so channel 5 of the copy still exists and
    // reads as not bound.
    EXPECT_EQ(pCopy->GetSize(), pBinder->GetSize());
    EXPECT_EQ(pCopy->GetMapper(5), nullptr);
    EXPECT_EQ(pBinder->GetMapper(5), pSpace.Get());
    // The copy added two references for its two entries and Clear gave them back; a count of 5
    // here would mean that it had kept them.
    EXPECT_EQ(pSpace->GetRefCount(), 3u); // this test, channels 5 and 24 of the original
}

TEST_F(InputMapperTest, SaveWritesOneChildPerBoundChannel)
{
    QorPtr<InputBinder> pBinder(new InputBinder);
    pBinder->SetMapper(5,
                       Node(new InputMapMap(Node(new InputMapGet(m_pPad.Get(), "Rtrigger")).Get(), 0, 1, 0, 1)).Get());
    Script::Datum* pDatum = pBinder->Save();
    ASSERT_NE(pDatum, nullptr);
    // The exact text is pinned: CRLF line ends, four spaces per level and six decimals. Entries 0
    // to 4 exist in the binder but are empty, so they write nothing.
    EXPECT_EQ(Text(pDatum), "Binder =\r\n{\r\n    CameraZoomIn = \"Map\"\r\n    {\r\n        Imin = 0.000000;\r\n"
                            "        Imax = 1.000000;\r\n        Omin = 0.000000;\r\n        Omax = 1.000000;\r\n"
                            "        Mapper = \"Get\"\r\n        {\r\n            Source = \"GamePad0\";\r\n"
                            "            Action = \"Rtrigger\";\r\n        }\r\n    }\r\n}\r\n");
    pDatum->Release();
}

TEST_F(InputMapperTest, NumbersAreWrittenAndReadInTheCLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string strPrevious = std::setlocale(LC_ALL, nullptr);
    // German writes a comma as its decimal separator, so a number formatted or parsed by the
    // current locale would show up as "0,300000" or lose its fraction.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale on this machine";
    QorPtr<InputBinder> pBinder(new InputBinder);
    pBinder->SetMapper(
        79, Node(new InputMapMap(Node(new InputMapGet(m_pKeyboard.Get(), "Up")).Get(), 0.3f, 1, 0, 1)).Get());
    Script::Datum* pDatum = pBinder->Save();
    const std::string strText = Text(pDatum);
    pDatum->Release();
    QorPtr<InputBinder> pLoaded(new InputBinder);
    Script::Datum* pParsed = Parse(strText.c_str());
    // The result is only stored here. An ASSERT between the two setlocale calls could leave the
    // test early and keep the German locale for the tests that follow.
    const HRESULT hLoaded = pParsed ? InputBinder::Load(pLoaded.Get(), pParsed) : E_FAIL;
    if (pParsed)
        pParsed->Release();
    std::setlocale(LC_ALL, strPrevious.c_str());
    EXPECT_NE(strText.find("Imin = 0.300000;"), std::string::npos) << strText;
    EXPECT_EQ(hLoaded, S_OK);
    auto* pMap = dynamic_cast<InputMapMap*>(pLoaded->GetMapper(79));
    ASSERT_NE(pMap, nullptr);
    // Exact equality holds because the float nearest to the written 0.300000 is 0.3f itself.
    EXPECT_EQ(pMap->GetInputMin(), 0.3f);
}

TEST_F(InputMapperTest, SaveThenLoadGivesAnEqualBinder)
{
    QorPtr<InputBinder> pBinder(new InputBinder);
    // Fills the binder with the default bindings, so the round trip covers a real set of trees and
    // not just hand-made ones.
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    // A Xor with a missing child and a bad leaf round-trip too.
    pBinder->SetMapper(81,
                       Node(new InputMapXor(Node(new InputMapGet(m_pKeyboard.Get(), "Lctrl")).Get(), nullptr)).Get());
    Script::Datum* pSaved = pBinder->Save();
    ASSERT_NE(pSaved, nullptr);
    const std::string strSaved = Text(pSaved);

    // Through the text form and back.
    Script::Datum* pParsed = Parse(strSaved.c_str());
    ASSERT_NE(pParsed, nullptr);
    QorPtr<InputBinder> pLoaded(new InputBinder);
    EXPECT_EQ(InputBinder::Load(pLoaded.Get(), pParsed), S_OK);
    Script::Datum* pResaved = pLoaded->Save();
    // Comparing the saved texts covers kinds, ranges, sources and actions of all channels at once;
    // the loop below then checks that the trees also behave alike.
    EXPECT_EQ(Text(pResaved), strSaved);
    // The loaded trees read the same values.
    Set(m_pKeyboard.Get(), "Left", 1.0f);
    Set(m_pPad.Get(), "LeftY", 0.5f);
    for (uint32_t c = 0; c < InputSystem::GetChannelCount(); ++c)
    {
        float a = 0, b = 0;
        // The status is compared as well as the value, so a channel that lies past the end of one
        // binder must do so in the other. Both values start at 0, which lets them match when both
        // calls fail.
        EXPECT_EQ(pBinder->GetValue(c, &a) == S_OK, pLoaded->GetValue(c, &b) == S_OK) << c;
        EXPECT_EQ(a, b) << InputSystem::GetChannelName(c);
    }
    pResaved->Release();
    pParsed->Release();
    pSaved->Release();
}

TEST_F(InputMapperTest, LoadRulesAndFailures)
{
    struct Row
    {
        const char* pszCase;
        const char* pszText;
        HRESULT hExpected;
        // Fire (24) afterwards: "keep" when untouched, "empty", or bound.
        const char* pszFire;
    };
    // Loading goes entry by entry: a bad entry makes the whole call return E_FAIL, but good
    // entries beside it are still applied and the bad one leaves its channel as it was. Channel,
    // source and action names ignore case, while the kind ("Get", "Map", "Xor") must match
    // exactly. A missing Source is an error, but an empty one unbinds the channel. A Map needs all
    // four numbers, finite and with Imin below Imax; a Xor may lack a child, but a child that is
    // present must load.
    const Row aRows[] = {
        {"empty source unbinds", "Binder = { Fire = \"Get\" { Source = \"\"; } }", S_OK, "empty"},
        {"single definition", "Fire = \"Get\" { Source = \"keyboard\"; Action = \"return\"; }", S_OK, "bound"},
        {"unknown channel, others apply",
         "Binder = { Nope = \"Get\" { Source = \"Keyboard\"; Action = \"Space\"; } "
         "FIRE = \"Get\" { Source = \"Keyboard\"; Action = \"Return\"; } }",
         E_FAIL, "bound"},
        {"kind compared exactly", "Binder = { Fire = \"get\" { Source = \"Keyboard\"; Action = \"Space\"; } }", E_FAIL,
         "keep"},
        {"missing source", "Binder = { Fire = \"Get\" { Action = \"Space\"; } }", E_FAIL, "keep"},
        {"unregistered source", "Binder = { Fire = \"Get\" { Source = \"GamePad7\"; Action = \"A\"; } }", E_FAIL,
         "keep"},
        {"missing action", "Binder = { Fire = \"Get\" { Source = \"Keyboard\"; } }", E_FAIL, "keep"},
        {"action named in another case", "Binder = { Fire = \"Get\" { Source = \"Keyboard\"; Action = \"A\"; } }", S_OK,
         "bound"},
        {"action of another device", "Binder = { Fire = \"Get\" { Source = \"Keyboard\"; Action = \"Rtrigger\"; } }",
         E_FAIL, "keep"},
        {"map without range",
         "Binder = { Fire = \"Map\" { Imin = 0; Imax = 1; Omin = 0; Mapper = \"Get\" "
         "{ Source = \"Keyboard\"; Action = \"Space\"; } } }",
         E_FAIL, "keep"},
        {"map with a text number",
         "Binder = { Fire = \"Map\" { Imin = \"0\"; Imax = 1; Omin = 0; Omax = 1; Mapper = "
         "\"Get\" { Source = \"Keyboard\"; Action = \"Space\"; } } }",
         E_FAIL, "keep"},
        {"map with an empty range",
         "Binder = { Fire = \"Map\" { Imin = 1; Imax = 1; Omin = 0; Omax = 1; Mapper = "
         "\"Get\" { Source = \"Keyboard\"; Action = \"Space\"; } } }",
         E_FAIL, "keep"},
        {"map with a reversed range",
         "Binder = { Fire = \"Map\" { Imin = 1.0; Imax = -1.0; Omin = 0; Omax = 1; Mapper = "
         "\"Get\" { Source = \"Keyboard\"; Action = \"Space\"; } } }",
         E_FAIL, "keep"},
        {"map with an infinite bound",
         "Binder = { Fire = \"Map\" { Imin = 0; Imax = 1000000000000000000000000000000000000000.0; Omin = 0; Omax = 1; "
         "Mapper = "
         "\"Get\" { Source = \"Keyboard\"; Action = \"Space\"; } } }",
         E_FAIL, "keep"},
        {"map without mapper", "Binder = { Fire = \"Map\" { Imin = 0; Imax = 1; Omin = 0; Omax = 1; } }", E_FAIL,
         "keep"},
        {"xor with one child",
         "Binder = { Fire = \"Xor\" { MapperB = \"Get\" { Source = \"Keyboard\"; Action = "
         "\"Space\"; } } }",
         S_OK, "bound"},
        {"xor with a bad child",
         "Binder = { Fire = \"Xor\" { MapperA = \"Get\" { Source = \"Keyboard\"; Action = "
         "\"Space\"; } MapperB = \"Nope\"; } }",
         E_FAIL, "keep"},
        {"unknown kind", "Binder = { Fire = \"Sum\"; }", E_FAIL, "keep"},
    };
    // Bound to Fire before each load, so an untouched channel can be told from one that was
    // emptied or bound anew.
    Node pKept(new InputMapGet(m_pKeyboard.Get(), "Tab"));
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        Script::Datum* pDatum = Parse(row.pszText);
        // Each row is well-formed datum text, so the failures expected below come from the
        // binder's own rules and not from the parser.
        ASSERT_NE(pDatum, nullptr);
        QorPtr<InputBinder> pBinder(new InputBinder);
        pBinder->SetMapper(24, pKept.Get());
        AssertCatcher reports;
        EXPECT_EQ(InputBinder::Load(pBinder.Get(), pDatum), row.hExpected);
        // Released before the mapper is examined: a loaded tree must not depend on the datum it
        // came from.
        pDatum->Release();
        InputMapper* pFire = pBinder->GetMapper(24);
        if (std::strcmp(row.pszFire, "keep") == 0)
            EXPECT_EQ(pFire, pKept.Get());
        else if (std::strcmp(row.pszFire, "empty") == 0)
            EXPECT_EQ(pFire, nullptr);
        else
        {
            EXPECT_NE(pFire, nullptr);
            EXPECT_NE(pFire, pKept.Get());
        }
    }
}

TEST_F(InputMapperTest, DeepNestingIsRefused)
{
    // Builds nDepth Maps around a single Get. A depth of 1 gives Map { Get }, so the leaf is not
    // part of the number.
    auto Nested = [](int32_t nDepth) {
        std::string str = "Binder = { Fire = ";
        for (int32_t i = 0; i < nDepth; ++i)
            str += "\"Map\" { Imin = 0; Imax = 1; Omin = 0; Omax = 1; Mapper = ";
        str += "\"Get\" { Source = \"Keyboard\"; Action = \"Space\"; }";
        for (int32_t i = 0; i < nDepth; ++i)
            str += " }";
        return str + " }";
    };
    // Tries the deepest tree allowed, one level more, and one far beyond. The parser accepts all
    // three; it is Load that refuses the last two and leaves Fire empty.
    for (int32_t nDepth : {InputBinder::kMaxLoadDepth, InputBinder::kMaxLoadDepth + 1, 200})
    {
        Script::Datum* pDatum = Parse(Nested(nDepth).c_str());
        ASSERT_NE(pDatum, nullptr) << nDepth;
        QorPtr<InputBinder> pBinder(new InputBinder);
        EXPECT_EQ(InputBinder::Load(pBinder.Get(), pDatum), nDepth <= InputBinder::kMaxLoadDepth ? S_OK : E_FAIL)
            << nDepth;
        EXPECT_EQ(pBinder->GetMapper(24) != nullptr, nDepth <= InputBinder::kMaxLoadDepth) << nDepth;
        pDatum->Release();
    }
}

TEST_F(InputMapperTest, SourcesEventsAndReplacement)
{
    QorPtr<InputSource> pPad1(new InputSource("GamePad1", InputSystem::FindDevice("GamePad")));
    QorPtr<InputBinder> pBinder(new InputBinder);
    Node pA(new InputMapGet(m_pPad.Get(), "A"));
    Node pSpace(new InputMapGet(m_pKeyboard.Get(), "Space"));
    // Both channels share the leaves pA and pSpace, so a change of source in a leaf is seen
    // through either channel.
    pBinder->SetMapper(24,
                       Node(new InputMapXor(pSpace.Get(), Node(new InputMapMap(pA.Get(), 0, 1, 0, 1)).Get())).Get());
    pBinder->SetMapper(18, Node(new InputMapXor(pA.Get(), pSpace.Get())).Get());
    InputSourceList list;
    pBinder->CollectSources(list);
    // Four leaf uses give two sources, as each is listed once. The order follows the channel
    // number and not the order of binding: 18 comes before 24 although it was bound later.
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Get(0), m_pPad.Get()); // channel 18 first, A before B
    EXPECT_EQ(list.Get(1), m_pKeyboard.Get());

    // The first pending source gives the events; later ones keep theirs.
    m_pPad->SetStatus(0, -1);
    m_pKeyboard->SetStatus(3, 4);
    bool bConnected = false, bChanged = false;
    int32_t nArgument = 0;
    // Each call on the binder consumes the status of one source: first the pad's with -1, then the
    // keyboard's with 4, and the third call finds nothing. The sources are thus served in the
    // order listed above.
    EXPECT_TRUE(pBinder->GetEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_TRUE(bConnected);
    EXPECT_FALSE(bChanged);
    EXPECT_EQ(nArgument, -1);
    EXPECT_TRUE(pBinder->GetEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(nArgument, 4);
    EXPECT_FALSE(pBinder->GetEvents(&bConnected, &bChanged, &nArgument));

    // A Xor takes both sides: connected only when both are.
    m_pPad->SetStatus(2, -1);
    m_pKeyboard->SetStatus(3, 9);
    // Asked directly, the Xor node consumes both statuses in one call, unlike the binder, so the
    // next call returns false. The argument reported is the keyboard's 9 and not the pad's -1.
    EXPECT_TRUE(pBinder->GetMapper(24)->GetEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_FALSE(bConnected);
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(nArgument, 9);
    EXPECT_FALSE(pBinder->GetMapper(24)->GetEvents(&bConnected, &bChanged, &nArgument));

    // A pad change points the pad's leaves at the new pad only.
    pBinder->ReplaceSource(pPad1.Get());
    // The leaf is redirected in place, so the test's own pointer sees the new source. The keyboard
    // leaf stays as it was because the new source belongs to another device.
    EXPECT_EQ(static_cast<InputMapGet*>(pA.Get())->GetSource(), pPad1.Get());
    EXPECT_EQ(static_cast<InputMapGet*>(pSpace.Get())->GetSource(), m_pKeyboard.Get());
    Set(pPad1.Get(), "A", 1.0f);
    float f = 0.0f;
    EXPECT_EQ(pBinder->GetValue(24, &f), S_OK);
    // Space is 0, so the Xor passes on the mapped A button, and its 1.0 can only have come from
    // the new pad.
    EXPECT_EQ(f, 1.0f);
}
