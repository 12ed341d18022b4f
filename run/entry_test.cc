// The entry: every run of the module starts from the start values of the
// module state, however the run before it in the same process ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module_state.h"
#include "host/host.h"
#include "host/scripted/scenario.h"
#include "run/packerless_bbs.h"

namespace {

using runtest::kPackerlessConfig;

struct RunEnd {
  int result;
  ModuleState state;  // as the run left it
};

// A remote caller's run: banner, protocol Z, no names entered, the call goes on
// after the check. The protocol stores `files`; after the dialogue the caller
// presses no key, so a run that asks for one ends as a hang-up.
RunEnd RunUploading(const std::string& config, const std::vector<std::string>& files) {
  scripted::Scenario s;
  runtest::LayOutPackerlessBbs(s, config);
  s.host.onRun = [&s, files](const std::string&) {
    for (const std::string& name : files) s.WriteFile("C:\\UP.1\\" + name, "uploaded " + name);
    return 0;
  };
  s.host.AddKeys(" Z");
  s.host.AddAnswer(false);
  s.host.AddAnswer(true);
  s.host.AddAnswer(false);
  int result = s.Run();
  return {result, moduleState};
}

TEST(Entry, SecondRunInOneProcessStartsClean) {
  const std::string secondConfig = std::string(kPackerlessConfig) + "DEBUG\n";
  ResetModuleState();
  const RunEnd alone = RunUploading(secondConfig, {});
  ASSERT_EQ(alone.result, kEntryExitService);

  // The first run ends by a hang-up in the middle of a check: its check state
  // and run state are left behind.
  const RunEnd first = RunUploading(kPackerlessConfig, {"LEFT.ZIP"});
  ASSERT_EQ(first.result, kEntryCallerGone);
  ASSERT_EQ(first.state.check.current.receivedName, "LEFT.ZIP");
  ASSERT_FALSE(first.state.check == alone.state.check);

  const RunEnd second = RunUploading(secondConfig, {});
  EXPECT_EQ(second.result, kEntryExitService);
  EXPECT_TRUE(second.state.run == alone.state.run) << "run state";
  EXPECT_TRUE(second.state.config == alone.state.config) << "configuration";
  EXPECT_EQ(second.state.protocols, alone.state.protocols);
  EXPECT_EQ(second.state.packers, alone.state.packers);
  EXPECT_EQ(second.state.configNotes, alone.state.configNotes);
  EXPECT_TRUE(second.state.check == alone.state.check) << "check state";
  EXPECT_EQ(second.state.homeDir, alone.state.homeDir);
  EXPECT_TRUE(second.state == alone.state);
}

}  // namespace
