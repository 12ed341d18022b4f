// Screen figures; see screen_figures.h.
#include "bench/screen_figures.h"

#include "bench/screen_bytes.h"
#include "bench/shortest_colors.h"

namespace {
// The byte ratio a screen may reach against its shortest encoding.
constexpr double kMaxRatio = 1.10;
// A byte on an asynchronous line: start bit, eight data bits, stop bit.
constexpr double kBitsPerByte = 10;
}  // namespace

void AddScreenFigures(FigureTable& table, const std::string& workDir) {
  for (const SentScreen& screen : CaptureScreens(workDir)) {
    size_t shortest = ShortestEncodingLength(screen.bytes);
    double ratio = shortest ? static_cast<double>(screen.bytes.size()) / shortest : 0;
    table.AddInfo(screen.name + ": bytes sent / shortest",
                  std::to_string(screen.bytes.size()) + " / " + std::to_string(shortest));
    table.AddAtMost(screen.name + ": ratio to shortest", ratio, kMaxRatio, "", 2);
    for (int bps : {2400, 9600})
      table.AddInfo(screen.name + ": time at " + std::to_string(bps) + " bit/s",
                    Fixed(screen.bytes.size() * kBitsPerByte / bps, 2) + " s");
  }
}
