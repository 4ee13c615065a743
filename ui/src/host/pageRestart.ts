// The host loads the page again when its web process ended (a crash, the memory running out, a
// kill), and marks that one load with a flag of its own, so that the page can tell the user once
// it is back.

export function pageWasRestarted(): boolean {
  return (window as { __kavriPageRestarted?: unknown }).__kavriPageRestarted === true;
}
