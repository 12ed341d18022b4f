// The table the benchmark prints: one row per figure, with what was measured,
// the limit it is held against, and whether it holds.
#pragma once

#include <string>
#include <vector>

struct Figure {
  std::string name;      // what is measured
  std::string measured;  // the figure, with its unit
  std::string limit;     // the limit, with its unit; empty for a figure shown for information
  bool holds = true;     // false: the limit is broken, or the measurement failed
};

class FigureTable {
 public:
  void Add(const Figure& figure) { figures_.push_back(figure); }
  // A figure held against an upper limit.
  void AddAtMost(const std::string& name, double value, double limit, const std::string& unit,
                 int decimals);
  // A figure held against a limit it must stay under.
  void AddBelow(const std::string& name, double value, double limit, const std::string& unit,
                int decimals);
  void AddInfo(const std::string& name, const std::string& measured);
  // Prints the table; true when every limit holds.
  bool Print() const;
  // Writes the table as CSV (figure, measured, limit, result); false when the
  // file cannot be written.
  bool WriteCsv(const std::string& path) const;

 private:
  std::vector<Figure> figures_;
};

// A number with a fixed count of decimals.
std::string Fixed(double value, int decimals);
