/*
 * Ties the metadata record to its JSON form through a single table of keys and value kinds, which
 * the reader and the writer below both reach by the record type.
 */
#include "content_blocker/filter_metadata.h"

#include "json/json.h"

namespace kavri::json {

// The specialization has to stand before the two functions below, because they instantiate the
// record templates for this type.
template <>
struct RecordTraits<content_blocker::FilterMetadata> {
  static const RecordDescriptor<content_blocker::FilterMetadata>& descriptor() {
    using content_blocker::FilterMetadata;
    // Built on the first call and shared by later ones.
    static const RecordDescriptor<FilterMetadata> d(
        "FilterMetadata",
        {
            field<&FilterMetadata::updated_at, kind::Text>("updatedAt"),
            field<&FilterMetadata::rule_count, kind::U64>("ruleCount"),
            field<&FilterMetadata::byte_count, kind::U64>("byteCount"),
            field<&FilterMetadata::filter_names, kind::List<kind::Text>>("filterNames"),
        });
    return d;
  }
};

}  // namespace kavri::json

namespace kavri::content_blocker {

Result<FilterMetadata> filter_metadata_from_json(std::string_view text) {
  return json::record_from_text<FilterMetadata>(text);
}

std::string filter_metadata_to_json(const FilterMetadata& metadata) {
  return json::record_to_json(metadata, json::Layout::kPretty);
}

}  // namespace kavri::content_blocker
