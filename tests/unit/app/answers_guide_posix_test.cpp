// The support desk's guide, docs/answers.md, quotes the program's answers to the
// letter. These tests read the guide's tables and look each quoted answer up through
// the program's own functions, so that the guide cannot drift from the code.
//
// What the guide's tables look like to these tests: a table is known by the first
// cell of its header row; in its rows, the first cell starts with the box text,
// written as backtick spans joined by "<br>", one span a line of the box (what
// follows the spans is a note). Anywhere in the guide, a quoted socket error is
// quoted whole, with its text line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "connectivity/method1.h"
#include "connectivity/method2.h"
#include "forms/rules/text.h"
#include "http/errors.h"
#include "http/header_list.h"
#include "http/reply_rules.h"
#include "net/errors.h"
#include "net/socket_errors.h"
#include "temp_dir.h"

namespace {

constexpr char kMethod1Table[] = "Metoda 1 says";
constexpr char kMessageBoxTable[] = "Metoda 2's message box shows";
constexpr char kErrorBoxTable[] = "Metoda 2's error box shows";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Guide() { return ReadFile(P1_SOURCE_DIR "/docs/answers.md"); }

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// A quoted box text: its lines.
using Quote = std::vector<std::string>;

// The backtick spans joined by "<br>" at text[at]; advances at past them. Empty when
// no span starts there.
Quote QuoteAt(std::string_view text, std::size_t& at) {
  Quote lines;
  std::size_t pos = at;
  while (pos < text.size() && text[pos] == '`') {
    const std::size_t end = text.find('`', pos + 1);
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(pos + 1, end - pos - 1));
    at = pos = end + 1;
    if (text.substr(pos, 5) != "<br>`") break;
    pos += 4;
  }
  return lines;
}

// Every quote in the text, with the line it starts on.
struct Found {
  int line;
  Quote quote;
};
std::vector<Found> AllQuotes(std::string_view text) {
  std::vector<Found> found;
  int line = 1;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') ++line;
    if (text[at] != '`') {
      ++at;
      continue;
    }
    Quote quote = QuoteAt(text, at);
    if (quote.empty()) break;  // an unclosed span
    found.push_back({line, std::move(quote)});
  }
  return found;
}

struct Row {
  int line;
  std::vector<std::string> cells;
};
struct Table {
  std::string kind;  // the first cell of the header row
  std::vector<Row> rows;
};

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

std::vector<Table> Tables(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  static const std::regex separator(R"(^\|(\s*:?-+:?\s*\|)+\s*$)");
  std::vector<Table> tables;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind('|', 0) != 0 || !std::regex_match(lines[i + 1], separator)) continue;
    Table table{Cells(lines[i]).front(), {}};
    for (i += 2; i < lines.size() && lines[i].rfind('|', 0) == 0; ++i) {
      table.rows.push_back({static_cast<int>(i + 1), Cells(lines[i])});
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

std::vector<Row> RowsOf(const std::vector<Table>& tables, const std::string& kind) {
  std::vector<Row> rows;
  for (const Table& table : tables) {
    if (table.kind == kind) rows.insert(rows.end(), table.rows.begin(), table.rows.end());
  }
  return rows;
}

// The quote that starts the row's first cell.
Quote FirstCellQuote(const Row& row) {
  std::size_t at = 0;
  return row.cells.empty() ? Quote{} : QuoteAt(row.cells.front(), at);
}

std::string Joined(const Quote& quote) {
  std::string text;
  for (std::size_t i = 0; i < quote.size(); ++i) text += (i ? "\r\n" : "") + quote[i];
  return text;
}

// The code of a quoted socket error, or nullopt when the quote is none.
std::optional<int> SocketErrorCode(const Quote& quote) {
  static const std::regex head(R"(^Socket Error # (\d+)$)");
  std::smatch m;
  if (quote.empty() || !std::regex_match(quote.front(), m, head)) return std::nullopt;
  return std::stoi(m[1]);
}

// What the error box shows for a socket error: its code line and its text line, an
// empty one when the code has no text (the guide then quotes the code line alone).
bool IsSocketErrorBox(const Quote& quote, int code) {
  std::string shown = quote.front() + "\r\n";
  if (quote.size() > 1) shown += Joined(Quote(quote.begin() + 1, quote.end()));
  return shown == ErrorBoxText(SocketErrorMessage(code));
}

// The error messages of the HTTP client that are fixed texts.
std::vector<std::string> FixedMessages() {
  return {EIdReadTimeout().Message(), EIdConnClosedGracefully().Message(),
          EIdReadLnMaxLineLengthExceeded().Message(), EIdMaxHeaderSizeExceeded().Message(),
          EIdException(kUndefinedSituation).Message()};
}

// The status code of a quoted status line whose reply the client fails, as the error
// box shows it (the line and the box's "."); nullopt for anything else.
std::optional<int> FailingStatus(const std::string& shown) {
  static const std::regex form(R"(^HTTP/1\.[01] \d{3} .*$)");
  if (!std::regex_match(shown, form)) return std::nullopt;
  for (const std::string& line : {shown, shown.substr(0, shown.size() - 1)}) {
    if (ErrorBoxText(line) != shown) continue;
    const int code = ParseStatusCode(line);
    const ReplyOutcome outcome = DecideOutcome(code, HeaderList{});
    if (outcome != ReplyOutcome::kSuccess && outcome != ReplyOutcome::kSkip) return code;
  }
  return std::nullopt;
}

TEST(AnswersGuide, Metoda1RowsQuoteItsTwoAnswers) {
  testsupport::TempDir dir("p1-answers");
  ASSERT_FALSE(dir.Path().empty());
  const auto destination = dir.Path() / "metoda1.txt";
  { std::ofstream(dir.Path() / "source.txt") << "test file"; }
  const std::string works =
      RunMethod1(destination, "file://" + (dir.Path() / "source.txt").string());
  const std::string fails = RunMethod1(destination, "");
  ASSERT_NE(works, fails);

  const std::vector<Table> tables = Tables(Guide());
  const std::vector<Row> rows = RowsOf(tables, kMethod1Table);
  ASSERT_GE(rows.size(), 2u + 4u) << "the Metoda 1 table and the two-method table";
  std::set<std::string> quoted;
  for (const Row& row : rows) {
    const Quote quote = FirstCellQuote(row);
    ASSERT_EQ(quote.size(), 1u) << "docs/answers.md:" << row.line;
    EXPECT_TRUE(quote[0] == works || quote[0] == fails)
        << "docs/answers.md:" << row.line << ": Metoda 1 never says \"" << quote[0] << "\"";
    quoted.insert(quote[0]);
  }
  EXPECT_TRUE(quoted.count(works)) << "no row for \"" << works << "\"";
  EXPECT_TRUE(quoted.count(fails)) << "no row for \"" << fails << "\"";
}

// Metoda 2's message box shows the body's first bytes: every quoted one is that
// long, and one is the start of the local test server's file.
TEST(AnswersGuide, Metoda2MessageBoxRowsQuoteTheBodysFirstBytes) {
  const std::string file = ReadFile(P1_SOURCE_DIR "/server/testy/metoda2.txt");
  ASSERT_GE(file.size(), Method2Client::kShownLength);
  const std::string testFileStart = file.substr(0, Method2Client::kShownLength);

  const std::vector<Row> rows = RowsOf(Tables(Guide()), kMessageBoxTable);
  ASSERT_FALSE(rows.empty()) << "no table \"" << kMessageBoxTable << "\"";
  bool testFileRow = false;
  for (const Row& row : rows) {
    const Quote quote = FirstCellQuote(row);
    ASSERT_EQ(quote.size(), 1u) << "docs/answers.md:" << row.line;
    EXPECT_EQ(quote[0].size(), Method2Client::kShownLength)
        << "docs/answers.md:" << row.line << ": \"" << quote[0] << "\"";
    testFileRow = testFileRow || quote[0] == testFileStart;
  }
  EXPECT_TRUE(testFileRow) << "no row for the test file's \"" << testFileStart << "\"";
}

// Every row of the error-box table quotes a text the program shows: a socket error
// whole, one of the client's fixed messages, or a failing status line, each with the
// box's "." rule applied. The table covers every fixed message, the socket errors a
// desk meets, and the statuses a server or a device on the way gives.
TEST(AnswersGuide, ErrorBoxRowsQuoteTheProgramsTexts) {
  const std::vector<std::string> fixed = FixedMessages();
  std::set<std::string> fixedShown;
  for (const std::string& message : fixed) fixedShown.insert(ErrorBoxText(message));

  const std::vector<Row> rows = RowsOf(Tables(Guide()), kErrorBoxTable);
  ASSERT_FALSE(rows.empty()) << "no table \"" << kErrorBoxTable << "\"";
  std::set<int> codes;
  std::set<int> statuses;
  std::set<std::string> fixedQuoted;
  for (const Row& row : rows) {
    const Quote quote = FirstCellQuote(row);
    ASSERT_FALSE(quote.empty()) << "docs/answers.md:" << row.line << ": no quoted box text";
    const std::string where = "docs/answers.md:" + std::to_string(row.line) + ": ";
    if (const auto code = SocketErrorCode(quote)) {
      EXPECT_TRUE(IsSocketErrorBox(quote, *code))
          << where << "the box shows "
          << testing::PrintToString(ErrorBoxText(SocketErrorMessage(*code)));
      codes.insert(*code);
    } else if (quote.size() == 1 && fixedShown.count(quote[0])) {
      fixedQuoted.insert(quote[0]);
    } else if (const auto status = quote.size() == 1 ? FailingStatus(quote[0]) : std::nullopt) {
      statuses.insert(*status);
    } else {
      ADD_FAILURE() << where << testing::PrintToString(Joined(quote))
                    << " is no text of the error box";
    }
  }
  for (const int code : {11001, 11002, 11004, 10061, 10060, 10065, 10051, 10050, 10054, 10053}) {
    EXPECT_TRUE(codes.count(code)) << "no row for Socket Error # " << code;
  }
  for (const std::string& shown : fixedShown) {
    EXPECT_TRUE(fixedQuoted.count(shown)) << "no row for \"" << shown << "\"";
  }
  const auto hasStatus = [&](int low, int high) {
    return statuses.lower_bound(low) != statuses.upper_bound(high);
  };
  EXPECT_TRUE(hasStatus(300, 399)) << "no row for a redirect";
  for (const int status : {401, 403, 404, 407}) {
    EXPECT_TRUE(statuses.count(status)) << "no row for status " << status;
  }
  EXPECT_TRUE(hasStatus(500, 599)) << "no row for a server error";
}

// Wherever the guide quotes a socket error, in a table or in its text, the quote is
// what the box shows for that code.
TEST(AnswersGuide, EverySocketErrorQuoteIsWhole) {
  int checked = 0;
  for (const Found& found : AllQuotes(Guide())) {
    const auto code = SocketErrorCode(found.quote);
    if (!code) continue;
    ++checked;
    EXPECT_TRUE(IsSocketErrorBox(found.quote, *code))
        << "docs/answers.md:" << found.line << ": " << testing::PrintToString(Joined(found.quote))
        << "; the box shows " << testing::PrintToString(ErrorBoxText(SocketErrorMessage(*code)));
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
