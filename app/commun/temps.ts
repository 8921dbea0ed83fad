// Time helpers shared by the store and the screens.

/** ISO 8601 UTC with milliseconds and Z, e.g. 2026-12-13T14:01:52.123Z. */
export function maintenantIso(): string {
  return new Date().toISOString();
}

const deux = (n: number) => String(n).padStart(2, '0');

/** A local calendar date written JJ/MM/AAAA. */
export function dateFr(d: Date): string {
  return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${String(d.getFullYear()).padStart(4, '0')}`;
}

/** Today's local date as JJ/MM/AAAA. */
export function dateDuJour(maintenant: Date = new Date()): string {
  return dateFr(maintenant);
}

/** Lets the page draw and answer before long work goes on (a new task, not a microtask). */
export const cederLaMain = () => new Promise<void>((ok) => setTimeout(ok, 0));
