#pragma once
// Taking a command's declared arguments out of the call: each interface argument is looked up
// by its exact key and converted to its declared type, in declared order; the first failure is
// the call's answer and the command does not run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dispatch/command_spec.h"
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
  std::uint8_t enum_index(std::string_view key) const;
  const std::vector<EnumValue>& enum_list(std::string_view key) const;
  const Json& json(std::string_view key) const;
  const std::shared_ptr<shell::Channel>& channel(std::string_view key) const;

 private:
  const ArgValue& at(std::string_view key) const;
  template <class T>
  const T& as(std::string_view key) const;

  const CommandSpec* spec_;
  std::vector<ArgValue> values_;  // one per declared parameter
};

// The argument error text, or the converted arguments. Channel references are opened on the
// call's peer.
Result<Arguments, std::string> arguments_extract(const CommandSpec& spec, const shell::InvokedCall& call);

}  // namespace quillory
