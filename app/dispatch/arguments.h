#pragma once
// Taking a command's declared arguments out of the call: each interface argument is looked up
// by its exact key and converted to its declared type, in declared order; the first failure is
// the call's answer and the command does not run.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dispatch/command_table.h"
#include "app/shell/invoked_call.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

// The position of a name among an enumeration's members.
struct EnumValue {
  std::uint8_t index;
};

// std::monostate: an optional argument that was not given. Signed integers are held as
// int64, unsigned ones as uint64, records and JSON values as Json.
using ArgValue = std::variant<std::monostate, std::string, Uuid, bool, std::int64_t, std::uint64_t,
                              std::vector<std::string>, std::vector<Uuid>, std::vector<EnumValue>, EnumValue,
                              Json, std::shared_ptr<shell::Channel>>;

// A handler reading an argument it does not declare, or as another type: a fault of the program,
// which the dispatcher answers as the call's error.
class ArgumentMisread : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Arguments {
 public:
  Arguments(const CommandSpec& spec, std::vector<ArgValue> values)
      : spec_(&spec), values_(std::move(values)) {}

  bool given(std::string_view key) const;
  const std::string& text(std::string_view key) const;
  const Uuid& uuid(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::int64_t signed_integer(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  const std::vector<std::string>& texts(std::string_view key) const;
  const std::vector<Uuid>& uuids(std::string_view key) const;
  // The member an enumeration argument names, as E. `names` is E's own table of names in member
  // order: the name is looked up there, so E never receives a value outside its members.
  template <class E>
  Result<E, std::string> member(std::string_view key, std::span<const std::string_view> names) const {
    Result<std::size_t, std::string> found = member_position(key, names);
    if (!found) return make_unexpected(std::move(found.error()));
    return static_cast<E>(*found);
  }
  const std::vector<EnumValue>& enum_list(std::string_view key) const;
  const Json& json(std::string_view key) const;
  const std::shared_ptr<shell::Channel>& channel(std::string_view key) const;

 private:
  std::size_t position(std::string_view key) const;
  const ArgValue& at(std::string_view key) const;
  Result<std::size_t, std::string> member_position(std::string_view key, std::span<const std::string_view> names) const;
  template <class T>
  const T& as(std::string_view key) const;

  const CommandSpec* spec_;
  std::vector<ArgValue> values_;  // one per declared parameter
};

// The argument error text, or the converted arguments. Channel references are opened on the
// call's peer.
Result<Arguments, std::string> arguments_extract(const CommandSpec& spec, const shell::InvokedCall& call);

}  // namespace quillory
