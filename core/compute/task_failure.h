#pragma once
// Why a task or a blocking job gave no value: it failed by an exception (the runtime's form of
// a panic) or it was cancelled before it ended.
#include <exception>
#include <string>

namespace quillory {

struct TaskFailure {
  enum class Kind { Panicked, Cancelled };

  Kind kind = Kind::Panicked;
  std::string message;  // the failure's own text; empty when cancelled

  static TaskFailure panicked(std::string message);
  static TaskFailure cancelled();

  bool is_cancelled() const { return kind == Kind::Cancelled; }
  // "the task panicked: <message>" or "the task was cancelled".
  std::string text() const;
};

// The failure an exception that escaped a task stands for; a cancellation abort counts as
// cancelled only when the task really was cancelled.
TaskFailure task_failure_from(std::exception_ptr failure, bool task_cancelled);

// The message of a failure that escaped a closure: what() of a std::exception, else a fixed text.
std::string exception_message(std::exception_ptr failure);

}  // namespace quillory
