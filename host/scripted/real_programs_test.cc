/*
 * Runs three program lines through the scripted host and checks their exit codes and the file one
 * of them leaves behind.
 */
#include "host/scripted/real_programs.h"

#include <gtest/gtest.h>

#include "host/scripted/scenario.h"

namespace {

TEST(RealPrograms, RunsInTheCurrentDosDirectoryAndGivesTheExitCode) {
  scripted::Scenario s;
  // MAKEFILE stands for touch, so the first line creates NEW.TXT in C:\UPSIEVE, the current
  // directory the scenario sets.
  s.host.onRun = scripted::RealPrograms(s.host, {{"MAKEFILE", {"touch"}}});
  HostMenuFunction(7, "*Q*Z*X MAKEFILE.EXE NEW.TXT");
  EXPECT_EQ(HostRunResult(), 0);
  EXPECT_TRUE(s.Exists("C:\\UPSIEVE\\NEW.TXT"));
  HostMenuFunction(7, "*Q*Z*X false");
  EXPECT_EQ(HostRunResult(), 1);
  HostMenuFunction(7, "*Q*Z*X NOSUCHPROGRAM.EXE");
  EXPECT_NE(HostRunResult(), 0);
  EXPECT_EQ(s.host.runs.size(), 3u);
}

}  // namespace
