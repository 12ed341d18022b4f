// The shortest encoding; see shortest_colors.h.
#include "bench/shortest_colors.h"

#include <cstdlib>
#include <vector>

namespace {

// What the terminal draws with; -1 is the terminal's default (or not known).
struct Pen {
  int bright = -1, blink = -1, fg = -1, bg = -1;
  bool operator==(const Pen&) const = default;
};

void Apply(Pen& pen, int parameter) {
  if (parameter == 0) {
    pen = Pen{0, 0, -1, -1};
  } else if (parameter == 1) {
    pen.bright = 1;
  } else if (parameter == 5) {
    pen.blink = 1;
  } else if (parameter == 22) {
    pen.bright = 0;
  } else if (parameter == 25) {
    pen.blink = 0;
  } else if (parameter >= 30 && parameter <= 37) {
    pen.fg = parameter - 30;
  } else if (parameter == 39) {
    pen.fg = -1;
  } else if (parameter >= 40 && parameter <= 47) {
    pen.bg = parameter - 40;
  } else if (parameter == 49) {
    pen.bg = -1;
  }
}

// Applies the parameter text of one SGR sequence ("0;1;37;44", "" for reset).
void ApplySgr(Pen& pen, const std::string& parameters) {
  if (parameters.empty()) {
    Apply(pen, 0);
    return;
  }
  size_t start = 0;
  for (;;) {
    size_t end = parameters.find(';', start);
    std::string one = parameters.substr(start, end - start);
    Apply(pen, one.empty() ? 0 : std::atoi(one.c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

size_t Digits(int n) { return n >= 10 ? 2 : 1; }

// The length of the shortest SGR sequence that turns `from` into `to`; every
// combination of reset, bright, blink, foreground and background is tried.
size_t ShortestChange(const Pen& from, const Pen& to) {
  size_t best = static_cast<size_t>(-1);
  for (int reset = 0; reset < 2; ++reset)
    for (int bright = 0; bright < 2; ++bright)
      for (int blink = 0; blink < 2; ++blink)
        for (int fg = -1; fg < 8; ++fg)
          for (int bg = -1; bg < 8; ++bg) {
            Pen pen = from;
            std::vector<int> parameters;
            if (reset) parameters.push_back(0);
            if (bright) parameters.push_back(1);
            if (blink) parameters.push_back(5);
            if (fg >= 0) parameters.push_back(30 + fg);
            if (bg >= 0) parameters.push_back(40 + bg);
            if (parameters.empty()) continue;
            size_t length = 3;  // ESC [ ... m
            for (size_t i = 0; i < parameters.size(); ++i) {
              Apply(pen, parameters[i]);
              length += Digits(parameters[i]) + (i > 0 ? 1 : 0);
            }
            if (pen == to && length < best) best = length;
          }
  return best;
}

}  // namespace

size_t ShortestEncodingLength(const std::string& sent) {
  Pen drawn;     // the colour of the stream as sent
  Pen shortest;  // the terminal's colour in the shortest encoding
  bool started = false;
  size_t length = 0;
  // Everything that puts colour on the screen: a character, or a clear.
  auto draws = [&] {
    if (!started || !(shortest == drawn)) {
      if (!(drawn == Pen{})) length += ShortestChange(started ? shortest : Pen{}, drawn);
      shortest = drawn;
      started = true;
    }
  };
  for (size_t i = 0; i < sent.size();) {
    unsigned char c = sent[i];
    if (c == 0x1b && i + 1 < sent.size() && sent[i + 1] == '[') {
      size_t end = i + 2;
      while (end < sent.size() && !(sent[end] >= 0x40 && sent[end] <= 0x7e)) ++end;
      if (end == sent.size()) {
        length += end - i;
        break;
      }
      std::string parameters = sent.substr(i + 2, end - i - 2);
      char final = sent[end];
      if (final == 'm') {
        ApplySgr(drawn, parameters);
      } else {
        if (final == 'J' || final == 'K') draws();
        length += end + 1 - i;
      }
      i = end + 1;
      continue;
    }
    if (c >= 0x20 || c == 0x1b) draws();
    ++length;
    ++i;
  }
  return length;
}
