// The library records the end-to-end checks write through the store's own command (a feed and an
// article with every field the store reads, each field given or a plain default), and the seeding
// of a library into a running program.

export function feedRecord(id, fields = {}) {
  return {
    id,
    name: `Feed ${id}`,
    url: `https://${id}.example.org/feed.xml`,
    siteUrl: `https://${id}.example.org/`,
    folderId: "",
    icon: "news",
    color: "#075bd8",
    faviconUrl: "",
    useFavicon: false,
    status: "ok",
    lastUpdated: new Date().toISOString(),
    historyPage: 1,
    historyExhausted: false,
    subscribed: true,
    etag: "",
    lastModified: "",
    ...fields,
  };
}

export function articleRecord(id, feedId, fields = {}) {
  return {
    id,
    feedId,
    title: `Article ${id}`,
    url: `https://${feedId}.example.org/${id}`,
    publishedAt: new Date().toISOString(),
    excerpt: "",
    content: "",
    imageUrl: "",
    readerHtml: "",
    readerTitle: "",
    readerByline: "",
    readerSiteName: "",
    readerFetchedAt: "",
    read: false,
    favoriteAt: null,
    readLaterAt: null,
    ...fields,
  };
}

/**
 * Writes the library that CHANGE makes of the stored one (all bodies loaded) through
 * save_persisted_state; answers the host's raw reply ("1null" when written).
 */
export async function seedLibrary(session, change) {
  const loaded = await session.command("load_persisted_state", { includeAllBodies: true });
  return session.post("save_persisted_state", { state: change(loaded) });
}
