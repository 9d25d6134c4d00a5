// Details objects and data banks.
//
// Each data value keeps its name, stored flags and value in a details
// object, a small container of its type's class; those containers are also
// what a data bank holds. A bank (XDataBank) is the root of an object
// archive, binary or XML, and lists the details of one section in one array
// per value type. The fields of these classes are the bank file format.
#pragma once

#include "xbase/XString.h"
#include "xctr/XContainerDecl.h"
#include "xml/XXmlObjectOut.h"

// Every typed details object has "Name", "Flags", then its "Value".
#define XRM_XRESOURCEDETAILS(CLASS, FIELD)                                    \
    CLASS(XResourceDetails, XContainer, "{E77556F2-A495-491A-8563-006CE2577244}", 0) \
    FIELD(String, m_strName, "Name", Single, "")                             \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0u)

class XResourceDetails : public XContainer
{
    QOR_CONTAINER(XRM_XRESOURCEDETAILS)
};

#define XRM_XINTRESOURCEDETAILS(CLASS, FIELD)                                                   \
    CLASS(XIntResourceDetails, XResourceDetails, "{7D889B8D-2C14-445E-961F-5E0E5520416A}", 0)   \
    FIELD(Int32, m_nValue, "Value", Single, 0)

class XIntResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XINTRESOURCEDETAILS)
};

#define XRM_XUINTRESOURCEDETAILS(CLASS, FIELD)                                                  \
    CLASS(XUintResourceDetails, XResourceDetails, "{93E5117C-8ADA-4AFB-B17A-668D0BDD15E6}", 0)  \
    FIELD(Uint32, m_uValue, "Value", Single, 0u)

class XUintResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XUINTRESOURCEDETAILS)
};

#define XRM_XSTRINGRESOURCEDETAILS(CLASS, FIELD)                                                \
    CLASS(XStringResourceDetails, XResourceDetails, "{7CDC5872-2CA3-4FCC-AE66-431071E5CE67}", 0) \
    FIELD(String, m_strValue, "Value", Single, "")

class XStringResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XSTRINGRESOURCEDETAILS)
};

#define XRM_XFLOATRESOURCEDETAILS(CLASS, FIELD)                                                 \
    CLASS(XFloatResourceDetails, XResourceDetails, "{08889D5F-8039-4CEA-BA5B-9C059AC0570E}", 0) \
    FIELD(Float32, m_fValue, "Value", Single, 0.0f)

class XFloatResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XFLOATRESOURCEDETAILS)
};

#define XRM_XVECTORRESOURCEDETAILS(CLASS, FIELD)                                                \
    CLASS(XVectorResourceDetails, XResourceDetails, "{071F4563-8CB3-4996-B79F-B0F5CAEC9D99}", 0) \
    FIELD(Vector3f, m_Value, "Value", Single, (XVector3f{0.0f, 0.0f, 0.0f}))

class XVectorResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XVECTORRESOURCEDETAILS)
};

#define XRM_XCONTAINERRESOURCEDETAILS(CLASS, FIELD)                                                \
    CLASS(XContainerResourceDetails, XResourceDetails, "{E0B6BF20-F80B-4329-B6EB-1998ED8AEC1F}", 0) \
    FIELD(Ctr, m_pValue, "Value", Single, nullptr, .Element("XContainer"))

class XContainerResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XCONTAINERRESOURCEDETAILS)
};

#define XRM_XCOLORRESOURCEDETAILS(CLASS, FIELD)                                                 \
    CLASS(XColorResourceDetails, XResourceDetails, "{7804BA7B-C6FD-4E8E-AFFF-8E266B6A5544}", 0) \
    FIELD(Color4ub, m_Value, "Value", Single, (XColor4ub{0, 0, 0, 0}))

class XColorResourceDetails : public XResourceDetails
{
    QOR_CONTAINER(XRM_XCOLORRESOURCEDETAILS)
};

// A bank: the section it was saved from and one array of details per type.
#define XRM_XDATABANK(CLASS, FIELD)                                                                 \
    CLASS(XDataBank, XContainer, "{93E661AC-D941-442A-A18E-E99B795879DC}", 0)                       \
    FIELD(Uint8, m_uSection, "Section", Single, 0)                                                  \
    FIELD(Ctr, m_IntResources, "IntResources", Multi, {}, .Element("XIntResourceDetails"))          \
    FIELD(Ctr, m_UintResources, "UintResources", Multi, {}, .Element("XUintResourceDetails"))       \
    FIELD(Ctr, m_StringResources, "StringResources", Multi, {}, .Element("XStringResourceDetails")) \
    FIELD(Ctr, m_FloatResources, "FloatResources", Multi, {}, .Element("XFloatResourceDetails"))    \
    FIELD(Ctr, m_VectorResources, "VectorResources", Multi, {}, .Element("XVectorResourceDetails")) \
    FIELD(Ctr, m_ContainerResources, "ContainerResources", Multi, {},                               \
          .Element("XContainerResourceDetails"))                                                    \
    FIELD(Ctr, m_StringTableResources, "StringTableResources", Multi, {},                           \
          .Element("XContainerResourceDetails"))                                                    \
    FIELD(Ctr, m_ColorResources, "ColorResources", Multi, {}, .Element("XColorResourceDetails"))

class XDataBank : public XContainer
{
    QOR_CONTAINER(XRM_XDATABANK)
public:
    // Appends the details (one reference) to the array of its type; a
    // container's goes to the string tables when its value is one. Any
    // other object is not added (E_INVALIDARG).
    static HRESULT AddDetails(XDataBank* pBank, XContainer* pDetails);
    // The details of an array (no references added).
    static XContainer* const* Elements(const QorMFMember& array) { return array.Elements<XContainer*>(); }
};

// Object ids of the XML form: a details object is named by its "Name"; the
// objects written after it (its container value, for example) are that name
// with "-0", "-1", ... appended; objects before any details are "id-0", ...
class XrmObjectIdGenerator : public XXmlObjectIdGenerator
{
public:
    HRESULT GenerateId(XString* pId, IXSerializable* pObject) override;

private:
    XString m_strPrefix = "id";
    uint32_t m_uCounter = 0;
};
