/*
 * Checks that RunExternal builds the right menu line for the host and hands back the program's
 * exit code. The scenario's host records each run with its line and current directory, while onRun
 * plays the program and supplies the code. With debug off no log file may appear; with debug on
 * the log holds the name, the parameters and the whole menu line.
 */
#include "support/external.h"

#include <gtest/gtest.h>

#include "core/check_config.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace {

class RunExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    SetHomeDir();
  }
  scripted::Scenario s;
};

TEST_F(RunExternalTest, MenuLineAndResult) {
  struct Case {
    std::string program, parameters, line;
    int exitCode;
  } cases[] = {
      {"PURG_SIV.EXE", "C:\\UPTEST.1\\ /p /n /v", "*Q*Z*X PURG_SIV.EXE C:\\UPTEST.1\\ /p /n /v", 0},
      {"RZ.EXE", "", "*Q*Z*X RZ.EXE ", 2},
      {"PKZIP.EXE", std::string(200, 'p'), "*Q*Z*X PKZIP.EXE " + std::string(200, 'p'), 1},
  };
  for (const Case& c : cases) {
    // One scenario serves the whole loop, so earlier runs are dropped to make runs[0] belong to
    // this case.
    s.host.runs.clear();
    s.host.onRun = [&](const std::string&) { return c.exitCode; };
    EXPECT_EQ(RunExternal(c.program, c.parameters), c.exitCode);
    ASSERT_EQ(s.host.runs.size(), 1u);
    EXPECT_EQ(s.host.runs[0].line, c.line);
    EXPECT_EQ(s.host.runs[0].currentDir, "C:\\UPSIEVE");
  }
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
}

TEST_F(RunExternalTest, DebugWritesNameParametersAndMenuLine) {
  checkConfig.debug = true;
  RunExternal("PURG_SIV.EXE", "C:\\UPTEST.1\\ /p /n /v");
  EXPECT_EQ(s.LogTexts(),
            (std::vector<std::string>{"ext. call    name     = PURG_SIV.EXE",
                                      "ext. call    para     = C:\\UPTEST.1\\ /p /n /v",
                                      "ext. call menuline    = *Q*Z*X PURG_SIV.EXE "
                                      "C:\\UPTEST.1\\ /p /n /v"}));
}

}  // namespace
