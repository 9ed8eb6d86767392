#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace korlix::testing {
namespace {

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
  bool ok() const { return read_end >= 0; }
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
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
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

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends, taking whichever has data, so a child
// that fills one pipe while the other is drained never blocks.
void read_both(int out_fd, int err_fd, ProcessResult& result) {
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
        fds[i].fd = -1;  // end of file (or a read error): poll ignores it now
        --open_count;
      }
    }
  }
}

// The exit status; a child killed by a signal gives 128 + the signal, as a
// shell reports it, so it can never pass for one of the program's statuses.
int wait_status(pid_t child) {
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& words, const std::filesystem::path& cwd,
                          const std::vector<std::string>& overrides) {
  ProcessResult result;
  if (words.empty()) {
    result.errors = "run_process: no program named";
    return result;
  }
  std::vector<std::string> arguments = words;
  std::vector<std::string> environment = environment_with(overrides);
  std::vector<char*> child_argv = pointers_to(arguments);
  std::vector<char*> child_environment = pointers_to(environment);

  Pipe out;
  Pipe err;
  if (!out.ok() || !err.ok()) {
    result.errors = "run_process: cannot make pipes";
    return result;
  }
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write_end, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&spawn.actions, out.read_end);
  posix_spawn_file_actions_addclose(&spawn.actions, err.read_end);
  const std::string folder = cwd.string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());

  pid_t child = 0;
  const int failure =
      posix_spawnp(&child, child_argv[0], &spawn.actions, nullptr, child_argv.data(), child_environment.data());
  // The child holds its own copies of the write ends; closing ours lets the
  // reads see end of file when the child is done.
  out.close_write();
  err.close_write();
  if (failure != 0) {
    result.errors = "cannot start " + words[0] + ": " + std::strerror(failure);
    return result;
  }
  read_both(out.read_end, err.read_end, result);
  result.status = wait_status(child);
  return result;
}

}  // namespace korlix::testing
