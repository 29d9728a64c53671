// Feeds arbitrary bytes to the XML parser, every reading operation, the project reader,
// the catalog readers and the writer. Nothing may crash, hang or touch memory it does not own.
#include "model/PLCFactory.h"
#include "model/PLCReaders.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/XmlDoc.h"
#include "platform/Cp936.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Visits every element in document order and reads it the ways the readers do.
void ReadEverything(CXmlDoc& doc)
{
    doc.ResetPosition();
    if (!doc.FindElement()) {
        return;
    }
    int depth = 0;
    for (int steps = 0; steps < 100000; ++steps) {
        (void)doc.GetAttrib("a");
        (void)doc.GetTagName();
        if (doc.FindChild()) {
            (void)doc.GetChildData();
            (void)doc.GetChildAttrib("ADDR");
            (void)doc.GetChildTagName();
            if (doc.EnterElement()) {
                ++depth;
            }
            continue;
        }
        if (depth == 0 || !doc.LeaveElement()) {
            if (!doc.FindElement()) {
                return;
            }
            continue;
        }
        --depth;
    }
}

void ReadCatalog(CXmlDoc& doc)
{
    doc.ResetPosition();
    if (!doc.FindElement("Drivers") || !doc.FindChild("PLCS") || !doc.EnterElement()) {
        return;
    }
    CPLCFactory catalog;
    while (doc.FindChild("PLC")) {
        auto entity = std::make_shared<CPLCEntity>();
        if (ReadPlc(doc, *entity, catalog)) {
            catalog.m_plcs[entity->m_nId] = std::move(entity);
        }
    }
}

void EditDocument(CXmlDoc& doc)
{
    doc.ResetPosition();
    if (doc.FindElement()) {
        doc.SetAttrib("COUNT", "a\"b<c");
        doc.FindChild();
        doc.AddElement("ITEM", "x<y", XML_ADD_CHILD);
        doc.SetChildAttrib("ADDR", "12");
        doc.EnterElement();
        doc.AddElement("NEXT");
    }
    CXmlDoc reparsed(doc.GetDocText().c_str());
    ReadEverything(reparsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (DeclaresUtf8(text)) {
        text = Utf8ToCp936(text);
    }
    CXmlDoc doc;
    doc.SetDocText(text);
    doc.ParseDocument();
    ReadEverything(doc);

    doc.ResetPosition();
    CProject project;
    ReadProjectXml(doc, project);

    ReadCatalog(doc);
    EditDocument(doc);
    return 0;
}
