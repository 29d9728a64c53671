/*
 * Tests navigation and reading on CXmlDoc. A document built from text is parsed at once.
 * FindElement, FindChild, EnterElement and LeaveElement then move a current position and a child
 * position through the records, and the getters read tag names, child data and attributes at those
 * positions. The cases fix what a fresh document reports, that finds run forward in document order
 * and match names whole and case-sensitively, and how entities, CDATA, comments and double-byte
 * names read back.
 */
#include "model/XmlDoc.h"

#include <gtest/gtest.h>

TEST(XmlDoc, FreshDocumentIsEmpty)
{
    CXmlDoc doc;
    EXPECT_EQ(doc.GetResult(), "Empty document");
    // A default document has room for 8 records and uses 1 of them. That one is record 0, which
    // stands for the document itself, as the parser tests show through its length and firstChild.
    EXPECT_EQ(doc.Capacity(), 8);
    EXPECT_EQ(doc.ElementsInUse(), 1);
    EXPECT_FALSE(doc.FindElement("R"));
    EXPECT_FALSE(doc.FindElement());
}

TEST(XmlDoc, FindChildWithoutCurrentElementStartsAtTheRoot)
{
    CXmlDoc doc("<R><A/><B/></R>");
    // With no current element, FindChild searches the root's children. Afterwards "R" is the
    // current element and "B" is the child position.
    ASSERT_TRUE(doc.FindChild("B"));
    EXPECT_EQ(doc.GetTagName(), "R");
    EXPECT_EQ(doc.GetChildTagName(), "B");
}

TEST(XmlDoc, NamesMatchWholeAndCaseSensitive)
{
    CXmlDoc doc("<R><PROJ2/><proj/><PROJ/></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.FindChild("PROJ"));
    // Offsets count bytes from the start of the text. "<R>" is 3 bytes, "<PROJ2/>" is 8 and
    // "<proj/>" is 7, so the third child starts at 3 + 8 + 7 = 18.
    EXPECT_EQ(doc.Element(doc.ChildPos()).start, 18);  // the third child
    // A second search for the same name starts after the current child, and no later "PROJ"
    // exists.
    EXPECT_FALSE(doc.FindChild("PROJ"));
}

TEST(XmlDoc, ChildrenAreFoundOnlyInDocumentOrder)
{
    CXmlDoc doc("<R><B>b</B><A>a</A></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.FindChild("A"));
    EXPECT_EQ(doc.GetChildData(), "a");
    EXPECT_FALSE(doc.FindChild("B"));
    EXPECT_EQ(doc.GetChildData(), "a");  // a failed find moves nothing
}

TEST(XmlDoc, EnterAndLeaveMoveBetweenLevels)
{
    CXmlDoc doc("<R><P><X>1</X><Y>2</Y></P><Q/></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.FindChild("P"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetTagName(), "P");
    ASSERT_TRUE(doc.FindChild("Y"));
    EXPECT_EQ(doc.GetChildData(), "2");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(), "R");
    EXPECT_EQ(doc.GetChildTagName(), "P");
    EXPECT_TRUE(doc.FindChild("Q"));
    // LeaveElement returns false once the current element is at the top level.
    EXPECT_FALSE(doc.LeaveElement());  // already at the top
}

TEST(XmlDoc, ChildData)
{
    struct Case {
        const char* xml;
        const char* data;
    };
    // Mixed content with a child element reads as empty data. Entity references, character
    // references, CDATA and comments fold into one string. Character references at 0x1F600 and
    // 99999999, an unknown entity name and a reference without ";" stay as written.
    const Case cases[] = {
        {"<R><BAUD>9600</BAUD></R>", "9600"},
        {"<R><BAUD> 9600 </BAUD></R>", " 9600 "},
        {"<R><BAUD/></R>", ""},
        {"<R><BAUD></BAUD></R>", ""},
        {"<R><BAUD>x<A/>y</BAUD></R>", ""},
        {"<R><BAUD>a&amp;b<![CDATA[<&>]]>c</BAUD></R>", "a&b<&>c"},
        {"<R><BAUD>1<!-- c --> 2</BAUD></R>", "1 2"},
        {"<R><BAUD>a>b</BAUD></R>", "a>b"},
        {"<R><BAUD>&#65;&#x42;&#x6211;&#99999999;</BAUD></R>", "AB\xCE\xD2&#99999999;"},
        {"<R><BAUD>&#x1F600;&bogus;&lt</BAUD></R>", "&#x1F600;&bogus;&lt"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc(c.xml);
        ASSERT_TRUE(doc.FindChild("BAUD")) << c.xml;
        EXPECT_EQ(doc.GetChildData(), c.data) << c.xml;
    }
}

TEST(XmlDoc, Attributes)
{
    // Values may be single-quoted, double-quoted or unquoted, and spaces may surround "=". A
    // quoted value may run straight into the next name, as with e and f.
    CXmlDoc doc("<R a='1' b = \"x&quot;y\" c=plain d e=\"2\"f='3' a='again' g=v/>");
    ASSERT_TRUE(doc.FindElement("R"));
    EXPECT_EQ(doc.GetAttrib("a"), "1");  // the first occurrence
    EXPECT_EQ(doc.GetAttrib("b"), "x\"y");
    EXPECT_EQ(doc.GetAttrib("c"), "plain");
    EXPECT_EQ(doc.GetAttrib("d"), "d");  // a bare word reads as itself
    EXPECT_EQ(doc.GetAttrib("e"), "2");
    EXPECT_EQ(doc.GetAttrib("f"), "3");
    EXPECT_EQ(doc.GetAttrib("g"), "v/");  // an unquoted value runs over the "/"
    EXPECT_EQ(doc.GetAttrib("missing"), "");
    EXPECT_EQ(doc.GetAttrib(""), "");
}

TEST(XmlDoc, DoubleByteNamesAndValues)
{
    // "设备" in code page 936; a trail byte "\\" (0x5C) never ends a name.
    CXmlDoc doc("<R \xC9\xE8\xB1\xB8=\"\xC9\xE8\"><\x95\x5C>\x95\x5C</\x95\x5C></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    EXPECT_EQ(doc.GetAttrib("\xC9\xE8\xB1\xB8"), "\xC9\xE8");
    ASSERT_TRUE(doc.FindChild("\x95\x5C"));
    EXPECT_EQ(doc.GetChildData(), "\x95\x5C");
}
