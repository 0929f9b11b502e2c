#include "service/xml_file.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

CXMLElement::CXMLElement(int type, std::string name, std::string value)
    : type_(type), name_(std::move(name)), value_(std::move(value)) {}

CXMLElement& CXMLElement::AppendChild(CXMLElement child) {
    children_.push_back(std::move(child));
    return children_.back();
}

namespace {

constexpr size_t kMaxName = CXMLFile::kMaxNameLength;
// The token after '<' is compared with "/" and a name, so it keeps one more.
constexpr size_t kMaxToken = kMaxName + 1;

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

// Bytes that end an attribute name when it is read backwards from its '='.
bool EndsAttributeName(char c) {
    return c == ' ' || c == '<' || c == '>' || c == '?' || c == '!';
}

void AppendCut(std::string& text, char c, size_t limit) {
    if (text.size() < limit) {
        text.push_back(c);
    }
}

// The byte classes of the scan; each sets at most one pending mark.
enum class Mark { None, Open, Close, Question, Blank, Equals };

}  // namespace

// Parses one loaded buffer. Quote positions are indexed once, so finding an
// attribute value costs a binary search instead of a walk to the next quote.
class CXMLFile::RangeParser {
  public:
    explicit RangeParser(std::string_view data) : data_(data) {
        quotes_.reserve(static_cast<size_t>(std::count_if(data.begin(), data.end(), IsQuote)));
        for (size_t i = 0; i < data.size(); ++i) {
            if (IsQuote(data[i])) {
                quotes_.push_back(static_cast<uint32_t>(i));
            }
        }
    }

    bool ParseRange(CXMLElement& parent, int64_t first, int64_t last, int depth);

  private:
    // What ReadAttribute found for the last '='.
    struct Attribute {
        // The name is the first `nameLength` bytes of the scan's running name
        // until a name end clears that; only then is it copied here, so long
        // runs of '=' do not copy 255 bytes each.
        std::string name;
        size_t nameLength = 0;
        bool nameSaved = true;
        std::string value;
        int64_t end = -1;        // position of the closing quote; Length when there is none
        int64_t openQuote = -1;  // the value depends only on this position
    };

    // Fills `attribute` for the '=' at `pos`. `nameBefore` holds the name as
    // read backwards from the '=' (quotes skipped), cut to its first 255 bytes;
    // it must stay unchanged but for appends until the name is saved.
    void ReadAttribute(int64_t pos, const std::string& nameBefore, Attribute& attribute) const;
    int64_t NextQuote(int64_t from) const;
    // Counts a node against the budget; false when the tree would grow too large.
    bool TakeNode() { return ++nodes_ <= kMaxNodes; }

    std::string_view data_;
    std::vector<uint32_t> quotes_;
    size_t nodes_ = 1;  // the root
};

int64_t CXMLFile::RangeParser::NextQuote(int64_t from) const {
    const auto it = std::lower_bound(quotes_.begin(), quotes_.end(), static_cast<uint64_t>(from),
                                     [](uint32_t quote, uint64_t value) { return quote < value; });
    return it == quotes_.end() ? static_cast<int64_t>(data_.size()) : *it;
}

void CXMLFile::RangeParser::ReadAttribute(int64_t pos, const std::string& nameBefore,
                                          Attribute& attribute) const {
    attribute.nameLength = nameBefore.size();
    attribute.nameSaved = false;
    const int64_t length = static_cast<int64_t>(data_.size());
    const int64_t open = NextQuote(pos + 1);
    if (open >= length) {
        // No opening quote: an empty value that ends past the buffer, so no
        // attribute is added.
        attribute.value.clear();
        attribute.end = length;
        attribute.openQuote = -1;
        return;
    }
    if (open == attribute.openQuote) {
        return;  // several '=' before the same quote share its value
    }
    const int64_t close = NextQuote(open + 1);
    const int64_t valueLength = std::min<int64_t>(close - open - 1, static_cast<int64_t>(kMaxName));
    attribute.value.assign(
        data_.substr(static_cast<size_t>(open + 1), static_cast<size_t>(valueLength)));
    attribute.end = close;
    attribute.openQuote = open;
}

// Scans first..last once, appending the parent's children. An element's
// content is handed to a recursive call when its closing tag is found.
bool CXMLFile::RangeParser::ParseRange(CXMLElement& parent, int64_t first, int64_t last,
                                       int depth) {
    const int64_t end = std::min(last, static_cast<int64_t>(data_.size()) - 1);
    std::string token;        // bytes collected since the last '<', cut to kMaxToken
    int64_t tokenLength = 0;  // how many bytes were collected, beyond the cut too
    std::string openName;     // the open element's name; empty when none is open
    std::string closeText;    // "/" + openName
    int collecting = 0;       // 0 idle, 1 collecting, 2 token complete
    int64_t contentStart = 0;
    int64_t textStart = first;
    bool result = false;
    bool noTag = true;
    bool tagPending = false;
    // The attribute name as read backwards from the current position. The
    // byte before `first` is always a name end ('>' or a blank) or the start
    // of the buffer, so the name can be gathered going forwards.
    std::string nameBefore;
    Attribute attribute;
    // No attribute is due until an '=' has been read.
    int64_t attributeEnd = -1;

    for (int64_t pos = first; pos <= end; ++pos) {
        const char byte = data_[static_cast<size_t>(pos)];
        Mark mark = Mark::None;
        switch (byte) {
            case ' ':
                mark = Mark::Blank;
                if (collecting != 0) {
                    collecting = 2;
                }
                break;
            case '!':
                collecting = 0;
                break;
            case '<':
                mark = Mark::Open;
                tagPending = true;
                noTag = false;
                token.clear();
                tokenLength = 0;
                collecting = 0;
                break;
            case '=':
                mark = Mark::Equals;
                break;
            case '>':
                mark = Mark::Close;
                collecting = 2;
                textStart = pos + 1;
                break;
            case '?':
                mark = Mark::Question;
                collecting = 0;
                break;
            default:
                break;
        }

        if (collecting == 1) {
            AppendCut(token, byte, kMaxToken);
            ++tokenLength;
        } else if (collecting == 2 && tagPending) {
            tagPending = false;
            if (openName.empty()) {
                openName = token.substr(0, kMaxName);
                closeText = "/" + openName;
                contentStart = pos + 1;
            } else if (token != closeText) {
                result = false;  // a foreign tag inside the open element
            } else {
                if (depth >= kMaxDepth || !TakeNode()) {
                    return false;
                }
                CXMLElement& child =
                    parent.AppendChild(CXMLElement(CXMLElement::kElement, openName));
                // The content lies between the opening tag and the closing tag's '<'.
                result = ParseRange(child, contentStart, pos - tokenLength - 2, depth + 1);
                if (!result) {
                    return false;
                }
                openName.clear();
                closeText.clear();
            }
        }

        switch (mark) {
            case Mark::Open:
                collecting = 1;
                break;
            case Mark::Close:
            case Mark::Question:
            case Mark::Blank:
                collecting = 0;
                break;
            case Mark::Equals:
                ReadAttribute(pos, nameBefore, attribute);
                attributeEnd = attribute.end;
                break;
            case Mark::None:
                break;
        }

        if (pos == attributeEnd && openName.empty()) {
            if (!TakeNode()) {
                return false;
            }
            parent.AppendChild(CXMLElement(
                CXMLElement::kAttribute,
                attribute.nameSaved ? attribute.name : nameBefore.substr(0, attribute.nameLength),
                attribute.value));
        }

        if (EndsAttributeName(byte)) {
            if (!attribute.nameSaved) {
                attribute.name.assign(nameBefore, 0, attribute.nameLength);
                attribute.nameSaved = true;
            }
            nameBefore.clear();
        } else if (!IsQuote(byte)) {
            AppendCut(nameBefore, byte, kMaxName);
        }
    }

    if (!noTag) {
        return result;
    }
    // Plain text: from the start of the range or after its last '>'.
    if (!TakeNode()) {
        return false;
    }
    std::string text;
    if (textStart <= end) {
        text.assign(
            data_.substr(static_cast<size_t>(textStart), static_cast<size_t>(end - textStart + 1)));
    }
    parent.AppendChild(CXMLElement(CXMLElement::kText, std::move(text)));
    return true;
}

bool CXMLFile::Load(size_t length, const void* data) {
    data_.clear();
    data_.shrink_to_fit();
    root_ = CXMLElement(CXMLElement::kElement, "XML:ROOT");
    hasRoot_ = false;
    if (data == nullptr || length > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    data_.assign(static_cast<const char*>(data), length);
    hasRoot_ = true;
    RangeParser parser(data_);
    return parser.ParseRange(root_, 0, static_cast<int64_t>(length) - 1, 0);
}

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out.push_back(kDigits[byte >> 4]);
                    out.push_back(kDigits[byte & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

void DescribeNode(std::string& out, const CXMLElement& node, int level) {
    out.append(2 * static_cast<size_t>(level), ' ');
    switch (node.Type()) {
        case CXMLElement::kElement:
            out += "E ";
            AppendEscaped(out, node.Name());
            break;
        case CXMLElement::kAttribute:
            out += "A ";
            AppendEscaped(out, node.Name());
            out += '=';
            AppendEscaped(out, node.Value());
            break;
        default:
            out += "T ";
            AppendEscaped(out, node.Name());
            break;
    }
    out += '\n';
    for (const CXMLElement& child : node.Children()) {
        DescribeNode(out, child, level + 1);
    }
}

}  // namespace

std::string DescribeXmlTree(const CXMLElement& root) {
    std::string out;
    DescribeNode(out, root, 0);
    return out;
}
