#pragma once
// Failures are exceptions carrying the system's messages word for word; only the front ends catch.
#include <stdexcept>
#include <string>

namespace quarvex {

class QuarvexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A second direct construction of a process-wide singleton.
class SingletonError : public QuarvexError {
 public:
  SingletonError() : QuarvexError("This is a singleton! Use getInstance()!") {}
};

// The server could not be reached or answered something unusable.
class GitLabError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

// An answer that is not a success, with its status: a caller may know what a 403 or 404 means.
class GitLabStatusError : public GitLabError {
 public:
  GitLabStatusError(const std::string& message, long status) : GitLabError(message), status_(status) {}
  long status() const { return status_; }

 private:
  long status_;
};

// Text that does not fit its time form.
class TimeFormatError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

// A command called with the wrong arguments, or a script line that is not a command.
class CommandError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

}  // namespace quarvex
