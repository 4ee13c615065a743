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
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::platform {

// From this size on, an answer goes by the page scheme.
inline constexpr std::size_t kHandedOverAnswerBytes = 1024 * 1024;

// The path under the page's origin where a handed-over answer is read once.
inline constexpr std::string_view kAnswerPath = "/.kavri-answer/";

// A handed-over answer read with this query comes zlib-deflated as it is sent (SchemeReply::
// deflate), with kDeflatedAnswerType as its Content-Type; the page inflates it as it reads it.
// Without it the answer is its plain JSON text, as every reader but the page's own reads it.
inline constexpr std::string_view kDeflatedAnswerQuery = "deflate";
inline constexpr std::string_view kDeflatedAnswerType = "application/x-kavri-deflated-json";

// 128 random bits as 32 lowercase hexadecimal digits: another page of this program cannot guess
// the path of what it did not ask for (an answer kept here, a message posted in parts).
std::string one_time_token();

class AnswerHandover {
 public:
  // Keeps TEXT and answers the one-time path the page reads it from.
  std::string put(std::string text);
  // The text kept under PATH (kAnswerPath and its token), which is let go of here; nothing for
  // an unknown or already-read path.
  std::optional<std::string> take(std::string_view path);
  // A page that is loaded anew can no longer read what was kept for the one before.
  void clear() { answers_.clear(); }
  std::size_t size() const { return answers_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> answers_;
};

}  // namespace kavri::platform
