/*
 * Checks a stream that writes and reads across two separate pieces of memory, as a ring window
 * supplies them when its free or used bytes wrap around the end. SetParts comes before each pass
 * and starts it from the beginning; afterwards GetTotal tells how far the window's tail or head
 * has to move, which the stream does not do itself. Whole pages also need the dictionary, because
 * reading finds the form there to build the page from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/WindowTarg.h"

using namespace XPlatform;

namespace
{
TEST(DataBuffImpl, StreamAcrossTwoParts)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    Handle<DataBuffImpl> buff(new DataBuffImpl(dict.Get()));
    EXPECT_TRUE(buff->IsKindOf(kClassId_DataSize));
    EXPECT_TRUE(buff->IsKindOf(kClassId_Stream));
    EXPECT_FALSE(buff->IsKindOf(kClassId_DataPage));

    struct Case
    {
        uint32_t uPart1, uPart2, uCount;
        bool bOk;
        uint32_t uLeftAfter;
    };
    // For {4, 6, 7} the bytes 1 to 4 fill part 1 and 5 to 7 go to part 2, leaving 10 - 7 = 3.
    // Asking for 11 of 10 bytes has to fail as a whole.
    const Case aCases[] = {
        {4, 6, 3, true, 7},                       // inside part 1
        {4, 6, 4, true, 6},                       // exactly part 1
        {4, 6, 7, true, 3},                       // k = 4 < n: continues into part 2
        {4, 6, 10, true, 0},                      // both parts whole
        {4, 6, 11, false, 0}, {0, 6, 5, true, 1}, // empty part 1
        {4, 0, 5, false, 0},                      // no part 2
    };
    for (const Case& c : aCases)
    {
        uint8_t abStore[16];
        // The filler value marks untouched bytes, so a write past the end of the data shows up.
        std::memset(abStore, 0xEE, sizeof abStore);
        uint8_t* pPart2 = abStore;     // part 2 lies below part 1
        uint8_t* pPart1 = abStore + 8; // as in a wrapped window
        const uint8_t abIn[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // An empty part is given as a pair of null pointers.
        buff->SetParts(c.uPart1 ? pPart1 : nullptr, c.uPart1 ? pPart1 + c.uPart1 : nullptr, c.uPart2 ? pPart2 : nullptr,
                       c.uPart2 ? pPart2 + c.uPart2 : nullptr);
        EXPECT_EQ(buff->Write(abIn, c.uCount), c.bOk) << c.uPart1 << "/" << c.uCount;
        if (!c.bOk)
        {
            // Nothing is read where nothing fits.
            buff->SetParts(c.uPart1 ? pPart1 : nullptr, c.uPart1 ? pPart1 + c.uPart1 : nullptr,
                           c.uPart2 ? pPart2 : nullptr, c.uPart2 ? pPart2 + c.uPart2 : nullptr);
            uint8_t abOut[11] = {};
            EXPECT_FALSE(buff->Read(abOut, c.uCount));
            // A failed read counts no bytes, not even those that part 1 could have supplied.
            EXPECT_EQ(buff->GetTotal(), 0u);
            continue;
        }
        EXPECT_EQ(buff->GetTotal(), c.uCount);
        // Starts at a value that no case expects, so an output left unset would be noticed.
        uint32_t uLeft = 99;
        EXPECT_TRUE(buff->GetReadLeft(&uLeft));
        EXPECT_EQ(uLeft, c.uLeftAfter);
        // The share that belongs in part 1: 4 of 7 bytes in the third case, and none when part 1
        // is empty.
        const uint32_t uFirst = c.uCount < c.uPart1 ? c.uCount : c.uPart1;
        EXPECT_EQ(std::memcmp(pPart1, abIn, uFirst), 0);
        EXPECT_EQ(std::memcmp(pPart2, abIn + uFirst, c.uCount - uFirst), 0);
        // With 10 bytes in 4 + 6 this looks at index 6 of part 2, which is still below part 1 at
        // offset 8.
        EXPECT_EQ(pPart2[c.uCount - uFirst], 0xEE) << "nothing past the bytes written";

        // Setting the same parts again rewinds the stream, so the read starts at the first byte
        // written.
        buff->SetParts(c.uPart1 ? pPart1 : nullptr, c.uPart1 ? pPart1 + c.uPart1 : nullptr, c.uPart2 ? pPart2 : nullptr,
                       c.uPart2 ? pPart2 + c.uPart2 : nullptr);
        uint8_t abOut[11] = {};
        EXPECT_TRUE(buff->Read(abOut, c.uCount));
        EXPECT_EQ(std::memcmp(abOut, abIn, c.uCount), 0);
    }

    AssertCatcher asserts;
    uint8_t ab[4];
    // The stop lies two bytes below the head. After the assert the stream must report 0 bytes
    // left, not a huge number from the unsigned difference.
    buff->SetParts(ab + 2, ab, nullptr, nullptr);
    EXPECT_TRUE(asserts.Saw("Stop_1 >= Head_1"));
    uint32_t uLeft = 99;
    buff->GetReadLeft(&uLeft);
    EXPECT_EQ(uLeft, 0u);
}

// A page written into a window's wrapped free space, committed, and read
// out of its wrapped used bytes.
TEST(DataBuffImpl, PageThroughAWrappedWindow)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    Handle<DataFormImpl> form(new DataFormImpl("Msg", "Test"));
    form->AddField("A", kClassId_Uint32);
    form->AddField("S", kClassId_String);
    dict->AddForm(form.Get());
    Handle<WindowTarg> window(new WindowTarg(32));
    uint8_t abFill[20] = {};
    // Moves both ends to offset 20 and leaves the window empty. Its free space is now 12 bytes up
    // to the end and then continues from the start.
    window->PokeFree(0, abFill, 20);
    window->AdvanceTail(20);
    window->AdvanceHead(20);

    Handle<DataPageImpl> page = dict->CreatePage("Msg");
    page->MustSetUint32("A", 77);
    page->MustSetText("S", "hello");
    Handle<DataBuffImpl> buff(new DataBuffImpl(dict.Get()));
    uint8_t *h1, *s1, *h2, *s2;
    window->GetFreeParts(&h1, &s1, &h2, &s2);
    buff->SetParts(h1, s1, h2, s2);
    ASSERT_TRUE(buff->WriteObject(Handle<ObjectImpl>(page)));
    // The sum is 23 bytes, more than the 12 before the end, so the page has to be split over both
    // parts. The 6 is "hello" with its closing zero.
    EXPECT_EQ(buff->GetTotal(), 1u + 4 + 4 + 4 + 4 + 6);
    // Only this step makes the bytes part of the window's used space.
    window->AdvanceTail(buff->GetTotal());

    window->GetUsedParts(&h1, &s1, &h2, &s2);
    // A second part proves that the used bytes really wrap, without which the test would show
    // nothing new.
    EXPECT_NE(h2, nullptr);
    buff->SetParts(h1, s1, h2, s2);
    Handle<ObjectImpl> object;
    ASSERT_TRUE(buff->ReadObject(&object));
    window->AdvanceHead(buff->GetTotal());
    // Reading has to consume exactly as many bytes as writing produced, or the window would not be
    // empty.
    EXPECT_EQ(window->GetUsedSize(), 0u);
    Handle<DataPageImpl> back(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->MustGetUint32("A"), 77u);
    EXPECT_STREQ(back->MustGetString("S").Begin(), "hello");

    // A page that does not fit fails softly and the window keeps its state.
    Handle<WindowTarg> small(new WindowTarg(8));
    small->GetFreeParts(&h1, &s1, &h2, &s2);
    buff->SetParts(h1, s1, h2, s2);
    // The page needs 23 bytes and the window has 8. Since the tail is not advanced after the
    // failure, the used size stays 0.
    EXPECT_FALSE(buff->WriteObject(Handle<ObjectImpl>(page)));
    EXPECT_EQ(small->GetUsedSize(), 0u);
}

// A reading stream keeps the forms it found, but only while the dictionary's
// list is unchanged: after the form's group is removed the same bytes no
// longer read, and a form added again under the code is the one used.
TEST(DataBuffImpl, ReadingFollowsChangesOfTheDictionary)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    Handle<DataFormImpl> form(new DataFormImpl("Msg", "Bridge"));
    form->AddField("A", kClassId_Uint32);
    dict->AddForm(form.Get());
    Handle<DataPageImpl> page = dict->CreatePage("Msg");
    page->MustSetUint32("A", 5);
    uint8_t ab[64] = {};
    Handle<DataBuffImpl> buff(new DataBuffImpl(dict.Get()));
    buff->SetParts(ab, ab + sizeof(ab), nullptr, nullptr);
    ASSERT_TRUE(buff->WriteObject(Handle<ObjectImpl>(page)));
    // The same bytes are read three times below, while only the dictionary changes.
    const uint32_t uBytes = buff->GetTotal();
    page.Reset();

    auto ReadBack = [&](Handle<DataPageImpl>* pPage) {
        // The part ends exactly behind the page, so a read that wants more than was written fails.
        buff->SetParts(ab, ab + uBytes, nullptr, nullptr);
        Handle<ObjectImpl> object;
        const bool bRead = buff->ReadObject(&object);
        *pPage = Handle<DataPageImpl>(object);
        return bRead;
    };
    Handle<DataPageImpl> back;
    ASSERT_TRUE(ReadBack(&back));
    EXPECT_EQ(back->GetForm(), form.Get());
    EXPECT_EQ(back->MustGetUint32("A"), 5u);

    dict->RemoveGroup("Bridge");
    // The handle still holds the page of the read before. ReadBack overwrites it on failure too,
    // which is why it must be empty afterwards.
    EXPECT_FALSE(ReadBack(&back));
    EXPECT_FALSE(back);

    // The same name gives the same code, so the old bytes fit the new form although its group
    // differs. The old form is still held by the test, so the pointer check below tells the two
    // apart and would catch a stale one kept by the stream.
    Handle<DataFormImpl> again(new DataFormImpl("Msg", "Switch"));
    again->AddField("A", kClassId_Uint32);
    dict->AddForm(again.Get());
    ASSERT_TRUE(ReadBack(&back));
    EXPECT_EQ(back->GetForm(), again.Get());
    EXPECT_EQ(back->MustGetUint32("A"), 5u);
}
} // namespace
