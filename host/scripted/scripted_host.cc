// Stand-in until the scripted host lands.
#include "host/scripted/scripted_host.h"

namespace scripted {
Screen::Screen() : cells_(kColumns * kRows) {}
void Screen::Clear() {}
void Screen::GotoXY(int, int) {}
void Screen::Write(const std::string&) {}
const Cell& Screen::At(int column, int row) const {
  return cells_[(row - 1) * kColumns + (column - 1)];
}
std::string Screen::RowText(int) const { return {}; }
ScriptedHost::ScriptedHost() = default;
ScriptedHost::~ScriptedHost() = default;
void ScriptedHost::AddKeys(const std::string&) {}
void ScriptedHost::AddLine(const std::string&) {}
void ScriptedHost::AddAnswer(bool) {}
void ScriptedHost::AddDefaultAnswer() {}
int ScriptedHost::RunModule(const std::vector<std::string>&) { return 0; }
}  // namespace scripted
