// Listeners of one kind of event, for holders whose changes are events rather than a new value
// (an article opened, a mark set): each listener hears every event from when it listens until it
// stops. A listener that stops another mid-event does not keep it from this one.

export class Emitter<Args extends unknown[] = []> {
  private readonly listeners = new Set<(...args: Args) => void>();

  /** Listens; answers the function that stops it. */
  on = (listener: (...args: Args) => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Whether anyone listens now. */
  get listening(): boolean {
    return this.listeners.size > 0;
  }

  emit(...args: Args): void {
    for (const listener of [...this.listeners]) listener(...args);
  }

  /** Stops every listener, for a holder that is done. */
  clear(): void {
    this.listeners.clear();
  }
}
