// The figure table; see figures.h.
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

// Turns measurements into rows of text and writes them as an aligned table or as CSV. A value is
// compared with its limit when it is added, and only the texts and the outcome are kept. Print and
// WriteCsv both take their last column from Result and change no row, so either may come first.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The unrounded value is compared: 1.104 against 1.10 with two decimals shows as 1.10 and still
// fails. A caller that wants it held as shown rounds it first.
void FigureTable::AddAtMost(const std::string& name, double value, double limit,
                            const std::string& unit, int decimals) {
  std::string suffix = unit.empty() ? "" : " " + unit;
  Add({name, Fixed(value, decimals) + suffix, "<= " + Fixed(limit, decimals) + suffix,
       value <= limit});
}

// Here a value equal to the limit fails: 1024 against 1024 does not hold.
void FigureTable::AddBelow(const std::string& name, double value, double limit,
                           const std::string& unit, int decimals) {
  std::string suffix = unit.empty() ? "" : " " + unit;
  Add({name, Fixed(value, decimals) + suffix, "< " + Fixed(limit, decimals) + suffix,
       value < limit});
}

// The empty limit leaves the result column blank, and the row cannot fail the table.
void FigureTable::AddInfo(const std::string& name, const std::string& measured) {
  Add({name, measured, "", true});
}

namespace {

// A figure that failed shows it, limit or not (a run that broke has none).
const char* Result(const Figure& f) {
  if (!f.holds) return "FAIL";
  return f.limit.empty() ? "" : "PASS";
}

}  // namespace

bool FigureTable::Print() const {
  // The widths start at the lengths of the three headings, so short figures cannot push them out
  // of line.
  size_t nameWidth = 6, measuredWidth = 8, limitWidth = 5;
  for (const Figure& f : figures_) {
    nameWidth = std::max(nameWidth, f.name.size());
    measuredWidth = std::max(measuredWidth, f.measured.size());
    limitWidth = std::max(limitWidth, f.limit.size());
  }
  auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
    std::printf("%-*s  %*s  %-*s  %s\n", static_cast<int>(nameWidth), a.c_str(),
                static_cast<int>(measuredWidth), b.c_str(), static_cast<int>(limitWidth), c.c_str(),
                d.c_str());
  };
  row("figure", "measured", "limit", "");
  bool all = true;
  for (const Figure& f : figures_) {
    row(f.name, f.measured, f.limit, Result(f));
    // Every row is printed even after a failure; an empty table counts as holding.
    all = all && f.holds;
  }
  std::fflush(stdout);
  return all;
}

namespace {

// A CSV field, quoted where it holds a comma or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  // A quote inside the field is doubled, so a"b is written as "a""b".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

bool FigureTable::WriteCsv(const std::string& path) const {
  std::ofstream out(path);
  out << "figure,measured,limit,result\n";
  for (const Figure& f : figures_)
    out << CsvField(f.name) << ',' << CsvField(f.measured) << ',' << CsvField(f.limit) << ','
        << Result(f) << '\n';
  // Flushing first brings out late write errors; a failed open also ends here as false.
  return static_cast<bool>(out.flush());
}
