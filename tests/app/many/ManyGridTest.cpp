// SPDX-License-Identifier: MIT
// The grid of the page for many cameras without a screen: what each cell says as a camera's
// job goes on, that late or stale reports never undo an end, and the CSV report read back,
// guarded against spreadsheet formulas.
#include <gtest/gtest.h>

#include "app/ManyGrid.h"
#include "inventory/CsvText.h"
#include "tests/app/many/CsvRead.h"

namespace {

// Rows follow the order of this list, so Door is row 0 and Gate is row 1. The two differ in name,
// address and model, so a text taken from the wrong row shows up in the comparisons.
std::vector<ManyCamera> TwoCameras() {
  return {ManyCamera{"Door", "127.0.0.1", "QVM-445T", "2.10", "025356000001", {"127.0.0.1", 8001}},
          ManyCamera{"Gate", "127.0.0.2", "QVM-410T", "1.02", "025356000002", {"127.0.0.2", 8002}}};
}

// Slots count from 1 while RowTexts is indexed from 0, hence the minus one: with three columns
// before the slots, slot 2 is read at index 4.
QString SlotText(const ManyGrid& grid, int row, int slot) {
  return grid.RowTexts(row)[kManyFirstSlotColumn + slot - 1];
}

// The finder's answers, in order over three cameras: what the rows and the count say.
TEST(ManyGrid, LoginsDecideWhoIsInAndWhatTheLeftOutRowsSay) {
  std::vector<ManyCamera> cameras = TwoCameras();
  cameras.push_back(
      ManyCamera{"Yard", "127.0.0.3", "QVM-445T", "2.10", "025356000003", {"127.0.0.3", 8003}});
  // The list is moved into the grid, so from here on the cameras are reached through their row
  // numbers only.
  ManyGrid grid(std::move(cameras));
  // Row 0 gets a result of its own before any login starts. The login texts cover it for a while,
  // and the last answer below must bring it back.
  grid.SetResult(0, true, "listed", "");
  EXPECT_EQ(grid.CountText(), "3 of 3 cameras") << "a camera given no login to check is in";
  for (int row = 0; row < 3; ++row) grid.SetLogin(row, LoginState::Checking);
  EXPECT_EQ(grid.CountText(), "0 of 3 cameras, 3 logging in");
  EXPECT_EQ(grid.RowTexts(0)[kManyResultColumn], "logging in...");
  EXPECT_TRUE(grid.RowsIn().empty());
  EXPECT_TRUE(grid.RowsLeftOut().empty()) << "still logging in is not left out";

  // The answers arrive out of row order, and each count builds on the answers before it. The
  // number still logging in falls from 3 to 2 to 1, and at zero that part of the text disappears
  // instead of reading "0 logging in".
  const struct {
    int row;
    int32_t finderResult;
    const char* result;
    const char* count;
  } answers[] = {
      {1, 1, "left out: the camera refused the login", "0 of 3 cameras, 2 logging in"},
      {2, 2, "left out: the camera did not answer the login", "0 of 3 cameras, 1 logging in"},
      {0, 0, "listed", "1 of 3 cameras"},  // in again: its own result shows
  };
  for (const auto& a : answers) {
    grid.SetLogin(a.row, ManyGrid::LoginOf(a.finderResult));
    EXPECT_EQ(grid.RowTexts(a.row)[kManyResultColumn], a.result) << a.row;
    EXPECT_EQ(grid.CountText(), a.count) << a.row;
  }
  EXPECT_EQ(ManyGrid::LoginOf(-1), LoginState::NoAnswer) << "a camera the finder lost";
  // Once every answer is in, each row is in exactly one of the two lists, and the rows left out
  // come in row order although their answers could arrive in any order.
  EXPECT_EQ(grid.RowsIn(), std::vector<int>{0});
  EXPECT_EQ(grid.RowsLeftOut(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(grid.LoggedIn(1));
  EXPECT_FALSE(grid.LoggedIn(7)) << "no such row";
  // The report says why a row took no part.
  EXPECT_TRUE(grid.Csv().contains("left out: the camera refused the login"));
}

TEST(ManyGrid, HeadersAndFixedColumns) {
  // The slot headers are two digits wide, and Result comes after the last slot, which is why other
  // tests can read it with last().
  EXPECT_EQ(ManyGrid::Headers(),
            (QStringList{"Name", "IP address", "Model", "01", "02", "03", "04", "05", "Result"}));
  const ManyGrid grid(TwoCameras());
  EXPECT_EQ(grid.RowTexts(1),
            (QStringList{"Gate", "127.0.0.2", "QVM-410T", "", "", "", "", "", ""}));
}

// Each step acts on slot 2 of camera 0; the cell's text afterwards.
TEST(ManyGrid, ASlotCellThroughAnUploadAndItsEnds) {
  // One grid goes through all the steps, so each expected text depends on the steps before it;
  // moving or removing a step changes what the later ones start from. Progress is a whole
  // percentage of the body: 512 of 1024 gives 50, while 4096 of 1024 would be 400 and is held at
  // 100.
  ManyGrid grid(TwoCameras());
  const struct {
    const char* what;
    std::function<void(ManyGrid&)> step;
    const char* text;
  } steps[] = {
      {"listed", [](ManyGrid& g) { g.SetListed(0, "01.mp3\n02.mp3\n"); }, "on the card"},
      {"queued", [](ManyGrid& g) { g.SetQueued(0, 2); }, "uploading 00%"},
      {"a list while uploading leaves it", [](ManyGrid& g) { g.SetListed(0, ""); },
       "uploading 00%"},
      {"progress", [](ManyGrid& g) { g.SetUploading(0, 2, 512, 1024); }, "uploading 50%"},
      {"more than the body counts as all", [](ManyGrid& g) { g.SetUploading(0, 2, 4096, 1024); },
       "uploading 100%"},
      {"stored", [](ManyGrid& g) { g.SetEntryEnded(0, 2, true, QString()); }, "uploaded"},
      {"a late progress report", [](ManyGrid& g) { g.SetUploading(0, 2, 1, 1024); }, "uploaded"},
      {"a list naming it keeps uploaded", [](ManyGrid& g) { g.SetListed(0, "02.mp3\n"); },
       "uploaded"},
      {"again", [](ManyGrid& g) { g.SetQueued(0, 2); }, "uploading 00%"},
      {"refused, cause later", [](ManyGrid& g) { g.SetEntryEnded(0, 2, false, QString()); },
       "failed: "},
      {"the row's end names it",
       [](ManyGrid& g) { g.SetResult(0, false, "slot 2 was not uploaded", "status 500"); },
       "failed: status 500"},
      {"a later end keeps the first cause",
       [](ManyGrid& g) { g.SetResult(0, false, "x", "another"); }, "failed: status 500"},
      {"a list without it", [](ManyGrid& g) { g.SetListed(0, "01.mp3\n"); }, "failed: status 500"},
  };
  for (const auto& s : steps) {
    s.step(grid);
    EXPECT_EQ(SlotText(grid, 0, 2), QString::fromUtf8(s.text)) << s.what;
  }
  // Only camera 0's slot 2 moved; slot 1 is on the card from the first list.
  EXPECT_EQ(SlotText(grid, 0, 1), "on the card");
  // The other camera received no step at all, so a text in its row would mean that an update had
  // leaked across rows.
  for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_EQ(SlotText(grid, 1, slot), "") << slot;
}

// No SetEntryEnded comes here: the row's end alone must close a cell that is still uploading, or
// it would show a percentage for good. The third argument becomes the row's result text and the
// fourth the cause shown in the cell.
TEST(ManyGrid, AnEndWhileUploadingFailsTheCellAndMarksTheRow) {
  ManyGrid grid(TwoCameras());
  grid.SetQueued(1, 4);
  grid.SetUploading(1, 4, 10, 100);
  EXPECT_FALSE(grid.AnyFailed());
  grid.SetResult(1, false, "slot 4 was not uploaded: cancelled", "cancelled");
  EXPECT_EQ(SlotText(grid, 1, 4), "failed: cancelled");
  EXPECT_EQ(grid.RowTexts(1).last(), "slot 4 was not uploaded: cancelled");
  EXPECT_TRUE(grid.AnyFailed());
  // AnyFailed follows the row's latest result, so a later success takes the mark away again.
  grid.SetResult(1, true, "uploaded slot 4", QString());
  EXPECT_FALSE(grid.AnyFailed());
}

// The cases share one grid, so each list must also clear what the previous one marked: the empty
// list turns "C-C--" into "-----". A line may end in CRLF, and names outside 01.mp3 to 05.mp3 are
// passed over.
TEST(ManyGrid, ListsMarkOnlyTheSlotsTheyName) {
  ManyGrid grid(TwoCameras());
  const struct {
    const char* list;
    const char* cells;  // slots 1..5: C on the card, - nothing
  } cases[] = {
      {"01.mp3\n03.mp3\n", "C-C--"},
      {"", "-----"},
      {"05.mp3\r\n", "----C"},
      {"06.mp3\nreadme.txt\n", "-----"},
  };
  for (const auto& c : cases) {
    grid.SetListed(0, QString::fromUtf8(c.list));
    for (int slot = 1; slot <= kSlotCount; ++slot)
      EXPECT_EQ(SlotText(grid, 0, slot), c.cells[slot - 1] == 'C' ? "on the card" : "")
          << c.list << " slot " << slot;
  }
}

TEST(ManyGrid, OutOfRangeRowsAndSlotsChangeNothing) {
  ManyGrid grid(TwoCameras());
  // The whole report is compared, so a change to any exported cell is noticed, not just one in the
  // slot that was addressed. Valid here are rows 0 and 1 and slots 1 to 5; most calls step just
  // past one of those edges.
  const QString before = grid.Csv();
  grid.SetQueued(2, 1);
  grid.SetQueued(-1, 1);
  grid.SetQueued(0, 0);
  grid.SetQueued(0, 6);
  grid.SetEntryEnded(0, 6, true, QString());
  grid.SetResult(5, false, "x", "y");
  EXPECT_EQ(grid.Csv(), before);
}

// Names, models and results from the network are data: whatever they hold, our own import
// reads the report back as the grid, and a reader that knows nothing of the guard sees every
// cell that a spreadsheet would evaluate behind one apostrophe, never bare.
TEST(ManyGrid, TheReportReadsBackAsTheGridAndStartsNoFormula) {
  // Each text strains the report in its own way: separators, quotes and line breaks need quoting,
  // a leading formula character needs the guard, and a text that already starts with an apostrophe
  // must not lose it on the way back.
  const QString awkward[] = {"plain",      "a,b",
                             "say \"hi\"", "two\nlines",
                             "=1+2",       "-3",
                             "+x",         "@sum",
                             "\t=1",       "\r=1",
                             "'quoted",    "",
                             " spaced ",   "=HYPERLINK(\"http://x\",\"y\")"};
  std::vector<ManyCamera> cameras;
  for (const QString& text : awkward)
    cameras.push_back(ManyCamera{text, "127.0.0.1", text, "2.10", "", {"127.0.0.1", 80}});
  ManyGrid grid(std::move(cameras));
  // The results get awkward texts too, since the Result column needs the same quoting and guarding
  // as names and models.
  grid.SetResult(1, false, "failed, twice", "why");
  grid.SetResult(2, false, "-1 bytes", "=cause");
  grid.SetEntryEnded(3, 2, false, "+cause");
  const QString csv = grid.Csv();
  EXPECT_TRUE(csv.endsWith("\r\n"));

  std::vector<inventory::CsvRecord> ours;
  int line = 0;
  QString error;
  ASSERT_TRUE(inventory::ReadCsv(csv.toUtf8(), 100, &ours, &line, &error)) << error.toStdString();
  // One record for the headers and one for each camera: 14 texts give 15 records. A line break
  // inside a quoted field must not start another record.
  ASSERT_EQ(ours.size(), size_t(grid.Size() + 1));
  QList<QStringList> plain;
  ASSERT_TRUE(sonvelle::test::ReadCsv(csv, &plain));
  ASSERT_EQ(plain.size(), grid.Size() + 1);
  EXPECT_EQ(plain[0], ManyGrid::ExportHeaders());
  for (int row = 0; row < grid.Size(); ++row) {
    const QStringList texts = grid.ExportTexts(row);
    // The exported row starts with the very columns the grid shows, up to and including Result.
    EXPECT_EQ(texts.mid(0, kManyResultColumn + 1), grid.RowTexts(row)) << row;
    QStringList back;
    // Record 0 holds the headers, so grid row 0 is found in record 1.
    for (const QByteArray& field : ours[size_t(row) + 1].fields) back << QString::fromUtf8(field);
    EXPECT_EQ(back, texts) << row;
    ASSERT_EQ(plain[row + 1].size(), texts.size()) << row;
    for (qsizetype column = 0; column < texts.size(); ++column) {
      const QString& text = texts[column];
      // The empty check comes first because an empty text has no first character to look at. The
      // apostrophe counts as well: "'quoted" is written with two, so that removing one on import
      // gives the original back. "-3" becomes "'-3", while " spaced " starts with a blank and
      // stays as it is.
      const bool evaluated = !text.isEmpty() && QStringLiteral("=+-@\t\r'").contains(text[0]);
      EXPECT_EQ(plain[row + 1][column], evaluated ? u'\'' + text : text) << row << " " << column;
    }
  }
}

}  // namespace
