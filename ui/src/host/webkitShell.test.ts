import { CLOSE_REQUESTED_EVENT, createWebkitShell } from "./webkitShell";
import type { RawBridge } from "./webkitShell";
import { HostEvents } from "./webkitBridge";

interface Call {
  command: string;
  args: unknown;
}

/** A bridge that records calls, answers from a table and lets a test raise host events. */
function fakeBridge(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const events = new HostEvents();
  const bridge: RawBridge = {
    invokeRaw: async (command, args) => {
      calls.push({ command, args });
      const answer = answers[command];
      if (answer instanceof Error) throw answer.message;
      return answer ?? null;
    },
    listenRaw: (event, handler) => events.listen(event, handler),
  };
  const emit = (event: string) => events.deliver(event, "null");
  const names = () => calls.map((call) => call.command);
  return { bridge, calls, emit, names };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the WebKitGTK shell", () => {
  it("sends the program's commands as they are and window requests as page operations", async () => {
    const fake = fakeBridge({ get_system_region: "RU", "plugin:window|is_maximized": true });
    const shell = createWebkitShell(fake.bridge);
    expect(await shell.invoke("get_system_region")).toBe("RU");
    expect(await shell.window.isMaximized()).toBe(true);
    await shell.window.minimize();
    await shell.window.startResizing("south-east");
    await shell.opener.openUrl("https://example.com/");
    await shell.opener.revealItemInDir("/data/kavri.sqlite3");
    expect(fake.calls).toEqual([
      { command: "get_system_region", args: undefined },
      { command: "plugin:window|is_maximized", args: undefined },
      { command: "plugin:window|minimize", args: undefined },
      { command: "plugin:window|start_resize_dragging", args: { edge: "south-east" } },
      { command: "plugin:opener|open_url", args: { url: "https://example.com/" } },
      { command: "plugin:opener|reveal_item_in_dir", args: { path: "/data/kavri.sqlite3" } },
    ]);
  });

  it("answers false for any maximised answer but true", async () => {
    const shell = createWebkitShell(fakeBridge({ "plugin:window|is_maximized": "true" }).bridge);
    expect(await shell.window.isMaximized()).toBe(false);
  });

  it("colours the window and its view together and reports the window's failure first", async () => {
    const fake = fakeBridge({
      "plugin:window|set_background_color": new Error("window refused"),
      "plugin:webview|set_webview_background_color": new Error("view refused"),
    });
    await expect(createWebkitShell(fake.bridge).window.setBackgroundColor("#087d7b")).rejects.toBe("window refused");
    expect(fake.calls).toEqual([
      { command: "plugin:window|set_background_color", args: { color: "#087d7b" } },
      { command: "plugin:webview|set_webview_background_color", args: { color: "#087d7b" } },
    ]);
  });

  it("lets a close request through unless the handler prevents it", async () => {
    const fake = fakeBridge();
    const shell = createWebkitShell(fake.bridge);
    let prevent = true;
    const unlisten = await shell.window.onCloseRequested((event) => {
      if (prevent) event.preventDefault();
    });
    expect(fake.calls.at(-1)).toEqual({ command: "plugin:event|listen", args: { event: CLOSE_REQUESTED_EVENT } });

    fake.emit(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fake.names()).not.toContain("plugin:window|destroy");

    prevent = false;
    fake.emit(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fake.names().filter((name) => name === "plugin:window|destroy")).toHaveLength(1);

    unlisten();
    unlisten();
    fake.emit(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fake.names().filter((name) => name === "plugin:window|destroy")).toHaveLength(1);
    expect(fake.names().filter((name) => name === "plugin:event|unlisten")).toHaveLength(1);
  });

  it("keeps the window when the handler throws", async () => {
    const fake = fakeBridge();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await createWebkitShell(fake.bridge).window.onCloseRequested(() => {
      throw new Error("broken");
    });
    fake.emit(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fake.names()).not.toContain("plugin:window|destroy");
    error.mockRestore();
  });

  it("rejects a subscription the host refuses and leaves no handler behind", async () => {
    const fake = fakeBridge({ "plugin:event|listen": new Error("Command plugin:event|listen not allowed by ACL") });
    const handler = vi.fn();
    await expect(createWebkitShell(fake.bridge).window.onCloseRequested(handler)).rejects.toBe(
      "Command plugin:event|listen not allowed by ACL",
    );
    fake.emit(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(handler).not.toHaveBeenCalled();
    expect(fake.names()).not.toContain("plugin:window|destroy");
  });
});
