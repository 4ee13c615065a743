// The page's first questions to the host, asked as soon as the page script runs: the library,
// which the host has read while the page's process started, and the region the load normalises
// it with. Asked here, their answers travel while the rest of the page script is evaluated and
// its services are made; the start-up load then takes them (the shell is handed these replies)
// rather than asking once the services exist. The library's load is the page's first command to the store,
// as it always was.
import { RepliesAhead } from "./webkitBridge";

export const startupReplies = new RepliesAhead();
startupReplies.ask("load_persisted_state", { includeAllBodies: false });
startupReplies.ask("get_system_region");
