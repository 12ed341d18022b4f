// Whether the clamd that a clamdscan command asks is there: the socket its
// clamd.conf names, asked PING as clamdscan itself would.
#pragma once

#include <string>
#include <vector>

// The clamd.conf that clamdscan reads when run with `words` (its
// --config-file, else Debian's /etc/clamav/clamd.conf).
std::string ClamdConfigOf(const std::vector<std::string>& words);

// The socket a clamd.conf text names: the LocalSocket path, else the TCP
// address as "host:port"; empty when it names none.
std::string ClamdSocketIn(const std::string& configText);

struct ClamdAnswer {
  bool answers = false;
  std::string socket;  // as ClamdSocketIn gives it; empty when none is named
  std::string why;     // why it does not answer
};

// Asks the clamd of the configuration file `config`, waiting at most
// `seconds` for its answer.
ClamdAnswer AskClamd(const std::string& config, int seconds);
