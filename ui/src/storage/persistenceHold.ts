// While the database changes under the page (a move, a full reset) nothing may be written to it:
// persistence is held off for the whole operation. A held operation ends in one of two ways: it
// failed before anything changed, and writing resumes; or the database did change, and the page
// is reloaded so that it starts again from what the store now holds.

export interface PersistenceSwitch {
  setPersistenceEnabled(on: boolean): void;
}

export interface PersistenceHold {
  /** Writing resumes: nothing changed under the page. */
  release(): void;
  /** The page starts again from the store; writing stays off until then. */
  reload(): void;
}

export function holdPersistence(
  persistence: PersistenceSwitch,
  reloadPage: () => void = () => window.location.reload(),
): PersistenceHold {
  persistence.setPersistenceEnabled(false);
  let ended = false;
  return {
    release() {
      if (ended) return;
      ended = true;
      persistence.setPersistenceEnabled(true);
    },
    reload() {
      ended = true;
      reloadPage();
    },
  };
}
