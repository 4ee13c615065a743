/*
 * Builds the JavaScript text that hides page elements: a fixed head, a JSON array of selectors,
 * and a fixed tail that turns the array into rules of one style element. The array joins the
 * built-in selectors with those the engine finds for the page address. In the page, install runs
 * at once, then on readystatechange events and on child-list changes below the document element;
 * it returns early while its marked style element is present.
 */
#include "content_blocker/cosmetic_script.h"

#include <algorithm>
#include <vector>

#include "json/writer.h"

namespace kavri::content_blocker {
namespace {

// The common advertising containers, and the frames of two ad domains of one network and of the
// two recommendation networks of the built-in filter set.
constexpr std::string_view kBuiltinSelectors[] = {
    ".adsbygoogle",
    ".ad-slot",
    ".advertisement",
    ".advertising",
    "[data-ad-slot]",
    "[data-ad-unit]",
    "[id^=\"google_ads_\"]",
    "[id^=\"div-gpt-ad\"]",
    "iframe[src*=\"doubleclick.net\"]",
    "iframe[src*=\"googlesyndication.com\"]",
    "iframe[src*=\"taboola.com\"]",
    "iframe[src*=\"outbrain.com\"]",
};

// The flag on window makes a second run in the same window return at once, so the listener and the
// observer are not registered twice. The text stops after the equals sign because the array is
// appended right there.
constexpr std::string_view kTemplateStart = R"((function () {
  if (window.__kavriContentBlockerInstalled) {
    return;
  }
  window.__kavriContentBlockerInstalled = true;
  const selectors = )";

constexpr std::string_view kTemplateEnd = R"(;
  const hide = ' { display: none !important; visibility: hidden !important; }';
  const install = function () {
    if (document.querySelector('style[data-kavri-content-blocker]')) {
      return;
    }
    const parent = document.head || document.documentElement;
    if (!parent) {
      return;
    }
    const style = document.createElement('style');
    style.dataset.kavriContentBlocker = 'true';
    parent.appendChild(style);
    const sheet = style.sheet;
    if (!sheet) {
      return;
    }
    for (const selector of selectors) {
      try {
        sheet.insertRule(selector + hide, sheet.cssRules.length);
      } catch (error) {
        // A selector this browser does not support: only its own rule is missing.
      }
    }
  };
  install();
  document.addEventListener('readystatechange', install);
  if (document.documentElement) {
    new MutationObserver(install).observe(document.documentElement, {
      childList: true,
      subtree: true,
    });
  }
})();
)";

}  // namespace

std::string cosmetic_filter_script(const FilterEngine& engine, std::string_view page_url) {
  std::vector<std::string> selectors(std::begin(kBuiltinSelectors), std::end(kBuiltinSelectors));
  std::vector<std::string> found = engine.cosmetic_selectors(page_url);
  // The cap covers the engine's share alone, before it joins the 12 built-in selectors, so at most
  // 5012 entries reach the script.
  if (found.size() > kMaxEngineSelectors) found.resize(kMaxEngineSelectors);
  for (std::string& selector : found) selectors.push_back(std::move(selector));
  // unique drops only neighbouring equals, so the sort has to come first.
  std::sort(selectors.begin(), selectors.end());
  selectors.erase(std::unique(selectors.begin(), selectors.end()), selectors.end());
  std::string array = "[";
  for (size_t i = 0; i < selectors.size(); ++i) {
    if (i > 0) array.push_back(',');
    json::append_string(array, selectors[i]);
  }
  array.push_back(']');
  std::string script;
  script.reserve(kTemplateStart.size() + array.size() + kTemplateEnd.size());
  script.append(kTemplateStart).append(array).append(kTemplateEnd);
  return script;
}

}  // namespace kavri::content_blocker
