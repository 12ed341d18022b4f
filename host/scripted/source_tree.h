// Where tests that run the real tools find the source tree (the sample files
// of contrib/ and its adapters) and the PURG_SIV built beside them. For the
// module's test binaries, which are built with UPSIEVE_TEST_SOURCE_DIR and
// UPSIEVE_TEST_BINARY_DIR.
#pragma once

#include <string>

namespace scripted {

inline const std::string kSource = UPSIEVE_TEST_SOURCE_DIR;
inline const std::string kPurgSiv = std::string(UPSIEVE_TEST_BINARY_DIR) + "/purge/purg_siv";

}  // namespace scripted
