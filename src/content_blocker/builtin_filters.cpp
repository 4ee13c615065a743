/*
 * Defines the built-in rules as one string literal, so views of it stay valid for the whole run.
 */
#include "content_blocker/builtin_filters.h"

namespace kavri::content_blocker {

// Adjacent literals join with nothing between them, so each piece needs its own line feed;
// dropping one would merge two rules into a single line. Edits here also change the rule and byte
// counts in the status, which are taken from this text.
const std::string_view kBuiltinFilters =
    "\n"
    "! _kavri conservative built-in filter set (Adblock Plus syntax)\n"
    "||adform.net^$third-party\n"
    "||adnxs.com^$third-party\n"
    "||adroll.com^$third-party\n"
    "||adsrvr.org^$third-party\n"
    "||casalemedia.com^$third-party\n"
    "||chartbeat.com^$third-party\n"
    "||criteo.com^$third-party\n"
    "||doubleclick.net^$third-party\n"
    "||doubleverify.com^$third-party\n"
    "||google-analytics.com^$third-party\n"
    "||googleadservices.com^$third-party\n"
    "||googlesyndication.com^$third-party\n"
    "||googletagmanager.com^$third-party\n"
    "||hotjar.com^$third-party\n"
    "||mc.yandex.ru^$third-party\n"
    "||mixpanel.com^$third-party\n"
    "||moatads.com^$third-party\n"
    "||openx.net^$third-party\n"
    "||outbrain.com^$third-party\n"
    "||pubmatic.com^$third-party\n"
    "||quantserve.com^$third-party\n"
    "||rubiconproject.com^$third-party\n"
    "||taboola.com^$third-party\n";

}  // namespace kavri::content_blocker
