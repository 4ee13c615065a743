// Loading the whole library as the JSON text of a PersistedState. The rows are read while the
// database lock is held: folders by position then insertion, feeds in insertion order, articles
// newest first by their publishedAt text, each with its body when that body was loaded. A load of
// all bodies reads each body in its article's row; the default load keeps the 50 newest bodies in
// a map until their articles come. The command's load keeps the articles as their texts
// (LoadedLibrary) and writes the text of the answer only after the lock is released, so the other
// library commands wait for the reads alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"
#include "state_store/library_answer.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

// Hears each article of a load that keeps no list of them: ARTICLE is one record the load fills
// again row after row, with every body but its reader copy (left empty), which READER_COPY holds
// as the row's own text (checked as the load checks every text), valid during the call only. A
// reader of the whole library that writes each article out as it comes so makes no hundred
// thousand records and copies no reader copy.
using EachLoadedArticle = std::function<void(const Article& article, std::string_view reader_copy)>;

// Runs the five statements of a load on CONNECTION (no transaction of its own) with every body
// and answers the library they read, but with no articles: each is given to EACH_ARTICLE as it
// is read, in the load's order.
Result<PersistedState> load_state_rows_each_article(sqlite::Connection& connection,
                                                    const EachLoadedArticle& each_article);

// A load with every body, each article given to EACH_ARTICLE (load_state_rows_each_article): the
// schema step (until the first load of the run has committed it), then the five statements, all
// under the lock, which is free again when this returns.
Result<PersistedState> load_library_each_article(const storage::PlacementServices& services,
                                                 const EachLoadedArticle& each_article);

// The schema step of a load on DB (under the lock): the tables made or brought up to date, in a
// transaction of its own.
Status prepare_library_tables(sqlite::Connection& db);

// The five statements of a load, the articles kept as their texts for the answer (LoadedLibrary)
// instead of as records. With INCLUDE_ALL_BODIES every body is loaded, else those of the 50
// newest articles that have one.
Result<LoadedLibrary> load_state_texts(sqlite::Connection& connection, bool include_all_bodies);

// The load of the command load_persisted_state: the schema step, then load_state_texts, all
// under the lock, which is free again when this returns.
Result<LoadedLibrary> load_library_texts(const storage::PlacementServices& services,
                                         bool include_all_bodies);

// Called with the loaded library after the lock was released, just before its text is written.
using BeforeLoadWriting = std::function<void(const LoadedLibrary&)>;

// The command load_persisted_state: load_library_texts, then the answer's text, the compact JSON
// that persisted_state_to_json writes for the same library.
Result<std::string> load_persisted_state(const storage::PlacementServices& services,
                                         bool include_all_bodies,
                                         const BeforeLoadWriting& before_writing = {});

}  // namespace kavri::store
