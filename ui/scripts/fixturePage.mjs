// The opening every screenshot script shares: a fresh browser context of the given size and
// colour scheme, the stored appearance (theme, language, look) set before the page's first
// script, the development server's page with a fixture library, and the language switched in the
// page when the stored one is not taken.
export async function openFixturePage(browser, { base, query, theme, width, height = 800, locale = "ru" }) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme: theme });
  const tab = await context.newPage();
  await tab.addInitScript(
    ([wanted, language]) => {
      localStorage.setItem(
        "kavri:v3:visual-bootstrap",
        JSON.stringify({ theme: wanted, locale: language, scheme: wanted === "dark" ? "dark-terminal" : "light-classic" }),
      );
    },
    [theme, locale],
  );
  await tab.goto(`${base}?${query}`);
  await tab.waitForSelector(".workspace");
  if (locale === "en" && (await tab.textContent(".language-switch")).includes("RU")) await tab.click(".language-switch");
  return { tab, context };
}
