/*
 * Keeps one current state (status, engine and downloaded text) and replaces it as a whole. The
 * first caller of status, engine or engine_source loads it from disk, falling back to the built-in
 * set on any doubt. An update downloads, checks, builds and stores the new lists before it swaps
 * them in, so a failure along the way leaves the old state in force. state_mutex_ covers only
 * copies and the swap, while update_mutex_ is held for a whole update and is taken first.
 */
#include "content_blocker/content_blocker.h"

#include <future>

#include "base/utf8.h"
#include "content_blocker/builtin_filters.h"
#include "content_blocker/filter_metadata.h"
#include "content_blocker/rule_counter.h"
#include "json/json.h"

namespace kavri::content_blocker {
namespace {

// The update never stores more than the combined limit; a larger file was not written by it.
constexpr uint64_t kMaxStoredFilters = kMaxCombinedBytes;
constexpr uint64_t kMaxStoredMetadata = 1024 * 1024;

// Empty text means the built-in set alone. Otherwise both lists go into one engine, the built-in
// one first.
std::shared_ptr<const FilterEngine> build_engine(std::string_view downloaded) {
  if (downloaded.empty()) return FilterEngine::build(kBuiltinFilters);
  std::string_view lists[] = {kBuiltinFilters, downloaded};
  return FilterEngine::build(lists);
}

bool at_least_seconds_apart(Timestamp earlier, Timestamp later, int64_t seconds) {
  // Worked out in 128 bits because nanoseconds in 64 bits overflow after about 292 years, less
  // than two valid timestamps can be apart. Fractions count: from 0.5 s to 604800 s is 604799.5 s,
  // which is not yet seven days.
  __int128 difference =
      (static_cast<__int128>(later.seconds) - earlier.seconds) * 1000000000 +
      (static_cast<int64_t>(later.nanoseconds) - static_cast<int64_t>(earlier.nanoseconds));
  return difference >= static_cast<__int128>(seconds) * 1000000000;
}

}  // namespace
}  // namespace kavri::content_blocker

namespace kavri::json {

template <>
struct RecordTraits<content_blocker::ContentBlockerStatus> {
  static const RecordDescriptor<content_blocker::ContentBlockerStatus>& descriptor() {
    using content_blocker::ContentBlockerStatus;
    // Table order is the order of the keys in the JSON, and the quoted names are what the page
    // reads, so a C++ member can be renamed without changing the output.
    static const RecordDescriptor<ContentBlockerStatus> d(
        "ContentBlockerStatus",
        {
            field<&ContentBlockerStatus::source, kind::Text>("source"),
            field<&ContentBlockerStatus::rule_count, kind::U64>("ruleCount"),
            field<&ContentBlockerStatus::byte_count, kind::U64>("byteCount"),
            field<&ContentBlockerStatus::updated_at, kind::OptionalText>("updatedAt",
                                                                         Presence::kOptional),
            field<&ContentBlockerStatus::filter_names, kind::List<kind::Text>>("filterNames"),
            field<&ContentBlockerStatus::blocked_requests, kind::U64>("blockedRequests"),
            field<&ContentBlockerStatus::update_recommended, kind::Flag>("updateRecommended"),
        });
    return d;
  }
};

}  // namespace kavri::json

namespace kavri::content_blocker {

std::string content_blocker_status_to_json(const ContentBlockerStatus& status) {
  return json::record_to_json(status);
}

// Built once. The order matters beyond downloading: it also fixes the order of the combined text
// and of the filter names in the status.
const std::vector<FilterListSource>& default_filter_lists() {
  static const std::vector<FilterListSource> lists = {
      {"AdGuard Base filter", "https://filters.adtidy.org/extension/ublock/filters/2.txt"},
      {"AdGuard Tracking Protection filter",
       "https://filters.adtidy.org/extension/ublock/filters/3.txt"},
      {"AdGuard Russian filter", "https://filters.adtidy.org/extension/ublock/filters/1.txt"},
  };
  return lists;
}

// Needs no files, clock or network, so it can serve as the fallback for every load failure.
// updated_at stays unset, which update_recommended also treats as due.
ContentBlockerState builtin_content_blocker_state() {
  ContentBlockerState state;
  state.status.source = "builtin";
  state.status.rule_count = count_filter_rules(kBuiltinFilters);
  state.status.byte_count = kBuiltinFilters.size();
  state.status.filter_names = {std::string(kBuiltinFilterName)};
  state.status.update_recommended = true;
  state.engine = build_engine({});
  return state;
}

ContentBlocker::ContentBlocker(Options options) : options_(std::move(options)) {
  // Points into this same object, which works because its mutexes make the blocker impossible to
  // copy or move. A FileSystem passed by the caller must outlive the blocker.
  if (options_.files == nullptr) options_.files = &real_files_;
}

// A missing or unparsable time counts as due, so damaged metadata leads to a fresh download. The
// clock is called without a null check and has to be supplied.
bool ContentBlocker::update_recommended(const std::optional<std::string>& updated_at) const {
  if (!updated_at) return true;
  std::optional<Timestamp> stored = parse_rfc3339(*updated_at);
  if (!stored) return true;
  return at_least_seconds_apart(*stored, options_.clock(), kUpdateIntervalSeconds);
}

// Reads only the options and the files and installs nothing, so it runs without the state lock;
// ensure_loaded does the installing.
ContentBlockerState ContentBlocker::load_state() {
  if (!options_.data_folder) return builtin_content_blocker_state();
  FileSystem& files = *options_.files;
  auto folder = options_.data_folder();
  if (!folder.ok()) return builtin_content_blocker_state();
  auto paths = content_blocker_paths(*folder, files);
  if (!paths.ok()) return builtin_content_blocker_state();
  auto filters = files.read(paths->filters, kMaxStoredFilters);
  if (!filters.ok() || !is_valid_utf8(*filters)) {
    return builtin_content_blocker_state();
  }
  auto metadata_text = files.read(paths->metadata, kMaxStoredMetadata);
  if (!metadata_text.ok() || !is_valid_utf8(*metadata_text)) {
    return builtin_content_blocker_state();
  }
  auto metadata = filter_metadata_from_json(*metadata_text);
  if (!metadata.ok()) return builtin_content_blocker_state();
  // Both counts are recomputed from the text and compared with the metadata, so a filter file
  // paired with the metadata of another update is refused.
  const uint64_t rules = count_filter_rules(*filters);
  if (metadata->byte_count != filters->size() || metadata->rule_count != rules ||
      metadata->filter_names.empty()) {
    return builtin_content_blocker_state();
  }
  ContentBlockerState state;
  // The engine is built before the text is moved into shared ownership on the next line; after
  // that the local string must not be read, hence the size taken from downloaded_lists below.
  state.engine = build_engine(*filters);
  state.downloaded_lists = std::make_shared<const std::string>(std::move(*filters));
  state.status.source = "downloaded";
  state.status.filter_names = std::move(metadata->filter_names);
  state.status.updated_at = std::move(metadata->updated_at);
  // The metadata describes the downloaded text alone, so the built-in rules and bytes are added
  // for display, here and after an update.
  state.status.rule_count = rules + count_filter_rules(kBuiltinFilters);
  state.status.byte_count = state.downloaded_lists->size() + kBuiltinFilters.size();
  state.status.update_recommended = update_recommended(state.status.updated_at);
  return state;
}

void ContentBlocker::ensure_loaded() {
  // Built in the first caller's thread, outside the state lock; later first callers wait here.
  std::call_once(loaded_, [this] {
    // If loading throws, call_once leaves the flag unset and the next caller tries again.
    ContentBlockerState state = load_state();
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!state_) state_ = std::move(state);
  });
}

Result<ContentBlockerStatus> ContentBlocker::status() {
  ensure_loaded();
  ContentBlockerStatus status;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    status = state_->status;
  }
  // These two values change while the stored state does not: requests keep being counted and time
  // passes, so they are worked out afresh for each answer.
  status.blocked_requests = blocked_requests();
  status.update_recommended = update_recommended(status.updated_at);
  return status;
}

Result<std::shared_ptr<const FilterEngine>> ContentBlocker::engine() {
  ensure_loaded();
  std::lock_guard<std::mutex> lock(state_mutex_);
  return state_->engine;
}

Result<EngineSource> ContentBlocker::engine_source() {
  ensure_loaded();
  std::lock_guard<std::mutex> lock(state_mutex_);
  // One lock for both pointers keeps a swap from pairing the engine of one update with the text of
  // another. downloaded_lists is null while the built-in set is in force.
  return EngineSource{state_->engine, state_->downloaded_lists};
}

// All or nothing: the first list that fails a check ends the download with an error, usually
// prefixed with its name, and no partial text is returned.
Result<std::string> ContentBlocker::download_lists(FilterListClient& client,
                                                   std::vector<std::string>& names) {
  std::string composed;
  for (const FilterListSource& list : options_.lists) {
    KAVRI_TRY_ASSIGN(FetchedList fetched, [&]() -> Result<FetchedList> {
      auto got = client.get(list.url, kMaxListBytes);
      if (!got.ok()) return make_error(list.name + ": " + got.error().message);
      return got;
    }());
    if (fetched.status >= 400 && fetched.status <= 599) {
      return make_error(list.name + ": " + client.status_error_text(fetched.status));
    }
    // A declared length over the limit is enough to refuse a list, even when the body received is
    // short.
    if (fetched.too_large || fetched.body.size() > kMaxListBytes ||
        (fetched.declared_length && *fetched.declared_length > kMaxListBytes)) {
      return make_error(list.name + ": filter list is too large");
    }
    if (!is_valid_utf8(fetched.body)) {
      return make_error(list.name + ": filter list is not valid UTF-8");
    }
    // 999 counted rules are refused and 1000 pass.
    if (count_filter_rules(fetched.body) < kMinListRules) {
      return make_error(list.name + ": downloaded list contains too few rules");
    }
    // The leading line feed keeps this header off the end of the preceding text, and the
    // exclamation mark makes it a comment in filter syntax. These added bytes count towards the
    // combined limit.
    composed += "\n! _kavri subscription: ";
    composed += list.name;
    composed += "\n";
    composed += fetched.body;
    composed += "\n";
    // Still needed after the check on each list: three lists of 16 MiB would make 48 MiB, above
    // the 36 MiB allowed.
    if (composed.size() > kMaxCombinedBytes) {
      return make_error("Combined content-filter list is too large");
    }
    names.push_back(list.name);
  }
  return composed;
}

Result<ContentBlockerStatus> ContentBlocker::update_filters(bool force) {
  // Updates are serialised: one at start and one after a language change, or a forced one, may
  // be asked for together, and their file swaps must not interleave. A second update waits and
  // then sees the first one's lists.
  std::lock_guard<std::mutex> serial(update_mutex_);
  // Also guarantees that state_ is filled before the swap at the end. Download and build run
  // without the state lock, so status and engine callers are not held up by them.
  KAVRI_TRY_ASSIGN(ContentBlockerStatus current, status());
  if (!force && !current.update_recommended) return current;
  if (!options_.make_client) return make_error("filter-list downloads are not available");
  KAVRI_TRY_ASSIGN(std::unique_ptr<FilterListClient> client, options_.make_client());

  std::vector<std::string> names;
  KAVRI_TRY_ASSIGN(std::string composed, download_lists(*client, names));
  client.reset();

  FilterMetadata metadata;
  metadata.updated_at = format_rfc3339(options_.clock(), Rfc3339Form::kUtcOffset);
  // Counted over the exact text that is stored, headers included, because load_state repeats the
  // count and drops the pair on any difference.
  metadata.rule_count = count_filter_rules(composed);
  metadata.byte_count = composed.size();
  metadata.filter_names = names;

  std::shared_ptr<const FilterEngine> engine;
  if (options_.build_pool != nullptr) {
    std::promise<std::shared_ptr<const FilterEngine>> built;
    std::future<std::shared_ptr<const FilterEngine>> ready = built.get_future();
    // The task borrows the text and the promise from this frame, so the wait below must stay
    // before anything that moves or destroys them.
    options_.build_pool->post([&] { built.set_value(build_engine(composed)); });
    engine = ready.get();
  } else {
    engine = build_engine(composed);
  }

  if (!options_.data_folder) return make_error("the content-blocker folder is not available");
  KAVRI_TRY_ASSIGN(std::filesystem::path folder, options_.data_folder());
  KAVRI_TRY_ASSIGN(ContentBlockerPaths paths, content_blocker_paths(folder, *options_.files));
  // Stored before it is installed: if writing fails, the error is returned and the running engine
  // stays as it was.
  KAVRI_TRY(store_filter_files(*options_.files, paths.filters, composed, paths.metadata,
                               filter_metadata_to_json(metadata)));

  ContentBlockerState state;
  state.engine = std::move(engine);
  state.downloaded_lists = std::make_shared<const std::string>(std::move(composed));
  state.status.source = "downloaded";
  state.status.rule_count = metadata.rule_count + count_filter_rules(kBuiltinFilters);
  state.status.byte_count = metadata.byte_count + kBuiltinFilters.size();
  state.status.updated_at = metadata.updated_at;
  state.status.filter_names = std::move(metadata.filter_names);
  state.status.update_recommended = false;
  // Copied before the state is moved away on the next line.
  ContentBlockerStatus answer = state.status;
  std::optional<ContentBlockerState> replaced = std::move(state);
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    state_.swap(replaced);
  }
  // The old engine is freed here, outside the lock, unless an article browser still holds it.
  answer.blocked_requests = blocked_requests();
  return answer;
}

}  // namespace kavri::content_blocker
