/*
 * Turns an exception that escaped a task or a job into a TaskFailure value, and throws the abort
 * that stands for cancellation.
 */
#include "core/compute/task_failure.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "core/compute/task_executor.h"

namespace quillory {

TaskFailure TaskFailure::panicked(std::string message) {
  return TaskFailure{Kind::Panicked, std::move(message)};
}

TaskFailure TaskFailure::cancelled() { return TaskFailure{Kind::Cancelled, {}}; }

std::string TaskFailure::text() const {
  if (is_cancelled()) return "the task was cancelled";
  return "the task panicked: " + message;
}

std::string exception_message(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "a failure that carries no text";
  }
}

TaskFailure task_failure_from(std::exception_ptr failure, bool task_cancelled) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& e) {
    // Both tests are needed: Asio also reports operation_aborted when an operation is cancelled by
    // other means, such as a timer being reset, and in a task that was not cancelled this counts
    // as a panic.
    if (task_cancelled && e.code() == boost::asio::error::operation_aborted) {
      return TaskFailure::cancelled();
    }
    return TaskFailure::panicked(e.what());
  } catch (...) {
    return TaskFailure::panicked(exception_message(std::current_exception()));
  }
}

namespace detail {

// Carries the same code as a cancelled wait, so task_failure_from treats both alike.
void throw_cancelled() {
  throw boost::system::system_error(boost::asio::error::operation_aborted);
}

}  // namespace detail
}  // namespace quillory
