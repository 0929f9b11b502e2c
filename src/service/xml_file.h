#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A small, tolerant reader of the XML-like replies of the update service.
// It works on bytes: every byte is one character of a name or text, kept as
// it is (so UTF-8 passes through undecoded). The version query only uses the
// verdict of Load as a gate; the tree is there for inspection.

// A node of the element tree.
class CXMLElement {
  public:
    enum NodeType : int { kElement = 1, kAttribute = 2, kText = 3 };

    CXMLElement(int type, std::string name, std::string value = {});

    int Type() const { return type_; }
    // The element or attribute name; for a text node the text itself.
    const std::string& Name() const { return name_; }
    // The attribute value (attributes only).
    const std::string& Value() const { return value_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Children in document order.
    const std::vector<CXMLElement>& Children() const { return children_; }

    // Appends a child and returns it. The reference stays valid until the
    // next child is appended to this element.
    CXMLElement& AppendChild(CXMLElement child);

  private:
    int type_;
    std::string name_;
    std::string value_;
    std::vector<CXMLElement> children_;
};

// A loaded document: a copy of the bytes and the root element "XML:ROOT".
class CXMLFile {
  public:
    // Names, attribute names and attribute values keep at most this many
    // characters; longer ones are cut.
    static constexpr size_t kMaxNameLength = 255;
    // Deeper element nesting rejects the load: every level scans its content
    // again, so the depth bounds the work on hostile input.
    static constexpr int kMaxDepth = 16;
    // A tree of more nodes rejects the load. Replies hold a handful; crafted
    // input could otherwise turn a few megabytes into gigabytes of nodes.
    static constexpr size_t kMaxNodes = 100000;

    CXMLFile() = default;
    CXMLFile(const CXMLFile&) = delete;
    CXMLFile& operator=(const CXMLFile&) = delete;

    // Replaces any previous content with a copy of `length` bytes and parses
    // them. False when `data` is null, the text is rejected, or it is longer
    // than the 32-bit length the document can hold.
    bool Load(size_t length, const void* data);

    // The root of the last load; null before a load and after a null buffer.
    const CXMLElement* Root() const { return hasRoot_ ? &root_ : nullptr; }
    size_t Length() const { return data_.size(); }
    const std::string& Data() const { return data_; }

  private:
    class RangeParser;

    std::string data_;
    CXMLElement root_{CXMLElement::kElement, "XML:ROOT"};
    bool hasRoot_ = false;
};

// The tree one node a line, two blanks of indentation a level: "E name",
// "A name=value", "T text". Control bytes and backslashes are written as
// escapes (\n, \r, \t, \\, \xHH) so that every node stays on its line.
std::string DescribeXmlTree(const CXMLElement& root);
