/*
 * Tests editing on CXmlDoc. AddElement, SetAttrib and SetChildAttrib change the text in place and
 * shift the element records to match, escaping text and attribute values as they go. After the
 * edits, ExpectIndexMatchesText checks that each record still frames its tags in the new text.
 * Reparsing the output confirms that the text carries the same structure. The expected strings
 * show each new element placed on its own line with "\r\n".
 */
#include "model/XmlDoc.h"
#include "model/XmlEscape.h"

#include <gtest/gtest.h>

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n";

// Parsing the declaration alone fails with "No root element", but it leaves a document that
// AddElement can give a first root.
void StartDocument(CXmlDoc& doc)
{
    doc.SetDocText(kDeclaration);
    doc.ParseDocument();
}

// Every record must still point at its own start tag and enclose its end tag.
void ExpectIndexMatchesText(const CXmlDoc& doc)
{
    const std::string& text = doc.GetDocText();
    // The document record's length must follow every insertion, so it has to equal the new text
    // size.
    EXPECT_EQ(doc.Element(0).length, static_cast<int>(text.size()));
    // Index 0 is the document record, which frames no tag, so the loop starts at 1.
    for (int i = 1; i < doc.ElementsInUse(); ++i) {
        const ElementRecord& e = doc.Element(i);
        ASSERT_EQ(text[e.start], '<') << i;
        ASSERT_EQ(text[e.start + e.startTagLength - 1], '>') << i;
        ASSERT_EQ(text[e.start + e.length - 1], '>') << i;
    }
}

}  // namespace

TEST(XmlWriter, BuildsRootChildrenAndAttributesInPlace)
{
    CXmlDoc doc;
    StartDocument(doc);
    EXPECT_EQ(doc.GetResult(), "No root element");
    ASSERT_TRUE(doc.AddElement("R"));
    EXPECT_EQ(doc.GetDocText(), kDeclaration + "<R/>\r\n");
    ASSERT_TRUE(doc.SetAttrib("COUNT", "2"));
    EXPECT_EQ(doc.GetDocText(), kDeclaration + "<R COUNT=\"2\"/>\r\n");
    // Adding a child to the empty-element tag "<R .../>" rewrites it as a start tag and an end
    // tag, with the child on its own line between them.
    ASSERT_TRUE(doc.AddElement("A", "1", XML_ADD_CHILD));
    EXPECT_EQ(doc.GetDocText(), kDeclaration + "<R COUNT=\"2\">\r\n<A>1</A>\r\n</R>\r\n");
    ASSERT_TRUE(doc.AddElement("B", {}, XML_ADD_CHILD));
    EXPECT_EQ(doc.GetDocText(), kDeclaration + "<R COUNT=\"2\">\r\n<A>1</A>\r\n<B/>\r\n</R>\r\n");
    ASSERT_TRUE(doc.SetChildAttrib("x", "y"));
    ASSERT_TRUE(doc.SetAttrib("COUNT", "10"));  // replaced in its place
    EXPECT_EQ(doc.GetDocText(), kDeclaration + "<R COUNT=\"10\">\r\n<A>1</A>\r\n<B x=\"y\"/>\r\n</R>\r\n");
    ExpectIndexMatchesText(doc);

    // The text reparses to the same structure.
    CXmlDoc reread(doc.GetDocText().c_str());
    ASSERT_TRUE(reread.FindElement("R"));
    EXPECT_EQ(reread.GetAttrib("COUNT"), "10");
    ASSERT_TRUE(reread.FindChild("B"));
    EXPECT_EQ(reread.GetChildAttrib("x"), "y");
}

TEST(XmlWriter, AddsAfterTheCurrentElementAndIntoOpenParents)
{
    CXmlDoc doc("<R>\r\n<A/>\r\n<C></C>\r\n<D x=1></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.FindChild("A"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("B"));  // sibling after A
    EXPECT_EQ(doc.GetTagName(), "B");
    ASSERT_TRUE(doc.FindElement("C"));
    ASSERT_TRUE(doc.AddElement("c1", {}, XML_ADD_CHILD));  // into an end tag without content
    ASSERT_TRUE(doc.FindElement("D"));
    ASSERT_TRUE(doc.AddElement("d1", {}, XML_ADD_CHILD));  // into an element left open
    EXPECT_EQ(doc.GetDocText(), "<R>\r\n<A/>\r\n<B/>\r\n<C>\r\n<c1/>\r\n</C>\r\n<D x=1>\r\n<d1/>\r\n</D></R>");
    // The open "<D x=1>" gains an end tag "</D>", and its record loses ELEM_NOT_ENDED.
    EXPECT_FALSE(doc.Element(doc.CurrentPos()).flags & ELEM_NOT_ENDED);
    ExpectIndexMatchesText(doc);
}

TEST(XmlWriter, ChildNeedsACurrentElement)
{
    CXmlDoc doc;
    // With no current element, a child has no parent to go into, so both edits fail and the text
    // stays empty.
    EXPECT_FALSE(doc.AddElement("A", {}, XML_ADD_CHILD));
    EXPECT_FALSE(doc.SetAttrib("a", "1"));
    EXPECT_EQ(doc.GetDocText(), "");
}

TEST(XmlWriter, EscapesTextAndAttributes)
{
    CXmlDoc doc;
    StartDocument(doc);
    ASSERT_TRUE(doc.AddElement("R"));
    // Element text escapes '<', '&' and '>' but keeps quotes, while attribute values also escape
    // both quote marks, as the expected text shows.
    ASSERT_TRUE(doc.AddElement("T", "a\"b<c&d>e", XML_ADD_CHILD));
    ASSERT_TRUE(doc.SetChildAttrib("v", "a\"b'c<"));
    EXPECT_EQ(doc.GetDocText(),
              kDeclaration + "<R>\r\n<T v=\"a&quot;b&apos;c&lt;\">a\"b&lt;c&amp;d&gt;e</T>\r\n</R>\r\n");
    CXmlDoc reread(doc.GetDocText().c_str());
    ASSERT_TRUE(reread.FindChild("T"));
    EXPECT_EQ(reread.GetChildData(), "a\"b<c&d>e");
    EXPECT_EQ(reread.GetChildAttrib("v"), "a\"b'c<");
}

TEST(XmlWriter, EscapeKeepsDoubleByteCharacters)
{
    // 0x3C never is a trail byte, but ">"-like bytes after a lead byte must stay untouched.
    EXPECT_EQ(EscapeText("\xC9\xE8<\xB1\xB8", 0), "\xC9\xE8&lt;\xB1\xB8");
    EXPECT_EQ(EscapeText("'\"", 0), "'\"");
    EXPECT_EQ(EscapeText("'\"", XML_ESCAPE_QUOTES), "&apos;&quot;");
    // An "&amp" without its ";" is left as written.
    EXPECT_EQ(UnescapeText("&lt;&amp;&gt;&apos;&quot;&amp"), "<&>'\"&amp");
}

TEST(XmlWriter, LaterSiblingsShiftWhenEarlierOnesGrow)
{
    // Growing A's tag by an attribute and inserting A2 both move B and C. The later finds work
    // only if those records shifted by the same amounts.
    CXmlDoc doc("<R><A/><B><C/></B></R>");
    ASSERT_TRUE(doc.FindChild("A"));
    ASSERT_TRUE(doc.SetChildAttrib("long", "attribute value"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("A2"));
    ExpectIndexMatchesText(doc);
    ASSERT_TRUE(doc.FindElement("B"));
    ASSERT_TRUE(doc.FindChild("C"));
    EXPECT_EQ(doc.GetChildTagName(), "C");
    EXPECT_EQ(doc.GetDocText(), "<R><A long=\"attribute value\"/><A2/>\r\n<B><C/></B></R>");
}
