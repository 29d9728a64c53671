#pragma once
#include "model/XmlDoc.h"

#include <string>
#include <string_view>

// Helpers of the file readers: the model holds UTF-8, the document code page 936.

// Finds the next child `name` (after the child found last) and gives its text content in
// code page 936; false, moving nothing, when there is none.
bool FindChildText(CXmlDoc& doc, std::string_view name, std::string& text);

// The child's attribute converted to UTF-8.
std::string ChildAttribUtf8(const CXmlDoc& doc, std::string_view name);
