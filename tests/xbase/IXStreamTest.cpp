// Which interfaces each stream and storage answers.
#include "xbase/IXStream.h"

#include <gtest/gtest.h>

#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XString.h"
#include "xbase/XStringStream.h"

namespace
{
// The order is tied to kLetters in Answers: a new interface needs its letter at the same position.
const GUID* const kIids[] = {&IID_IXUnknown, &IID_IXSequentialStream, &IID_IXStream, &IID_IXExtendedStream,
                             &IID_IXMemoryMappedStream, &IID_IXDataBuffer, &IID_IXStorage};

// One letter per interface above, in order, for what the object answers.
std::string Answers(IXUnknown* p)
{
    std::string s;
    const char kLetters[] = "USXEMDG";
    for (size_t i = 0; i < std::size(kIids); ++i)
    {
        // Starts as a non-null junk value, so the null check below proves that a refused query
        // cleared the pointer itself.
        void* pOut = reinterpret_cast<void*>(1);
        HRESULT hr = p->QueryInterface(*kIids[i], &pOut);
        if (hr == S_OK)
        {
            s += kLetters[i];
            // Gives back the reference that the successful query added, leaving the object's count
            // as it was.
            static_cast<IXUnknown*>(pOut)->Release();
        }
        else
        {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(pOut, nullptr);
        }
    }
    return s;
}
} // namespace

TEST(IXStream, InterfaceMaps)
{
    XString text;
    XStringStream stringStream(&text);
    // The stream lives on the stack, so this extra reference keeps the Release calls below from
    // bringing its count to zero and deleting it.
    stringStream.AddRef();
    QorPtr<XFileSystemStorage> storage(XFileSystemStorage::CreateInstance());
    IXStream* pFileStream = nullptr;
    ASSERT_EQ(storage->OpenStream("/dev/null", kStreamOpenRead, &pFileStream), S_OK);
    QorPtr<IXStream> fileStream;
    fileStream.Attach(pFileStream);

    // The expected text lists the letters of the answered interfaces in table order: "USXM" means
    // IXUnknown, IXSequentialStream, IXStream and IXMemoryMappedStream, with the other three
    // refused. XBufferedStream's "UX" has no S, so it is a stream that does not answer
    // IXSequentialStream.
    struct Case
    {
        const char* pszName;
        IXUnknown* p;
        const char* pszAnswers;
    } cases[] = {
        {"XMemoryStream", static_cast<IXStream*>(XMemoryStream::CreateInstance()), "USXM"},
        {"XStaticStream", static_cast<IXStream*>(XStaticStream::CreateInstance()), "USXM"},
        {"XFileSystemStream", fileStream.Get(), "USXE"},
        {"XFile", static_cast<IXStream*>(new XFile), "USX"}, // no flush interface
        {"XStringStream", &stringStream, "USX"},
        {"XFakeStream", static_cast<IXStream*>(new XFakeStream), "USX"},
        {"XBufferedStream", XBufferedStream::c_class.CreateInstance(), "UX"},
        {"XFileSystemStorage", storage.Get(), "UG"},
        {"XCircularBuffer", XCircularBuffer::c_class.CreateInstance(), "UD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // An object from a class's CreateInstance starts without a reference. Unless one is taken
        // here, the first Release inside Answers would destroy it in the middle of the queries.
        c.p->AddRef();
        EXPECT_EQ(Answers(c.p), c.pszAnswers);
        c.p->Release();
    }
}

TEST(IXStream, RunTimeClassesCountTheirInstances)
{
    QorClass* classes[] = {&XFakeStream::c_class, &XCircularBuffer::c_class, &XBufferedStream::c_class};
    for (QorClass* pClass : classes)
    {
        SCOPED_TRACE(pClass->GetClassName());
        // Compared with a starting count rather than with zero, as instances made elsewhere may
        // still be alive.
        uint32_t before = pClass->GetInstanceCount();
        IXUnknown* p = pClass->CreateInstance();
        ASSERT_NE(p, nullptr);
        // The count must go up to one before Release can bring it to zero and delete the object,
        // which the last check relies on.
        p->AddRef();
        EXPECT_EQ(pClass->GetInstanceCount(), before + 1);
        p->Release();
        EXPECT_EQ(pClass->GetInstanceCount(), before);
    }
}

TEST(IXStream, CreatedByClassGuidThroughTheRegistry)
{
    struct Case
    {
        QorClass* pClass;
        const GUID* pClsid;
        const GUID* pIid;
    } cases[] = {
        {&XFakeStream::c_class, &CLSID_XFakeStream, &IID_IXStream},
        {&XCircularBuffer::c_class, &CLSID_XCircularBuffer, &IID_IXDataBuffer},
        {&XBufferedStream::c_class, &CLSID_XBufferedStream, &IID_IXStream},
    };
    Rezur* pRezur = QorGetRezur();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pClass->GetClassName());
        // Remembers whether the class was there already, so that only a registration made by this
        // test is undone and the shared registry ends as it began.
        bool bRegistered = pRezur->FindClass(c.pClsid) != nullptr;
        if (!bRegistered)
        {
            ASSERT_EQ(pRezur->RegisterClass(c.pClass), S_OK);
        }
        IXUnknown* p = pRezur->CreateInstance(*c.pClsid);
        ASSERT_NE(p, nullptr);
        void* pOut = nullptr;
        ASSERT_EQ(p->QueryInterface(*c.pIid, &pOut), S_OK);
        // A result of zero means the object is gone, so neither p nor pOut may be used afterwards.
        EXPECT_EQ(static_cast<IXUnknown*>(pOut)->Release(), 0u); // the query held the only reference
        if (!bRegistered)
            pRezur->UnregisterClass(c.pClass);
    }
}
