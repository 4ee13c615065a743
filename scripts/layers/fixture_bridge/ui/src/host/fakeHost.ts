this.handlers.set("load_state", () => null);
host.on("fetch_feed", () => null);
