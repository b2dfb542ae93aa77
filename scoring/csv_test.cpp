#include "scoring/csv.h"

#include <gtest/gtest.h>

namespace {

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"", ""},
      {"Ann Lee", "Ann Lee"},
      {"Lee, Ann", "\"Lee, Ann\""},
      {"Ann \"Red\" Lee", "\"Ann \"\"Red\"\" Lee\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"\"", "\"\"\"\""},
      {"Zoë Ångström", "Zoë Ångström"},
      {" padded ", " padded "},
      {"semi;colon", "semi;colon"},
      {"\r\n", "\"'\r\n\""},
      {"Ann\r\n=1+1", "\"Ann\r\n=1+1\""},
      {"x\n\"y\"\n", "\"x\n\"\"y\"\"\n\""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text), c.written) << c.text;
}

// Whatever a spreadsheet would run as a formula is kept as text; numbers,
// negative ones included, stay numbers.
TEST(Csv, CellsNeverStartAFormula) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"Ann\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"Ann\"\")\""},
      {"=1+1", "'=1+1"},
      {"+1+1", "'+1+1"},
      {"-1+1", "'-1+1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"\n=1", "\"'\n=1\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"-", "'-"},
      {"-x", "'-x"},
      {"--3", "'--3"},
      {"-3.", "'-3."},
      {"-.5", "'-.5"},
      {"+3", "'+3"},
      {"-3 ", "'-3 "},
      {"-3", "-3"},
      {"-12.5", "-12.5"},
      {"12", "12"},
      {"0.5", "0.5"},
      {"0", "0"},
      {"", ""},
      {"Ann = Bo", "Ann = Bo"},
      {"'quoted", "'quoted"},
      {" =1", " =1"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text), c.written) << c.text;
  EXPECT_EQ(csv_line({"=1", "-3", "@a", "12"}), "'=1,-3,'@a,12\r\n");
}

TEST(Csv, LinesEndInCrLfAndDocumentsStartWithTheByteOrderMark) {
  EXPECT_EQ(csv_line({"a", "b,c", ""}), "a,\"b,c\",\r\n");
  EXPECT_EQ(csv_line({}), "\r\n");
  EXPECT_EQ(csv_document({"No.", "Name"}, {{"1", "Ann"}, {"2", "Lee, Bo"}}),
            "\xEF\xBB\xBFNo.,Name\r\n1,Ann\r\n2,\"Lee, Bo\"\r\n");
  EXPECT_EQ(csv_document({"Only"}, {}), "\xEF\xBB\xBFOnly\r\n");
}

}  // namespace
