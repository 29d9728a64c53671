/*
 * Tests ParseDocument on CXmlDoc. It fills an array of element records with offsets, lengths,
 * levels, flags and parent, child and sibling links. GetResult reports the first problem met, or
 * an empty string for well-formed text. The cases cover each message and how ill-formed nesting is
 * recovered, where an element left open hands its children to its parent. They also cover growth
 * of the record store and that recovery stays quick on deep nesting.
 */
#include "model/XmlDoc.h"

#include <gtest/gtest.h>

namespace {

// One input text, whether ParseDocument should return true, and the exact GetResult text expected
// after it.
struct ParseCase {
    const char* xml;
    bool wellFormed;
    const char* message;
};

}  // namespace

TEST(XmlParser, OutcomesAndMessages)
{
    // Offsets in the messages count bytes from the start, so "<1/>" and "<!-x>" are reported at 3
    // and "</ITEM>" at 6. An unclosed tag at the top level gives "No root element", while the same
    // tag inside the root is reported as unterminated. Names match case-sensitively, so "</ITEM>"
    // does not close "<Item>". Text after the root is accepted, and so is ">" in text or inside a
    // quoted attribute.
    const ParseCase cases[] = {
        {"", false, "Empty document"},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n", false, "No root element"},
        {"<A/><B/>", false, "Root element has sibling"},
        {"<R><C/>", false, "Root element has sibling"},
        {"<R>text", false, "Element 'R' at offset 0 not ended"},
        {"<R></X></R>", false, "No start tag for end tag 'X' at offset 3"},
        {"<R><A><B></R>", false, "End tag 'R' at offset 10 does not match start tag 'B' at offset 6"},
        {"<Item></ITEM>", false, "No start tag for end tag 'ITEM' at offset 6"},
        {"<R><1/></R>", false, "Incorrect tag name character at offset 3"},
        {"<R><!-x></R>", false, "Incorrect comment tag at offset 3"},
        {"<R><![X></R>", false, "Incorrect tag at offset 3"},
        {"<R><!Q></R>", false, "Incorrect ! tag at offset 3"},
        {"<R><!-- open", false, "Comment at offset 3 unterminated"},
        {"<R><![CDATA[ open", false, "CDATA Section at offset 3 unterminated"},
        {"<R><?pi open", false, "Processing instruction at offset 3 unterminated"},
        {"<R></R", false, "Element end tag at offset 3 unterminated"},
        {"<R a='>", false, "No root element"},
        {"<R><C a='>", false, "Element tag at offset 3 unterminated"},
        {"<R><!DOCTYPE R [<!ELEMENT R", false, "Doctype at offset 3 unterminated"},
        {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE R [<!ENTITY e \"a>b\">]><R/>", true, ""},
        {"<R a=\"x>y\"><C/></R>", true, ""},
        {"<R>a>b</R> trailing text <!-- c -->", true, ""},
    };
    for (const ParseCase& c : cases) {
        CXmlDoc doc;
        doc.SetDocText(c.xml);
        EXPECT_EQ(doc.ParseDocument(), c.wellFormed) << c.xml;
        EXPECT_EQ(doc.GetResult(), c.message) << c.xml;
    }
}

TEST(XmlParser, FirstMessageOfThePassCounts)
{
    CXmlDoc doc;
    // The text holds two faults: the stray end tag at offset 3 comes before the bad name "<1>" at
    // offset 7, and only the first message is kept.
    doc.SetDocText("<R></X><1></R>");
    EXPECT_FALSE(doc.ParseDocument());
    EXPECT_EQ(doc.GetResult(), "No start tag for end tag 'X' at offset 3");
}

TEST(XmlParser, ResultKeepsTheEarlierText)
{
    CXmlDoc doc;
    doc.SetDocText("<R/>");
    ASSERT_TRUE(doc.ParseDocument());
    doc.SetDocText("<A/><B/>");
    EXPECT_FALSE(doc.ParseDocument());
    // The failed load puts its system error text in the result. The next parse appends its own
    // message after ", " instead of replacing it.
    ASSERT_TRUE(doc.LoadFromFile("/nonexistent/file.xml") == false);
    const std::string reason = doc.GetResult();
    EXPECT_FALSE(doc.ParseDocument());
    EXPECT_EQ(doc.GetResult(), reason + ", Root element has sibling");
}

TEST(XmlParser, UnendedElementsChildrenBecomeItsSiblings)
{
    // "<A>" is never closed. It gets a length equal to its start tag and no children, and B and C
    // are handed up to R, where they follow A as siblings.
    CXmlDoc doc("<R><A><B/><C/></R>");
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.FindChild("A"));
    const ElementRecord& a = doc.Element(doc.ChildPos());
    EXPECT_TRUE(a.flags & ELEM_NOT_ENDED);
    EXPECT_EQ(a.length, a.startTagLength);
    EXPECT_EQ(a.firstChild, 0);
    EXPECT_TRUE(doc.FindChild("B"));
    EXPECT_TRUE(doc.FindChild("C"));
    const ElementRecord& r = doc.Element(doc.CurrentPos());
    // The first child's prev wraps round to the last child, here C.
    EXPECT_EQ(doc.Element(r.firstChild).prev, doc.ChildPos());  // back link to the last child
    EXPECT_TRUE(doc.Element(0).flags & DOC_ILL_FORMED);
}

TEST(XmlParser, UnendedRootWithChildrenAndErrorMark)
{
    CXmlDoc doc;
    // Neither R nor A is ever closed, so both are flattened. A and B end up beside R at the top
    // level, which gives "Root element has sibling", and FindElement reaches each in turn. The
    // error mark from "<1>" climbs with them to the document record.
    doc.SetDocText("<R><A><1><B/>");
    EXPECT_FALSE(doc.ParseDocument());
    EXPECT_EQ(doc.GetResult(), "Root element has sibling");
    ASSERT_TRUE(doc.FindElement("R"));
    EXPECT_TRUE(doc.FindElement("A"));
    EXPECT_TRUE(doc.FindElement("B"));
    EXPECT_TRUE(doc.Element(0).flags & ELEM_ERROR_INSIDE);  // moved up from A
    EXPECT_FALSE(doc.Element(doc.CurrentPos()).flags & ELEM_ERROR_INSIDE);
}

TEST(XmlParser, RecordsHoldOffsetsLengthsAndLinks)
{
    // Worked offsets: `<R a="1">` is 9 bytes, and after "\r\n" A starts at 11. "<A>x</A>" is 8
    // bytes, and after "\r\n" B starts at 21. "<B/>" ends at 25, and "</R>" at 27 ends R at 31.
    // The trailing "\r\n" makes the document 33.
    const char* xml = "<R a=\"1\">\r\n<A>x</A>\r\n<B/>\r\n</R>\r\n";
    CXmlDoc doc(xml);
    ASSERT_EQ(doc.ElementsInUse(), 4);
    const ElementRecord& r = doc.Element(1);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.length, 31);
    EXPECT_EQ(r.startTagLength, 9);
    EXPECT_EQ(r.endTagLength, 4);
    EXPECT_EQ(r.Level(), 0);
    EXPECT_TRUE(r.flags & ELEM_FIRST);
    const ElementRecord& a = doc.Element(2);
    EXPECT_EQ(a.start, 11);
    EXPECT_EQ(a.length, 8);
    EXPECT_EQ(a.Level(), 1);
    // With two children, A's next and prev both name B: next is the following sibling, and the
    // first child's prev wraps to the last.
    EXPECT_EQ(a.next, 3);
    EXPECT_EQ(a.prev, 3);
    const ElementRecord& b = doc.Element(3);
    EXPECT_EQ(b.start, 21);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.prev, 2);
    EXPECT_EQ(doc.Element(0).length, 33);
    EXPECT_EQ(doc.Element(0).firstChild, 1);
}

TEST(XmlParser, EmptyElementTagRules)
{
    // "/>" after a quote, a space or the name closes the element; after an unquoted value it does not.
    CXmlDoc closed("<R><A x='1'/><B /><C/></R>");
    ASSERT_TRUE(closed.FindChild("C"));
    CXmlDoc open("<R><A x=1/></R>");
    ASSERT_TRUE(open.FindChild("A"));
    // The unquoted value takes "1/", so "/>" does not close A. A stays open, and R's end tag then
    // fails to match it.
    EXPECT_TRUE(open.Element(open.ChildPos()).flags & ELEM_NOT_ENDED);
    EXPECT_EQ(open.GetResult(), "End tag 'R' at offset 12 does not match start tag 'A' at offset 3");
}

TEST(XmlParser, LeadByteAtTheEndStandsAlone)
{
    CXmlDoc doc;
    // The only byte after "<R>" is a lead byte with nothing after it. Parsing still ends in an
    // ordinary failure.
    doc.SetDocText(std::string("<R>\xC9", 4));
    EXPECT_FALSE(doc.ParseDocument());
    doc.SetDocText(std::string("<R><C a='\xC9", 10));
    EXPECT_FALSE(doc.ParseDocument());
    EXPECT_EQ(doc.GetResult(), "Element tag at offset 3 unterminated");
}

TEST(XmlParser, StoreGrowsAcrossSegments)
{
    std::string xml = "<R>";
    // Each "<I/>" is 4 bytes, so the last child starts at 3 + 280000 - 4 = 279999. The document, R
    // and 70000 children make 70002 records.
    for (int i = 0; i < 70000; ++i) {
        xml += "<I/>";
    }
    xml += "</R>";
    CXmlDoc doc;
    doc.SetDocText(xml);
    ASSERT_TRUE(doc.ParseDocument());
    EXPECT_EQ(doc.ElementsInUse(), 70002);
    EXPECT_GE(doc.Capacity(), 70002);
    EXPECT_EQ(doc.Element(70001).start, 3 + 70000 * 4 - 4);
    EXPECT_EQ(doc.Element(70001).parent, 1);
}

TEST(XmlParser, DeeplyNestedUnendedElementsAreFlattenedOnce)
{
    // Each unended element hands its children up once; a hundred thousand levels stay quick.
    std::string xml;
    // Each "<a>" is 3 bytes and none is closed. Every element is flattened to the top level, so
    // the 100000th record has parent 0 and level 0, and the first top-level record's prev points
    // to it.
    for (int i = 0; i < 100000; ++i) {
        xml += "<a>";
    }
    CXmlDoc doc;
    doc.SetDocText(xml);
    EXPECT_FALSE(doc.ParseDocument());
    EXPECT_EQ(doc.GetResult(), "Root element has sibling");
    const ElementRecord& last = doc.Element(100000);
    EXPECT_EQ(last.parent, 0);
    EXPECT_EQ(last.Level(), 0);
    EXPECT_EQ(doc.Element(doc.Element(0).firstChild).prev, 100000);
}
