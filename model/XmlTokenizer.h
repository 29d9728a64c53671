#pragma once
#include <string>
#include <string_view>

// Node types the tokenizer returns.
enum XmlNodeType : int {
    XML_NODE_END_TAG = 0,
    XML_NODE_ELEMENT = 1,      // start tag or empty-element tag
    XML_NODE_TEXT = 2,
    XML_NODE_WHITESPACE = 4,
    XML_NODE_CDATA = 8,
    XML_NODE_PI = 16,          // processing instruction, the declaration included
    XML_NODE_COMMENT = 32,
    XML_NODE_DOCTYPE = 64,     // DOCTYPE or a markup declaration
    XML_NODE_ERROR = -1,
    XML_NODE_END_OF_TEXT = -2,
};

inline constexpr int NODE_EMPTY_ELEMENT = 0x10000;  // NodeToken::flags: start tag closed by "/>"

// One node as the tokenizer found it.
struct NodeToken {
    int type = XML_NODE_END_OF_TEXT;
    int start = 0;
    int length = 0;
    int flags = 0;
    std::string name;  // start tag: the element's name; error: the message
};

struct XmlScanState {
    std::string_view text;  // scanning stops at its end
    int pos = 0;            // where the next node begins
    int nameStart = 0;      // name of the last end tag read
    int nameEnd = 0;
};

// Reads the node at state.pos, fills `token` and moves state.pos past it.
int ParseNode(NodeToken& token, XmlScanState& state);
