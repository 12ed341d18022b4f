// Terminal output; see terminal_output.h.
#include "host/terminal/terminal_output.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/terminal/cp437.h"

namespace {
// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

std::string AttributeToSgr(uint8_t attribute) {
  std::string sgr = "\x1b[0";
  if (attribute & 0x08) sgr += ";1";
  if (attribute & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(kAnsiColor[attribute & 7]);
  sgr += ";4" + std::to_string(kAnsiColor[(attribute >> 4) & 7]);
  return sgr + "m";
}

std::string SgrForChange(int from, uint8_t to) {
  if (from == to) return "";
  std::string full = AttributeToSgr(to);
  if (from < 0) return full;
  // Bright and blink can only be turned off by a reset, which also gives the
  // terminal's own default colours: then the full sequence is needed.
  uint8_t lost = static_cast<uint8_t>(from & ~to & 0x88);
  if (lost) return full;
  std::string parameters;
  auto add = [&](const std::string& p) { parameters += (parameters.empty() ? "" : ";") + p; };
  if ((to & 0x08) && !(from & 0x08)) add("1");
  if ((to & 0x80) && !(from & 0x80)) add("5");
  if ((to & 7) != (from & 7)) add("3" + std::to_string(kAnsiColor[to & 7]));
  if (((to >> 4) & 7) != ((from >> 4) & 7)) add("4" + std::to_string(kAnsiColor[(to >> 4) & 7]));
  std::string change = "\x1b[" + parameters + "m";
  return change.size() < full.size() ? change : full;
}

TerminalOutput::TerminalOutput(int fd, bool utf8, const uint8_t textColors[8])
    : fd_(fd), utf8_(utf8) {
  std::memcpy(textColors_, textColors, sizeof textColors_);
  struct stat st;
  telnet_ = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

void TerminalOutput::SetTextColor(int color) {
  if (color >= 1 && color <= 7) wanted_ = textColors_[color];
}

void TerminalOutput::SendColor() {
  if (sent_ == wanted_) return;
  buffer_ += SgrForChange(sent_, wanted_);
  sent_ = wanted_;
}

void TerminalOutput::AddChar(uint8_t byte) {
  if (byte >= 0x80 && utf8_)
    buffer_ += Cp437ToUtf8(byte);
  else if (byte == 0xFF && telnet_)
    buffer_ += "\xFF\xFF";  // a data byte 0xFF is doubled on telnet
  else
    buffer_ += static_cast<char>(byte);
}

void TerminalOutput::Print(const std::string& text) {
  if (discard_) return;
  uint8_t previous = 0;
  for (unsigned char c : text) {
    if (c >= 1 && c <= 7) {
      SetTextColor(c);
    } else if (c == 0x0C) {
      SendColor();
      buffer_ += "\x1b[2J\x1b[1;1H";
    } else if (c == '\n') {
      buffer_ += previous == '\r' ? "\n" : "\r\n";
    } else if (c == '\r' || c == '\b' || c == '\t') {
      buffer_ += static_cast<char>(c);
    } else if (c >= 0x20 || c == 0x1b) {
      SendColor();
      AddChar(c);
    }
    previous = c;
  }
}

void TerminalOutput::PrintScreen(const std::string& bytes) {
  if (discard_) return;
  SendColor();
  for (unsigned char c : bytes) {
    if (c == 0x1A) break;
    AddChar(c);
  }
  // The screen set colours of its own.
  sent_ = -1;
}

void TerminalOutput::Echo(const std::string& text) {
  if (discard_) return;
  SendColor();
  for (unsigned char c : text) {
    if (c == '\n')
      buffer_ += "\r\n";
    else
      AddChar(c);
  }
}

void TerminalOutput::GotoXY(int column, int row) {
  if (discard_) return;
  buffer_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

bool TerminalOutput::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    // A caller who takes nothing for so long is gone: a client that never
    // reads cannot hold the node in a write for ever.
    pollfd p{fd_, POLLOUT, 0};
    int ready = poll(&p, 1, kStalledMs);
    if (ready < 0 && errno == EINTR) continue;
    ssize_t n = ready == 1 && !notSocket_ ? send(fd_, buffer_.data() + done, buffer_.size() - done,
                                                 MSG_DONTWAIT | MSG_NOSIGNAL)
                                          : -1;
    // A terminal or a file takes write; once seen, the send is not tried again.
    if (n < 0 && ready == 1 && errno == ENOTSOCK) notSocket_ = true;
    if (ready == 1 && notSocket_) n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && ready == 1 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    if (n <= 0) {
      buffer_.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return true;
}
