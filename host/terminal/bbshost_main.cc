// bbshost: runs the UPSIEVE module for one caller on one node, as a BBS door
// with a drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF) or for a local caller
// at the console, and offers the sysop's commands beside the run.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "dos/dos.h"
#include "host/terminal/caller_run.h"
#include "host/terminal/check_command.h"
#include "host/terminal/fingerprint_areas.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/install_paths.h"
#include "host/terminal/settings.h"
#include "host/terminal/setup_command.h"
#include "host/terminal/sysop_commands.h"
#include "host/terminal/user_commands.h"

#ifndef UPSIEVE_VERSION
// Used when the build defines no version. It has to be a string literal, because the --version
// text is joined with it at compile time.
#define UPSIEVE_VERSION "2.10"
#endif

namespace {

// Reads the settings and maps the drives for a sysop command.
bool PrepareSysop(const std::string& settingsPath, Settings& settings, dos::Machine& machine,
                  std::string& error) {
  // The drives come from the settings, so loading goes first; after a failure the second step is
  // skipped and `error` keeps the reason of the first.
  if (!LoadSettings(settingsPath, settings, error) || !MapDrives(settings, machine, error))
    return false;
  // The machine belongs to the caller of this function and must outlive the command that works on
  // it.
  dos::SetCurrent(&machine);
  return true;
}

// Prints to standard error, away from the command's own output, and gives the exit status 2 that
// main uses for its errors.
int Fail(const std::string& reason) {
  std::cerr << "bbshost: " << reason << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit (ulimit -f) fails with EFBIG and is
  // handled as a full disk, instead of killing the node in the middle of
  // filing. The programs bbshost runs get the default back.
  signal(SIGXFSZ, SIG_IGN);
  CLI::App app{
      "bbshost runs the upload checker module for one caller.\n\n"
      "  bbshost --config FILE (--dropfile FILE | --local --user NAME | --login)\n"
      "          [--alias NAME] [--node N|auto] [--baud N] [--telnet] MODULE\n"
      "          [MODULE-ARGUMENTS...]\n"
      "  bbshost --config FILE messages AREA [NUMBER] | users | index [NAME | --fingerprint]\n"
      "          | areas [NUMBER NAME DIRECTORY]\n"
      "  bbshost --config FILE users add NAME [--alias NAME] [--level N] [--minutes N]\n"
      "          | users passwd NAME",
      "bbshost"};
  // The options write straight into this request; what depends on whether an option was typed is
  // filled in after parsing.
  CallerRunRequest request;
  bool local = false;
  app.add_option("--config", request.settingsPath, "The settings file (TOML)")->required();
  auto* dropOption = app.add_option("--dropfile", request.dropFile,
                                    "The caller's drop file: DOOR32.SYS, DOOR.SYS or DORINFOn.DEF");
  auto* localOption = app.add_flag("--local", local, "A local caller at the console (0 baud)");
  // CLI11 makes an exclusion mutual, so each pair of --dropfile, --local and --login is named only
  // once here and below.
  localOption->excludes(dropOption);
  auto* loginOption =
      app.add_flag("--login", request.login,
                   "No drop file: the caller logs in with name and password from the user base");
  loginOption->excludes(dropOption)->excludes(localOption);
  app.add_option("--user", request.user, "The local caller's name");
  app.add_option("--alias", request.alias, "The caller's alias");
  // Kept as text because it may be the word auto. The check accepts either form, and the number is
  // converted only when a caller run starts.
  std::string node;
  auto* nodeOption =
      app.add_option("--node", node,
                     "The node number (default 1), or auto: the lowest free node of [nodes]")
          ->check(CLI::Range(1, 65535) | CLI::IsMember({"auto"}));
  app.add_flag("--telnet", request.telnet,
               "The connection on stdin and stdout speaks telnet, whatever it is");
  app.add_option("--baud", request.baud, "The connection speed (default: from the drop file, 0)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("MODULE", request.modulePath, "The module's shared object");
  // The first argument that is not recognised ends the parsing, and it and all that follow are
  // left in remaining(). After a MODULE, "/A7 --node 2" thus goes to the module whole, and --node
  // is not taken as an option of bbshost. Subcommands added from here on inherit this setting.
  app.prefix_command();
  app.footer(
      "MODULE-ARGUMENTS (such as /A7) go to the module's entry. Exit status 0 after the\n"
      "module returned; non-zero with a reason for a settings, drop file or module error.");

  int area = 0;
  long number = 0;
  auto* messages = app.add_subcommand("messages", "List the messages of an area, or read one");
  messages->add_option("AREA", area, "The message area number")->required();
  messages->add_option("NUMBER", number, "The message to read");
  auto* users = app.add_subcommand("users", "Show the user base, add a caller, set a password");
  // Options that are not typed leave the defaults of LoginRecord in place.
  LoginRecord newUser;
  auto* addUser = users->add_subcommand(
      "add", "Add a caller who logs in with a password (read without echo, or from stdin)");
  addUser->add_option("NAME", newUser.name, "The caller's name")->required();
  addUser->add_option("--alias", newUser.alias, "The caller's alias (default: the name)");
  addUser->add_option("--level", newUser.securityLevel, "Security level (default 10)")
      ->check(CLI::Range(0, 65535));
  addUser->add_option("--minutes", newUser.minutesPerCall, "Minutes per call (default 60)")
      ->check(CLI::Range(0, 65535));
  std::string passwdName;
  auto* passwd =
      users->add_subcommand("passwd", "Set a caller's password (read without echo, or from stdin)");
  passwd->add_option("NAME", passwdName, "The caller's name")->required();
  // A bare "users" is allowed and lists the user base.
  users->require_subcommand(0, 1);
  std::string indexName;
  auto* index = app.add_subcommand("index", "List FILESIDX.PB, or find a name in it");
  index->add_option("NAME", indexName, "The file name to find");
  bool fingerprint = false;
  index->add_flag("--fingerprint", fingerprint,
                  "Build FILESIDX.SHA, the content fingerprints of the archives in the file areas");
  int areaNumber = 0;
  std::string areaName, areaDir;
  auto* areas = app.add_subcommand("areas", "List the file areas of FILECFG.PRO, or define one");
  // Kept so that its count can tell later whether an area is to be defined or the areas listed.
  auto* areaOption = areas->add_option("NUMBER", areaNumber, "The area to define");
  areas->add_option("NAME", areaName, "Its name");
  areas->add_option("DIRECTORY", areaDir, "Its file directory, a DOS path");
  SetupRequest setupRequest;
  auto* setup = app.add_subcommand("setup", "Lay out the BBS of the settings; keeps what is there");
  auto* setupNodesOption =
      setup
          ->add_option("--nodes", setupRequest.nodes,
                       "Nodes 1 to N get their directories (the [nodes] range)")
          ->check(CLI::Range(1, 999));
  setup->add_option("--module", setupRequest.modulePath,
                    "The module whose reading of UPSIEVE.CFG is used (the installed one)");
  CheckRequest checkRequest;
  int checkNodes = 1;
  auto* check = app.add_subcommand("check", "Check everything a run reads; exit 1 when not sound");
  auto* checkNodesOption =
      check->add_option("--nodes", checkNodes, "Nodes 1 to N are checked (the [nodes] range)")
          ->check(CLI::Range(1, 999));
  check->add_option("--module", checkRequest.modulePath,
                    "The module whose reading of UPSIEVE.CFG is used (the installed one)");
  // No subcommand at all means a run for a caller, so none can be required here.
  app.require_subcommand(0, 1);

  app.set_version_flag("--version", "bbshost (UPSIEVE) " UPSIEVE_VERSION);
  // CLI::Success is derived from CLI::ParseError, so its handler must come first; otherwise --help
  // would end as an error with status 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help and --version, on standard output
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (bbshost --help shows the usage)");
  }

  // Past the module everything is the module's; an option before it that
  // bbshost does not know is an error, not a module argument.
  for (const CLI::App* command :
       {static_cast<const CLI::App*>(&app), static_cast<const CLI::App*>(setup),
        static_cast<const CLI::App*>(check)}) {
    // Because setup and check inherited prefix_command, a mistyped option of theirs raises no
    // parse error and turns up here.
    std::vector<std::string> rest = command->remaining();
    // For the two subcommands whatever is left over is an error. For bbshost itself only the first
    // leftover is judged: "/A7" after a module passes, while "--bogus" ahead of the module, or a
    // leftover without a module, is refused.
    if (!rest.empty() && (command != &app || request.modulePath.empty() || rest.front()[0] == '-'))
      return Fail("unknown option or argument " + rest.front() +
                  " (bbshost --help shows the usage)");
  }
  std::string error;
  if (app.got_subcommand(setup)) {
    setupRequest.settingsPath = request.settingsPath;
    setupRequest.shareDir = ShareDirectory();
    // True when --nodes was not typed, so that the [nodes] range of the settings is used.
    setupRequest.nodesFromSettings = setupNodesOption->count() == 0;
    if (setupRequest.modulePath.empty()) setupRequest.modulePath = EditionModule("en");
    int result = RunSetup(setupRequest, std::cout, error);
    // Result 2 comes with a reason in `error`, which Fail prints before it returns 2 as well;
    // other results become the exit status unchanged.
    return result == 2 ? Fail(error) : result;
  }
  if (app.got_subcommand(check)) {
    checkRequest.settingsPath = request.settingsPath;
    checkRequest.shareDir = ShareDirectory();
    checkRequest.lastNode = checkNodes;
    // The value can't show this, since checkNodes is 1 both by default and after "--nodes 1"; the
    // option's count can.
    checkRequest.nodesFromSettings = checkNodesOption->count() == 0;
    if (checkRequest.modulePath.empty()) checkRequest.modulePath = EditionModule("en");
    // There is no error text to pass on here: the findings go to standard output and the result is
    // the exit status.
    return RunCheck(checkRequest, std::cout);
  }
  if (app.got_subcommand(messages) || app.got_subcommand(users) || app.got_subcommand(index) ||
      app.got_subcommand(areas)) {
    // Both live until the end of this block, which covers the whole command, as PrepareSysop makes
    // the machine the current one.
    Settings settings;
    dos::Machine machine;
    if (!PrepareSysop(request.settingsPath, settings, machine, error)) return Fail(error);
    int result = 0;
    // The order of the tests matters. "users add" also counts as "users", so add and passwd are
    // asked for before the plain list, and --fingerprint before the listing of the index. What
    // remains at the end is "areas", which lists without a NUMBER and otherwise needs all three
    // values.
    if (app.got_subcommand(messages))
      result = ListMessages(settings, machine, area, number, std::cout, error);
    else if (users->got_subcommand(addUser))
      result = AddUserCommand(settings, machine, newUser, 0, std::cout, error);
    else if (users->got_subcommand(passwd))
      result = ChangePasswordCommand(settings, machine, passwdName, 0, std::cout, error);
    else if (app.got_subcommand(users))
      result = ListUsers(settings, machine, std::cout, error);
    else if (app.got_subcommand(index) && fingerprint)
      result = FingerprintFileAreas(settings, machine, std::cout, error);
    else if (app.got_subcommand(index))
      result = ListFileIndex(settings, indexName, std::cout, error);
    else if (areaOption->count() == 0)
      result = ListFileAreas(settings, std::cout, error);
    else if (areaName.empty() || areaDir.empty())
      return Fail("areas NUMBER NAME DIRECTORY defines an area");
    else
      result = DefineFileArea(settings, areaNumber, areaName, areaDir, std::cout, error);
    // Whatever the non-zero result was, the exit status becomes 2 and the reason is printed.
    return result == 0 ? 0 : Fail(error);
  }

  // MODULE is not marked as required in the parser because the sysop's commands go without it, so
  // a caller run checks for it here, and likewise for the source of the caller.
  if (request.modulePath.empty()) return Fail("no MODULE named (see --help)");
  if (!local && !request.login && request.dropFile.empty())
    return Fail("one of --dropfile, --local or --login is needed");
  if (local && request.user.empty()) return Fail("--local needs --user NAME");
  request.moduleArguments = app.remaining();
  // Keeps a typed "--node 1" apart from the default 1. It is also true for auto.
  request.nodeGiven = nodeOption->count() > 0;
  request.nodeAuto = node == "auto";
  // stoi would throw on "auto", which is why that case is left out; other texts have passed the
  // range check.
  if (request.nodeGiven && !request.nodeAuto) request.node = std::stoi(node);
  // What would fail in the middle of the caller's upload stops the run now.
  CheckRequest beforeRun{request.settingsPath, request.modulePath, ShareDirectory()};
  // An empty text means that nothing stands in the way. Otherwise the run ends here, before the
  // module is started for the caller.
  std::string problem = FirstRunProblem(beforeRun);
  if (!problem.empty()) return Fail(problem);
  int result = RunCaller(request, error);
  // A caller turned away has been told, and the host's log says so.
  if (result == kAllNodesBusy) return result;
  // A full house keeps its own exit status and prints nothing more; other failures print their
  // reason and end with 2.
  if (result != 0) return Fail(error);
  return 0;
}
