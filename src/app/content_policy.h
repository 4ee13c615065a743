// The page's content security policy: the configured texts of a normal and of a development
// build, the per-serve nonces, and adding sources to a directive. Our own code: the policy is a
// short list of directives that only this program writes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::app {

// The policy of the page as configured, before script hashes and nonces are added.
//
// Ported to the origins of WebKitGTK: the page itself is kavri://app ('self'); processed remote
// images come from the media scheme as kavri-media://localhost/<key>. The shell's local-file
// scheme ("asset:") and the command channel's address forms ("ipc:", http://ipc.localhost) belong
// to another web view and are not listed: the bridge here is a script message handler, which is
// not a connection, so no connect source is needed for it and connections fall under
// default-src.
//
// Styles come from the stylesheet and from the boot style, which carries the serve's nonce; with
// a nonce in style-src a browser ignores 'unsafe-inline' anyway, and the page sets inline styles
// only through the style object, which the policy does not govern. The last four directives do
// not fall back to default-src: no <base> may move the page's relative addresses, no form may
// submit anywhere, no plug-in content loads, and no other page may frame this one.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self' data: kavri-media://localhost; style-src 'self'; "
    "script-src 'self'; base-uri 'none'; form-action 'none'; object-src 'none'; "
    "frame-ancestors 'none'";

// A development build loads the page from the development server and its live-reload socket;
// the server puts the styles of changed modules into <style> elements, which carry no nonce.
inline constexpr std::string_view kDevServerPagePolicy =
    "default-src 'self'; connect-src 'self' http://127.0.0.1:1420 ws://127.0.0.1:1420; "
    "img-src 'self' data: kavri-media://localhost; style-src 'self' 'unsafe-inline'; script-src "
    "'self'; base-uri 'none'; form-action 'none'; object-src 'none'; frame-ancestors 'none'";

// Tokens that the page build leaves in HTML pages where a nonce belongs; each is replaced by a
// fresh nonce whenever a page is served.
inline constexpr std::string_view kStyleNoncePlaceholder = "__KAVRI_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__KAVRI_SCRIPT_NONCE__";

// POLICY with SOURCES appended to DIRECTIVE (a directive that is missing is added at the end).
std::string add_policy_sources(std::string_view policy, std::string_view directive,
                               std::span<const std::string_view> sources);

// 128 bits from the system's random source, base64-encoded (24 characters).
Result<std::string> fresh_nonce();

}  // namespace kavri::app
