// Fuzz target for CXMLFile::Load. Besides looking for crashes, it checks the
// reader against a plain reference scan written straight from the reader's
// rules (quadratic, but the fuzzer's inputs are small): verdict and tree must
// agree, so the shortcuts of the real reader (running attribute names, the
// quote index, shared values) cannot drift from the rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/xml_file.h"

namespace {

// The reference applies the reader's own cap to attribute names, attribute values and tag names,
// so capped values compare equal.
constexpr size_t kMaxName = CXMLFile::kMaxNameLength;

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

// Re-reads the input by the reader's rules, one pass over a range per nesting level. ParseRange
// walks an inclusive byte range and recurses into each closed element's content. ReadAttribute
// leaves its result in name_ and value_, which ParseRange appends when the scan reaches the
// returned closing-quote index.
class ReferenceReader {
  public:
    explicit ReferenceReader(std::string_view data) : data_(data) {}

    bool Load(CXMLElement& root) {
        // For empty input, last is -1, so the loop never runs and the root gets a single empty
        // text node.
        return ParseRange(root, 0, static_cast<int64_t>(data_.size()) - 1, 0);
    }

  private:
    // Name read backwards from the '=' to a blank, '<', '>', '?', '!' or the
    // start of the buffer, quotes skipped; the value between the next two quotes.
    int64_t ReadAttribute(int64_t pos) {
        std::string reversed;
        // Quotes are dropped, not treated as stops, and '=' is no stop either: in `a="1"b="2"` the
        // second '=' yields the name `a=1b`.
        for (int64_t i = pos - 1; i >= 0; --i) {
            const char c = data_[static_cast<size_t>(i)];
            if (c == ' ' || c == '<' || c == '>' || c == '?' || c == '!') {
                break;
            }
            if (!IsQuote(c)) {
                reversed.push_back(c);
            }
        }
        name_.assign(reversed.rbegin(), reversed.rend());
        // Keeps the first kMaxName characters, the ones farthest from the '='.
        if (name_.size() > kMaxName) {
            name_.resize(kMaxName);
        }
        value_.clear();
        const int64_t length = static_cast<int64_t>(data_.size());
        int64_t i = pos + 1;
        while (i < length && !IsQuote(data_[static_cast<size_t>(i)])) {
            ++i;
        }
        // With no opening quote, returning the length means pos never equals e, so no attribute is
        // added.
        if (i >= length) {
            return length;
        }
        ++i;
        while (i < length && !IsQuote(data_[static_cast<size_t>(i)])) {
            // The value is capped but the scan still runs to the closing quote, whose index is
            // returned; an unterminated value returns the length and is dropped.
            if (value_.size() < kMaxName) {
                value_.push_back(data_[static_cast<size_t>(i)]);
            }
            ++i;
        }
        return i;
    }

    // state 0 is outside a name, 1 collects a tag name into b, and 2 ends it. a is the open
    // element's name, c its expected closer "/a", and s the first content byte. bCount counts
    // every name byte, even past the cap, so pos - bCount - 2 is the byte before the closing tag's
    // '<'. In `<a>x</a>` the closer ends at 7, so the child range is 3..3, the "x".
    bool ParseRange(CXMLElement& parent, int64_t first, int64_t last, int depth) {
        std::string b, a, c;
        int64_t bCount = 0;
        int state = 0;
        int64_t s = 0, e = -1, textStart = first;
        bool r = false, noTag = true;
        bool open = false, tagPending = false, close = false, question = false, blank = false,
             equals = false;
        const int64_t length = static_cast<int64_t>(data_.size());
        for (int64_t pos = first; pos <= last && pos < length; ++pos) {
            const char byte = data_[static_cast<size_t>(pos)];
            switch (byte) {
                case ' ':
                    blank = true;
                    if (state != 0) {
                        state = 2;
                    }
                    break;
                case '!':
                    state = 0;
                    break;
                case '<':
                    open = tagPending = true;
                    noTag = false;
                    b.clear();
                    bCount = 0;
                    state = 0;
                    break;
                case '=':
                    equals = true;
                    name_.clear();
                    value_.clear();
                    break;
                case '>':
                    close = true;
                    state = 2;
                    textStart = pos + 1;
                    break;
                case '?':
                    question = true;
                    state = 0;
                    break;
                default:
                    break;
            }
            // The switch runs first, so a delimiter has already moved state off 1 and is never
            // collected.
            if (state == 1) {
                if (b.size() < kMaxName + 1) {
                    b.push_back(byte);
                }
                ++bCount;
            } else if (state == 2 && tagPending) {
                tagPending = false;
                if (a.empty()) {
                    a = b.substr(0, kMaxName);
                    c = "/" + a;
                    s = pos + 1;
                } else if (b != c) {
                    r = false;
                } else {
                    if (depth >= CXMLFile::kMaxDepth) {
                        return false;
                    }
                    CXMLElement& child = parent.AppendChild(CXMLElement(CXMLElement::kElement, a));
                    r = ParseRange(child, s, pos - bCount - 2, depth + 1);
                    if (!r) {
                        return false;
                    }
                    a.clear();
                    c.clear();
                }
            }
            // Each byte sets at most one flag, and it is consumed here, so the new state holds
            // from the next byte on; that keeps '<' out of b.
            if (open) {
                open = false;
                state = 1;
            } else if (close) {
                close = false;
                state = 0;
            } else if (question) {
                question = false;
                state = 0;
            } else if (blank) {
                blank = false;
                state = 0;
            } else if (equals) {
                equals = false;
                e = ReadAttribute(pos);
            }
            // Only while no element is open; attributes of an open element are found by the
            // recursive call on its content. A tag's own attributes lie before its '>', so they
            // land in `parent`.
            if (pos == e && a.empty()) {
                parent.AppendChild(CXMLElement(CXMLElement::kAttribute, name_, value_));
            }
        }
        // With tags, the result is r, true only when the last closing tag met matched and its
        // content parsed; an element never closed leaves it false.
        if (!noTag) {
            return r;
        }
        std::string text;
        // Text runs from after the last '>' in the range: "ab>cd" gives the text "cd", with no
        // length cap.
        for (int64_t i = textStart; i <= last && i < length; ++i) {
            text.push_back(data_[static_cast<size_t>(i)]);
        }
        parent.AppendChild(CXMLElement(CXMLElement::kText, text));
        return true;
    }

    std::string_view data_;
    std::string name_;
    std::string value_;
};

// Counts the node itself plus all descendants, so the root adds one.
size_t CountNodes(const CXMLElement& node) {
    size_t count = 1;
    for (const CXMLElement& child : node.Children()) {
        count += CountNodes(child);
    }
    return count;
}

void CheckNames(const CXMLElement& node) {
    // Text nodes are exempt because text is never capped.
    if (node.Type() != CXMLElement::kText &&
        (node.Name().size() > kMaxName || node.Value().size() > kMaxName)) {
        std::fprintf(stderr, "name or value longer than %zu\n", kMaxName);
        std::abort();
    }
    for (const CXMLElement& child : node.Children()) {
        CheckNames(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXMLFile file;
    const bool accepted = file.Load(size, data);
    // Even a rejected load must leave a root and record the full input length.
    if (file.Root() == nullptr || file.Length() != size) {
        std::abort();
    }
    const std::string tree = DescribeXmlTree(*file.Root());
    CheckNames(*file.Root());

    CXMLElement referenceRoot(CXMLElement::kElement, "XML:ROOT");
    ReferenceReader reference(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool referenceAccepted = reference.Load(referenceRoot);
    // The node budget is the one rule the reference leaves out.
    if (CountNodes(referenceRoot) <= CXMLFile::kMaxNodes) {
        if (accepted != referenceAccepted) {
            std::fprintf(stderr, "verdict differs: reader %d, reference %d\n", accepted,
                         referenceAccepted);
            std::abort();
        }
        // A rejected load stops at different points only by the budget, so
        // the partial trees must match too.
        if (tree != DescribeXmlTree(referenceRoot)) {
            std::fprintf(stderr, "tree differs\nreader:\n%s\nreference:\n%s\n", tree.c_str(),
                         DescribeXmlTree(referenceRoot).c_str());
            std::abort();
        }
    }
    return 0;
}
