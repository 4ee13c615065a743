// Large command answers handed to the page as bytes of the page scheme instead of as a string
// value of the script message reply; large messages of the page come the other way as the body
// of a request of the page scheme (posted_message.h), for the same reason.
//
// A reply value is a string of WebKit's own script engine in this process: the answer's text is
// copied into it twice, and the copy is made an atom of that engine while WebKit sends it on. It
// is freed only when WebKit lets go of its idle shared script context, some seconds later; for
// the library load over stored reader copies (some hundred megabytes), the engine's atom table
// was then seen reading the freed string again while it shrank, which ended the program. A script
// message of the page arrives as such a string too (the library's save carries those copies).
// Bytes served or taken by the page scheme never become a string on this side: the page reads an
// answer with fetch() and makes its own string there, and posts a large message's text as a
// request body, which the host reads as bytes. Main thread only; plain C++, tested without a
// display.
//
// An answer is kept in parts that the page reads side by side, each once from its own address:
// WebKit reads a scheme's body 8 KiB at a time, one turn of this process's main loop for each
// read (scheme_handler.h), and one turn carries a read of every part that is being read. A 100 MB
// answer read whole took 1.3 s to arrive on a 16-core machine at load 5, in 8 parts 0.7-0.8 s.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/deflated_ahead.h"

namespace kavri::platform {

// From this size on, an answer goes by the page scheme.
inline constexpr std::size_t kHandedOverAnswerBytes = 1024 * 1024;

// An answer is kept in as many parts of at least kAnswerPartBytes as make up its size, and in
// kAnswerParts at most.
inline constexpr std::size_t kAnswerPartBytes = 1024 * 1024;
inline constexpr std::size_t kAnswerParts = 8;

// Answers up to this size are deflated ahead when AnswerHandover::deflate_ahead is set; a larger
// one is deflated as it is read: its deflating (some 60 ms for each 10 MB) outlasts the time the
// page takes to ask for it, and its deflated copy would wait beside its text meanwhile.
inline constexpr std::size_t kDeflatedAheadBytes = 64 * 1024 * 1024;

// The path under the page's origin where a handed-over answer's parts are read once each: this,
// the answer's token, "/" and the part's index (from 0).
inline constexpr std::string_view kAnswerPath = "/.kavri-answer/";

// The header of a part, "INDEX COUNT BYTES": which part of how many it is and how many bytes of
// the answer's UTF-8 text it carries (before any deflating), so that the page can tell a part
// that is missing, short or read in another's place from a whole answer.
inline constexpr std::string_view kAnswerPartHeader = "Kavri-Answer-Part";

// A handed-over answer's part read with this query comes zlib-deflated as it is sent
// (SchemeReply::deflate), with kDeflatedAnswerType as its Content-Type; the page inflates it as
// it reads it. Without it the part is its plain bytes.
inline constexpr std::string_view kDeflatedAnswerQuery = "deflate";
inline constexpr std::string_view kDeflatedAnswerType = "application/x-kavri-deflated-json";

// 128 random bits as 32 lowercase hexadecimal digits: another page of this program cannot guess
// the path of what it did not ask for (an answer kept here, a message posted in parts).
std::string one_time_token();

// The places where TEXT is cut into COUNT parts of about the same size: COUNT + 1 offsets from 0
// to TEXT's size, each cut moved on to the start of a UTF-8 character, so that every part is
// whole text of its own.
std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count);

// One part of a kept answer: its bytes, which stay valid while TEXT is held.
struct AnswerPart {
  std::shared_ptr<const std::string> text;
  std::string_view bytes;
  std::size_t index = 0;
  std::size_t count = 0;
  // BYTES deflated ahead (deflated_ahead.h), or null when they were not made in time.
  std::shared_ptr<const std::string> deflated;

  // The value of kAnswerPartHeader for this part.
  std::string header() const;
};

// Where the page reads a kept answer: its path (kAnswerPath and its token; the parts are under
// it) and how many parts it is in.
struct KeptAnswer {
  std::string path;
  std::size_t parts = 0;
};

class AnswerHandover {
 public:
  // From now on each part of an answer kept (of kDeflatedAheadBytes at most) is deflated ahead by
  // a job handed to RUN.
  void deflate_ahead(RunElsewhere run) { deflate_ahead_ = std::move(run); }
  // Keeps TEXT in parts and answers where the page reads them.
  KeptAnswer put(std::string text);
  // The part kept under PATH (a kept answer's path, "/" and an index), which is let go of here;
  // the answer goes once all its parts are read. Nothing for an unknown or already-read part.
  std::optional<AnswerPart> take(std::string_view path);
  // A page that is loaded anew can no longer read what was kept for the one before.
  void clear() { answers_.clear(); }
  // How many answers are kept (some of their parts maybe read).
  std::size_t size() const { return answers_.size(); }

 private:
  struct Kept {
    std::shared_ptr<const std::string> text;
    std::vector<std::size_t> cuts;
    std::vector<bool> read;
    // One for each part when they are deflated ahead; empty otherwise.
    std::vector<std::shared_ptr<DeflatedAhead>> deflated;
    std::size_t left = 0;
  };
  std::map<std::string, Kept, std::less<>> answers_;
  RunElsewhere deflate_ahead_;
};

}  // namespace kavri::platform
