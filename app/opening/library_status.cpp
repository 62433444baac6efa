#include "app/opening/library_status.h"

namespace quillory {

namespace {

struct StatusWriter {
  Json& json;
  void operator()(const LibraryStatus::NoLibraryConfigured& s) const {
    json["kind"] = "no_library_configured";
    json["default_location"] = s.default_location;
  }
  void operator()(const LibraryStatus::LibraryMissing& s) const {
    json["kind"] = "library_missing";
    json["configured_root"] = s.configured_root;
  }
  void operator()(const LibraryStatus::Ready& s) const {
    json["kind"] = "ready";
    json["stats"] = library_info_json(s.stats);
    json["root"] = s.root;
  }
  void operator()(const LibraryStatus::Incompatible& s) const {
    json["kind"] = "incompatible";
    json["schema_version"] = s.schema_version;
  }
};

}  // namespace

Json library_status_json(const LibraryStatus& status) {
  Json json = Json::object();
  std::visit(StatusWriter{json}, status.value);
  return json;
}

}  // namespace quillory
