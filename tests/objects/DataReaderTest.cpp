/*
 * Checks the data-file reader and writer against hand-written inputs. Each table case pairs a text
 * with the one-line dump of the tree it reads to, and the writable cases are also written back,
 * read again and compared. Further tests cover lookups on a read tree, fixture files on disk,
 * inputs that do not open, inputs cut short or holding bad numbers, the nesting bound, and items
 * the writer leaves out. Messages go to standard error, which the tests capture and compare
 * exactly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DataDump.h"
#include "objects/DataReader.h"
#include "objects/DataWriter.h"

using namespace Thornwick;
using Thornwick::testing::dump;

namespace {

struct Case {
  const char* what;
  std::string input;
  std::string tree;
  bool writable = true;  // false for trees with a node named "}", which no block can hold
};

// Input text against the tree it reads to (the picture lists entries by type,
// not in file order). The writable cases are also written back and read
// again (below), so each doubles as a round-trip case.
const Case kCases[] = {
    {"the archetype layout",
     "crate\n{\n  behaviors|Text\n  {\n    event_crate\n  }\n  Transform\n  {\n    vec3:position = 0, 1, 0\n"
     "    Quat:rotation=1,0,0,0\n  }\n}\n",
     "crate{behaviors|Text[\"event_crate\"] Transform{vec3:position=(0,1,0) Quat:rotation=(1,0,0,0)}}"},
    {"every entry type",
     "n\n{\nch:c=xyz\nText:t=two  words\nu1:b=1\nu8:u=A\ns8:s=a\ns16:a=-300\nu16:b=65535\ns32:c=-70000\n"
     "u32:d=4000000000\ns64:e=-9000000000\nu64:f=18000000000000000000\nf32:g=1.5\nf64:h=0.1\nvec2:i=1,2\n"
     "vec3:j=1,2,3\nvec4:k=1,2,3,4\nQuat:l=0.5,1,2,3\nShapeType:m=ShapeSkybox\nColor:n=DarkGray\n"
     "NarrowPhaseType:o=BoundingSphere\nCollisionType:p=Environment\n}",
     "n{ch:c='x' Text:t=\"two  words\" u1:b=true u8:u=65 s8:s=97 s16:a=-300 u16:b=65535 s32:c=-70000 "
     "u32:d=4000000000 s64:e=-9000000000 u64:f=18000000000000000000 f32:g=1.5 f64:h=0.1 vec2:i=(1,2) "
     "vec3:j=(1,2,3) vec4:k=(1,2,3,4) Quat:l=(0.5,1,2,3) ShapeType:m=8 Color:n=10 NarrowPhaseType:o=1 "
     "CollisionType:p=16}"},
    {"every list type, several numbers to a line",
     "n\n{\nt|Text\n{\none\ntwo words\n}\na|u16\n{\n1 2 3\n4\n}\nb|s16\n{-1}\nc|u32\n{7}\nd|s32\n{-7}\n"
     "e|u64\n{8}\nf|s64\n{-8}\ng|f32\n{0.5 0.25}\nh|f64\n{1e-300}\ni|vec2\n{\n1,2\n3,4\n}\nj|vec3\n{1,2,3}\n"
     "k|vec4\n{1,2,3,4}\nl|Quat\n{\n1,0,0,0\n}\nempty|Text\n{}\n}",
     "n{t|Text[\"one\",\"two words\"] empty|Text[] b|s16[-1] a|u16[1,2,3,4] d|s32[-7] c|u32[7] f|s64[-8] "
     "e|u64[8] g|f32[0.5,0.25] h|f64[1e-300] i|vec2[(1,2),(3,4)] j|vec3[(1,2,3)] k|vec4[(1,2,3,4)] "
     "l|Quat[(1,0,0,0)]}"},
    {"CR LF line ends", "crate\r\n{\r\n  Text:a=b c\r\n  s32:n=5\r\n}\r\n", "crate{Text:a=\"b c\" s32:n=5}"},
    {"blanks around ':' and '='", "  vec3 : p =  1 , 2 ,\t3\n Text :  t  =  x y  \n",
     "Text:t=\"x y\" vec3:p=(1,2,3)"},
    {"text after a number becomes a node, which then takes its parent's '}'",
     "n\n{\nf32:mass=1.5f\ns32:a=1\n}\ns32:b=2\n", "n{s32:b=2 f32:mass=1.5 f{s32:a=1}}"},
    {"a missing '=' takes the next line as the value", "Text:instance\nhero\ns32:x=1\n",
     "Text:instance=\"hero\" s32:x=1"},
    {"an empty text value takes the next line, even a '}'", "n\n{\nText:a=\n}\nm\n", "n{Text:a=\"}\" m{}}"},
    {"an empty block across two lines ends at its '}'", "n\n{\n}\ns32:x=1\nBody\n{\n\n  }\nm\n{}\n",
     "s32:x=1 n{} Body{} m{}"},
    {"an empty block on one line", "n\n{}\nm\n{}\n", "n{} m{}"},
    {"a node without braces takes what follows", "a\nf32:x=1\nb\n{\ns32:y=2\n}\nText:z=q\n",
     "a{Text:z=\"q\" f32:x=1 b{s32:y=2}}"},
    {"components separated by blanks skip to the next ','", "vec3:p=0 1 0\nvec3:q=4,5,6\n", "vec3:p=(0,5,6)"},
    {"u1 is false only for 0 and false", "u1:a=0\nu1:b=false\nu1:c=False\nu1:d=no\nu1:e=1\n",
     "u1:a=false u1:b=false u1:c=true u1:d=true u1:e=true"},
    {"an unknown enumeration word drops the entry", "Color:a=Purple\nColor:b=Red\nShapeType:c=shapecube\n",
     "Color:b=0"},
    {"an unknown type word leaves its value as the next item", "n\n{\nfoo:bar=baz\ns32:x=1\n}\n",
     "n{baz{s32:x=1}}"},
    {"a list of a type without lists reads its block as items", "n\n{\nl|u1\n{\nf32:x=1\n}\n}\n",
     "n{f32:x=1} }{}", false},
    {"a Text list value after the first loses a leading '{'", "l|Text\n{\n{a\n{b\n}\n",
     "l|Text[\"{a\",\"b\"]"},
    {"0xFF ends a line and a block",
     "Text:a=x\xFFy\nn\n{\ns32:b=1\n\xFFs32:c=2\n", "Text:a=\"x\" y{s32:c=2 n{s32:b=1}}"},
    {"a last node name without a line end", "a\n{}\nlast", "a{} last{}"},
    {"a ch entry at the end of the input is 0", "ch:c=", "ch:c='\\0'", false},
    {"the first entry of a name is kept beside later ones", "s32:x=1\ns32:x=2\n", "s32:x=1 s32:x=2"},
};

// Each call uses a fresh reader named "test", which is the name the message checks below expect;
// opened receives openText's result only when a pointer is given.
std::string read(const std::string& text, bool* opened = nullptr) {
  DataReader reader;
  bool ok = reader.openText(text, "test");
  if (opened) *opened = ok;
  return dump(reader.root);
}

}  // namespace

// Every case, odd inputs included, must still open and give exactly its picture.
TEST(DataReader, InputTable) {
  for (const Case& c : kCases) {
    bool opened = false;
    EXPECT_EQ(read(c.input, &opened), c.tree) << c.what;
    EXPECT_TRUE(opened) << c.what;
  }
}

// Cases marked not writable are skipped. For the rest the writer must succeed, the reread tree
// must match the first in content, and its dump must equal the table's picture, so writing loses
// nothing that the picture shows.
TEST(DataReader, ReadWriteReadGivesTheSameTree) {
  for (const Case& c : kCases) {
    if (!c.writable) continue;
    DataReader first;
    first.openText(c.input, "first");
    std::ostringstream written;
    EXPECT_TRUE(writeDataTree(written, first.root, "written")) << c.what;
    DataReader second;
    second.openText(written.str(), "second");
    EXPECT_TRUE(second.root.sameContent(first.root)) << c.what << "\n" << written.str();
    EXPECT_EQ(dump(second.root), c.tree) << c.what;
  }
}

// The input repeats an entry name, a list name and a child name, to show that each lookup returns
// the first match.
TEST(DataReader, ParentsAndLookupsFirstEntryWins) {
  DataReader reader;
  ASSERT_TRUE(reader.openText("crate\n{\nText:a=one\nText:a=two\nvec3:p=1,2,3\nl|s32\n{1 2}\nl|s32\n{3}\n"
                              "T\n{}\nT\n{s32:x=9}\n}\n",
                              "crate.gof"));
  EXPECT_EQ(reader.root.name, "crate.gof");
  ASSERT_EQ(reader.root.children.size(), 1u);
  const DataNode& crate = *reader.root.children[0];
  EXPECT_EQ(crate.parent, &reader.root);
  EXPECT_EQ(reader.root.parent, nullptr);
  // Both "a" entries are kept, but get returns the first one, "one".
  EXPECT_EQ(crate.get<std::string>("a"), "one");
  EXPECT_EQ(crate.get<std::string>("missing", "fallback"), "fallback");
  EXPECT_EQ(crate.find<Vec3>("a"), nullptr);  // names are looked up within their type
  EXPECT_EQ(crate.get<Vec3>("p"), (Vec3{1, 2, 3}));
  ASSERT_NE(crate.findList<int32_t>("l"), nullptr);
  // Of the two lists named "l", the first one, {1 2}, is found.
  EXPECT_EQ(*crate.findList<int32_t>("l"), (std::vector<int32_t>{1, 2}));
  // findChild gives the first T, the empty one, so the second T's x = 9 is not seen.
  const DataNode* t = crate.findChild("T");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->entries<int32_t>().empty());
  EXPECT_EQ(t->parent, &crate);
}

TEST(DataReader, FixtureFilesAndTheirRoundTrip) {
  // The process id in the file name keeps runs going at the same time from writing to the same
  // file.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("ostrel_data_roundtrip_" + std::to_string(getpid()));
  for (const char* fixture : {"tests/objects/data/crate.gof", "tests/objects/data/saved_level"}) {
    DataReader first;
    ASSERT_TRUE(first.open(fixture)) << fixture;
    // The root takes the path exactly as passed to open.
    EXPECT_EQ(first.root.name, fixture);
    // Both fixtures are written to the same file in turn, each write replacing the last.
    ASSERT_TRUE(writeDataFile(out.string(), first.root));
    DataReader second;
    ASSERT_TRUE(second.open(out.string()));
    EXPECT_TRUE(second.root.sameContent(first.root)) << fixture;
  }
  DataReader level;
  // The test expects a path with backslash separators to open the same fixture.
  ASSERT_TRUE(level.open("tests\\objects\\data\\saved_level"));
  EXPECT_EQ(dump(level.root),
            "player{Text:instance=\"hero\" vec3:position=(0,2.5,-10) vec3:scale=(1,1,1) Quat:orient=(1,0,0,0) "
            "behaviors|Text[\"event_player\",\"event_shadow\"]} "
            "mine{Text:instance=\"mine 1\" vec3:position=(1.5e-05,-3.14159,1e+06) vec3:scale=(0.25,0.25,0.25) "
            "Quat:orient=(0.707107,0,0.707107,0)}");

  // The writer ends its lines in CR LF and writes empty blocks on one line.
  std::ifstream written(out, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.substr(0, 8), "player\r\n");
  DataNode tree;
  tree.addChild("empty");
  std::ostringstream text;
  EXPECT_TRUE(writeDataTree(text, tree, "x"));
  // An empty child is written as its name, then {} on one line, each line ending in CR LF.
  EXPECT_EQ(text.str(), "empty\r\n{}\r\n");
  std::filesystem::remove(out);
}

TEST(DataReader, MissingAndBlankFilesDoNotOpen) {
  DataReader reader;
  EXPECT_FALSE(reader.open("tests/objects/data/no_such_file"));
  EXPECT_FALSE(reader.open("tests/objects/data"));  // a folder cannot be read as a file
  EXPECT_FALSE(reader.openText(" \n\t\r\n  ", "blank"));  // a CR LF is a line end, hence blank
  EXPECT_FALSE(reader.openText("", "empty"));
  // A single word without a line end reads as a node with no items.
  EXPECT_TRUE(reader.openText("x", "one"));
  EXPECT_EQ(dump(reader.root), "x{}");
  EXPECT_FALSE(reader.openText("", "empty"));  // a new read starts from an empty tree
  EXPECT_EQ(dump(reader.root), "");
}

// An input that ends partway through a vector keeps the components read so far, sets the rest to
// 0, and writes one message naming the line and the entry or list.
TEST(DataReader, AFileEndingInsideAVectorStopsThereWithTheRestZero) {
  struct Cut {
    const char* input;
    const char* tree;
    const char* message;
  };
  const Cut cuts[] = {
      {"s32:a=1\nvec3:p=1,2", "s32:a=1 vec3:p=(1,2,0)",
       "Data file \"test\", line 2: the file ends inside the vec3 entry \"p\"; its missing parts are 0\n"},
      {"Quat:q=5", "Quat:q=(5,0,0,0)",
       "Data file \"test\", line 1: the file ends inside the Quat entry \"q\"; its missing parts are 0\n"},
      {"Text:t=x\nvec4:v=", "Text:t=\"x\" vec4:v=(0,0,0,0)",
       "Data file \"test\", line 2: the file ends inside the vec4 entry \"v\"; its missing parts are 0\n"},
      {"l|vec2\n{\n1,2\n3", "l|vec2[(1,2),(3,0)]",
       "Data file \"test\", line 4: the file ends inside the vec2 value of the list \"l\"; its missing parts are 0\n"},
      {"vec3:p=1,2,3", "vec3:p=(1,2,3)", ""},  // the end right after the last component is no fault
  };
  for (const Cut& c : cuts) {
    ::testing::internal::CaptureStderr();
    bool opened = false;
    EXPECT_EQ(read(c.input, &opened), c.tree) << c.input;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.input;
    EXPECT_TRUE(opened);
  }
}

TEST(DataReader, AFailedNumberStoresZeroKeepsWhatCameBeforeAndSaysWhere) {
  const char* input = "n\n{\n  s32:a=1\n  s32:b=x\n  s32:c=3\n}\nm\n";
  ::testing::internal::CaptureStderr();
  bool opened = false;
  // Entry b is stored as 0, and reading stops there, so c and the node m are never read.
  EXPECT_EQ(read(input, &opened), "n{s32:a=1 s32:b=0}");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Data file \"test\", line 4: expected a number for the s32 entry \"b\"; it is 0 and nothing after it "
            "is read\n");
  EXPECT_TRUE(opened);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read("l|u16\n{\n1\n70000\n2\n}\n"), "l|u16[1,0]");  // out of range fails as well
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Data file \"test\", line 4: expected a number for the u16 value of the list \"l\"; it is 0 and "
            "nothing after it is read\n");
}

// nested(levels) wraps one entry in that many a{...} blocks, and depthOf counts the steps down
// through first children.
TEST(DataReader, NestingDeeperThanTheBoundIsRefusedWithAMessage) {
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "a\n{\n";
    text += "s32:deep=1\n";
    for (int i = 0; i < levels; ++i) text += "}\n";
    return text;
  };
  auto depthOf = [](const DataNode& root) {
    int depth = 0;
    for (const DataNode* n = &root; !n->children.empty(); n = n->children[0].get()) ++depth;
    return depth;
  };

  DataReader reader;
  ::testing::internal::CaptureStderr();
  // Exactly kMaxDepth levels read with no message.
  ASSERT_TRUE(reader.openText(nested(DataReader::kMaxDepth), "deep"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(depthOf(reader.root), DataReader::kMaxDepth);

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(reader.openText(nested(100000), "deeper"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Data file \"deeper\", line 513: nodes nested deeper than 256 levels; nothing after this is read\n");
  EXPECT_EQ(depthOf(reader.root), DataReader::kMaxDepth);

  // Lines of bare words nest too: each node takes the next line as its child.
  std::string words;
  for (int i = 0; i < 300; ++i) words += "w\n";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(reader.openText(words, "words"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Data file \"words\", line 257: nodes nested deeper than 256 levels; nothing after this is read\n");
  EXPECT_EQ(depthOf(reader.root), DataReader::kMaxDepth);
}

// Each item below has no written form. The writer leaves it out, writes one message line for it,
// and returns false, while the rest is still written.
TEST(DataWriter, ItemsWithoutAFormAreLeftOutAndReported) {
  DataNode root;
  DataNode& n = root.addChild("n");
  n.add<std::string>("ok", "kept");
  n.add<std::string>("empty", "");
  n.add<std::string>("padded", " x");
  n.add<std::string>("a=b", "x");
  n.add<float>("nan", std::nanf(""));
  n.add<char>("blank", ' ');
  n.add<Color>("none", static_cast<Color>(99));
  // Only "}x" is left out of this list; the other three values come back when read.
  n.addList<std::string>("braced", {"{first", "fine", "}x", "{b"});
  n.addList<bool>("flags", {true});
  n.addList<float>("}list", {1.0f});
  n.addChild("has:colon");
  n.addChild("");
  n.addChild("{x");
  std::ostringstream out;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(writeDataTree(out, root, "w"));
  const std::string messages = ::testing::internal::GetCapturedStderr();
  // Twelve items are left out: six entries, two lists, one list value and three children.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 12) << messages;
  EXPECT_NE(messages.find("Data file \"w\": the Text entry \"empty\" in \"n\" is left out: an empty text cannot be "
                          "written\n"),
            std::string::npos)
      << messages;

  DataReader back;
  ASSERT_TRUE(back.openText(out.str(), "back"));
  // Reading the written text back shows only what was kept.
  EXPECT_EQ(dump(back.root), "n{Text:ok=\"kept\" braced|Text[\"{first\",\"fine\",\"{b\"]}");
}
