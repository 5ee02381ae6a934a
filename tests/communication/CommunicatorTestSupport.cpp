/*
 * Implements the shared communication-test helpers: a folder whose configuration file holds the
 * three required settings plus any extras, a way to run the current test binary again as a child
 * process with a gtest filter and added environment variables, and an environment lookup that
 * returns nothing for unset names. The child's exit status is handed back so a test can assert on
 * the outcome of another test run in a separate process.
 */
#include "CommunicatorTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace kelvo::test {

CommunicatorFolder::CommunicatorFolder(const ConfigurationEntries& extra) {
  ConfigurationEntries entries = {
      {"loggerPath", LogPath().string()},
      {"xmlPath", ArchiveFolder().string() + "/"},
      {"cipherMode", "ECB"},
  };
  // Extras are written after the three defaults, in the order given.
  entries.insert(entries.end(), extra.begin(), extra.end());
  WriteConfiguration(entries);
}

int RunTestBinary(const std::string& filter, const std::map<std::string, std::string>& environment) {
  // /proc/self/exe makes the child the very same executable, which ties this helper to Linux.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filterArgument = "--gtest_filter=" + filter;
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  // The added variables are appended after the inherited ones and do not replace them.
  for (const auto& [name, value] : environment) {
    variables.push_back(name + "=" + value);
  }
  // envp points into the strings held by variables, so variables must stay alive until posix_spawn
  // has copied them; both stay in scope until the wait.
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()),
                             const_cast<char*>(filterArgument.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + self);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    throw std::runtime_error("cannot wait for " + self);
  }
  // A child killed by a signal reports 128 plus the signal number, as a shell does; SIGKILL (9)
  // gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace kelvo::test
