// Runs the independent disc tools (cpmtools, libdsk's dsktrans) for the
// interoperability and real-disc suites: a fixed argument vector, no shell,
// both outputs captured. Header-only so that both suites can use it without
// a library of their own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace korlix::testing {

struct ToolResult {
  int status = -1;     // exit status; 128 + signal when killed; -1 when it did not start
  std::string output;  // standard output
  std::string errors;  // standard error, or why the tool did not start
};

// True when an executable of that name is on $PATH.
inline bool tool_on_path(const std::string& name) {
  const char* search = std::getenv("PATH");
  std::istringstream folders(search != nullptr ? search : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The names of `tools` that are not on $PATH, separated by spaces; empty
// when all are there.
inline std::string missing_tools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools) {
    if (tool_on_path(tool)) continue;
    if (!missing.empty()) missing += ' ';
    missing += tool;
  }
  return missing;
}

namespace tool_detail {

// Both ends of a pipe, closed by the destructor.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// The process's environment with each "NAME=value" of `overrides` put in
// place of the variable of that name.
inline std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    bool replaced = false;
    for (const std::string& override_entry : overrides) {
      const std::string name = override_entry.substr(0, override_entry.find('=') + 1);
      if (entry.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

inline std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Drains both pipes to their ends, whichever has data, so that a tool
// filling one of them never blocks.
inline void read_both(int out_fd, int err_fd, ToolResult& result) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.output, &result.errors};
  int open_count = 2;
  std::array<char, 65536> chunk{};
  while (open_count > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        sinks[i]->append(chunk.data(), static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

inline int wait_status(pid_t child) {
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace tool_detail

// Runs `words` (word 0 the tool, found on $PATH) in folder `cwd` with no
// standard input, `overrides` ("NAME=value") replacing variables of the
// environment.
inline ToolResult run_tool(std::vector<std::string> words, const std::filesystem::path& cwd,
                           const std::vector<std::string>& overrides = {}) {
  ToolResult result;
  std::vector<std::string> environment = tool_detail::environment_with(overrides);
  std::vector<char*> child_argv = tool_detail::pointers_to(words);
  std::vector<char*> child_environment = tool_detail::pointers_to(environment);

  tool_detail::Pipe out;
  tool_detail::Pipe err;
  if (out.read_end < 0 || err.read_end < 0) {
    result.errors = "cannot make pipes";
    return result;
  }
  tool_detail::SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write_end, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&spawn.actions, out.read_end);
  posix_spawn_file_actions_addclose(&spawn.actions, err.read_end);
  const std::string folder = cwd.string();
  posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());

  pid_t child = 0;
  const int failure = posix_spawnp(&child, child_argv[0], &spawn.actions, nullptr, child_argv.data(),
                                   child_environment.data());
  // The child has its own copies of the write ends; ours must go so that
  // the reads see the end.
  out.close_write();
  err.close_write();
  if (failure != 0) {
    result.errors = "cannot start " + words[0] + ": " + std::strerror(failure);
    return result;
  }
  tool_detail::read_both(out.read_end, err.read_end, result);
  result.status = tool_detail::wait_status(child);
  return result;
}

// The command line and the end of what the tool said, for a failure
// message (dsktrans alone prints tens of kilobytes of progress).
inline std::string describe_run(const std::vector<std::string>& words, const ToolResult& result) {
  constexpr std::size_t KEPT = 1500;
  std::string said = result.output + result.errors;
  if (said.size() > KEPT) said = "..." + said.substr(said.size() - KEPT);
  std::string text;
  for (const std::string& word : words) text += word + ' ';
  return text + "-> status " + std::to_string(result.status) + "\n" + said;
}

}  // namespace korlix::testing
