// What the caller's terminal is sent: text in code page 437 (as it is, or as
// UTF-8), PC attributes as ANSI SGR sequences sent only when the colour
// really changes (each the shortest change from the colour the terminal has),
// byte 0x0C as a clear screen, bytes 1 to 7 as the configured
// text colours, and cursor placement. Output is buffered until Flush.
#pragma once

#include <cstdint>
#include <string>

// The SGR sequence for a PC text attribute, whatever colour the terminal had.
std::string AttributeToSgr(uint8_t attribute);
// The shortest SGR sequence that takes the terminal from attribute `from`
// (-1 when not known) to `to`; empty when they are the same.
std::string SgrForChange(int from, uint8_t to);

class TerminalOutput {
 public:
  TerminalOutput(int fd, bool utf8, const uint8_t textColors[8]);

  // Module text: "\n" ends a line, 0x0C clears, 1 to 7 switch colours.
  void Print(const std::string& text);
  // A host screen file: bytes as they are (ANSI sequences included), code
  // page 437 converted; it ends at a DOS end-of-file byte.
  void PrintScreen(const std::string& bytes);
  // Plain text of the host's own (echo, prompts): no colour codes.
  void Echo(const std::string& text);
  void SetColor(uint8_t attribute) { wanted_ = attribute; }
  void SetTextColor(int color);
  void GotoXY(int column, int row);

  // Sends what is buffered; false when the connection is gone or has taken
  // nothing for kStalledMs.
  bool Flush();
  static constexpr int kStalledMs = 60000;
  // Output after a hang-up goes nowhere.
  void Discard() {
    discard_ = true;
    buffer_.clear();
  }
  int fd() const { return fd_; }
  // Whether the connection speaks telnet (by default: when it is a socket).
  void SetTelnet(bool telnet) { telnet_ = telnet; }
  size_t pending() const { return buffer_.size(); }

 private:
  void SendColor();
  void AddChar(uint8_t byte);

  int fd_;
  bool utf8_;
  bool telnet_ = false;     // a socket: data bytes 0xFF are doubled
  bool notSocket_ = false;  // send refused it as no socket: written with write
  uint8_t textColors_[8];
  int sent_ = -1;  // the attribute the terminal has, -1 unknown
  uint8_t wanted_ = 0x07;
  bool discard_ = false;
  std::string buffer_;
};
