export class HostClient {
  load() {
    return this.invoke<Record<string, unknown> | null>("load_state", {});
  }
  fetch() {
    return this.articleBrowser<void>(
      "fetch_feed", { url: "x" });
  }
}
