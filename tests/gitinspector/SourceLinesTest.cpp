// Comment rows, skipped lines and complexity of source lines, per file type.
#include "gitinspector/SourceLines.hpp"

#include <gtest/gtest.h>

namespace gitinspector {
namespace {

struct CommentCase {
  const char* why;
  const char* extension;
  std::vector<std::string> lines;
  std::vector<int> counts;
  std::vector<bool> skipped;
};

TEST(SourceLines, CommentRowsAndSkippedLinesFollowTheLineRules) {
  const std::vector<CommentCase> cases = {
      {"a C block: opener and closer lines count once, lines inside once, a marker inside twice",
       "c",
       {"int a;", "/**", " * text", " // both", " */", "int b;"},
       {0, 1, 1, 2, 1, 0},
       {false, true, true, true, true, false}},
      {"an opener inside a string opens a block; the line that closes it without ending on it is code",
       "js",
       {"accept=\"image/*\";", "x = 1;", "y = 2; */ z = 3;", "w = 4;"},
       {0, 1, 0, 0},
       {true, true, false, false}},
      {"opener and closer on one line open nothing",
       "cpp",
       {"f(); /* note */ g();", "h();", "/* whole */"},
       {0, 0, 1},
       {false, false, true}},
      {"python: triple quotes never open a block; only lines starting or ending with them count",
       "py",
       {"\"\"\"Module title", "body text", "\"\"\"", "def f():", "    \"\"\"One line.\"\"\"", "    # note",
        "    s = \"\"\"inline\"\"\" + t", "    return s"},
       {1, 0, 1, 0, 1, 1, 0, 0},
       {true, false, true, false, true, true, false, false}},
      {"rust has line comments only",
       "rs",
       {"/* not a block", "fn main() {}", "// line"},
       {0, 0, 1},
       {false, false, true}},
      {"tex markers only at the very start of a line",
       "tex",
       {"text \\begin{comment}", "more", "\\begin{comment}", "hidden", "  \\end{comment}", "still", "\\end{comment}",
        "% note", "after"},
       {0, 0, 1, 1, 2, 1, 1, 1, 0},
       {false, false, true, true, true, true, true, true, false}},
      {"html has blocks but no line marker",
       "html",
       {"<!-- open", "# not a marker", "close -->", "<p>"},
       {1, 1, 1, 0},
       {true, true, true, false}},
      {"ada has line comments only",
       "adb",
       {"-- note", "x := 1; -- trailing", "/* no block */"},
       {1, 0, 0},
       {true, false, false}},
      {"a white-space-only line inside a block counts",
       "sql",
       {"/* open", "", "close */", "select 1;"},
       {1, 1, 1, 0},
       {true, true, true, false}},
      {"unknown types have no comments", "txt", {"// a", "# b", "/* c */"}, {0, 0, 0}, {false, false, false}},
  };
  for (const CommentCase& c : cases) {
    SCOPED_TRACE(c.why);
    CommentReading reading = read_comments(c.extension, c.lines);
    EXPECT_EQ(reading.counts, c.counts);
    EXPECT_EQ(reading.skipped, c.skipped);
  }
}

TEST(SourceLines, ComplexityPatternsPerLine) {
  struct Case {
    const char* extension;
    const char* line;
    int complexity;
  };
  const std::vector<Case> cases = {
      {"c", "  if (a) x++;", 2},
      {"c", "  if(a) x++;", 0},  // no white space before the parenthesis
      {"c", "  if (a &&", 0},    // continued on the next line
      {"c", "  } else if (b) {", 4},
      {"c", "  x = elsewhere;", 2},  // searched anywhere, not as a word
      {"c", "  for (i = 0; i < n; ++i) while (x) y();", 4},
      {"c", "  case ONE: return 1;", 3},
      {"c", "  case 'a': break;", 1},  // a quoted label is no word
      {"c", "  default: break;", 3},
      {"c", "  default : break;", 1},
      {"java", "  return a; return b;", 1},  // each pattern at most once per line
      {"c", "  assert(x); continue;", 2},
      {"cs", "  foreach (var x in xs) goto done;", 2},
      {"cs", "  goto done: x;", 2},
      {"c", "  foreach (var x in xs)", 0},
      {"py", "    if x:", 2},
      {"py", "if x:", 0},  // not indented
      {"py", "    if(x):", 0},
      {"py", "    if (x and", 0},
      {"py", "    elif y:", 2},
      {"py", "    else:", 2},
      {"py", "    else:  # why", 0},
      {"py", "    for i in xs: total += i", 2},
      {"py", "    while busy:", 2},
      {"py", "    assert ok", 1},
      {"py", "assert ok", 0},
      {"py", "x = [i for i in y if i]; return x", 1},
      {"py", "    if ok: break", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_complexity(c.extension, c.line), c.complexity) << c.extension << ": " << c.line;
  }
}

TEST(SourceLines, MeasuresSkipCommentLinesAndCountBlankOnes) {
  std::vector<std::string> lines = {"/* head", "if (a) x++;", "*/", "", "if (b) return;", "// if (c) x++;"};
  FileMeasures m = measure_file("c", lines, read_comments("c", lines).skipped);
  EXPECT_EQ(m.eloc, 2);
  EXPECT_EQ(m.complexity, 3);
  EXPECT_EQ(measure_file("h", lines, read_comments("h", lines).skipped).complexity, 0);
}

}  // namespace
}  // namespace gitinspector
