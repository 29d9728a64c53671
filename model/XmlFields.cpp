/*
 * Reads CXmlDoc's child position: the next named child's text, or a child attribute converted to
 * UTF-8.
 */
#include "model/XmlFields.h"

#include "platform/Cp936.h"

bool FindChildText(CXmlDoc& doc, std::string_view name, std::string& text)
{
    if (!doc.FindChild(name)) {
        return false;
    }
    text = doc.GetChildData();
    return true;
}

std::string ChildAttribUtf8(const CXmlDoc& doc, std::string_view name)
{
    return Cp936ToUtf8(doc.GetChildAttrib(name));
}
