#include "app/commands/search_commands.h"

#include "app/commands/library_work.h"
#include "core/search/search.h"

namespace quillory {

namespace {

CommandOutcome answer(const Result<SearchResults, std::string>& results) {
  if (!results) return make_unexpected(results.error());
  return search_results_to_json(*results);
}

}  // namespace

asio::awaitable<CommandOutcome> albums_search_query(CommandCall call) {
  LibraryWork work = [query = call.args.text("query")](const Library& library) {
    return answer(search_query_run(library, query));
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> albums_search_tags(CommandCall call) {
  LibraryWork work = [labels = call.args.texts("labels")](const Library& library) {
    return answer(search_tags_run(library, labels));
  };
  return library_work_run(std::move(call), std::move(work));
}

}  // namespace quillory
