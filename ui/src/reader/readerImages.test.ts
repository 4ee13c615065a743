// @vitest-environment jsdom
import { bestCandidate, fixLazyImages, insertHeroImage, isTrackingImage, metaHeroImage, resolveWebUrl } from "./readerImages";

const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");

describe("addresses", () => {
  test.each([
    ["pic.jpg", "https://s.example/a/b", "https://s.example/a/pic.jpg"],
    ["  //cdn.example/x.png ", "https://s.example/", "https://cdn.example/x.png"],
    ["HTTPS://S.EXAMPLE/a/../%7Ex", "", "https://s.example/%7Ex"],
    ["JavaScript:alert(1)", "https://s.example/", ""],
    ["data:image/png;base64,AA", "https://s.example/", ""],
    ["ftp://s.example/f", "https://s.example/", ""],
    ["mailto:a@b.example", "https://s.example/", ""],
    ["http://[::1", "https://s.example/", ""],
    ["", "https://s.example/", ""],
  ])("%j against %j", (value, base, expected) => {
    expect(resolveWebUrl(value, base)).toBe(expected);
  });

  test.each([
    ["https://i.example/photo.jpg", null, null, false],
    ["https://i.example/encounter.jpg", null, null, true],
    ["https://i.example/pixel", null, null, true],
    ["https://i.example/pixels/a.jpg", null, null, false],
    ["https://i.example/TRACK.GIF?x", null, null, true],
    ["https://i.example/a.jpg", "1", "1", true],
    ["https://i.example/a.jpg", "2px", "2", true],
    ["https://i.example/a.jpg", "0", "0", false],
    ["https://i.example/a.jpg", "1", "3", false],
    ["https://i.example/a.jpg", "1", "wide", false],
  ])("tracking image %s %s x %s", (url, width, height, expected) => {
    expect(isTrackingImage(url, width, height)).toBe(expected);
  });

  test.each([
    ["a.jpg 480w, b.jpg 1200w", "b.jpg"],
    ["a.jpg 2x, b.jpg 1200w", "a.jpg"],
    ["a.jpg, b.jpg", "a.jpg"],
    ["a.jpg 1.5x,b.jpg 1x", "a.jpg"],
    ["a.jpg zw, b.jpg 0.5w", "a.jpg"],
    [" , ,", ""],
  ])("best candidate of %j", (list, expected) => {
    expect(bestCandidate(list)).toBe(expected);
  });

  test("lazy images get their real address; placeholders, trackers and unreadable images go", () => {
    const page = parse(`<body>
      <img id="lazy" src="placeholder.gif" data-src=" real.jpg " srcset="x.jpg 2x" sizes="100vw" data-original="o.jpg">
      <img id="list" data-lazy-srcset="s.jpg 300w, l.jpg 900w">
      <img id="srcset" srcset="a.jpg 480w, b.jpg 1200w">
      <img id="track" src="/beacon.gif">
      <img id="tiny" src="/x.jpg" width="1" height="1">
      <img id="none">
    </body>`);
    fixLazyImages(page, "https://s.example/p/");
    const images = [...page.querySelectorAll("img")].map((img) => [img.id, img.getAttribute("src"), img.attributes.length]);
    expect(images).toEqual([
      ["lazy", "https://s.example/p/real.jpg", 2],
      ["list", "https://s.example/p/l.jpg", 2],
      ["srcset", "https://s.example/p/b.jpg", 2],
    ]);
  });

  test("the hero image is the first usable meta image", () => {
    const page = parse(`<head>
      <meta property="og:image:secure_url" content="javascript:x">
      <meta property="og:image" content="https://t.example/pixel.png">
      <meta name="twitter:image" content="/hero.jpg">
    </head>`);
    expect(metaHeroImage(page, "https://s.example/a")).toBe("https://s.example/hero.jpg");
    expect(metaHeroImage(parse("<p>x</p>"), "https://s.example/")).toBe("");
  });

  test("the hero tags count in their own order, not in the page's", () => {
    const page = parse(`<head>
      <meta name="twitter:image" content="/twitter.jpg">
      <meta property="og:image" content="/og.jpg">
    </head><body><meta property="og:image:secure_url" content="/secure.jpg"></body>`);
    expect(metaHeroImage(page, "https://s.example/")).toBe("https://s.example/secure.jpg");
    page.querySelector('meta[property="og:image:secure_url"]')!.remove();
    expect(metaHeroImage(page, "https://s.example/")).toBe("https://s.example/og.jpg");
  });

  test("the hero goes first as a figure, and only when the article has no image", () => {
    expect(insertHeroImage("<p>t</p>", "https://s.example/h.jpg", "Title")).toBe(
      `<figure><img src="https://s.example/h.jpg" alt="Title"></figure><p>t</p>`,
    );
    expect(insertHeroImage(`<p><img src="a.jpg"></p>`, "https://s.example/h.jpg", "T")).toBe(`<p><img src="a.jpg"></p>`);
    expect(insertHeroImage("<p>t</p>", "", "T")).toBe("<p>t</p>");
  });
});
