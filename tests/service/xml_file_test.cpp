/*
 * Tests the CXMLFile scanner: whether a buffer is accepted, and the tree it builds under an
 * XML:ROOT element. DescribeXmlTree prints that tree one node per line, as E for an element, A
 * name=value for an attribute and T for text, indented two spaces per level. A table of cases
 * checks the verdict and, where given, the tree. Other tests cover reloading, null buffers, the
 * depth and node limits, and large malformed input. The last test runs the CLI's xml-check command
 * as a shell command on files written into a TestFolder.
 */
#include "service/xml_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

// Load takes a length and a pointer, so NUL bytes inside the string are passed to the scanner as
// well.
bool LoadText(CXMLFile& file, const std::string& text) {
    return file.Load(text.size(), text.data());
}

// Prints "(no root)" instead of dereferencing a null root, so a failed load shows up as a readable
// mismatch.
std::string Tree(const CXMLFile& file) {
    return file.Root() == nullptr ? std::string("(no root)") : DescribeXmlTree(*file.Root());
}

struct LoadCase {
    const char* name;
    std::string input;
    bool accepted;
    std::string tree;  // expected tree; empty when only the verdict matters
};

// Replies and fragments with the tree the scan rules give them, worked out by hand.
std::vector<LoadCase> LoadCases() {
    // Element names, attribute names and attribute values are all cut to 255 characters, so the
    // 1000-character name is expected back as cutName.
    const std::string longName(1000, 'n');
    const std::string cutName(255, 'n');
    // The rules these cases show: text starts after the last '>', and attribute syntax is scanned
    // even in plain text ("k='v'" gives an attribute and the text). Only a quoted value adds an
    // attribute, and either kind of quote ends it. A blank ends an element name. A self-closing
    // tag is accepted only after a closed element. Control bytes are printed escaped, while 0xff
    // is printed as it is. Unbalanced, cut, empty-named or comment-only tags are rejected.
    return {
        {"EmptyReplyIsOneEmptyText", "", true, "E XML:ROOT\n  T \n"},
        {"ServiceReplyWithDeclaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Reply><Version>A,B</Version></Reply>", true,
         "E XML:ROOT\n  A version=1.0\n  A encoding=utf-8\n  E Reply\n    E Version\n"
         "      T A,B\n"},
        {"OpeningTagFollowedByClosingTagHasEmptyText", "<a></a>", true,
         "E XML:ROOT\n  E a\n    T \n"},
        {"AttributeAndTextInsideTheElement", "<a x='1'>t</a>", true,
         "E XML:ROOT\n  E a\n    A x=1\n    T t\n"},
        {"SiblingElements", "<a>1</a><b>2</b>", true,
         "E XML:ROOT\n  E a\n    T 1\n  E b\n    T 2\n"},
        {"PlainText", "hello", true, "E XML:ROOT\n  T hello\n"},
        {"TextStartsAfterTheLastCloseBracket", "<a>x>y</a>", true, "E XML:ROOT\n  E a\n    T y\n"},
        {"TextWithoutTagsKeepsItsAttributes", "k='v'", true, "E XML:ROOT\n  A k=v\n  T k='v'\n"},
        {"AttributeNameStopsAtTheStartOfTheBuffer", "=x'v'", true,
         "E XML:ROOT\n  A =v\n  T =x'v'\n"},
        {"UnquotedValueAddsNoAttribute", "<a x=1>t</a>", true, "E XML:ROOT\n  E a\n    T t\n"},
        {"UnterminatedValueAddsNoAttribute", "<a x='1>t</a>", true, "E XML:ROOT\n  E a\n    T t\n"},
        {"ValueEndsAtAQuoteOfEitherKind", "<a x=\"it's\">t</a>", true,
         "E XML:ROOT\n  E a\n    A x=it\n    T t\n"},
        {"QuotesInAnAttributeNameAreSkipped", "<a \"x\"='1'>t</a>", true,
         "E XML:ROOT\n  E a\n    A x=1\n    T t\n"},
        {"BlankEndsTheElementName", "<a b>x</a>", true, "E XML:ROOT\n  E a\n    T x\n"},
        {"ClosedElementThenSelfClosingTagIsAccepted", "<a></a><b/>", true,
         "E XML:ROOT\n  E a\n    T \n"},
        {"BinaryBytesAreKept", std::string("\0<a>\x01\xff</a>\xfe", 11), true,
         "E XML:ROOT\n  E a\n    T \\x01\xff\n"},
        {"LongElementNameIsCutAndStillCloses", "<" + longName + ">t</" + longName + ">", true,
         "E XML:ROOT\n  E " + cutName + "\n    T t\n"},
        {"LongAttributeNameAndValueAreCut",
         "<a " + std::string(300, 'k') + "='" + std::string(300, 'v') + "'>t</a>", true,
         "E XML:ROOT\n  E a\n    A " + std::string(255, 'k') + "=" + std::string(255, 'v') +
             "\n    T t\n"},
        {"HtmlErrorPageWithLineBreakTag", "<html><body>伺服器錯誤<br></body></html>", false, ""},
        {"HtmlErrorPageWithDoctype",
         "<!DOCTYPE html><html><head><title>500</title></head><body>Error<br></body></html>", false,
         ""},
        {"InnerElementNeverClosed", "<a><b></a>", false, ""},
        {"SelfClosingTagAlone", "<a/>", false, ""},
        {"SelfClosingTagBeforeAnElement", "<b/><a></a>", false, ""},
        {"WrongClosingTag", "<a>t</b>", false, ""},
        {"CommentIsTheOnlyTagOfALevel", "<a><!-- c --></a>", false, ""},
        {"EmptyTagName", "<>t</>", false, ""},
        {"ReplyCutInTheMiddle", "<?xml version=\"1.0\"?><Reply><Version>A,B</Ver", false, ""},
        {"ReplyCutInsideATag", "<Reply><Version>A,B</Version></Rep", false, ""},
        {"TagWithoutEnd", "<a", false, ""},
        {"OpenBracketsOnly", "<<<<<<", false, ""},
        {"ElementNameOf1000CharactersNeverClosed", "<" + longName + ">t", false, ""},
    };
}

// Every load, accepted or rejected, is expected to leave a root and to record the full input
// length.
TEST(CXMLFileTest, LoadsTheTableOfReplies) {
    for (const LoadCase& c : LoadCases()) {
        CXMLFile file;
        EXPECT_EQ(LoadText(file, c.input), c.accepted) << c.name;
        ASSERT_NE(file.Root(), nullptr) << c.name;
        EXPECT_EQ(file.Length(), c.input.size()) << c.name;
        if (!c.tree.empty()) {
            EXPECT_EQ(Tree(file), c.tree) << c.name;
        }
    }
}

// A null pointer is rejected whatever length is given, and it also clears the root and the length
// left by an earlier good load.
TEST(CXMLFileTest, NullBufferIsRejectedAndLeavesNoRoot) {
    CXMLFile file;
    EXPECT_FALSE(file.Load(0, nullptr));
    EXPECT_EQ(file.Root(), nullptr);
    ASSERT_TRUE(LoadText(file, "<a>t</a>"));
    EXPECT_FALSE(file.Load(8, nullptr));
    EXPECT_EQ(file.Root(), nullptr);
    EXPECT_EQ(file.Length(), 0u);
}

// The second load drops the first tree entirely, and Data returns the text of the latest buffer.
TEST(CXMLFileTest, LoadReplacesThePreviousDocument) {
    CXMLFile file;
    ASSERT_TRUE(LoadText(file, "<a x='1'>t</a>"));
    ASSERT_TRUE(LoadText(file, "<b>u</b>"));
    EXPECT_EQ(Tree(file), "E XML:ROOT\n  E b\n    T u\n");
    EXPECT_EQ(file.Data(), "<b>u</b>");
}

// A text node holds its text as its Name, here "t", while an attribute holds its name in Name and
// its value in Value.
TEST(CXMLFileTest, NodeTypesAndValuesAreReadable) {
    CXMLFile file;
    ASSERT_TRUE(LoadText(file, "<a x='1'>t</a>"));
    const CXMLElement& root = *file.Root();
    EXPECT_EQ(root.Type(), CXMLElement::kElement);
    EXPECT_EQ(root.Name(), "XML:ROOT");
    ASSERT_EQ(root.ChildCount(), 1);
    const CXMLElement& a = root.Children()[0];
    ASSERT_EQ(a.ChildCount(), 2);
    EXPECT_EQ(a.Children()[0].Type(), CXMLElement::kAttribute);
    EXPECT_EQ(a.Children()[0].Name(), "x");
    EXPECT_EQ(a.Children()[0].Value(), "1");
    EXPECT_EQ(a.Children()[1].Type(), CXMLElement::kText);
    EXPECT_EQ(a.Children()[1].Name(), "t");
}

TEST(DescribeXmlTreeTest, EscapesControlBytesAndBackslashes) {
    CXMLFile file;
    ASSERT_TRUE(LoadText(file, "<a>x\\y\r\n\tz</a>"));
    // A backslash is doubled, and CR, LF and TAB are printed as \r, \n and \t, so each node stays
    // on one line.
    EXPECT_EQ(Tree(file), "E XML:ROOT\n  E a\n    T x\\\\y\\r\\n\\tz\n");
}

// Nested(2) gives "<n0><n1>x</n1></n0>": depth elements around a single text.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<n" + std::to_string(i) + ">";
    }
    text += "x";
    for (int i = depth - 1; i >= 0; --i) {
        text += "</n" + std::to_string(i) + ">";
    }
    return text;
}

TEST(CXMLFileLimitsTest, NestingUpToTheLimitIsAcceptedAndDeeperIsRejected) {
    CXMLFile file;
    EXPECT_TRUE(LoadText(file, Nested(CXMLFile::kMaxDepth)));
    const CXMLElement* node = file.Root();
    int depth = 0;
    // The innermost element has only its text child, so the loop stops there and depth counts the
    // element levels below the root.
    while (node->ChildCount() == 1 && node->Children()[0].Type() == CXMLElement::kElement) {
        node = &node->Children()[0];
        ++depth;
    }
    EXPECT_EQ(depth, CXMLFile::kMaxDepth);
    // One level past kMaxDepth is rejected, and so is a nesting of 100000 levels.
    EXPECT_FALSE(LoadText(file, Nested(CXMLFile::kMaxDepth + 1)));
    EXPECT_FALSE(LoadText(file, Nested(100000)));
}

TEST(CXMLFileLimitsTest, TreesBeyondTheNodeBudgetAreRejected) {
    CXMLFile file;
    // Every "=''" is an attribute of the root; far more than any reply holds.
    std::string bomb;
    // Each pass adds one attribute, so the total is three times the node budget, well past it.
    for (size_t i = 0; i < 3 * CXMLFile::kMaxNodes; ++i) {
        bomb += "=''";
    }
    EXPECT_FALSE(LoadText(file, bomb));
    // A smaller run of the same pattern stays within the budget.
    EXPECT_TRUE(LoadText(file, "=''=''=''"));
    EXPECT_EQ(file.Root()->ChildCount(), 4);  // three attributes and the text
}

// Hostile input must end with the Part's verdict, without a crash, an
// overflow or a scan that grows with the square of the size.
TEST(CXMLFileHostileInputTest, LargeAndMalformedInputsAreHandled) {
    // A fixed seed gives the same 10 MiB of bytes on every run.
    std::mt19937 generator(20240601);
    std::string garbage(10 * 1024 * 1024, '\0');
    for (char& c : garbage) {
        c = static_cast<char>(generator());
    }
    struct Case {
        const char* name;
        std::string input;
        bool accepted;
    };
    // Runs of '=', of quotes, and long names with no tags are expected to be accepted, while the
    // random bytes and the runs of unclosed '<' are rejected.
    const std::vector<Case> cases = {
        {"TenMegabytesOfRandomBytes", garbage, false},
        {"TenMegabytesOfOpenTags", std::string(10 * 1024 * 1024, '<'), false},
        {"ManyEqualsWithoutQuotes", std::string(4 * 1024 * 1024, '='), true},
        {"ManyEqualsBeforeOneValue", std::string(4 * 1024 * 1024, '=') + "'v'", true},
        {"LongNameWithoutDelimiter", std::string(4 * 1024 * 1024, 'k') + "='v'", true},
        {"ManyQuotes", std::string(4 * 1024 * 1024, '\''), true},
        {"ManyUnclosedTagsInsideAnElement",
         "<a>" + std::string(2 * 1024 * 1024, 'x') + std::string(1024 * 1024, '<') + "</a>", false},
        {"HugeElementName",
         "<" + std::string(4 * 1024 * 1024, 'n') + ">t</" + std::string(4 * 1024 * 1024, 'n') + ">",
         true},
    };
    for (const Case& c : cases) {
        CXMLFile file;
        EXPECT_EQ(LoadText(file, c.input), c.accepted) << c.name;
    }
}

TEST(CXMLFileHostileInputTest, ValuesBeforeTheSameQuoteAreSharedNotCopiedAgain) {
    // Each '=' reads the value after the same opening quote; the name of each
    // attribute is the run of '=' before it, cut to 255 characters.
    CXMLFile file;
    // 300 '=' characters followed by one quoted run of 300 'v', so every '=' sees the same opening
    // quote.
    const std::string input = std::string(300, '=') + "'" + std::string(300, 'v') + "'";
    ASSERT_TRUE(LoadText(file, input));
    const CXMLElement& root = *file.Root();
    // Only the last '=' sets the pending end; one attribute and the text.
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.Children()[0].Name(), std::string(255, '='));
    EXPECT_EQ(root.Children()[0].Value(), std::string(255, 'v'));
    EXPECT_EQ(root.Children()[1].Name(), input);
}

// An accepted file prints "accepted" and its tree and exits 0. A rejected file prints only
// "rejected" and exits 1. A missing file exits 1 with output, with stderr merged by 2>&1, that
// names the file.
TEST(XmlCheckCliTest, PrintsTheVerdictAndTheAcceptedTree) {
    TestFolder folder;
    struct Case {
        const char* name;
        std::string contents;
        std::string output;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"Accepted", "<?xml version=\"1.0\"?><Reply><Version>A,B</Version></Reply>",
         "accepted\nE XML:ROOT\n  A version=1.0\n  E Reply\n    E Version\n      T A,B\n", 0},
        {"Empty", "", "accepted\nE XML:ROOT\n  T \n", 0},
        {"Rejected", "<html><body>x<br></body></html>", "rejected\n", 1},
    };
    for (const Case& c : cases) {
        const std::string path = folder.WriteFile(std::string(c.name) + ".xml", c.contents);
        // The binary path and the file path are wrapped in single quotes, so the shell keeps any
        // blanks in them as part of the path.
        const CommandResult result =
            RunCommand(std::string("'") + QUORVA_CLI_PATH + "' xml-check '" + path + "'");
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    }
    const CommandResult missing = RunCommand(std::string("'") + QUORVA_CLI_PATH + "' xml-check '" +
                                             folder.path() + "/none.xml' 2>&1");
    EXPECT_NE(missing.output.find("none.xml"), std::string::npos) << missing.output;
    EXPECT_EQ(missing.exitCode, 1);
}

}  // namespace
